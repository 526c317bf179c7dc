/*
 * Keeps four pictures, one per state slot, and draws the current one through a single image view
 * that is created on first use. Every change of the selected or highlighted flag goes through the
 * base class first and then picks the slot from the resulting state. The optional background stays
 * at subview index 0 with the state picture directly above it, and both are stretched to the
 * bounds.
 */
#include "KUIControl.h"

#include "ImageView.h"

KUIControl::KUIControl(const QRectF &frame) : ui::Control(frame) { myInit(); }

void KUIControl::myInit() {
    // Fills all four slots with empty images, so a slot can be read before any picture has been
    // set for it.
    images_.clear();
    for (int i = 0; i < 4; ++i)
        images_.append(ui::Image());
}

int KUIControl::slotForState(unsigned state) {
    int bits = 0;
    // Counts the bits up to the highest one set: 1 gives 1, 2 and 3 give 2, 4 gives 3. Combined
    // states therefore follow their highest flag, so 5 also gives 3. The cap keeps larger values
    // inside the four slots.
    while (state) {
        ++bits;
        state >>= 1;
    }
    return std::min(bits, 3);
}

void KUIControl::showState(const ui::Image &image) {
    if (!stateView_) {
        stateView_ = new ui::ImageView(bounds());
        stateView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        insertSubview(stateView_, backgroundView_ ? 1 : 0);
    } else {
        // Index 1 places the picture just above the background; without a background in this
        // control it goes to the bottom.
        const int index = backgroundView_ && backgroundView_->superview() == this ? 1 : 0;
        stateView_->removeFromSuperview();
        insertSubview(stateView_, index);
    }
    stateView_->setImage(image);
    stateView_->setFrame(bounds());
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
}

void KUIControl::setImage(const ui::Image &image, unsigned state) {
    const int slot = slotForState(state);
    images_[slot] = image;
    // Only the normal picture is shown at once; the other slots are stored until a selected or
    // highlighted change picks them.
    if (slot == 0)
        showState(image);
}

void KUIControl::setBackgroundImage(const ui::Image &image) {
    if (!backgroundView_) {
        backgroundView_ = new ui::ImageView(bounds());
        backgroundView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    } else {
        backgroundView_->removeFromSuperview();
    }
    insertSubview(backgroundView_, 0);
    backgroundView_->setImage(image);
}

ui::Image KUIControl::backgroundImage() const { return backgroundView_ ? backgroundView_->image() : ui::Image(); }

void KUIControl::setSelected(bool selected) {
    ui::Control::setSelected(selected);
    // state() is read after the base call, so the slot reflects the new flag.
    showState(images_[slotForState(state())]);
}

void KUIControl::setHighlighted(bool highlighted) {
    ui::Control::setHighlighted(highlighted);
    for (ui::View *v : subviews())
        if (auto *iv = qobject_cast<ui::ImageView *>(v))
            iv->setHighlighted(highlighted);
    showState(images_[slotForState(state())]);
}

void KUIControl::setFrame(const QRectF &frame) {
    ui::View::setFrame(frame);
    if (stateView_)
        stateView_->setFrame(bounds());
    if (backgroundView_)
        backgroundView_->setFrame(bounds());
}
