/*
 * Lays out the form and drives a chain of server requests from it. Ending the editing of a field
 * runs the local rules, and a user name or nickname that passes them is then put to the server.
 * The finish button tests the whole form again, registers through a fresh Account and then loads
 * that account's information before the next screen is pushed. The requests work alike: a context
 * is allocated, its "status" is observed under a token, and a handler acts on status 3 (ended,
 * perhaps with an error) or 4 (failed).
 */
#include "RegisterViewController.h"

#include "Account.h"
#include "AccountRules.h"
#include "AccountUi.h"
#include "ActivityIndicatorView.h"
#include "Application.h"
#include "Button.h"
#include "CheckLegal.h"
#include "ContextError.h"
#include "ImageView.h"
#include "KSNSCenter.h"
#include "Label.h"
#include "Layer.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"

namespace {

// The same label shows good and bad news, so showLine sets one of these two colours together with
// the text.
const QColor kAvailable(60, 60, 60);
const QColor kRefused(Qt::red);
// Room kept between the edited field and the keyboard.
constexpr double kKeyboardRoom = 20;
// A typed text beyond this is not a name or a password anyone means.
constexpr int kMaxFieldLength = 256;

}  // namespace

RegisterViewController::RegisterViewController(QObject *parent) : KBaseViewController(parent) {}

// The notification handlers and the status observers hold a bare this, so both are detached while
// the members still exist. Called from a destructor, cancelRequest runs this class's own version.
RegisterViewController::~RegisterViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    cancelRequest();
}

// Goes through the dictionary form to give the screen an Account of its own, apart from the
// caller's. viewDidLoad reads the platform data out of it once, so a later call would not reach
// uid_, type_ or accessToken_.
void RegisterViewController::setAccount(const Account &account) {
    m_account = std::make_unique<Account>();
    m_account->fromDict(account.toDict());
}

void RegisterViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    const double w = root->width();

    finishButton_ = AccountUi::barButton(QStringLiteral("完成"));
    finishButton_->addTarget(this, &RegisterViewController::onItemButtonClick, ui::ControlEventTouchUpInside);
    AccountUi::installBar(this, QStringLiteral("注册"), finishButton_);

    textScrollView_ = new ui::View(QRectF(0, 0, w, root->height()));
    root->addSubview(textScrollView_);
    // y is the running top edge that the lambdas below share, so the order of their calls is the
    // layout from top to bottom. The user name's frame takes 20 to 64 and its message line starts
    // at 66; the nickname starts at 90 and the password at 160.
    double y = 20;
    auto group = [&](const QString &placeholder, bool secure, QPointer<ui::TextField> &field) {
        field = AccountUi::framedField(textScrollView_, QRectF(20, y, w - 40, 44), QRectF(30, y + 2, w - 90, 40),
                                       placeholder, this, kMaxFieldLength);
        field->setSecureTextEntry(secure);
        y += 44;
    };
    // A message line is 18 high but moves y on by 26, which leaves a gap before the next field.
    auto line = [&](QPointer<ui::Label> &label) {
        label = new ui::Label(QRectF(20, y + 2, w - 40, 18));
        label->setFont(ui::Font::systemFontOfSize(12));
        label->setTextColor(kRefused);
        textScrollView_->addSubview(label);
        y += 26;
    };
    // Takes its height from the field, so the field must have been made first. It leaves y alone,
    // because the spinner stands beside the text and not below it.
    auto spinner = [&](QPointer<ui::ActivityIndicatorView> &s, const ui::TextField *field) {
        s = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
        s->setHidesWhenStopped(true);
        s->setCenter(QPointF(w - 40, field->center().y()));
        s->setHidden(true);
        textScrollView_->addSubview(s);
    };
    // The hint must fit the field whole (it leaves room for the check's spinner).
    group(QStringLiteral("用户名（英文数字下划线）"), false, m_labelUserName);
    spinner(m_activieViewCheckUserName, m_labelUserName);
    line(m_labelUserNameError);
    group(QStringLiteral("昵称"), false, m_labelNickName);
    spinner(m_activieViewCheckNickName, m_labelNickName);
    line(m_labelNickNameError);
    group(QStringLiteral("密码"), true, m_labelPassword);
    // Lets the two password frames overlap by half a point: the first ends at 204 and the second
    // starts at 203.5, so they read as one block.
    y -= 0.5;
    group(QStringLiteral("确认密码"), true, m_labelPasswordVerify);
    line(m_labelPasswordError);

    auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { hideKeyboard(); });
    // The tap that closes the keyboard is still delivered to the view under it, so buttons and
    // fields go on working.
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);

    // The platform data of an SNS registration.
    if (!m_account) {
        // The screen set-up is consulted when setAccount gave nothing. With neither source, the
        // platform members keep their empty and zero defaults and this is a plain registration.
        const fnd::Value given = screenSetup().value(QStringLiteral("account"));
        if (given.isDictionary()) {
            m_account = std::make_unique<Account>();
            m_account->fromDict(given);
        }
    }
    if (m_account) {
        // Copied into members because onItemButtonClick replaces m_account: a second attempt still
        // has the platform data although the Account it came from is gone.
        uid_ = m_account->uid();
        type_ = m_account->account_type();
        accessToken_ = KSNSCenter(nullptr).OAuthString(type_);
        gender_ = m_account->gender();
        nickName_ = m_account->nickName();
    }
    // The platform token stays out of the log.
    fnd::systemLog(QStringLiteral("The user info is \nUser ID:%1 \nAccess Token:%2 \nNick Name:%3 \nGender:%4")
                       .arg(uid_, accessToken_.isEmpty() ? QString() : QStringLiteral("<set>"), nickName_)
                       .arg(gender_));
    m_labelNickName->setText(nickName_);

    auto &center = fnd::NotificationCenter::defaultCenter();
    // Showing and resizing both report a new keyboard frame and share this handler. Hiding passes
    // 0 instead of reading the frame, which brings the form back to its place.
    auto onKeyboard = [this](const fnd::Notification &n) {
        keyboardChanged(ui::keyboardFrame(n.userInfo).height());
    };
    center.addObserver(this, QLatin1String(ui::kKeyboardWillShowNotification), onKeyboard);
    center.addObserver(this, QLatin1String(ui::kKeyboardWillChangeFrameNotification), onKeyboard);
    center.addObserver(this, QLatin1String(ui::kKeyboardWillHideNotification),
                       [this](const fnd::Notification &) { keyboardChanged(0); });
}

