/*
 * Shows a form for the user's profile and saves what was changed, in two modes: confirming the
 * details of a new user, or editing an existing profile. The form works on its own Account copy,
 * accountAPI_, which loadProfileView spreads over the views and profileFields gathers back from
 * them. The views hold the edits, except for the birthday in tempBirthday_ and a picked picture in
 * m_imgChoose. Ending the nickname's editing starts a local test and then a request, and both
 * write isLegal_, which the save reads. After a successful save the old and new face addresses are
 * compared side by side by whoever receives the notification, so their order must stay the same
 * throughout.
 */
#include "UserModifyViewController.h"

#include "Account.h"
#include "AccountRules.h"
#include "AccountUi.h"
#include "Application.h"
#include "BirthdayPicker.h"
#include "Button.h"
#include "CheckLegal.h"
#include "ContextError.h"
#include "DatePicker.h"
#include "ImageCache.h"
#include "ImagePicker.h"
#include "ImageView.h"
#include "ProfileForm.h"
#include "ProfileSaver.h"
#include "KSNSCenter.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "Layer.h"
#include "Notification.h"
#include "NavigationBarFake.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "ScrollView.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"
#include "TapGestureRecognizer.h"
#include "TextField.h"
#include "TextView.h"
#include "UIAsyncImageView.h"
#include "UserDefaults.h"

#include <QDate>

namespace {

const QColor kCountColor(70, 70, 70);
// The confirmation panel opens on the first tap of any instance, closes on the next.
bool confirmPanelOpen = false;
// A signature far beyond its budget is not kept in full.
constexpr int kMaxSignatureChars = 1000;
// Limit handed to both framed fields, the nickname and the city.
constexpr int kMaxFieldChars = 64;

// Keeps the order and the empty entries, so that an index means the same picture size in the "old"
// and the "new" list.
fnd::Value facesValue(const QStringList &urls) {
    fnd::Value list = fnd::Value::array();
    for (const QString &url : urls)
        list.append(url);
    return list;
}

// A missing coordinate becomes "0.000000" and 31.2 becomes "31.200000", so the field is a number
// in text form in either case.
QString sixDecimals(const fnd::Value &v) { return QString::asprintf("%.6f", v.isNull() ? 0.0 : v.toDouble()); }

}  // namespace

UserModifyViewController::UserModifyViewController(QObject *parent)
    : KBaseViewController(parent), saver_(new ProfileSaver(this)), birthday_(new BirthdayPicker(this)) {}

// A virtual call in a destructor runs this class's own version, so an override in a derived class
// is not reached from here.
UserModifyViewController::~UserModifyViewController() { cancelRequest(); }

// The flag belongs to the file and not to an instance, so it outlives the screen. Resetting it
// makes the next tap on the confirmation label open the panel; a panel already on screen is not
// touched.
void UserModifyViewController::resetConfirmPanel() { confirmPanelOpen = false; }

// Call this before the view loads: viewDidLoad then keeps this account and looks for no other.
// Called later, it replaces the copy but does not refill the views.
void UserModifyViewController::setAccountAPI(const Account &account) {
    adopt(account.toDict(), account);
}

void UserModifyViewController::adopt(const fnd::Value &dict, const Account &source) {
    // The edited copy keeps the profile fields the stored form of an account leaves out.
    accountAPI_ = std::make_unique<Account>();
    accountAPI_->fromDict(dict);
    // The dictionary wins whenever it has the key, even with an empty value; the source is asked
    // only when the key is absent. A signature of "" in the dictionary therefore stays empty
    // instead of bringing back the source's text. City and birthday follow the same rule.
    accountAPI_->setSignature(dict.contains(QStringLiteral("signature")) ? dict.QVMStringForKey(QStringLiteral("signature"))
                                                                         : source.signature());
    accountAPI_->setCity(dict.contains(QStringLiteral("city")) ? dict.QVMStringForKey(QStringLiteral("city")) : source.city());
    accountAPI_->setBirthday(dict.contains(QStringLiteral("birthday")) ? dict.QVMStringForKey(QStringLiteral("birthday"))
                                                                       : source.birthday());
    // Order is small, normal, original, as in faces(). They come from the source because they
    // serve as the "old" addresses after a save; only the normal one falls back to the edited
    // copy.
    sourceFaces_ = {source.face_small(), source.face().isEmpty() ? accountAPI_->face() : source.face(),
                    source.face_original()};
}

void UserModifyViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (m_checkLegal) {
        // The observer goes before the check is cancelled, so a status change caused by cancelling
        // cannot reach checkStatus.
        if (m_checkLegal->context())
            m_checkLegal->context()->removeObserver(this);
        m_checkLegal->cancelRequest();
    }
    if (saver_)
        saver_->cancel();
}

// ---- building the view ----

void UserModifyViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    const fnd::Value setup = screenSetup();
    // Without the key isNew_ keeps the value it already had, so it can also be set in another way
    // before loading.
    if (setup.contains(QStringLiteral("isNew")))
        isNew_ = setup.value(QStringLiteral("isNew")).toBool();
    // The account is taken from the first source that has one: setAccountAPI, the "account"
    // dictionary of the screen setup, the session's account, and last an empty Account. After this
    // block accountAPI_ is not null, which the rest of the class relies on.
    if (!accountAPI_) {
        const fnd::Value given = setup.value(QStringLiteral("account"));
        Account *current = Session::sharedSession()->account();
        if (given.isDictionary())
            adopt(given, Account());
        else if (current)
            adopt(current->toDict(), *current);
        else
            accountAPI_ = std::make_unique<Account>();
    }
    // The signature's budget, measured in the weight that AccountRules::weiboCountWord returns and
    // not in characters.
    m_contentLength = 30;
    tempBirthday_ = QString();

    ui::View *root = view();
    finishButton_ = AccountUi::barButton(QStringLiteral("完成"));
    // Same tag as the start button below, so both lead to the same save in onButtonClick.
    finishButton_->setTag(kTagSave);
    finishButton_->addTarget(this, &UserModifyViewController::onButtonClick, ui::ControlEventTouchUpInside);
    const QString title = this->title().isEmpty() ? (isNew_ ? QStringLiteral("信息确认") : QStringLiteral("个人设置"))
                                                  : this->title();
    if (isNew_) {
        // The finish button takes the back button's place: a new user leaves by saving.
        AccountUi::installBar(this, title);
        if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this)))
            bar->setLeftBarButtonItem(finishButton_);
    } else {
        AccountUi::installBar(this, title, finishButton_);
    }

    const double w = root->width();
    mainScrollView_ = new ui::ScrollView(QRectF(0, 0, w, root->height()));
    mainScrollView_->setDelegate(this);
    mainScrollView_->setContentSize(QSizeF(w, 420));
    root->addSubview(mainScrollView_);
    // Taller than the initial scroll range of 420, so that the opened confirmation panel and the
    // start button moved below it, which ends at 512, still lie inside this view.
    mainView_ = new ui::View(QRectF(0, 0, w, 600));
    mainView_->setTag(2);   // a touch here closes the keyboards
    mainScrollView_->addSubview(mainView_);

    headImageView_ = new UIAsyncImageView(QRectF(20, 12, 70, 70));
    headImageView_->setBackgroundColor(QColor(235, 235, 240));
    mainView_->addSubview(headImageView_);
    // An empty button with the picture's frame lies on top of it and takes the taps for choosing a
    // new head image.
    auto *head = new ui::Button(headImageView_->frame());
    head->setTag(kTagHeadImage);
    head->addTarget(this, &UserModifyViewController::onButtonClick, ui::ControlEventTouchUpInside);
    mainView_->addSubview(head);

    userName_ = new ui::Label(QRectF(105, 12, w - 125, 20));
    userName_->setTextColor(QColor(120, 120, 120));
    mainView_->addSubview(userName_);
    nickName_ = AccountUi::framedField(mainView_, QRectF(105, 36, w - 125, 34), QRectF(110, 37, w - 135, 32),
                                       QStringLiteral("昵称"), this, kMaxFieldChars);
    nickNameErrorLabel_ = new ui::Label(QRectF(105, 72, w - 125, 16));
    nickNameErrorLabel_->setFont(ui::Font::systemFontOfSize(12));
    nickNameErrorLabel_->setHidden(true);
    mainView_->addSubview(nickNameErrorLabel_);

    genderSegment_ = new KUISegmentControlView(QRectF(20, 98, 140, 34));
    mainView_->addSubview(genderSegment_);

    birthdayLabel_ = ProfileForm::birthdayBox(mainView_, QRectF(20, 142, w - 40, 34));

    locationTextField_ = AccountUi::framedField(mainView_, QRectF(20, 186, w - 40, 34), QRectF(25, 187, w - 50, 32),
                                                QStringLiteral("所在城市"), this, kMaxFieldChars);

    const QList<ui::Button *> relations = ProfileForm::relationButtons(mainView_, 230);
    for (ui::Button *b : relations)
        b->addTarget(this, &UserModifyViewController::isSingleSelect, ui::ControlEventTouchUpInside);
    // The positions follow the order in which ProfileForm returns the buttons, and
    // relationButtons() rebuilds the list in that same order. Changing one without the other would
    // store the wrong relation.
    single_ = relations[0];
    notSingle_ = relations[1];
    secretButton_ = relations[2];

    signTextView_ = new ui::TextView(QRectF(20, 270, w - 40, 70));
    signTextView_->setDelegate(this);
    mainView_->addSubview(signTextView_);
    signTipsLabel_ = new ui::Label(QRectF(26, 274, w - 60, 20));
    signTipsLabel_->setText(QStringLiteral("介绍一下自己吧"));
    signTipsLabel_->setTextColor(QColor(170, 170, 170));
    // The hint lies over the text view, so it must let touches through or a tap on it would not
    // start editing.
    signTipsLabel_->setUserInteractionEnabled(false);
    mainView_->addSubview(signTipsLabel_);
    m_labelWordCount = new ui::Label(QRectF(w - 70, 342, 50, 16));
    m_labelWordCount->setTextAlignment(ui::TextAlignment::Right);
    mainView_->addSubview(m_labelWordCount);

    confirmLabel_ = new ui::Label(QRectF(20, 364, w - 40, 30));
    confirmLabel_->setText(QStringLiteral("  为什么要确认信息？"));
    confirmLabel_->setTextColor(QColor(90, 90, 90));
    upOrDownImageView_ = new ui::ImageView(QRectF(w - 44, 371, 16, 16));
    upOrDownImageView_->setImage(ui::Image::named(QStringLiteral("LoginView_down.png")));
    confirmView_ = new ui::View(QRectF(20, 394, w - 40, 70));
    confirmView_->setClipsToBounds(true);
    confirmView_->setHidden(true);
    auto *explain = new ui::Label(QRectF(8, 4, w - 56, 62));
    explain->setNumberOfLines(0);
    explain->setFont(ui::Font::systemFontOfSize(12));
    explain->setText(QStringLiteral("你的昵称、性别和头像来自登录的平台。确认后，朋友们就能在这里找到你。"));
    confirmView_->addSubview(explain);
    startButton_ = new ui::Button(QRectF(20, 404, w - 40, 40));
    startButton_->setTag(kTagSave);
    startButton_->setTitle(QStringLiteral("开始"));
    startButton_->setBackgroundColor(QColor(230, 70, 90));
    startButton_->addTarget(this, &UserModifyViewController::onButtonClick, ui::ControlEventTouchUpInside);
    // An existing user sees none of these four views. A new user sees all but the panel, which
    // stays hidden until the confirmation label is tapped.
    for (ui::View *v : {static_cast<ui::View *>(confirmLabel_.data()), static_cast<ui::View *>(upOrDownImageView_.data()),
                        confirmView_.data(), static_cast<ui::View *>(startButton_.data())}) {
        v->setHidden(v == confirmView_.data() || !isNew_);
        mainView_->addSubview(v);
    }

    myInit();
    loadProfileView();
    // The full frame is kept here, before an animation can shrink the panel to height 0;
    // showConfirmInfo opens back to it.
    confirmViewRect = confirmView_->frame();
    // A nickname that is never edited is not tested, so it has to count as legal from the start
    // for the save to go through.
    isLegal_ = true;
}

