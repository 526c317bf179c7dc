/*
 * Asks for the code shown in a picture and reports the login as done once the check passes. One
 * model object serves both requests, fetching the picture and sending the code; ensureModel gives
 * it a fresh context each time, and the observer has to be added after that and before the request
 * starts. Answers arrive as changes of the context's status, with 3 handled as done and 4 as
 * failed. Leaving goes through a question and then popView, which looks at the account's token.
 */
#include "VerificationViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "ActivityIndicatorView.h"
#include "AlertView.h"
#include "Button.h"
#include "ContextError.h"
#include "Image.h"
#include "ImageView.h"
#include "KSNSCenter.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "SystemLog.h"
#include "TextField.h"
#include "Verification.h"

namespace {
const QString kClickToRefresh = QStringLiteral("(点击刷新)");
// The challenge answer is a short code; anything longer is not one.
constexpr int kMaxCodeLength = 32;
// A captcha picture is a few kilobytes; a far larger answer is not decoded at all.
constexpr int kMaxImageText = 1 << 20;
}

VerificationViewController::VerificationViewController(QObject *parent) : KBaseViewController(parent) {}

// The observer's callback captures this screen, so it is removed before the requests are ended; a
// status change caused by ending them then can't call into an object being destroyed.
VerificationViewController::~VerificationViewController() {
    if (verication_) {
        if (verication_->context())
            verication_->context()->removeObserver(this);
        verication_->endRequests();
    }
}

void VerificationViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    const double w = root->width();
    sendButton_ = AccountUi::barButton(QStringLiteral("发送"));
    sendButton_->addTarget(this, &VerificationViewController::onSendButtonClicked, ui::ControlEventTouchUpInside);
    AccountUi::installBar(this, QStringLiteral("验证码"), sendButton_, [this] { onLeftButtonClick(); });

    auto *hint = new ui::Label(QRectF(20, 60, w - 40, 20));
    hint->setText(QStringLiteral("请输入图中的验证码"));
    hint->setTextColor(QColor(100, 100, 100));
    root->addSubview(hint);

    image_ = new ui::ImageView(QRectF(20, 90, 160, 60));
    image_->setBackgroundColor(QColor(240, 240, 244));
    root->addSubview(image_);
    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner_->setHidesWhenStopped(true);
    spinner_->setCenter(image_->center());
    root->addSubview(spinner_);

    refreshButton_ = new ui::Button(QRectF(190, 90, w - 210, 60));
    refreshButton_->addTarget(this, &VerificationViewController::onClickToRefreshClicked, ui::ControlEventTouchUpInside);
    root->addSubview(refreshButton_);
    refreshLabel_ = new ui::Label(QRectF(190, 110, w - 210, 20));
    refreshLabel_->setTextColor(QColor(80, 120, 200));
    root->addSubview(refreshLabel_);

    input_ = new ui::TextField(QRectF(20, 165, w - 40, 40));
    input_->setBorderStyle(ui::TextField::BorderRoundedRect);
    input_->setPlaceholder(QStringLiteral("验证码"));
    input_->setReturnKeyType(ui::TextField::ReturnSend);
    input_->setDelegate(this);
    root->addSubview(input_);

    // Comes last because the answer fills the views built above. The refresh label has no text
    // until that first answer arrives.
    getVerfication();
}

void VerificationViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    input_->becomeFirstResponder();
}

bool VerificationViewController::isSpinning() const { return spinner_ && spinner_->isAnimating(); }

void VerificationViewController::setSpinning(bool on) {
    if (!spinner_)
        return;
    if (on)
        spinner_->startAnimating();
    else
        spinner_->stopAnimating();
}

// Keeps the model but replaces its context on each call. The observer hangs on the context, so it
// is taken off the old one first, and callers must add theirs again afterwards.
void VerificationViewController::ensureModel() {
    if (!verication_)
        verication_ = std::make_unique<Verification>();
    if (verication_->context())
        verication_->context()->removeObserver(this);
    verication_->allocContext(Session::sharedSession());
}

void VerificationViewController::getVerfication() {
    ensureModel();
    verication_->context()->addObserver(this, QStringLiteral("status"),
                                        [this](const fnd::KeyChange &c) { challengeStatus(c); }, &challengeToken_);
    setSpinning(true);
    verication_->getVerficationInfo();
}

void VerificationViewController::showImage() {
    // A missing or undecodable image leaves the view empty; the user can ask another.
    const bool sane = verication_->verficationBase64().size() <= kMaxImageText;
    // The size test runs first, so an oversized text is never decoded. The limit is inclusive: a
    // size of 1,048,576 is still decoded, one more gives an empty picture.
    const QImage picture = sane ? verication_->getVerficationImage() : QImage();
    image_->setImage(picture.isNull() ? ui::Image() : ui::Image(picture));
}