// viewDidLoad registers the keyboard observers each time the view is loaded, so they are dropped
// here to keep a reload from registering them twice.
void RegisterViewController::viewDidUnload() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    KBaseViewController::viewDidUnload();
}

// Observers are removed before the requests are cancelled, so a status change caused by the
// cancelling does not come back into the handlers. An account that has sent nothing yet may have
// no context, hence the test.
void RegisterViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (m_account) {
        if (m_account->context())
            m_account->context()->removeObserver(this);
        m_account->cancelRequest();
    }
    for (auto *check : {m_checkLegalUserName.get(), m_checkLegalNickName.get()}) {
        if (!check)
            continue;
        if (check->context())
            check->context()->removeObserver(this);
        check->cancelRequest();
    }
}

// ---- keyboard ----

void RegisterViewController::keyboardChanged(double height) {
    // Kept because the keyboard may stay up while the focus moves on: textFieldDidBeginEditing
    // then places the form with this height.
    keybordHeight = height;
    autoMovekeyBoard(height);
}

// Works out how far the form must rise for the edited field to clear the keyboard. With a form 416
// high, a keyboard of 216 and a field ending at 246, the lift is 246 - 200 + 20 = 66. The result
// is a position and not a step, so repeated calls do not add up.
void RegisterViewController::autoMovekeyBoard(double height) {
    if (!textScrollView_)
        return;
    double lift = 0;
    if (activeTextField) {
        const QRectF f = activeTextField->frame();
        lift = f.top() + f.height() - (textScrollView_->height() - height) + kKeyboardRoom;
    }
    ui::View *box = textScrollView_;
    ui::View::animate(0.25, [box, lift] {
        QRectF f = box->frame();
        // A lift of zero or less means that the field is already clear, and the form goes to the
        // top. That is also the case when no field is being edited.
        f.moveTopLeft(QPointF(0, lift > 0 ? -lift : 0));
        box->setFrame(f);
    });
}

