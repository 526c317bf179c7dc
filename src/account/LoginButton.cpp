/*
 * Covers a screen with a tappable background and a centred prompt, and passes the tap to a
 * delegate. The host sets its picture names first if it wants its own, then calls
 * createFullButton(), which fills in the missing names and builds the two image views. The
 * constructor only wires the tap, so nothing is drawn until that call.
 */
#include "LoginButton.h"

#include "Image.h"
#include "ImageView.h"
#include "SystemLog.h"

LoginButton::LoginButton(const QRectF &frame) : ui::Button(frame) {
    addTarget(this, &LoginButton::loginButtonClicked, ui::ControlEventTouchUpInside);
}

void LoginButton::getImagesName() {
    if (strImgBackgroundName_.isEmpty())
        strImgBackgroundName_ = defaultBackgroundName();
    if (strImgMiddleName_.isEmpty())
        strImgMiddleName_ = defaultMiddleName();
}

void LoginButton::createFullButton() {
    getImagesName();
    // A second call replaces the pictures rather than stacking them.
    for (ui::ImageView *old : {background_, middle_})
        if (old)
            old->removeFromSuperviewAndDelete();
    background_ = new ui::ImageView(QRectF(QPointF(0, 0), bounds().size()));
    background_->setImage(ui::Image::named(strImgBackgroundName_));
    // Neither picture takes touches, so a tap anywhere reaches the button beneath them.
    background_->setUserInteractionEnabled(false);
    addSubview(background_);
    const ui::Image prompt = ui::Image::named(strImgMiddleName_);
    middle_ = new ui::ImageView(QRectF(QPointF(0, 0), prompt.size()));
    middle_->setImage(prompt);
    middle_->setCenter(QPointF(bounds().width() / 2, bounds().height() / 2));
    middle_->setUserInteractionEnabled(false);
    addSubview(middle_);
    setAutoresizesSubviews(false);
}

void LoginButton::loginButtonClicked(ui::Control *sender) {
    fnd::systemLog(QStringLiteral("<LoginButton: %1; frame = (%2 %3; %4 %5)> loginButtonClicked")
                       .arg(QString::asprintf("%p", static_cast<const void *>(this)))
                       .arg(frame().x()).arg(frame().y()).arg(frame().width()).arg(frame().height()));
    // The delegate is held weakly, so a tap without a living host is only logged.
    if (loginDelegate *d = delegate_.get())
        d->fullScreenLoginButtonClicked(qobject_cast<LoginButton *>(sender));
}
