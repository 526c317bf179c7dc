/*
 * Turns touches on one icon into two reports to the delegate, one on touch down and one on a
 * release near the item, and highlights the background and the icon together. Moving out of the
 * touch area drops the highlight, and a release out there or a cancelled touch sends no report.
 */
#include "FlarionMenuItem.h"

FlarionMenuItem::FlarionMenuItem(const ui::Image &image, const ui::Image &highlightedImage,
                                 const ui::Image &contentImage, const ui::Image &highlightedContentImage)
    : ui::ImageView(image) {
    setHighlightedImage(highlightedImage);
    setUserInteractionEnabled(true);
    content_ = new ui::ImageView(contentImage);
    content_->setHighlightedImage(highlightedContentImage);
    content_->setCenter(bounds().center());
    addSubview(content_);
}

void FlarionMenuItem::setHighlighted(bool h) {
    ui::ImageView::setHighlighted(h);
    content_->setHighlighted(h);
}

bool FlarionMenuItem::withinTouchArea(const ui::Touch &touch) const {
    const QPointF p = touch.locationInView(this);
    // Half the size is added on each side: an item of 40 by 40 accepts points from -20 to 60 on
    // both axes, in its own coordinates.
    return bounds().adjusted(-width() / 2, -height() / 2, width() / 2, height() / 2).contains(p);
}

void FlarionMenuItem::touchesBegan(const ui::Touch &) {
    setHighlighted(true);
    if (auto *d = dynamic_cast<FlarionMenuItemDelegate *>(delegate_.data()))
        d->FlarionMenuItemTouchesBegan(this);
}

void FlarionMenuItem::touchesMoved(const ui::Touch &touch) {
    if (!withinTouchArea(touch))
        setHighlighted(false);
}

void FlarionMenuItem::touchesEnded(const ui::Touch &touch) {
    setHighlighted(false);
    if (!withinTouchArea(touch))
        return;
    if (auto *d = dynamic_cast<FlarionMenuItemDelegate *>(delegate_.data()))
        d->FlarionMenuItemTouchesEnd(this);
}

void FlarionMenuItem::touchesCancelled(const ui::Touch &) { setHighlighted(false); }