void RegisterViewController::hideKeyboard() {
    for (ui::TextField *field : {m_labelUserName.data(), m_labelNickName.data(), m_labelPassword.data(),
                                 m_labelPasswordVerify.data()})
        if (field && field->isFirstResponder())
            field->resignFirstResponder();
}

void RegisterViewController::textFieldDidBeginEditing(ui::TextField *field) {
    // Must be set before the call below, which measures the active field.
    activeTextField = field;
    autoMovekeyBoard(keybordHeight);
    if (field == m_labelUserName)
        m_labelUserNameError->setText(QString());
    else if (field == m_labelNickName)
        m_labelNickNameError->setText(QString());
    else
        m_labelPasswordError->setText(QString());
}

// Local rules come first, and the server is asked about a name only when they have no objection.
// An empty message from AccountRules means that there is nothing to report.
void RegisterViewController::textFieldDidEndEditing(ui::TextField *field) {
    // Cleared only if it still points here: when the focus jumps straight to another field, that
    // one may already have taken the place.
    if (field == activeTextField)
        activeTextField = nullptr;
    if (field == m_labelUserName) {
        const QString message = AccountRules::userNameEndEdit(field->text());
        if (!message.isEmpty())
            showLine(m_labelUserNameError, message, kRefused);
        else
            checkAvailability(0);
    } else if (field == m_labelNickName) {
        // Only logs, and refuses nothing: "A" is reported as 65. Going through UCS-4 makes a
        // character outside the basic plane count as one code point and not as two surrogates.
        for (char32_t c : QStringView(field->text()).toUcs4())
            if (c < 0x4E00 || c > 0x9FFF)
                fnd::systemLog(QStringLiteral("不是汉字，是：%1").arg(uint(c)));
        const QString message = AccountRules::nickNameEndEdit(field->text());
        if (!message.isEmpty())
            showLine(m_labelNickNameError, message, kRefused);
        else
            checkAvailability(1);
    } else if (field == m_labelPassword || field == m_labelPasswordVerify) {
        // The last argument tells the rule which of the two fields was left, since both share this
        // test and one message line.
        const QString message = AccountRules::passwordEndEdit(m_labelPassword->text(), m_labelPasswordVerify->text(),
                                                              field == m_labelPasswordVerify);
        if (!message.isEmpty())
            showLine(m_labelPasswordError, message, kRefused);
    }
}

bool RegisterViewController::textFieldShouldReturn(ui::TextField *field) {
    field->resignFirstResponder();
    return true;
}

// A label may be gone together with the view, in which case the text is dropped.
void RegisterViewController::showLine(ui::Label *line, const QString &text, const QColor &color) {
    if (!line)
        return;
    line->setTextColor(color);
    line->setText(text);
}

void RegisterViewController::setSpinner(ui::ActivityIndicatorView *spinner, bool on) {
    if (!spinner)
        return;
    if (on) {
        spinner->setHidden(false);
        spinner->startAnimating();
    } else {
        spinner->stopAnimating();
        spinner->setHidden(true);
    }
}

// ---- availability of the user name and the nickname ----

void RegisterViewController::checkAvailability(int type) {
    // type is 0 for the user name and 1 for the nickname. It picks the views, the checker and the
    // token here and in checkStatus, and goes to the server call as well.
    ui::TextField *field = type == 0 ? m_labelUserName : m_labelNickName;
    ui::Label *line = type == 0 ? m_labelUserNameError : m_labelNickNameError;
    auto &check = type == 0 ? m_checkLegalUserName : m_checkLegalNickName;
    int *token = type == 0 ? &userNameToken_ : &nickNameToken_;
    // Locked until checkStatus sees status 3 or 4, so the answer still belongs to the text on
    // screen.
    field->setEnabled(false);
    line->setText(QString());
    if (!check)
        check = std::make_unique<CheckLegal>();
    // The checker is reused, and allocContext gives it a new context. The observer has to leave
    // the old one first, or an earlier request could still report.
    if (check->context())
        check->context()->removeObserver(this);
    check->allocContext(Session::sharedSession());
    // Observed before checkString starts the request, so no status change is missed. The token's
    // address tells checkStatus which of the two checks is speaking.
    check->context()->addObserver(this, QStringLiteral("status"),
                                  [this, type](const fnd::KeyChange &c) { checkStatus(type, c); }, token);
    check->checkString(type, field->text());
    setSpinner(type == 0 ? m_activieViewCheckUserName : m_activieViewCheckNickName, true);
    fnd::systemLog(type == 0 ? QStringLiteral("userNameEdited ") : QStringLiteral("nickNameEdited "));
}

