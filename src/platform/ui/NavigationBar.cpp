/*
 * Shows whatever the current NavigationItem holds and follows its changes. showItem() switches the
 * item and its signal connection, refresh() swaps the item's views in and out and decides which
 * built-in parts are hidden, and layoutSubviews() places them later, after setNeedsLayout(). The
 * item and its views are held by QPointer, so one deleted by its owner reads as null here.
 */
#include "NavigationBar.h"

#include "Button.h"
#include "Label.h"
#include "NavigationItem.h"

#include <QPainter>

namespace ui {

NavigationBar::NavigationBar(const QRectF &frame) : View(frame) {
    background_ = Image::named("nav_bg");
    title_ = new Label;
    title_->setTextAlignment(TextAlignment::Center);
    title_->setFont(Font::boldSystemFontOfSize(18));
    title_->setTextColor(QColor(50, 49, 49));
    addSubview(title_);
    back_ = new Button;
    back_->setImage(Image::named("nav_back"));
    back_->setShowsTouchWhenHighlighted(true);
    back_->addTarget(this, [this](Control *) { emit backTapped(); }, ControlEventTouchUpInside);
    addSubview(back_);
}

NavigationItem *NavigationBar::topItem() const { return item_; }

void NavigationBar::showItem(NavigationItem *item, bool showBack) {
    // Without this the item shown before would keep triggering refreshes, and showing the same
    // item again would connect it twice.
    if (item_)
        disconnect(item_, nullptr, this, nullptr);
    item_ = item;
    showBack_ = showBack;
    if (item)
        connect(item, &NavigationItem::changed, this, [this] { refresh(); });
    refresh();
}

void NavigationBar::refresh() {
    // Items shown before go back to their owners' care (detached, not deleted).
    for (QPointer<View> *slot : {&left_, &right_, &titleView_})
        if (*slot && (*slot)->superview() == this)
            (*slot)->removeFromSuperview();
    left_ = item_ ? item_->leftBarButtonItem() : nullptr;
    right_ = item_ ? item_->rightBarButtonItem() : nullptr;
    titleView_ = item_ ? item_->titleView() : nullptr;
    for (View *v : {left_.data(), right_.data(), titleView_.data()})
        if (v)
            addSubview(v);
    title_->setText(item_ ? item_->title() : QString());
    title_->setHidden(titleView_ != nullptr);
    // The back button needs all three: showBack_ set, no left view and an item that does not hide
    // it. With showBack_ true and a left view present, the left view takes its place.
    back_->setHidden(!(showBack_ && !left_ && !(item_ && item_->hidesBackButton())));
    setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
    const double w = width(), h = height();
    back_->setFrame(QRectF(4, 0, 44, h));
    if (left_) {
        QRectF f = left_->frame();
        left_->setFrame(QRectF(5, (h - f.height()) / 2, f.width() > 0 ? f.width() : 44, f.height() > 0 ? f.height() : h));
    }
    if (right_) {
        QRectF f = right_->frame();
        // A view without a width gets 44: in a bar 320 wide it starts at 320 - 44 - 5 = 271.
        const double rw = f.width() > 0 ? f.width() : 44;
        right_->setFrame(QRectF(w - rw - 5, (h - f.height()) / 2, rw, f.height() > 0 ? f.height() : h));
    }
    const double side = 60;
    // Equal margins keep the text centred in the bar whatever the side items measure; a width of
    // 320 leaves 200 for the title.
    title_->setFrame(QRectF(side, 0, w - 2 * side, h));
    if (titleView_) {
        QRectF f = titleView_->frame();
        titleView_->setCenter(QPointF(w / 2, h / 2));
        (void)f;
    }
}

void NavigationBar::drawRect(QPainter *painter, const QRectF &rect) {
    if (style_ == BlackTranslucent) {
        painter->fillRect(rect, QColor(0, 0, 0, 180));
        return;
    }
    if (!background_.isNull() && !background_.isPlaceholder())
        background_.draw(painter, QRectF(rect.x(), rect.y(), rect.width(), rect.height() + 2));
    else
        painter->fillRect(rect, QColor(246, 246, 246));
}

}  // namespace ui
