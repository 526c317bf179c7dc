/*
 * Runs the main login screen, where a user gets in by password, through one of four platforms or
 * by registering. A password goes through PasswordLogin to passwordLoginStatus(). A platform tap
 * goes through snsCenter_ to onOAuth(), then with the user's info to onSNSAPI(), which exchanges
 * the platform's credentials for an account and follows it in exchangeStatus(). passwordLogin_ and
 * snsAccount_ exclude each other: starting one cancels the other. A success posts notif_login, and
 * the screen's action runs once any captcha or profile confirmation is done.
 */
#include "LoginViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "Application.h"
#include "Button.h"
#include "ContextError.h"
#include "KSNSCenter.h"
#include "Label.h"
#include "Layer.h"
#include "NotificationCenter.h"
#include "OnOffSwitch.h"
#include "NavigationController.h"
#include "PasswordLogin.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"
#include "TextField.h"
#include "Touch.h"

#include <QDateTime>
#include <QPointer>

namespace {

// onButtonClick tells the buttons apart by these tags. They must not be 0, because touchesBegan
// treats an untagged view as empty background.
constexpr int kTagUserName = 2;
constexpr int kTagPassword = 3;
constexpr int kTagLogIn = 4;
constexpr int kTagQQ = 600;
constexpr int kTagSina = 601;
constexpr int kTagQQWeibo = 602;
constexpr int kTagRenren = 603;
constexpr int kTagRegister = 999;
// The room kept under the editing field's top, above whatever the keyboard takes.
constexpr double kFieldRoom = 70;

// Translates a button's tag to the platform number used by snsCenter_ and the account. The numbers
// do not follow the tags' order: 601 gives 3 and 602 gives 2. The 0 for other tags lets
// onButtonClick use the result as a condition.
int platformForTag(int tag) {
    switch (tag) {
    case kTagQQ: return 1;
    case kTagSina: return 3;
    case kTagQQWeibo: return 2;
    case kTagRenren: return 6;
    default: return 0;
    }
}

// Takes platform numbers, not tags. An unknown platform gives an empty key, for which onOAuth
// shows no toast.
QString oauthErrorKey(int platform) {
    switch (platform) {
    case 1: return QStringLiteral("login Tencent QQ Error");
    case 2: return QStringLiteral("login Tencent WeiBo Error");
    case 3: return QStringLiteral("login Sina WeiBo Error");
    case 6: return QStringLiteral("login Renren Error");
    default: return QString();
    }
}

ui::TextField *makeField(const QRectF &frame, int tag, const QString &placeholder) {
    auto *field = new ui::TextField(frame);
    field->setTag(tag);
    field->setPlaceholder(placeholder);
    field->setBorderStyle(ui::TextField::BorderRoundedRect);
    field->setClearButtonMode(ui::TextField::ViewModeWhileEditing);
    return field;
}

}  // namespace

LoginViewController::LoginViewController(QObject *parent) : KBaseViewController(parent) {}

// The observers' callbacks capture `this`, so each registration has to end before the object does.
// The contexts are checked because either account or switch may never have been given one.
LoginViewController::~LoginViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (snsAccount_ && snsAccount_->context())
        snsAccount_->context()->removeObserver(this);
    if (onOffswitch_ && onOffswitch_->context())
        onOffswitch_->context()->removeObserver(this);
}

// The platform account wins while there is one; loginIn() drops it, so after that the password
// login's account is answered. The result is null before any login was tried.
Account *LoginViewController::account() const {
    return snsAccount_ ? snsAccount_.get() : passwordLogin_ ? passwordLogin_->account() : nullptr;
}

void LoginViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    AccountUi::installBar(this, QStringLiteral("登录"));
    ui::View *root = view();
    const double w = root->width();

    userName_ = makeField(QRectF(30, 70, w - 60, 40), kTagUserName, QStringLiteral("用户名"));
    userName_->setDelegate(this);
    root->addSubview(userName_);
    password_ = makeField(QRectF(30, 120, w - 60, 40), kTagPassword, QStringLiteral("密码"));
    password_->setSecureTextEntry(true);
    password_->setReturnKeyType(ui::TextField::ReturnJoin);
    password_->setDelegate(this);
    root->addSubview(password_);

    auto *logIn = new ui::Button(QRectF(30, 175, w - 60, 40));
    logIn->setTag(kTagLogIn);
    logIn->setTitle(QStringLiteral("登录"));
    logIn->setBackgroundColor(QColor(230, 70, 90));
    logIn->addTarget(this, &LoginViewController::onButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(logIn);

    auto *reg = new ui::Button(QRectF(30, 225, 120, 30));
    reg->setTag(kTagRegister);
    reg->setTitle(AccountUi::localized(QStringLiteral("Register")));
    reg->setTitleColor(QColor(60, 60, 60));
    reg->addTarget(this, &LoginViewController::onButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(reg);

    auto *second = new ui::Button(QRectF(w - 150, 225, 120, 30));
    second->setTitle(QStringLiteral("帐号登录"));
    second->setTitleColor(QColor(60, 60, 60));
    second->addTarget(this, &LoginViewController::LoginSonvela, ui::ControlEventTouchUpInside);
    root->addSubview(second);

    auto *other = new ui::Label(QRectF(30, 290, w - 60, 20));
    other->setText(QStringLiteral("使用其他帐号登录"));
    other->setTextColor(QColor(120, 120, 120));
    root->addSubview(other);
    qqControl_ = platformButton(kTagQQ, QStringLiteral("QQ"));
    sinaWeiboControl_ = platformButton(kTagSina, QStringLiteral("新浪微博"));
    qqWeiboControl_ = platformButton(kTagQQWeibo, QStringLiteral("腾讯微博"));
    renrenControl_ = platformButton(kTagRenren, QStringLiteral("人人网"));
    layoutPlatformButtons();

    // RegisterViewController's success arrives as a notification, not as an action;
    // registerFinished() sorts out whether it belongs to this screen.
    fnd::NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("notif_registered"),
                                                         [this](const fnd::Notification &) { registerFinished(); });
    snsCenter_ = std::make_unique<KSNSCenter>(this);
    // This comes last because the switch's answer hides and moves the platform buttons, which must
    // exist by then.
    checkThirdPlathomShow();
}

ui::Button *LoginViewController::platformButton(int tag, const QString &title) {
    // All four buttons are created at x 0 and get their place from layoutPlatformButtons().
    auto *button = new ui::Button(QRectF(0, 320, 60, 60));
    button->setTag(tag);
    button->setTitle(title);
    button->setTitleColor(QColor(40, 40, 40));
    button->setBackgroundColor(QColor(235, 235, 240));
    button->layer()->setCornerRadius(8);
    button->addTarget(this, &LoginViewController::onButtonClick, ui::ControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
}

void LoginViewController::layoutPlatformButtons() {
    // The server's switch hides some platforms; the ones offered close up from the left, so the
    // row never shows a gap where a hidden one stood.
    constexpr double kLeft = 20, kStep = 75;
    // With all four shown they stand at 20, 95, 170 and 245. With QQ hidden, Sina moves to 20 and
    // the others follow at 95 and 170.
    double x = kLeft;
    for (ui::Button *button : {qqControl_.data(), sinaWeiboControl_.data(), qqWeiboControl_.data(), renrenControl_.data()}) {
        if (!button || button->isHidden())
            continue;
        QRectF frame = button->frame();
        frame.moveLeft(x);
        button->setFrame(frame);
        x += kStep;
    }
}

void LoginViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, false);
}

// Whatever request is still running, be it a password login, an exchange or the platform switch,
// is cancelled on leaving, including when another screen is pushed on top.
void LoginViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (passwordLogin_)
        passwordLogin_->cancel();
    if (snsAccount_)
        snsAccount_->cancelRequest();
    if (onOffswitch_)
        onOffswitch_->cancelRequest();
}

void LoginViewController::viewDidUnload() {
    // The view comes back with its own observation.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (onOffswitch_ && onOffswitch_->context())
        onOffswitch_->context()->removeObserver(this);
    KBaseViewController::viewDidUnload();
}

void LoginViewController::touchesBegan(const ui::Touch &touch) {
    if (userName_)
        userName_->resignFirstResponder();
    if (password_)
        password_->resignFirstResponder();
    // A touch on a tagged view, such as a field or button, leaves the screen where it is; a touch
    // on the background also slides it back down.
    ui::View *touched = touch.view();
    if (touched && touched->tag() != 0)
        return;
    dismissKeyboard();
}