void RegisterViewController::checkStatus(int type, const fnd::KeyChange &change) {
    CheckLegal *check = type == 0 ? m_checkLegalUserName.get() : m_checkLegalNickName.get();
    if (!check || change.context != (type == 0 ? &userNameToken_ : &nickNameToken_))
        return;
    const int status = check->context()->status();
    // Other values mean that the request is still under way: the field stays locked and the
    // spinner turns.
    if (status != 3 && status != 4)
        return;
    ui::Label *line = type == 0 ? m_labelUserNameError : m_labelNickNameError;
    const RequestError error = check->error();
    // Status 3 means that an answer came, and an error in it is the refusal of the name; without
    // one the name is free.
    if (status == 3) {
        if (error)
            showLine(line, ContextError::errorString(error.code()), kRefused);
        else
            showLine(line, type == 0 ? QStringLiteral("此用户名可用") : QStringLiteral("此昵称可用"), kAvailable);
    } else {
        // These two codes leave the line empty instead of showing a message; other failures are
        // spelled out.
        const int code = error.code();
        showLine(line, code == 502 || code == 17 ? QString() : ContextError::errorString(code), kRefused);
    }
    setSpinner(type == 0 ? m_activieViewCheckUserName : m_activieViewCheckNickName, false);
    if (ui::TextField *field = type == 0 ? m_labelUserName : m_labelNickName)
        field->setEnabled(true);
}

// ---- registration ----

void RegisterViewController::onItemButtonClick() {
    // The fields go with the view, so a null one means that there is no form to send.
    if (!m_labelUserName)
        return;
    // Ends the editing first, so the field's own end-of-edit handling is done before the texts are
    // read. registerCheck then tests all four texts together, which also catches fields that were
    // never touched.
    if (activeTextField)
        activeTextField->resignFirstResponder();
    const QString userName = m_labelUserName->text();
    const QString nickName = m_labelNickName->text();
    const QString password = m_labelPassword->text();
    const AccountRules::Failure failure =
        AccountRules::registerCheck(userName, nickName, password, m_labelPasswordVerify->text());
    if (!failure.ok()) {
        ui::Label *line = failure.field == AccountRules::UserName   ? m_labelUserNameError
                          : failure.field == AccountRules::NickName ? m_labelNickNameError
                                                                    : m_labelPasswordError;
        showLine(line, failure.message, kRefused);
        return;
    }
    // A press while an earlier attempt has a context: that attempt is detached and cancelled
    // before its Account is destroyed below.
    if (m_account && m_account->context()) {
        m_account->context()->removeObserver(this);
        m_account->cancelRequest();
    }
    m_account = std::make_unique<Account>();
    m_account->initWithUser(userName);
    m_account->setPassword(password);
    // A new attempt may open the captcha step again.
    sentToCaptcha_ = false;
    Session *session = Session::sharedSession();
    // The order matters: the context must exist to be observed, and the observer must be in place
    // before regis sends.
    m_account->allocContext(session);
    m_account->context()->addObserver(this, QStringLiteral("status"),
                                      [this](const fnd::KeyChange &c) { registerStatus(c); }, &registerToken_);
    fnd::Value fields = fnd::Value::dictionary();
    fields.set(QStringLiteral("username"), userName);
    fields.set(QStringLiteral("nickname"), nickName);
    fields.set(QStringLiteral("password"), password);
    // Without platform data the registration carries no platform fields at all.
    m_account->regis(session, type_, uid_.isEmpty() ? QString() : uid_, accessToken_, fields);
    common::showActivityIndicatorWithTime(this, 10);
}

