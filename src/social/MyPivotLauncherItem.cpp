/*
 * Builds a grid tile from its picture and an optional close button, and keeps both placed when the
 * tile's size changes. Removal is not done here: a tap on the button goes through closeItem to the
 * delegate, which takes the tile out of its order.
 */
#include "MyPivotLauncherItem.h"

#include "Button.h"
#include "Image.h"
#include "ImageView.h"
#include "MyPivotLauncherItemDelegate.h"

namespace {
constexpr double kPictureSide = 80;
constexpr double kCloseSide = 30;
}  // namespace

MyPivotLauncherItem::MyPivotLauncherItem(const QString &title, const QString &imagePath, const QString &controllerStr, bool deletable)
    : ui::Control(QRectF(0, 0, 106, 106)), title_(title), image_(imagePath), controllerStr_(controllerStr), deletable_(deletable) {
    picture_ = new ui::ImageView(QRectF(0, 0, kPictureSide, kPictureSide));
    picture_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // The picture lets touches through to the tile, which is the control the grid listens to.
    picture_->setUserInteractionEnabled(false);
    // A missing or broken file leaves the tile empty rather than failing.
    picture_->setImage(ui::Image::fromFile(imagePath));
    addSubview(picture_);
    if (deletable_) {
        closeButton_ = new ui::Button(QRectF(0, 0, kCloseSide, kCloseSide));
        closeButton_->setImage(ui::Image::named(QStringLiteral("close")));
        closeButton_->addTarget(this, [this](ui::Control *) { closeItem(); }, ui::ControlEventTouchUpInside);
        closeButton_->setHidden(true);
        addSubview(closeButton_);
    }
}

void MyPivotLauncherItem::setEditing(bool editing) {
    if (closeButton_)
        closeButton_->setHidden(!editing);
}

void MyPivotLauncherItem::closeItem() {
    if (delegate_)
        delegate_->didDeleteItem(this);
}

void MyPivotLauncherItem::layoutSubviews() {
    const QRectF b = bounds();
    // In a 106-point tile the picture starts at (106 - 80) / 2 = 13, so the close button starts at
    // 3 and overlaps the picture's corner.
    const QRectF pic((b.width() - kPictureSide) / 2, (b.height() - kPictureSide) / 2, kPictureSide, kPictureSide);
    picture_->setFrame(pic);
    if (closeButton_)
        closeButton_->setFrame(QRectF(pic.x() - 10, pic.y() - 10, kCloseSide, kCloseSide));
}