// ---- platform switch ----

void LoginViewController::checkThirdPlathomShow() {
    showSimpleHUD();
    if (!onOffswitch_)
        onOffswitch_ = std::make_unique<OnOffSwitch>();
    onOffswitch_->allocContext(Session::sharedSession());
    // The order matters: the context must exist before it can be observed, and the observer must
    // be in place before the request starts, or an early status change would be missed. The
    // switch's own address serves as the token that switchStatus() checks.
    onOffswitch_->context()->addObserver(this, QStringLiteral("status"),
                                         [this](const fnd::KeyChange &c) { switchStatus(c); }, onOffswitch_.get());
    onOffswitch_->checkIadBannerShow();
}

void LoginViewController::switchStatus(const fnd::KeyChange &change) {
    // Only changes registered with the current switch object's address are handled.
    if (!onOffswitch_ || change.context != onOffswitch_.get())
        return;
    const int status = onOffswitch_->context()->status();
    if (!qqControl_ || !sinaWeiboControl_ || !qqWeiboControl_)
        return;   // the view is gone
    // Status 3 means the server answered, so its flags decide. Status 4 means the request failed,
    // and then both Weibo buttons show while QQ stays hidden. Renren is not governed by the
    // switch. Any other status is still in progress and leaves the layout and the indicator alone.
    if (status == 3) {
        sinaWeiboControl_->setHidden(!onOffswitch_->isShowSINAWEIBO);
        qqControl_->setHidden(!onOffswitch_->isShowQQ);
        qqWeiboControl_->setHidden(!onOffswitch_->isShowQQWEIBO);
    } else if (status == 4) {
        sinaWeiboControl_->setHidden(false);
        qqWeiboControl_->setHidden(false);
        qqControl_->setHidden(true);
    } else {
        return;
    }
    layoutPlatformButtons();
    hideSimpleHUD();
}

void LoginViewController::showSimpleHUD() { common::showActivityIndicatorWithTime(this, 10); }

void LoginViewController::hideSimpleHUD() { common::hideActvityIndicator(this); }

// ---- password login ----

void LoginViewController::loginIn() {
    if (!userName_ || !password_)
        return;
    // The helper is created at the first attempt and reused later, so its callback is set only
    // once.
    if (!passwordLogin_) {
        passwordLogin_ = new PasswordLogin(QStringLiteral("LoginView"), this);
        passwordLogin_->onStatus = [this](int status, int code) { passwordLoginStatus(status, code); };
    }
    // A password login replaces a platform login in progress.
    if (snsAccount_) {
        // The observer goes before the cancel, so that a status change caused by cancelling cannot
        // reach exchangeStatus().
        snsAccount_->context()->removeObserver(this);
        snsAccount_->cancelRequest();
        snsAccount_.reset();
    }
    // The return value tells whether a login started; without one no callback would come to hide
    // the indicator.
    if (passwordLogin_->start(userName_->text(), password_->text()))
        common::showActivityIndicator(this);
}

void LoginViewController::passwordLoginStatus(int status, int code) {
    common::hideActvityIndicator(this);
    // Status 4 is the failure; any other status that arrives here counts as logged in.
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(code));
        fnd::systemLog(QStringLiteral("Username or Password Error"));
        return;
    }
    // Listeners hear of the login before the captcha opens or the action runs.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
    QPointer<LoginViewController> self(this);
    // An account without a verification token is still anonymous to every screen that needs a
    // user, which would open this screen again: the captcha gives it a token first, as the second
    // login screen does, and the action runs once it passed.
    if (Session::sharedSession()->isAnonymous()) {
        pushVerficationWithBlock([self] {
            if (self)
                self->leaveAndRunAction();
        });
        return;
    }
    leaveAndRunAction();
}

