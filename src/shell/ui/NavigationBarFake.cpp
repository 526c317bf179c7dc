/*
 * Lays out the drawn bar by hand: the background lies at the bottom, the title or title view
 * directly above it, and the buttons on top. Title text and title view exclude each other, and the
 * title view wins. The title's place depends on the left button present when the label is made, so
 * that button has to be set first.
 */
#include "NavigationBarFake.h"

#include "Button.h"
#include "ImageView.h"
#include "Label.h"

NavigationBarFake::NavigationBarFake(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    background_ = new ui::ImageView(QRectF(0, 0, frame.width(), 42));
    background_->setImage(ui::Image::named("nav_bg").stretchable(1, 28));
    background_->setBackgroundColor(Qt::transparent);
    insertSubview(background_, 0);
}

void NavigationBarFake::setLeftBarButtonItem(ui::View *item) {
    auto *button = qobject_cast<ui::Button *>(item);
    if (!button)
        return;
    const double w = button->width();
    // A left button with its own width is set in by 4; one without starts at the edge.
    button->setFrame(w > 0 ? QRectF(4, 0, w, kHeight) : QRectF(0, 0, 40, kHeight));
    // A replaced button is only taken off: the screen may show it again, or have moved it to
    // another bar.
    if (left_ && left_ != button && left_->superview() == this)
        left_->removeFromSuperview();
    left_ = button;
    buttons_.own(button);
    addSubview(button);
}

void NavigationBarFake::setRightBarButtonItem(ui::View *item) {
    auto *button = qobject_cast<ui::Button *>(item);
    if (!button)
        return;
    const double w = button->width();
    // Laid against the right edge: on a 320 wide bar a 60 wide button starts at 260, one without a
    // width at 280.
    button->setFrame(w > 0 ? QRectF(width() - w, 0, w, kHeight) : QRectF(width() - 40, 0, 40, kHeight));
    // A replaced button is only taken off: the screen may show it again, or have moved it to
    // another bar.
    if (right_ && right_ != button && right_->superview() == this)
        right_->removeFromSuperview();
    right_ = button;
    buttons_.own(button);
    addSubview(button);
}

void NavigationBarFake::setTitle(const QString &title) {
    // While a title view is set, text is dropped, not kept for later.
    if (titleView_)
        return;
    if (!titleLabel_) {
        titleLabel_ = new ui::Label;
        titleLabel_->setTextAlignment(ui::TextAlignment::Center);
        titleLabel_->setFont(ui::Font::systemFontOfSize(16));
        titleLabel_->setTextColor(QColor(50, 49, 49));
        titleLabel_->setBackgroundColor(Qt::transparent);
        // The left button's right end is taken off both sides to keep the title centred: a button
        // ending at 44 leaves 232 of 320, from x 44. Later button changes do not move the label.
        const double x = left_ ? left_->frame().x() + left_->frame().width() : 0;
        titleLabel_->setFrame(QRectF(x, 0, width() - 2 * x, kHeight));
        insertSubviewAbove(titleLabel_, background_);
    }
    titleLabel_->setText(title);
}

QString NavigationBarFake::title() const { return titleLabel_ ? titleLabel_->text() : QString(); }

void NavigationBarFake::setTitleView(ui::View *view) {
    if (titleLabel_) {
        titleLabel_->removeFromSuperviewAndDelete();
        titleLabel_ = nullptr;
    }
    // The bar deletes the title view it replaces; handing in the same view again must not delete
    // it.
    if (titleView_ && titleView_ != view)
        titleView_->removeFromSuperviewAndDelete();
    titleView_ = view;
    if (!view)
        return;   // an empty title view leaves the bar without a title
    view->setFrame(QRectF(0, 0, width(), kHeight));
    view->setAutoresizingMask(ui::AutoresizingNone);
    insertSubviewAbove(view, background_);
}

ui::Image NavigationBarFake::backgroundImage() const { return background_->image(); }
void NavigationBarFake::setBackgroundImage(const ui::Image &image) { background_->setImage(image); }