void UserModifyViewController::myInit() {
    signTextView_->setBackgroundColor(Qt::white);
    AccountUi::frameBorder(signTextView_);
    AccountUi::frameBorder(confirmLabel_);
    ProfileForm::setupGender(genderSegment_, -1.0);
    birthdayLabel_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { birthdayTap(); }));
    confirmLabel_->setUserInteractionEnabled(true);
    confirmLabel_->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { confirmTap(); }));
    for (ui::View *closer : {mainView_.data(), confirmView_.data()}) {
        auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { hideKeyboard(); });
        // The tap only closes the keyboard. With the touch left uncancelled, the buttons and
        // fields under the finger still get it.
        tap->setCancelsTouchesInView(false);
        closer->addGestureRecognizer(tap);
    }
}

// Needs the views built and accountAPI_ set, so viewDidLoad calls it near its end.
void UserModifyViewController::loadProfileView() {
    Account *a = accountAPI_.get();
    headImageView_->setImageLoadStype(0);
    headImageView_->LoadImage(a->face());
    signTextView_->setText(a->signature().left(kMaxSignatureChars));
    updateWordCount();
    // The real nickname is preferred, yet nicknameEnded and profileFields compare with the real
    // one only. When that is empty and nickName() is shown instead, the shown text counts as
    // changed: it is checked and sent with the save.
    nickName_->setText(a->realNickName().isEmpty() ? a->nickName() : a->realNickName());
    userName_->setText(a->userName());
    if (a->city().isEmpty()) {
        // Without a stored city the field is filled with the province and city of the saved place
        // mark, joined without a separator. The text is then an ordinary entry, so a save passes
        // it on even if the user never touched it.
        const fnd::Value mark = fnd::UserDefaults::standard().objectForKey(QStringLiteral("SVplaceMark"));
        const QString city = mark.QVMStringForKey(QStringLiteral("SVplaceMarkProvince")) +
                             mark.QVMStringForKey(QStringLiteral("SVplaceMarkCity"));
        fnd::systemLog(QStringLiteral("userdefault city is %1").arg(city));
        locationTextField_->setText(city);
    } else {
        locationTextField_->setText(a->city());
    }
    ProfileForm::showHeld(genderSegment_, relationButtons(), *a);
    changeBirthDayLabel(QDate::fromString(a->birthday(), QStringLiteral("yyyy-MM-dd")));
    // sourceFaces_ has three entries once adopt has run, even if some are empty, so the fallback
    // applies only to the empty account made in viewDidLoad.
    oldFaces = sourceFaces_.isEmpty() ? faces() : sourceFaces_;
}

