#pragma once
// The registration form: user name, nickname and a password typed twice. Each field is tested
// when its editing ends, and the server is asked whether the user name and the nickname are
// still free. The finish button sends the registration; once the new account holds a
// verification token (after the captcha step when the server gave none) and its information has
// loaded, "notif_registered" is posted and the second step (the optional profile form) is pushed.

#include "KBaseViewController.h"
#include "SNSDelegate.h"
#include "TextFieldDelegate.h"

#include <QPointer>

#include <memory>

class Account;
class CheckLegal;
class KSNSCenter;
namespace fnd {
struct KeyChange;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class TextField;
class View;
}

class RegisterViewController : public KBaseViewController, public ui::TextFieldDelegate, public SNSDelegate {
    Q_OBJECT
public:
    explicit RegisterViewController(QObject *parent = nullptr);
    ~RegisterViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void cancelRequest() override;

    // An SNS account whose platform data goes with the registration (set before the view loads;
    // the screen set-up's "account" does the same).
    void setAccount(const Account &account);
    Account *account() const { return m_account.get(); }

    void onItemButtonClick();
    void hideKeyboard();
    void getUserInfo();
    void autoMovekeyBoard(double height);
    void follow();

    // ---- text fields ----
    void textFieldDidBeginEditing(ui::TextField *field) override;
    void textFieldDidEndEditing(ui::TextField *field) override;
    bool textFieldShouldReturn(ui::TextField *field) override;

    // ---- SNSDelegate ----
    void onOAuth(int platform, bool isFailed) override;
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override;

    ui::TextField *userNameField() const { return m_labelUserName; }
    ui::TextField *nickNameField() const { return m_labelNickName; }
    ui::TextField *passwordField() const { return m_labelPassword; }
    ui::TextField *passwordVerifyField() const { return m_labelPasswordVerify; }
    ui::Label *userNameError() const { return m_labelUserNameError; }
    ui::Label *nickNameError() const { return m_labelNickNameError; }
    ui::Label *passwordError() const { return m_labelPasswordError; }
    ui::View *textScrollView() const { return textScrollView_; }
    ui::Button *finishButton() const { return finishButton_; }

private:
    void checkAvailability(int type);
    void checkStatus(int type, const fnd::KeyChange &change);
    void registerStatus(const fnd::KeyChange &change);
    void infoStatus(const fnd::KeyChange &change);
    void showLine(ui::Label *line, const QString &text, const QColor &color);
    void setSpinner(ui::ActivityIndicatorView *spinner, bool on);
    void keyboardChanged(double height);

    // Views go with the screen's view, which may be dropped before the screen.
    QPointer<ui::TextField> m_labelUserName, m_labelNickName, m_labelPassword, m_labelPasswordVerify;
    QPointer<ui::Label> m_labelUserNameError, m_labelNickNameError, m_labelPasswordError;
    QPointer<ui::ActivityIndicatorView> m_activieViewCheckUserName, m_activieViewCheckNickName;
    QPointer<ui::View> textScrollView_;
    QPointer<ui::Button> finishButton_;
    QPointer<ui::TextField> activeTextField;
    double keybordHeight = 0;

    std::unique_ptr<Account> m_account;
    std::unique_ptr<CheckLegal> m_checkLegalUserName, m_checkLegalNickName;
    std::unique_ptr<KSNSCenter> snsCenter_;
    // The platform data of an SNS registration.
    int type_ = 0;
    QString uid_, accessToken_, nickName_;
    int gender_ = 0;
    // The captcha step is offered once per registration.
    bool sentToCaptcha_ = false;
    // Observation tokens.
    int registerToken_ = 0, infoToken_ = 0, userNameToken_ = 0, nickNameToken_ = 0;
};