void LoginViewController::leaveAndRunAction() {
    // Back to the screen that opened this one (over the captcha screen too, when it was shown).
    // A popped screen is released later (deleteLater), so the action still runs on it.
    QPointer<LoginViewController> self(this);
    ui::NavigationController *nav = navigationController();
    const QList<ui::ViewController *> stack = nav ? nav->viewControllers() : QList<ui::ViewController *>();
    const qsizetype at = stack.indexOf(this);
    // With the stack [Home, Login, Captcha] this screen is at 1 of 3, so popping to index 0
    // removes both upper screens. When this screen is on top, or not in the stack at all, a plain
    // pop is enough.
    if (at > 0 && at + 1 < stack.size())
        common::popView(this, stack[at - 1]);
    else
        common::popView(this);
    // The action runs after the pop, so whatever it pushes lands on the screen below and is not
    // popped along with this one.
    if (self)
        self->runAction();
}

// ---- buttons and links ----

void LoginViewController::onButtonClick(ui::Control *sender) {
    // A missing sender gives tag 0, which matches no button.
    const int tag = sender ? sender->tag() : 0;
    if (tag == kTagLogIn) {
        loginIn();
    } else if (tag == kTagRegister) {
        directRegister();
    } else if (const int platform = platformForTag(tag)) {
        // A fresh tap gets the full number of retries; the automatic retries in exchangeStatus()
        // do not pass here and keep counting.
        exchangeRetries_ = 0;
        showSimpleHUD();
        snsCenter_->logIn(platform);
    }
}

void LoginViewController::LoginSonvela() {
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("LoginSonvelaViewController"),
                                                        fnd::Value{{"nib", QString("LoginSonvelaViewController")}});
    QPointer<LoginViewController> self(this);
    // The second login screen does not pop itself, so its success comes back here and runs
    // delayAction() on this screen, if it still exists.
    screen->setAction([self] {
        if (self)
            self->delayAction();
    });
    lastPushed = screen;
    common::pushView(this, screen);
}

void LoginViewController::directRegister() {
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("RegisterViewController"),
                                                        fnd::Value{{"nib", QString("RegisterView")}});
    screen->setTitle(AccountUi::localized(QStringLiteral("Register")));
    // Remembering the screen marks the registration as started from here; registerFinished()
    // ignores the notification without it.
    registerScreen_ = screen;
    lastPushed = screen;
    common::pushView(this, screen);
}

void LoginViewController::registerFinished() {
    // Another login screen's registration (or one left long ago) is not this screen's to finish.
    if (!registerScreen_)
        return;
    // Cleared before the action runs, so a repeated notification finds nothing left to finish.
    registerScreen_ = nullptr;
    runAction();
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
}

// ---- platform login ----

void LoginViewController::onOAuth(int platform, bool isFailed) {
    // The indicator was shown by the platform button's tap and ends here, whether the
    // authorization worked or not.
    hideSimpleHUD();
    if (isFailed) {
        const QString key = oauthErrorKey(platform);
        if (!key.isEmpty())
            AccountUi::toast(AccountUi::localized(key));
        return;
    }
    // Authorization alone gives no profile, so the user's info is fetched before the account is
    // exchanged.
    snsCenter_->getUserInfo(platform);
}

// Brings each platform's own reply format to the common keys face, nickname, gender and, for
// platform 3 only, sig. Gender is 1 when the reply says male in that platform's way and 2 for
// everything else, a missing value included. An unknown platform gives an empty dictionary. `now`
// is in seconds and is passed in, so the result depends only on the arguments.
fnd::Value LoginViewController::profileHints(int platform, const fnd::Value &info, double now) {
    fnd::Value hints = fnd::Value::dictionary();
    QString nickname;
    int gender = 2;
    switch (platform) {
    case 1: {
        nickname = info.QVMStringForKey(QStringLiteral("nickname"));
        if (nickname.isEmpty()) {
            // Two-digit calendar year, month and day (the pattern must not be week-year or minutes).
            const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000.0));
            // Only platform 1 gets a made-up name when the reply has none. It uses the local date:
            // 5 March of year 24 gives Sonvela240305.
            nickname = QStringLiteral("Sonvela") + date.toString(QStringLiteral("yyMMdd"));
        }
        hints.set(QStringLiteral("face"), info.QVMStringForKey(QStringLiteral("figureurl_2")));
        gender = info.QVMStringForKey(QStringLiteral("gender")) == QStringLiteral("男") ? 1 : 2;
        break;
    }
    case 2: {
        // This platform nests the user's fields under "data", so they are read from there and not
        // from the top level.
        const fnd::Value data = info.value(QStringLiteral("data"));
        nickname = data.QVMStringForKey(QStringLiteral("nick"));
        hints.set(QStringLiteral("face"), data.QVMStringForKey(QStringLiteral("head")));
        gender = data.integerForKey(QStringLiteral("sex")) == 1 ? 1 : 2;
        break;
    }
    case 3:
        nickname = info.QVMStringForKey(QStringLiteral("screen_name"));
        hints.set(QStringLiteral("face"), info.QVMStringForKey(QStringLiteral("avatar_large")));
        hints.set(QStringLiteral("sig"), info.QVMStringForKey(QStringLiteral("description")));
        gender = info.QVMStringForKey(QStringLiteral("gender")) == QLatin1String("m") ? 1 : 2;
        break;
    case 6:
        nickname = info.QVMStringForKey(QStringLiteral("Name"));
        hints.set(QStringLiteral("face"), info.QVMStringForKey(QStringLiteral("HeadUrl")));
        gender = info.integerForKey(QStringLiteral("Sex")) == 1 ? 1 : 2;
        break;
    default:
        return hints;
    }
    hints.set(QStringLiteral("nickname"), nickname);
    hints.set(QStringLiteral("gender"), gender);
    return hints;
}