void RegisterViewController::registerStatus(const fnd::KeyChange &change) {
    // All attempts share this token, so it sets registration apart from the loading of the
    // information; earlier attempts are kept out by removing their observer.
    if (!m_account || change.context != &registerToken_)
        return;
    const int status = m_account->context()->status();
    const RequestError error = m_account->error();
    fnd::systemLog(QStringLiteral("%1").arg(status));
    fnd::systemLog(QStringLiteral("%1").arg(error.code()));
    if (status == 3) {
        // Hidden before getUserInfo, which puts up an indicator of its own.
        common::hideActvityIndicator(this);
        if (!error) {
            getUserInfo();
            return;
        }
        fnd::systemLog(QStringLiteral("login Error %1").arg(error.description()));
        // The refusals of the nickname (refused, taken, bound elsewhere) belong on its line.
        if (error.domain() == QLatin1String("ContextError") && error.code() <= 0)
            showLine(m_labelNickNameError, ContextError::errorString(error.code()), kRefused);
        else
            AccountUi::toast(error.localizedDescription());
    } else if (status == 4) {
        const int code = error.code();
        if (code == 502) {
            AccountUi::toast(QStringLiteral("网络出问题了，请稍后再试。"));
        } else {
            showLine(m_labelNickNameError, ContextError::errorString(code), kRefused);
            setSpinner(m_activieViewCheckNickName, false);
        }
        common::hideActvityIndicator(this);
    }
}

void RegisterViewController::getUserInfo() {
    if (!m_account)
        return;
    if (m_account->isAnonymous()) {
        // The server registered the account but gave it no verification token yet: the captcha
        // step gets one, as after the second login screen, and the registration then goes on.
        if (sentToCaptcha_)
            return;
        // Set before the push. If the account is still without a token when the captcha step
        // returns, the second call stops at the test above instead of opening the step again.
        sentToCaptcha_ = true;
        // The captcha step may outlast this screen, so the block holds a guarded pointer and does
        // nothing once the screen is gone.
        QPointer<RegisterViewController> self(this);
        pushVerficationWithBlock([self] {
            if (!self)
                return;
            common::popToSelf(self, false);
            self->getUserInfo();
        });
        return;
    }
    // The same Account goes from registering to loading. Its old context is left and a new one
    // observed under infoToken_, so later changes arrive in infoStatus.
    m_account->context()->removeObserver(this);
    m_account->allocContext(Session::sharedSession());
    m_account->context()->addObserver(this, QStringLiteral("status"),
                                      [this](const fnd::KeyChange &c) { infoStatus(c); }, &infoToken_);
    common::showActivityIndicator(this);
    m_account->refresh(Session::sharedSession());
}

void RegisterViewController::infoStatus(const fnd::KeyChange &change) {
    if (!m_account || change.context != &infoToken_)
        return;
    const int status = m_account->context()->status();
    const RequestError error = m_account->error();
    fnd::systemLog(QStringLiteral("%1").arg(status));
    fnd::systemLog(QStringLiteral("%1").arg(error.code()));
    if (status != 3 && status != 4)
        return;
    // Both endings take the indicator down before the outcome is looked at, so no return below can
    // leave it up.
    common::hideActvityIndicator(this);
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(error.code()));
        return;
    }
    if (error) {
        fnd::systemLog(QStringLiteral("login Error %1").arg(error.description()));
        AccountUi::toast(error.localizedDescription());
        return;
    }
    fnd::systemLog(QStringLiteral("RegisterViewController getUserInfo successful"));
    // Reached only when the information has loaded; both failures have returned above with a
    // toast, and the form stays on screen.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_registered"));
    KBaseViewController *next = ScreenFactory::create(QStringLiteral("Register2ViewController"),
                                                      fnd::Value{{"nib", QString("Register2ViewController")}});
    lastPushed = next;
    common::pushView(this, next);
}

// ---- SNS ----

void RegisterViewController::follow() {
    // Made on first use with this screen as its delegate, and kept by later calls. The two
    // callbacks below just log the outcome.
    if (!snsCenter_)
        snsCenter_ = std::make_unique<KSNSCenter>(this);
}

void RegisterViewController::onOAuth(int, bool isFailed) { fnd::systemLog(QStringLiteral("onOAuth isFailed %1").arg(isFailed)); }

void RegisterViewController::onSNSAPI(int, const fnd::Value &, bool isFailed) {
    fnd::systemLog(QStringLiteral("onSNSAPI retValue isFailed %1").arg(isFailed));
}
