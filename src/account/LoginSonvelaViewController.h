#pragma once
// The plain user-name and password screen the main login screen opens. After a successful login
// it always sends the user through the captcha; its action (the main screen's) runs once the
// captcha passes. It does not pop itself.

#include "KBaseViewController.h"
#include "TextFieldDelegate.h"

class PasswordLogin;
namespace ui {
class Control;
class ImageView;
class TextField;
}

class LoginSonvelaViewController : public KBaseViewController, public ui::TextFieldDelegate {
    Q_OBJECT
public:
    explicit LoginSonvelaViewController(QObject *parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void delayAction() { runAction(); }
    void loginIn();
    void onButtonClick(ui::Control *sender);
    bool textFieldShouldReturn(ui::TextField *field) override;

    ui::TextField *userNameTextField() const { return userName_; }
    ui::TextField *passwordTextField() const { return password_; }
    PasswordLogin *passwordLogin() const { return login_; }

private:
    void loginStatus(int status, int code);

    ui::ImageView *accountBackGround_ = nullptr;
    ui::ImageView *passwordBackGround_ = nullptr;
    ui::TextField *userName_ = nullptr;
    ui::TextField *password_ = nullptr;
    PasswordLogin *login_ = nullptr;
};
