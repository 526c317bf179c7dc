#include "JQThumbView.h"

#include "ImageView.h"
#include "JQThumbsViewController.h"
#include "Layer.h"

JQThumbView::JQThumbView(const QRectF &frame) : ui::Button(frame) {
    addTarget(this, &JQThumbView::didTouch, ui::ControlEventTouchUpInside);
    setClipsToBounds(true);
    picture_ = new ui::ImageView(bounds());
    picture_->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture_->setClipsToBounds(true);
    picture_->setUserInteractionEnabled(false);
    addSubview(picture_);
}

void JQThumbView::layoutSubviews() {
    ui::Button::layoutSubviews();
    picture_->setFrame(bounds());
}

void JQThumbView::setThumbImage(const ui::Image &image) { picture_->setImage(image); }

ui::Image JQThumbView::thumbImage() const { return picture_->image(); }

void JQThumbView::setHasBorder(bool hasBorder) {
    if (hasBorder) {
        layer()->setBorderColor(QColor::fromRgbF(0.85, 0.85, 0.85, 1.0));
        layer()->setBorderWidth(1.0);
    } else {
        layer()->setBorderColor(QColor());
        layer()->setBorderWidth(0);
    }
}

void JQThumbView::setImageWithURL(const QString &url, const ui::Image &placeholder) {
    image_.show(url, placeholder, [this](const ui::Image &image) { setThumbImage(image); });
}

void JQThumbView::didTouch() {
    if (controller_)
        controller_->didSelectThumbAtIndex(tag());
}