// Statuses other than 3 and 4 leave the spinner running. A failure keeps whatever picture was
// there, but still offers the refresh text so that the user can try again.
void VerificationViewController::challengeStatus(const fnd::KeyChange &change) {
    // The address of the token given to addObserver comes back as the change's context, which ties
    // the change to this request and not to the sending one.
    if (!verication_ || change.context != &challengeToken_)
        return;
    const int status = verication_->context()->status();
    if (!refreshLabel_)
        return;
    if (status == 3)
        showImage();
    else if (status != 4)
        return;
    refreshLabel_->setText(kClickToRefresh);
    setSpinning(false);
}

void VerificationViewController::onClickToRefreshClicked() {
    setSpinning(true);
    getVerfication();
    fnd::systemLog(QStringLiteral("onClickToRefreshClicked"));
}

void VerificationViewController::onSendButtonClicked() {
    fnd::systemLog(QStringLiteral("onSendButtonClicked"));
    sentVerficationCode();
}

// The spinner starts before the input is checked; sentVerficationCode stops it again when the code
// is refused locally.
bool VerificationViewController::textFieldShouldReturn(ui::TextField *) {
    setSpinning(true);
    sentVerficationCode();
    return true;
}

void VerificationViewController::sentVerficationCode() {
    if (!input_)
        return;
    const QString code = input_->text().trimmed();
    if (code.isEmpty()) {
        setSpinning(false);
        AccountUi::toast(QStringLiteral("输入内容不能为空"));
        return;
    }
    // Measured after trimming: 32 characters are sent, 33 are refused without a request. Unlike an
    // empty input, a long one also clears the field.
    if (code.size() > kMaxCodeLength) {
        setSpinning(false);
        AccountUi::toast(QStringLiteral("验证码输入错误"));
        input_->setText(QString());
        return;
    }
    ensureModel();
    // Has to be read before the request starts, because the answer may change the account's token
    // and sendStatus needs the earlier one to put back.
    tokenBeforeSend_ = Session::sharedSession()->account()->verification();
    verication_->context()->addObserver(this, QStringLiteral("status"),
                                        [this](const fnd::KeyChange &c) { sendStatus(c); }, &sendToken_);
    verication_->setVerficationCode(code);
    verication_->sentVerficationCode();
    setSpinning(true);
}

void VerificationViewController::sendStatus(const fnd::KeyChange &change) {
    if (!verication_ || change.context != &sendToken_)
        return;
    const int status = verication_->context()->status();
    if (!input_)
        return;
    // A failed request says nothing about the code, so the typed text and the picture stay and the
    // user can send again.
    if (status == 4) {
        fnd::systemLog(QStringLiteral("_verication error"));
        AccountUi::toast(ContextError::errorString(verication_->error().code()));
        setSpinning(false);
        return;
    }
    if (status != 3)
        return;
    fnd::systemLog(QStringLiteral("_verication finish"));
    // A finished request is not yet a passed check. This status is the model's own text, not the
    // context's number, and a token must have come with it.
    if (verication_->status() != QLatin1String("error") && !verication_->verfication().isEmpty()) {
        // The opener's action runs before the notification is posted, so observers of the
        // notification find it already started.
        delayAction();
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_verification_login"));
        AccountUi::toast(QStringLiteral("登录成功"));
        return;
    }
    // A refused code must not leave a token behind: the model keeps any token it was sent, so the
    // account gets back the one it had before.
    Session *session = Session::sharedSession();
    Account *account = session->account();
    if (account->verification() != tokenBeforeSend_) {
        account->setVerification(tokenBeforeSend_);
        session->addAccount(account);
    }
    AccountUi::toast(QStringLiteral("验证码输入错误"));
    input_->setText(QString());
    // Draws the picture the model holds now; no further challenge request is made here.
    showImage();
    refreshLabel_->setText(kClickToRefresh);
    setSpinning(false);
}

void VerificationViewController::onLeftButtonClick() {
    fnd::systemLog(QStringLiteral("onLeftButtonClick"));
    showAlertView();
}

void VerificationViewController::showAlertView() {
    (new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("确定要放弃？"), this, QStringLiteral("确定"),
                       {QStringLiteral("取消")}))
        ->show();
}

// Index 0 is the confirming button; any other index keeps the screen open.
void VerificationViewController::clickedButtonAtIndex(ui::AlertView *, int buttonIndex) {
    if (buttonIndex == 0)
        popView();
}

// An empty token means the check was never passed, so the account is removed and the platforms are
// logged out before the screen closes. An account that already has a token stays logged in.
void VerificationViewController::popView() {
    Session *session = Session::sharedSession();
    Account *account = session->account();
    if (account->verification().isEmpty()) {
        session->removeAccount(account->uid());
        KSNSCenter(nullptr).logOut();
    }
    common::popView(this);
}
