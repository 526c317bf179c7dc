/*
 * Layers a drawn progress bar, the flag marks and a platform slider, from bottom to top. The
 * slider holds the value and handles touches, while the bar only mirrors it: a value set by code
 * is written to both, and a change made by the user is copied over by the value-changed action.
 * Flags live in a list whose positions are the indexes handed to callers.
 */
#include "KUISlider.h"

#include "FlagView.h"
#include "Image.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "Slider.h"

KUISlider::KUISlider(const QRectF &frame) : ui::Control(frame) {
    // The bar is 10 points high and centred: in a 40-point control it starts at y = 15.
    back_ = new KSimpleProgressView(QRectF(0, (height() - 10) / 2, width(), 10));
    back_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin | ui::FlexibleBottomMargin);
    addSubview(back_);
    // The slider sticks out 2 points beyond the control on each side.
    slider_ = new ui::Slider(QRectF(-2, 0, width() + 4, height()));
    slider_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // The same clear image covers both halves of the slider's track, so the bar below shows
    // through.
    const ui::Image clear = ui::Image::named("player_record_clear").stretchable(1, 1);
    slider_->setMinimumTrackImage(clear);
    slider_->setMaximumTrackImage(clear);
    addSubview(slider_);
    slider_->addTarget(this, [this](ui::Control *) { back_->setValue(slider_->value()); },
                       ui::ControlEventValueChanged);
}

double KUISlider::value() const { return slider_->value(); }

void KUISlider::setValue(double value) {
    back_->setValue(value);
    slider_->setValue(value);
}

void KUISlider::setValue(double value, bool animated) {
    back_->setValue(value);
    slider_->setValue(value, animated);
}

void KUISlider::setThumbImage(const ui::Image &image, unsigned state) {
    slider_->setThumbImage(image, state);
    // Fills the bar up to half the thumb's width, as a fraction of the control; the slider's value
    // stays. A 40-pixel image at scale 2 in a 200-point control gives 10 / 200 = 0.05. The check
    // avoids a division by zero before the control has a width.
    if (width() > 0)
        back_->setValue((image.size().width() / (2 * image.scale())) / width());
}

// Track images go to the bar, since the slider's own tracks must stay clear; the state is ignored.
void KUISlider::setMinimumTrackImage(const ui::Image &image, unsigned) { back_->leftImageView()->setImage(image); }

void KUISlider::setMaximumTrackImage(const ui::Image &image, unsigned) { back_->rightImageView()->setImage(image); }

void KUISlider::addTarget(QObject *owner, Action action, unsigned events) {
    slider_->addTarget(owner, std::move(action), events);
}

bool KUISlider::isTouchInside() const { return slider_->isTouchInside() && slider_->isTracking(); }

int KUISlider::addFlag(double value) {
    auto *flag = new FlagView;
    // A maximum of 0 is replaced by 1 to avoid a division by zero. With maximum 1 and width 200,
    // value 0.25 centres the flag at x = 50.
    const double max = slider_->maximumValue() != 0 ? slider_->maximumValue() : 1;
    flag->setCenter(QPointF(value * width() / max, height() / 2));
    flag->setValue(value);
    // Kept below the slider so that the thumb passes over the flag.
    insertSubviewBelow(flag, slider_);
    flags_.append(flag);
    return int(flags_.size()) - 1;
}

void KUISlider::removeFlag(int index) {
    if (index < 0 || index >= flags_.size())
        return;
    // Later flags move down by one, so indexes returned earlier for them no longer fit: after
    // removing flag 0, the former flag 1 is flag 0.
    flags_.takeAt(index)->removeFromSuperviewAndDelete();
}

void KUISlider::removeAllFlags() {
    for (FlagView *f : flags_)
        f->removeFromSuperviewAndDelete();
    flags_.clear();
}

QRectF KUISlider::getFlagPoint(int index, ui::View *view) const {
    if (index < 0 || index >= flags_.size())
        return QRectF();
    return convertRectToView(flags_[index]->frame(), view);
}
