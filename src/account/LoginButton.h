#pragma once
// The full-screen invitation to log in that screens lay over their content while the user is
// anonymous: a background picture with a prompt centred on it. A tap tells the hosting screen
// (its delegate, not retained), which opens the login screen.

#include "Button.h"
#include "WeakRef.h"

class LoginButton;

class loginDelegate {
public:
    virtual ~loginDelegate() = default;
    virtual void fullScreenLoginButtonClicked(LoginButton *button) = 0;
};

class LoginButton : public ui::Button {
    Q_OBJECT
public:
    static QString defaultBackgroundName() { return QStringLiteral("default_bg.png"); }
    static QString defaultMiddleName() { return QStringLiteral("tishiDenglu.png"); }

    explicit LoginButton(const QRectF &frame = QRectF());

    // Applies the default picture names to those the host left unset, then lays out the
    // background over the whole button and the prompt at its natural size in the centre.
    void createFullButton();
    void getImagesName();
    void loginButtonClicked(ui::Control *sender);

    QString strImgBackgroundName() const { return strImgBackgroundName_; }
    void setStrImgBackgroundName(const QString &name) { strImgBackgroundName_ = name; }
    QString strImgMiddleName() const { return strImgMiddleName_; }
    void setStrImgMiddleName(const QString &name) { strImgMiddleName_ = name; }
    loginDelegate *fullScreenLoginDelegate() const { return delegate_.get(); }
    void setFullScreenLoginDelegate(loginDelegate *d) { delegate_ = d; }

    ui::ImageView *backgroundImageView() const { return background_; }
    ui::ImageView *middleImageView() const { return middle_; }

private:
    QString strImgBackgroundName_, strImgMiddleName_;
    ui::WeakRef<loginDelegate> delegate_;
    ui::ImageView *background_ = nullptr;
    ui::ImageView *middle_ = nullptr;
};