QStringList UserModifyViewController::faces() const {
    return {accountAPI_->face_small(), accountAPI_->face(), accountAPI_->face_original()};
}

void UserModifyViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
    if (ui::DatePicker *picker = birthday_->picker())
        picker->setBackgroundColor(Qt::white);
}

void UserModifyViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    // The flag limits the notice to the first appearance; returning from another screen does not
    // show it again.
    if (isNew_ && !greeted_) {
        greeted_ = true;
        AccountUi::toast(QStringLiteral("昵称已占，遂分新名，如不满意，请自修改"), 5.0);
    }
}

void UserModifyViewController::viewDidUnload() {
    cancelRequest();
    KBaseViewController::viewDidUnload();
}

// ---- signature ----

void UserModifyViewController::updateWordCount() {
    const QString text = signTextView_->text();
    const int weight = AccountRules::weiboCountWord(text);
    // With a budget of 30, a weight of 12 shows 18 in grey. A weight of 30 shows 0, already in
    // red, but can still be saved; 31 shows -1 and the save is refused. onButtonClick reads the
    // number back from this label, so its text must stay a plain integer.
    m_labelWordCount->setText(QString::number(m_contentLength - weight));
    m_labelWordCount->setTextColor(weight < m_contentLength ? kCountColor : QColor(Qt::red));
    signTipsLabel_->setHidden(!text.isEmpty());
}

