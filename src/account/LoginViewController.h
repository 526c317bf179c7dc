#pragma once
// The main login screen: user name and password, one button per outside platform (QQ, Sina
// Weibo, Tencent Weibo, Renren) whose visibility follows the server's switch, and the links to
// registration and to the second login screen. A platform login signs in through the SNS hub,
// takes the user's profile hints from the platform, exchanges the platform token for a server
// account and sends the user through the captcha (and, for a new account, the profile
// confirmation). The opener's action runs once the user is logged in.

#include "Button.h"
#include "KBaseViewController.h"
#include "SNSDelegate.h"
#include "TextField.h"
#include "TextFieldDelegate.h"

#include <QPointer>

#include <memory>

class Account;
class KSNSCenter;
class OnOffSwitch;
class PasswordLogin;
namespace fnd {
struct KeyChange;
}

class LoginViewController : public KBaseViewController, public SNSDelegate, public ui::TextFieldDelegate {
    Q_OBJECT
public:
    // A server answer of 114 (the server does not know the platform user) asks the user
    // information again; this many times at most, then the error is shown.
    static constexpr int kMaxExchangeRetries = 2;

    explicit LoginViewController(QObject *parent = nullptr);
    ~LoginViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    // A touch on the screen closes the keyboard; on the background it also slides the view back.
    void touchesBegan(const ui::Touch &touch) override;

    void delayAction() { runAction(); }
    void loginIn();
    void onButtonClick(ui::Control *sender);
    void LoginSonvela();
    void directRegister();
    void registerFinished();
    void checkThirdPlathomShow();
    void showSimpleHUD();
    void hideSimpleHUD();

    // ---- SNSDelegate ----
    void onOAuth(int platform, bool isFailed) override;
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;

    // ---- text fields ----
    void textFieldDidBeginEditing(ui::TextField *field) override;
    bool textFieldShouldReturn(ui::TextField *field) override;
    // Gives up the keyboard and slides the view back.
    void dismissKeyboard();

    // The profile hints of a platform's user information: "nickname", "face", "gender" (1
    // male, 2 otherwise) and, for Sina Weibo, "sig". `now` is the wall time in seconds.
    static fnd::Value profileHints(int platform, const fnd::Value &info, double now);

    ui::TextField *userNameField() const { return userName_; }
    ui::TextField *passwordField() const { return password_; }
    KSNSCenter *snsCenter() const { return snsCenter_.get(); }
    Account *account() const;
    fnd::Value profileDict() const { return profileDict_; }

private:
    void switchStatus(const fnd::KeyChange &change);
    void exchangeStatus(const fnd::KeyChange &change);
    void passwordLoginStatus(int status, int code);
    // Pops back to the opener (over the captcha screen when it was shown), then runs the action.
    void leaveAndRunAction();
    void pushProfileConfirmation();
    ui::Button *platformButton(int tag, const QString &title);
    // Places the shown platform buttons side by side from the left.
    void layoutPlatformButtons();

    // Views go with the screen's view, which may be dropped before the screen.
    QPointer<ui::TextField> userName_;
    QPointer<ui::TextField> password_;
    QPointer<ui::Button> qqControl_;
    QPointer<ui::Button> sinaWeiboControl_;
    QPointer<ui::Button> qqWeiboControl_;
    QPointer<ui::Button> renrenControl_;
    PasswordLogin *passwordLogin_ = nullptr;
    std::unique_ptr<KSNSCenter> snsCenter_;
    std::unique_ptr<OnOffSwitch> onOffswitch_;
    std::unique_ptr<Account> snsAccount_;   // the account of the platform login in progress
    // The registration this screen opened; only its success completes this login.
    QPointer<ui::ViewController> registerScreen_;
    fnd::Value profileDict_;
    int exchangeType_ = 0;
    int exchangeRetries_ = 0;
};