void LoginViewController::onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) {
    if (isFailed) {
        AccountUi::toast(QStringLiteral("授权失败"));
        return;
    }
    const fnd::Value hints = profileHints(platform, retValue, fnd::wallTime());
    profileDict_ = fnd::Value::dictionary();
    // These hints wait in profileDict_ for pushProfileConfirmation(); only keys the platform
    // supplied are copied. The nickname is not among them because it goes straight into the
    // account below.
    for (const char *key : {"face", "gender", "sig"})
        if (hints.contains(QLatin1String(key)))
            profileDict_.set(QLatin1String(key), hints.value(QLatin1String(key)));
    // A platform login replaces a password login in progress, and an earlier exchange as well,
    // with its observer removed before the cancel.
    if (passwordLogin_)
        passwordLogin_->cancel();
    if (snsAccount_) {
        snsAccount_->context()->removeObserver(this);
        snsAccount_->cancelRequest();
    }
    snsAccount_ = std::make_unique<Account>();
    snsAccount_->initWithUser(QString());
    snsAccount_->setNickName(hints.QVMStringForKey(QStringLiteral("nickname")));
    // The exchange itself runs with gender 1; the platform's value is applied in
    // pushProfileConfirmation().
    snsAccount_->setGender(1);
    snsAccount_->setAccount_type(platform);

    common::showActivityIndicator(this);
    snsAccount_->allocContext(Session::sharedSession());
    // exchangeType_ has two uses: its address is the token that exchangeStatus() compares, and its
    // value is the platform that a retry asks again.
    exchangeType_ = platform;
    snsAccount_->context()->addObserver(this, QStringLiteral("status"),
                                        [this](const fnd::KeyChange &c) { exchangeStatus(c); }, &exchangeType_);
    // The exchange starts only after the observer is registered, so even a status change during
    // this call is seen.
    snsAccount_->exchange(Session::sharedSession(), platform, snsCenter_->keyOfOAuth(platform),
                          snsCenter_->OAuthString(platform));
    AccountUi::toast(QStringLiteral("授权成功"));
}

void LoginViewController::exchangeStatus(const fnd::KeyChange &change) {
    // Drops changes that arrive when no platform account is left or that were registered with
    // another token.
    if (!snsAccount_ || change.context != &exchangeType_)
        return;
    const int status = snsAccount_->context()->status();
    const int code = snsAccount_->error().code();
    fnd::systemLog(QStringLiteral("LoginView observeValueForKeyPath %1").arg(status));
    fnd::systemLog(QStringLiteral("LoginView error code %1").arg(code));
    if (status == 3) {
        common::hideActvityIndicator(this);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
        QPointer<LoginViewController> self(this);
        // Both kinds of account go through the captcha. A new one then has its profile confirmed
        // before the action runs, while a known one goes straight to the action.
        if (snsAccount_->is_new()) {
            pushVerficationWithBlock([self] {
                if (self)
                    self->pushProfileConfirmation();
            });
        } else {
            pushVerficationWithBlock([self] {
                if (self)
                    self->delayAction();
            });
        }
    } else if (status == 4) {
        common::hideActvityIndicator(this);
        // Code 114 starts over by fetching the user's info again, which leads through onSNSAPI()
        // to a new account and a new exchange. The count survives that round, so after
        // kMaxExchangeRetries attempts the error is shown instead of looping.
        if (code == 114 && exchangeRetries_ < kMaxExchangeRetries) {
            ++exchangeRetries_;
            snsCenter_->getUserInfo(exchangeType_);
            return;
        }
        QString text = ContextError::errorString(code);
        // toast() shows nothing for an empty text, so without this fallback the user would see the
        // indicator vanish and no reason.
        if (code == 114 && text.isEmpty())
            text = QStringLiteral("登录失败，请稍后再试");
        AccountUi::toast(text);
    }
}

