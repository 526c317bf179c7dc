#pragma once
// The image-captcha screen. It fetches a challenge, shows its image, and sends the typed code;
// a passed check gives the session's account its verification token, posts
// "notif_verification_login" and runs the opener's action. A refused code brings a new image and
// an empty field. Giving up while the account still has no token logs the user out (the account
// leaves the session and every platform token is dropped).

#include "ActivityIndicatorView.h"
#include "AlertViewDelegate.h"
#include "Button.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "TextField.h"
#include "TextFieldDelegate.h"

#include <QPointer>

#include <memory>

class Verification;
namespace fnd {
struct KeyChange;
}

class VerificationViewController : public KBaseViewController, public ui::TextFieldDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit VerificationViewController(QObject *parent = nullptr);
    ~VerificationViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void delayAction() { runAction(); }
    void getVerfication();
    void sentVerficationCode();
    void onClickToRefreshClicked();
    void onSendButtonClicked();
    void onLeftButtonClick();
    bool textFieldShouldReturn(ui::TextField *field) override;
    void showAlertView();
    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void popView();

    ui::TextField *inputField() const { return input_; }
    ui::ImageView *imageView() const { return image_; }
    ui::Label *refreshLabel() const { return refreshLabel_; }
    ui::Button *sendButton() const { return sendButton_; }
    bool isSpinning() const;
    Verification *verification() const { return verication_.get(); }

private:
    void ensureModel();
    void challengeStatus(const fnd::KeyChange &change);
    void sendStatus(const fnd::KeyChange &change);
    void showImage();
    void setSpinning(bool on);

    // Views go with the screen's view, which may be dropped before the screen: answers that
    // arrive then touch none of them.
    QPointer<ui::TextField> input_;
    QPointer<ui::ImageView> image_;
    QPointer<ui::ActivityIndicatorView> spinner_;
    QPointer<ui::Button> sendButton_;
    QPointer<ui::Button> refreshButton_;
    QPointer<ui::Label> refreshLabel_;
    std::unique_ptr<Verification> verication_;
    QString tokenBeforeSend_;
    // The observation tokens of the two requests.
    int challengeToken_ = 0;
    int sendToken_ = 0;
};
