/*
 * Keeps a row of tabs and its arrow in step with the selection. setTabs records the tabs, and the
 * layout pass it requests gives them frames and adds them as subviews. A touch only travels
 * through tabSelected to the delegate; the selected look and the arrow change when setSelectedTab
 * is called.
 */
#include "QZTabBar.h"

#include "ImageView.h"
#include "QZTab.h"
#include "QZTabBarDelegate.h"

#include <QPainter>

#include <cmath>

QZTabBar::QZTabBar(const QRectF &frame) : ui::View(frame) {
    backgroundImage_ = ui::Image::named(QStringLiteral("QZTabBarController.bundle/tab-bar-background.png"));
    const ui::Image arrow = ui::Image::named(QStringLiteral("QZTabBarController.bundle/tab-arrow.png"));
    // A 10-point-high arrow gets y = -8: it stands above the bar and overlaps it by 2 points.
    arrow_ = new ui::ImageView(QRectF(QPointF(0, 2 - arrow.size().height()), arrow.size()));
    arrow_->setImage(arrow);
    addSubview(arrow_);
    setUserInteractionEnabled(true);
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight | ui::FlexibleTopMargin);
}

QList<QZTab *> QZTabBar::tabs() const { return ui::liveObjects(tabs_); }

void QZTabBar::setTabs(const QList<QZTab *> &newTabs) {
    for (QZTab *old : tabs()) {
        if (!newTabs.contains(old))
            old->removeFromSuperviewAndDelete();
    }
    tabs_.clear();
    for (QZTab *tab : newTabs) {
        tabs_ << tab;
        tab->setUserInteractionEnabled(true);
        // The handler holds a guarded pointer, so it does nothing once the tab has been destroyed.
        QPointer<QZTab> guarded(tab);
        tab->addTarget(this, [this, guarded](ui::Control *) {
            if (guarded)
                tabSelected(guarded);
        }, ui::ControlEventTouchDown);
    }
    setNeedsLayout();
}

void QZTabBar::setSelectedTab(QZTab *tab, bool animated) {
    selectedTab_ = tab;
    for (QZTab *t : tabs())
        t->setSelected(t == tab);
    positionArrowAnimated(animated);
}

// Without a selected tab the arrow stays where it is. A tab at x 2 that is 100 wide and a 20-wide
// arrow give 2 + 50 - 10 = 42.
void QZTabBar::positionArrowAnimated(bool animated) {
    if (!selectedTab_)
        return;
    const QRectF tab = selectedTab_->frame();
    QRectF frame = arrow_->frame();
    frame.moveLeft(tab.x() + tab.width() / 2 - frame.width() / 2);
    ui::ImageView *arrow = arrow_;
    if (animated)
        ui::View::animate(0.2, [arrow, frame] { arrow->setFrame(frame); });
    else
        arrow->setFrame(frame);
}

void QZTabBar::tabSelected(QZTab *tab) {
    const int index = tabs().indexOf(tab);
    if (index >= 0 && delegate_)
        delegate_->tabBarDidSelectTabAtIndex(this, index);
}

void QZTabBar::layoutSubviews() {
    const QList<QZTab *> all = tabs();
    const int n = int(all.size());
    if (n == 0)
        return;
    // n tabs need n + 1 gaps. With 4 tabs in 320 points tabWidth is 77.5; the tabs, floored to 77,
    // start at 2, 81, 161 and 240, so a gap can grow to 3.
    const double tabWidth = (width() - 2.0 * (n + 1)) / n;
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 * (i + 1) + i * tabWidth;
        all[i]->setFrame(QRectF(std::floor(x), 0, std::floor(tabWidth), height()));
        if (all[i]->superview() != this)
            addSubview(all[i]);
    }
    // The arrow takes its place from the selected tab's frame, so this has to follow the loop.
    positionArrowAnimated(false);
}

void QZTabBar::boundsSizeChanged(const QSizeF &oldSize) {
    ui::View::boundsSizeChanged(oldSize);
    update();
}

void QZTabBar::drawRect(QPainter *painter, const QRectF &rect) {
    ui::View::drawRect(painter, rect);
    backgroundImage_.draw(painter, QRectF(QPointF(0, 0), backgroundImage_.size()));
    painter->fillRect(QRectF(0, height() / 2, width(), height() / 2), Qt::black);
}