void LoginViewController::pushProfileConfirmation() {
    // The captcha takes time, and a password login started meanwhile would have dropped the
    // account.
    if (!snsAccount_)
        return;
    Account *account = snsAccount_.get();
    // The hints saved by onSNSAPI() fill in the account here, so the confirmation form opens with
    // the platform's picture, gender and signature. A hint that was not supplied reads as empty.
    account->setGender(int(profileDict_.integerForKey(QStringLiteral("gender"))));
    account->setFace(profileDict_.QVMStringForKey(QStringLiteral("face")));
    account->setSignature(profileDict_.QVMStringForKey(QStringLiteral("sig")));
    fnd::Value setup{{"nib", QString("UserConfirmView")}};
    fnd::Value given = account->toDict();
    given.set(QStringLiteral("signature"), account->signature());   // the stored form leaves it out
    setup.set(QStringLiteral("account"), given);
    setup.set(QStringLiteral("isNew"), true);
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("UserModifyViewController"), setup);
    screen->setTitle(QStringLiteral("信息确认"));
    QPointer<LoginViewController> self(this);
    // The action waits until the user is done with the confirmation screen, which then calls back
    // here.
    screen->setAction([self] {
        if (self)
            self->delayAction();
    });
    // The captcha screen is on top now; the confirmation goes above it.
    auto *top = qobject_cast<KBaseViewController *>(common::topController(navigationController()));
    lastPushed = screen;
    // When the top controller is not a KBaseViewController, or there is none, the push starts from
    // this screen.
    common::pushView(top ? static_cast<ui::ViewController *>(top) : this, screen);
}

// ---- text fields and keyboard ----

void LoginViewController::textFieldDidBeginEditing(ui::TextField *field) {
    // `a` is the lowest point that must stay visible and `b` the height left above the keyboard.
    // In a view 380 high with a 216 keyboard, the password field at 120 gives a = 190 and b = 164,
    // so the view rises by 26. The user name at 70 gives 140 and needs no lift.
    const double a = field->frame().top() + kFieldRoom;
    const double b = view()->height() - ui::Application::kKeyboardHeight;
    const int lift = ui::Application::kKeyboardHeight > 0 ? int(a - b) : 0;
    if (lift <= 0)
        return;
    ui::View *root = view();
    ui::View::animate(0.3, [root, lift] {
        QRectF f = root->frame();
        // The offset is absolute, not added to the current one, so moving from field to field does
        // not push the view up further each time.
        f.moveTopLeft(QPointF(0, -lift));
        root->setFrame(f);
    });
}

bool LoginViewController::textFieldShouldReturn(ui::TextField *field) {
    // Return submits from either field; the keyboard is put away and the view slid back before the
    // login starts.
    field->resignFirstResponder();
    dismissKeyboard();
    loginIn();
    return true;
}

void LoginViewController::dismissKeyboard() {
    if (!userName_ || !password_)
        return;
    // Whichever text field beside the user name is being edited gives up the focus, so the caller
    // need not know which one it was.
    for (ui::View *sub : userName_->superview()->subviews())
        if (auto *field = qobject_cast<ui::TextField *>(sub))
            field->resignFirstResponder();
    ui::View *root = view();
    ui::View::animate(0.3, [root] {
        QRectF f = root->frame();
        // Undoes the lift of textFieldDidBeginEditing(); with the view already at the top it
        // changes nothing.
        f.moveTopLeft(QPointF(0, 0));
        root->setFrame(f);
    });
}
