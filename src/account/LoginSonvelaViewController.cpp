/*
 * Takes a user name and password, hands them to PasswordLogin and reacts to the status it reports.
 * The button and the password field's return key both end in loginIn(), and the result comes back
 * through loginStatus(). A success is announced to the rest of the program first, then the captcha
 * opens, and the screen's action runs after it.
 */
#include "LoginSonvelaViewController.h"

#include "AccountUi.h"
#include "Button.h"
#include "ContextError.h"
#include "ImageView.h"
#include "Layer.h"
#include "NotificationCenter.h"
#include "PasswordLogin.h"
#include "ScreenCommon.h"
#include "TextField.h"

#include <QPointer>

LoginSonvelaViewController::LoginSonvelaViewController(QObject *parent) : KBaseViewController(parent) {
    login_ = new PasswordLogin(QStringLiteral("LoginView"), this);
    login_->onStatus = [this](int status, int code) { loginStatus(status, code); };
}

void LoginSonvelaViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    AccountUi::installBar(this, QStringLiteral("登录"));
    ui::View *root = view();
    const double w = root->width();
    auto frameBehind = [&](double y) {
        auto *frame = new ui::ImageView(QRectF(20, y, w - 40, 44));
        frame->setBackgroundColor(Qt::white);
        AccountUi::frameBorder(frame);
        root->addSubview(frame);
        return frame;
    };
    accountBackGround_ = frameBehind(70);
    // The second frame starts half a point above the end of the first (70 + 44 = 114), so their
    // borders meet as one line.
    passwordBackGround_ = frameBehind(113.5);

    userName_ = new ui::TextField(QRectF(30, 72, w - 60, 40));
    userName_->setPlaceholder(QStringLiteral("用户名"));
    userName_->setReturnKeyType(ui::TextField::ReturnNext);
    userName_->setDelegate(this);
    root->addSubview(userName_);
    password_ = new ui::TextField(QRectF(30, 115.5, w - 60, 40));
    password_->setPlaceholder(QStringLiteral("密码"));
    password_->setSecureTextEntry(true);
    password_->setReturnKeyType(ui::TextField::ReturnJoin);
    password_->setDelegate(this);
    root->addSubview(password_);

    auto *logIn = new ui::Button(QRectF(20, 180, w - 40, 42));
    logIn->setTitle(QStringLiteral("登录"));
    logIn->setBackgroundColor(QColor(230, 70, 90));
    logIn->addTarget(this, &LoginSonvelaViewController::onButtonClick, ui::ControlEventTouchUpInside);
    root->addSubview(logIn);
}

void LoginSonvelaViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
}

void LoginSonvelaViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // A login still running is given up when the screen goes away.
    login_->cancel();
}

void LoginSonvelaViewController::onButtonClick(ui::Control *) { loginIn(); }

void LoginSonvelaViewController::loginIn() {
    // The indicator appears only when a login really started; loginStatus() takes it down again.
    if (login_->start(userName_->text(), password_->text()))
        common::showActivityIndicator(this);
}

bool LoginSonvelaViewController::textFieldShouldReturn(ui::TextField *field) {
    if (field == userName_) {
        password_->becomeFirstResponder();
        return true;
    }
    // Return in the name field moves on to the password; in the password field it submits.
    field->resignFirstResponder();
    loginIn();
    return true;
}

void LoginSonvelaViewController::loginStatus(int status, int code) {
    common::hideActvityIndicator(this);
    // Status 4 is the failure; whatever else PasswordLogin reports here is handled as a success.
    if (status == 4) {
        AccountUi::toast(ContextError::errorString(code));
        return;
    }
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
    // The captcha may finish after this screen is deleted, so the block checks a guarded pointer
    // instead of using `this`.
    QPointer<LoginSonvelaViewController> self(this);
    pushVerficationWithBlock([self] {
        if (self)
            self->delayAction();
    });
}