void UserModifyViewController::textViewDidChange(ui::TextView *) { updateWordCount(); }

void UserModifyViewController::textViewDidBeginEditing(ui::TextView *textView) {
    if (!isNew_ || !mainScrollView_)
        return;
    // Scrolls to 5 points above the end of the content. If the content is shorter than the view,
    // the result is negative and becomes 0: 420 - 480 - 5 = -65 gives 0.
    const double y = mainScrollView_->contentSize().height() - mainScrollView_->height() - 5;
    mainScrollView_->setContentOffset(QPointF(0, std::max(0.0, y)), true);
    textView->becomeFirstResponder();
}

// ---- birthday ----

void UserModifyViewController::changeBirthDayLabel(const QDate &date) {
    ProfileForm::showBirthday(birthdayLabel_, date);
    // "(null)" stands for no birthday. It does not parse as a date, so addDatePicker and
    // profileFields both get an invalid QDate from it.
    tempBirthday_ = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("(null)");
}

void UserModifyViewController::birthdayTap() {
    hideKeyboard();
    addDatePicker();
}

void UserModifyViewController::addDatePicker() {
    // The picker may report a date after this controller is gone; the guarded pointer turns such a
    // call into nothing.
    QPointer<UserModifyViewController> self(this);
    birthday_->show(view(), QDate::fromString(tempBirthday_, QStringLiteral("yyyy-MM-dd")), [self](const QDate &date) {
        if (self)
            self->changeBirthDayLabel(date);
    });
}

void UserModifyViewController::hideDatePicker() { birthday_->hide(); }

ui::DatePicker *UserModifyViewController::datePicker() const { return birthday_->picker(); }

BirthdayPicker *UserModifyViewController::birthdayPicker() const { return birthday_; }

void UserModifyViewController::tooBarButton(ui::Control *sender) { birthday_->toolbarButton(sender); }

// ---- confirmation panel ----

void UserModifyViewController::confirmTap() {
    hideDatePicker();
    hideKeyboard();
    showConfirmInfo();
}

void UserModifyViewController::showConfirmInfo() {
    if (!confirmView_)
        return;
    // Taken before the flag flips: it tells what this tap does, while the flag tells the state
    // afterwards.
    const bool open = !confirmPanelOpen;
    confirmPanelOpen = !confirmPanelOpen;
    ui::View *panel = confirmView_;
    ui::Button *start = startButton_;
    const QRectF full = confirmViewRect;
    QRectF closed = full;
    closed.setHeight(0);
    if (open) {
        // The panel is shown at height 0 first, so the animation has a closed state to grow from.
        panel->setHidden(false);
        panel->setFrame(closed);
        ui::View::animate(0.5, [panel, start, full] {
            panel->setFrame(full);
            QRectF f = start->frame();
            // Just below the opened panel, which spans 394 to 464. The scroll range grows to 580
            // so that the button can be reached there.
            f.moveTop(472);
            start->setFrame(f);
        });
        upOrDownImageView_->setImage(ui::Image::named(QStringLiteral("LoginView_up.png")));
        mainScrollView_->setContentSize(QSizeF(320, 580));
    } else {
        // The scroll range shrinks only when the animation has ended, so the content is not cut
        // while the panel is still closing. The guarded pointer covers a screen that was closed in
        // the meantime.
        QPointer<ui::ScrollView> scroll = mainScrollView_.data();
        ui::View::animate(
            0.5,
            [panel, start, closed] {
                panel->setFrame(closed);
                QRectF f = start->frame();
                f.moveTop(186);
                start->setFrame(f);
            },
            [scroll](bool) {
                if (scroll)
                    scroll->setContentSize(QSizeF(320, 420));
            });
        upOrDownImageView_->setImage(ui::Image::named(QStringLiteral("LoginView_down.png")));
    }
}

