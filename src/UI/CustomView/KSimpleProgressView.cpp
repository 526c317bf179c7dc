/*
 * Stacks the remaining picture, the done picture and the label in that order, and sizes the done
 * picture from the stored fraction.
 */
#include "KSimpleProgressView.h"

#include "ImageView.h"
#include "Label.h"

KSimpleProgressView::KSimpleProgressView(const QRectF &frame) : ui::View(frame) {
    right_ = new ui::ImageView(bounds());
    right_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    left_ = new ui::ImageView(QRectF(0, 0, 0, height()));
    label_ = new ui::Label(bounds());
    label_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setTextColor(QColor(252, 252, 252));
    label_->setShadowColor(QColor(0, 0, 0, int(0.19 * 255)));
    label_->setShadowOffset(QPointF(1, 1));
    label_->setFont(ui::Font::systemFontOfSize(12));
    label_->setBackgroundColor(Qt::transparent);
    addSubview(right_);
    addSubview(left_);
    addSubview(label_);
}

void KSimpleProgressView::setValue(double value) {
    value_ = value;
    // At width 200 a value of 0.25 makes the done part 50 wide.
    left_->setFrame(QRectF(0, 0, width() * value_, height()));
}

// The done picture has no resizing mask, so its width is worked out again from the kept value at
// each layout.
void KSimpleProgressView::layoutSubviews() { left_->setFrame(QRectF(0, 0, width() * value_, height())); }
