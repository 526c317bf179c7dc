/*
 * Stacks the content view and the tab bar, and takes the height of the content from the top edge
 * of the bar. Both are held through guarded pointers.
 */
#include "QZTabBarView.h"

#include "QZTabBar.h"

#include <QPainter>

QZTabBarView::QZTabBarView(const QRectF &frame) : ui::View(frame) {}

void QZTabBarView::setTabBar(QZTabBar *tabBar) {
    if (tabBar_ == tabBar)
        return;
    // The old bar is detached only if it is still a child here, and it is not deleted.
    if (tabBar_ && tabBar_->superview() == this)
        tabBar_->removeFromSuperview();
    tabBar_ = tabBar;
    if (tabBar)
        addSubview(tabBar);
}

// A bar at y 430 leaves 430 points for the content; without a bar it gets the full height.
double QZTabBarView::contentHeight() const { return tabBar_ ? tabBar_->frame().y() : height(); }

void QZTabBarView::setContentView(ui::View *contentView) {
    // The old content view belongs to its screen: it only leaves this view.
    if (contentView_ && contentView_ != contentView && contentView_->superview() == this)
        contentView_->removeFromSuperview();
    contentView_ = contentView;
    if (!contentView)
        return;
    contentView->setFrame(QRectF(0, 0, width(), contentHeight()));
    if (contentView->superview() != this)
        addSubview(contentView);
    // Sent to the back so that the content never covers the bar.
    sendSubviewToBack(contentView);
}

void QZTabBarView::layoutSubviews() {
    if (!contentView_)
        return;
    const QRectF f = contentView_->frame();
    contentView_->setFrame(QRectF(f.x(), f.y(), f.width(), contentHeight()));
    contentView_->layoutIfNeeded();
}

void QZTabBarView::drawRect(QPainter *painter, const QRectF &rect) {
    ui::View::drawRect(painter, rect);
    painter->fillRect(QRectF(0, 0, width(), height()), QColor(230, 230, 230));
}