// ---- keyboard and fields ----

void UserModifyViewController::hideKeyboard() {
    // Resigning ends the field's editing, so calling this can also start the nickname test or
    // lower a lifted form.
    for (ui::View *v : {static_cast<ui::View *>(nickName_.data()), static_cast<ui::View *>(locationTextField_.data()),
                        static_cast<ui::View *>(signTextView_.data())})
        if (v && v->isFirstResponder())
            v->resignFirstResponder();
}

void UserModifyViewController::scrollViewWillBeginDragging(ui::ScrollView *) { hideKeyboard(); }

void UserModifyViewController::textFieldDidBeginEditing(ui::TextField *field) {
    // The location field is lifted over an on-screen keyboard only: without one it stays under
    // the pointer, with the face, name and birthday in sight.
    const bool keyboardCovers = ui::Application::kKeyboardHeight > 0;
    if (isNew_) {
        if (field == nickName_) {
            // A message about the previous nickname no longer applies once the user edits it
            // again.
            nickNameErrorLabel_->setHidden(true);
            mainScrollView_->setContentOffset(QPointF(0, 0), true);
        } else if (field == locationTextField_ && keyboardCovers) {
            const double y = mainScrollView_->contentSize().height() - mainScrollView_->height() - 5;
            mainScrollView_->setContentOffset(QPointF(0, std::max(0.0, y)), true);
        }
    } else if (field == locationTextField_ && keyboardCovers) {
        // Lifts the whole form and not the scroll offset; textFieldDidEndEditing must undo it.
        ui::View *main = mainView_;
        ui::View::animate(0.3, [main] { main->setTransform(QTransform::fromTranslate(0, -165)); });
    }
}

void UserModifyViewController::textFieldDidEndEditing(ui::TextField *field) {
    if (field == nickName_) {
        nicknameEnded();
    } else if (field == locationTextField_ && !isNew_) {
        ui::View *main = mainView_;
        // The identity transform is set even if the form was not lifted, where it changes nothing.
        ui::View::animate(0.3, [main] { main->setTransform(QTransform()); });
    }
}

bool UserModifyViewController::textFieldShouldReturn(ui::TextField *field) {
    field->resignFirstResponder();
    return true;
}

// Also used for good news and for clearing: the colour tells success from failure, and an empty
// text leaves the label visible but blank.
void UserModifyViewController::showError(const QString &text, const QColor &color) {
    nickNameErrorLabel_->setHidden(false);
    nickNameErrorLabel_->setTextColor(color);
    nickNameErrorLabel_->setText(text);
}

