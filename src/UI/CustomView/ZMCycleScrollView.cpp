/*
 * Shows an endless, self-advancing row of pages using just three views: the previous, current and
 * next page. The scroll view rests on the middle one; reaching either side changes curPage_, and
 * loadData fetches three views again and jumps back to the middle. Each load with a data source
 * and several pages also arms the timer for the next advance, so timer, scroll and load form a
 * loop. reloadData starts it.
 */
#include "ZMCycleScrollView.h"

#include "RQPageControl.h"
#include "Scheduler.h"
#include "ScrollView.h"
#include "TapGestureRecognizer.h"

#include <cmath>

namespace {
const QString kNextPage = QStringLiteral("NextPage");
}

ZMCycleScrollView::ZMCycleScrollView(const QRectF &frame) : ui::View(frame) {
    const QRectF b = bounds();
    scrollView_ = new ui::ScrollView(b);
    scrollView_->setContentSize(QSizeF(b.width() * 3, b.height()));
    // One page width in is the middle page, leaving room to drag either way.
    scrollView_->setContentOffset(QPointF(b.width(), 0));
    scrollView_->setPagingEnabled(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setDelegate(this);
    addSubview(scrollView_);

    pageControl_ = new RQPageControl();
    pageControl_->setDefersCurrentPageDisplay(true);
    pageControl_->setIndicatorDiameter(6);
    pageControl_->setIndicatorSpace(15);
    pageControl_->setHidesForSinglePage(true);
    pageControl_->setUserInteractionEnabled(false);
    pageControl_->setBackgroundColor(Qt::transparent);
    addSubview(pageControl_);
    pageControl_->setCenter(QPointF(b.center().x(), b.height() - 15));
}

ZMCycleScrollView::~ZMCycleScrollView() { cancelPerform(); }

QList<ui::View *> ZMCycleScrollView::curViews() const { return ui::liveObjects(curViews_); }

void ZMCycleScrollView::setIsPageControlHidden(bool hidden) {
    pageControlHidden_ = hidden;
    pageControl_->setHidden(hidden);
}

void ZMCycleScrollView::reloadData() {
    ZMCycleScrollViewDatasource *source = datasource_;
    totalPages_ = source ? std::max(0, source->numberOfPages()) : 0;
    if (totalPages_ == 0) {
        // The pages shown stay until a later reload brings pages again.
        cancelPerform();
        return;
    }
    // A reload keeps the current page where it still exists, and otherwise starts from the first.
    if (curPage_ >= totalPages_)
        curPage_ = 0;
    pageControl_->setNumberOfPages(totalPages_);
    if (pageControlHidden_)   // the dots show themselves for several pages unless asked not to
        pageControl_->setHidden(true);
    pageControl_->setCenter(QPointF(bounds().center().x(), bounds().height() - 15));
    loadData();
}

void ZMCycleScrollView::loadData() {
    if (totalPages_ <= 0)
        return;
    pageControl_->setCurrentPage(curPage_);
    // The views are only detached here, not deleted, because without a data source placeViews
    // needs the same ones again.
    for (const QPointer<ui::View> &v : curViews_)
        if (v)
            v->removeFromSuperview();
    // Without a data source the views shown are put back as they were.
    getDisplayImagesWithCurpage(curPage_);
    placeViews();
    // The jump is not animated, so the swap goes unseen: the middle slot now holds the page just
    // scrolled to. The resulting offset of one width lies between the two limits in
    // scrollViewDidScroll, so it turns no further page.
    scrollView_->setContentOffset(QPointF(scrollView_->bounds().width(), 0), false);
    if (totalPages_ < 2) {
        scrollView_->setScrollEnabled(false);
        return;
    }
    scrollView_->setScrollEnabled(true);
    if (datasource_) {
        // Cancelling first leaves a single advance pending, and a page turned by hand starts the
        // wait afresh.
        cancelPerform();
        fnd::afterDelay(this, kAdvanceSeconds, [self = QPointer<ZMCycleScrollView>(this)] {
            if (self)
                self->NextPage();
        }, kNextPage);
    }
}

void ZMCycleScrollView::placeViews() {
    for (int i = 0; i < curViews_.size(); ++i) {
        ui::View *v = curViews_.at(i);
        if (!v)
            continue;
        v->setUserInteractionEnabled(true);
        // One tap recogniser per page view, however often the view is placed.
        bool tapped = false;
        for (ui::GestureRecognizer *g : v->gestureRecognizers())
            tapped = tapped || g->property("zmCycleTap").toBool();
        if (!tapped) {
            auto *tap = new ui::TapGestureRecognizer(this, [self = QPointer<ZMCycleScrollView>(this)](ui::GestureRecognizer *) {
                if (self)
                    self->handleTap();
            });
            tap->setProperty("zmCycleTap", true);
            v->addGestureRecognizer(tap);
        }
        QRectF f = v->frame();
        // Slots follow from the view's own width: pages 320 wide land at 0, 320 and 640, so a page
        // view should be as wide as the scroll view.
        f.moveLeft(f.width() * i);
        v->setFrame(f);
        scrollView_->addSubview(v);
    }
}

void ZMCycleScrollView::getDisplayImagesWithCurpage(int page) {
    ZMCycleScrollViewDatasource *source = datasource_;
    if (!source)
        return;
    // With five pages, page 0 gives 4, 0, 1. With two pages it gives 1, 0, 1, so the source is
    // asked twice for page 1 and must return separate views.
    const int pre = validPageValue(page - 1);
    const int last = validPageValue(page + 1);
    // The old views are deleted, so the source must not hand out a view again that it returned for
    // an earlier load.
    for (const QPointer<ui::View> &v : curViews_)
        if (v)
            v->removeFromSuperviewAndDelete();
    curViews_.clear();
    for (int index : {pre, page, last}) {
        ui::View *v = source->pageAtIndex(index);
        // An empty view stands in for a missing page and keeps the list at three entries, in step
        // with the slots.
        if (!v)
            v = new ui::View(QRectF(0, 0, bounds().width(), bounds().height()));
        curViews_.append(v);
    }
}

// Wraps a single step past either end; values further out are returned unchanged.
int ZMCycleScrollView::validPageValue(int value) const {
    if (value == -1)
        return totalPages_ - 1;
    if (value == totalPages_)
        return 0;
    return value;
}

// Replaces the middle view, for content that comes after the page was shown. A call for a page
// that is no longer current is ignored and the view stays with the caller; an accepted view is
// later deleted like the others.
void ZMCycleScrollView::setViewContent(ui::View *view, int index) {
    if (!view || index != curPage_ || curViews_.size() != 3)
        return;
    if (ui::View *old = curViews_.at(1))
        old->removeFromSuperviewAndDelete();
    curViews_[1] = view;
    for (const QPointer<ui::View> &v : curViews_)
        if (v)
            v->removeFromSuperview();
    placeViews();
}

// Only moves the offset; scrollViewDidScroll changes the page once the animation reaches the third
// slot.
void ZMCycleScrollView::NextPage() {
    scrollView_->setContentOffset(QPointF(scrollView_->frame().width() * 2, 0), true);
}

void ZMCycleScrollView::cancelPerform() { fnd::cancelPrevious(this, kNextPage); }

void ZMCycleScrollView::handleTap() {
    if (ZMCycleScrollViewDelegate *d = delegate_)
        d->didClickPage(this, curPage_);
}

void ZMCycleScrollView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (totalPages_ <= 0)
        return;
    const int x = int(scrollView->contentOffset().x());
    const double w = width();
    // With a width of 320, offset 640 or more turns to the next page and 0 or less to the previous
    // one; anything between leaves the page alone.
    if (x >= 2 * w) {
        curPage_ = validPageValue(curPage_ + 1);
        loadData();
    } else if (x <= 0) {
        curPage_ = validPageValue(curPage_ - 1);
        loadData();
    }
}

void ZMCycleScrollView::scrollViewDidEndDecelerating(ui::ScrollView *scrollView) {
    // Brings a scroll that came to rest off the middle back to the current page.
    scrollView->setContentOffset(QPointF(scrollView->bounds().width(), 0), true);
}