// Tests the nickname in two stages: the local rules at once, then a request whose answer arrives
// in checkStatus. A text that fails locally is never sent.
void UserModifyViewController::nicknameEnded() {
    const QString text = nickName_->text();
    const int code = AccountRules::textLegal(text);
    // The local result stands until the request answers, and checkStatus may then overwrite it.
    isLegal_ = code == 0;
    if (code != 0) {
        showError(AccountRules::textLegalMessage(code), Qt::red);
        return;
    }
    // The account's own nickname needs no request.
    if (text == accountAPI_->realNickName())
        return;
    if (!m_checkLegal)
        m_checkLegal = std::make_unique<CheckLegal>();
    // The observer must leave the old context before a new one is allocated, or an earlier check
    // could still report here.
    if (m_checkLegal->context())
        m_checkLegal->context()->removeObserver(this);
    m_checkLegal->allocContext(Session::sharedSession());
    // Registered after the context exists and before the check starts, so that no status change of
    // this check is missed.
    m_checkLegal->context()->addObserver(this, QStringLiteral("status"),
                                         [this](const fnd::KeyChange &c) { checkStatus(c); }, &checkToken_);
    m_checkLegal->checkString(1, text);
    fnd::systemLog(QStringLiteral("nickNameEdited "));
}

void UserModifyViewController::checkStatus(const fnd::KeyChange &change) {
    // The address of checkToken_ marks changes from this class's own registration; others are
    // ignored, as are changes that arrive without a check or a label.
    if (!m_checkLegal || change.context != &checkToken_ || !nickNameErrorLabel_)
        return;
    const int status = m_checkLegal->context()->status();
    // Every status change first blanks the message, so an old result does not stay beside a check
    // still under way.
    showError(QString(), Qt::red);
    const RequestError error = m_checkLegal->error();
    // Status 3 can still carry an error, so only 3 without an error makes the nickname legal.
    // Status 4 makes it illegal, except with code 502, which leaves isLegal_ as the local test set
    // it and the message blank.
    if (status == 3) {
        common::hideActvityIndicator(this);
        if (error) {
            showError(ContextError::errorString(error.code()), Qt::red);
            isLegal_ = false;
        } else {
            showError(QStringLiteral("此昵称可用"), Qt::darkGreen);
            isLegal_ = true;
        }
    } else if (status == 4 && error.code() != 502) {
        isLegal_ = false;
        showError(ContextError::errorString(error.code()), Qt::red);
    }
}

QList<ui::Button *> UserModifyViewController::relationButtons() const { return {single_, notSingle_, secretButton_}; }

void UserModifyViewController::isSingleSelect(ui::Control *sender) {
    // Any sender other than the first two buttons selects Secret.
    ProfileForm::selectRelation(relationButtons(), sender == single_      ? ProfileForm::Single
                                                   : sender == notSingle_ ? ProfileForm::NotSingle
                                                                          : ProfileForm::Secret);
}

// ---- head image ----

void UserModifyViewController::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    if (picker && picker->sourceType() != ImagePicker::PhotoLibrary && picker->sourceType() != ImagePicker::Camera)
        return;
    QImage picked;
    // The edited picture is preferred and the original is the fallback. If neither can be decoded,
    // the earlier choice and the shown picture stay as they are.
    if (!picked.loadFromData(info.dataForKey(QStringLiteral("editedImage"))) &&
        !picked.loadFromData(info.dataForKey(QStringLiteral("originalImage"))))
        return;
    // Kept apart from the view because a non-null m_imgChoose is what marks the face as changed,
    // both in profileFields and in saveEnded.
    m_imgChoose = picked;
    if (headImageView_)
        headImageView_->setImage(ui::Image(picked));
}

// ---- saving ----

void UserModifyViewController::onButtonClick(ui::Control *sender) {
    const int tag = sender ? sender->tag() : 0;
    if (tag == kTagHeadImage) {
        actionMenu(this);
        return;
    }
    if (tag != kTagSave || !nickName_)
        return;
    // Ending the nickname's editing runs its test before the save reads the outcome.
    hideKeyboard();
    if (!isLegal_) {
        AccountUi::toast(QStringLiteral("昵称不符合规定"));
        return;
    }
    if (m_labelWordCount->text().toInt() < 0) {
        AccountUi::toast(QStringLiteral("签名长度超过限制"));
        return;
    }
    const fnd::Value fields = profileFields();
    common::showActivityIndicatorWithTime(this, 10);
    QPointer<UserModifyViewController> self(this);
    // The saver works on accountAPI_ itself, and the guarded pointer drops an answer that comes
    // after the controller is gone.
    saver_->save(accountAPI_.get(), fields, [self](bool saved) {
        if (self)
            self->saveEnded(saved);
    });
}

fnd::Value UserModifyViewController::profileFields() const {
    Account *a = accountAPI_.get();
    ProfileForm::Entries entries;
    entries.gender = ProfileForm::genderCode(genderSegment_);
    entries.signature = signTextView_->text();
    entries.city = locationTextField_->text();
    entries.birthday = QDate::fromString(tempBirthday_, QStringLiteral("yyyy-MM-dd"));
    entries.single = ProfileForm::relation(relationButtons());
    // A picked picture is sent in either mode. Otherwise only a new user's shown picture is sent,
    // and only if the account has a face address, so a picture without an address behind it is
    // left out. In all other cases the face entry stays unset.
    if (!m_imgChoose.isNull())
        entries.face = m_imgChoose;
    else if (isNew_ && !headImageView_->image().isNull() && !a->face().isEmpty())
        entries.face = headImageView_->image().qimage();
    fnd::Value d = ProfileForm::fields(entries, *a);
    // Left out when unchanged, so a save of other fields does not send the nickname again.
    if (nickName_->text() != a->realNickName())
        d.set(QStringLiteral("nickname"), nickName_->text());
    // The position comes from the saved place mark and not from the city field, so editing the
    // city does not change the coordinates sent.
    const fnd::Value mark = fnd::UserDefaults::standard().objectForKey(QStringLiteral("SVplaceMark"));
    d.set(QStringLiteral("lat"), sixDecimals(mark.value(QStringLiteral("SVplaceMarkLatitude"))));
    d.set(QStringLiteral("lon"), sixDecimals(mark.value(QStringLiteral("SVplaceMarkLongitude"))));
    return d;
}

void UserModifyViewController::saveEnded(bool saved) {
    // Comes before the branch so that the indicator disappears after a failure too.
    common::hideActvityIndicator(this);
    if (!saved) {
        // On failure the screen stays open with the entries intact, so the user can try again.
        fnd::systemLog(QStringLiteral("session.account.context.status == kSongContext_Status_Error"));
        AccountUi::toast(ContextError::errorString(accountAPI_->error().code()));
        return;
    }
    // Read only now, after the save, since faces() takes the addresses from the account the saver
    // worked on.
    newFaces = faces();
    fnd::Value notifData = fnd::Value::dictionary();
    notifData.set(QStringLiteral("old"), facesValue(oldFaces));
    notifData.set(QStringLiteral("new"), facesValue(newFaces));
    if (!m_imgChoose.isNull()) {
        // The pictures under the old addresses show the new face at once.
        for (const QString &url : oldFaces)
            if (!url.isEmpty())
                ImageCache::sharedImageCache().storeImage(ui::Image(m_imgChoose), QByteArray(), url, true);
    }
    // Only an edited profile is announced with the old and new addresses; for a new user the
    // notifications are fetched instead.
    if (isNew_)
        Notification::sharedNotification()->getSNSNotification();
    else
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_profile_modified"), nullptr, notifData);
    AccountUi::toast(AccountUi::localized(QStringLiteral("Success Of Change The Profile")));
    delayAction();
}

void UserModifyViewController::follow() {
    // Made on first use and kept as a member, so later calls share one instance. Accounts of a
    // type other than 3 follow nothing.
    if (!m_snsCenter)
        m_snsCenter = std::make_unique<KSNSCenter>();
    if (accountAPI_ && accountAPI_->account_type() == 3)
        m_snsCenter->followOfficial(3);   // the configured official account
}
