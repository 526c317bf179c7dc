/*
 * Moves the header between Normal, Pulling and Loading as the user scrolls, and sets the scroll
 * view's top inset to match. Dragging past the threshold only switches to Pulling; the load starts
 * when the drag ends far enough down. Once the data source reports the end, a short delay leads to
 * delayFinish, which closes the inset and returns to Normal.
 */
#include "PYXHatRefreshTableHeaderView.h"

#include "Scheduler.h"
#include "ScrollView.h"

#include <algorithm>

PYXHatRefreshTableHeaderView::PYXHatRefreshTableHeaderView(const QRectF &frame) : PYXRefreshTableHeaderView(frame) {}

void PYXHatRefreshTableHeaderView::pyxRefreshScrollViewDidScroll(ui::ScrollView *scrollView) {
    const int h = int(hatHeight_);
    const double y = scrollView->contentOffset().y();
    if (state_ == Loading) {
        // While loading, the inset follows the pull between 0 and h + 60: with h = 0, an offset of
        // -40 gives 40, -100 gives 60 and 10 gives 0.
        setTopInset(scrollView, std::min(std::max(-y, 0.0), double(h + 60)), 0);
        return;
    }
    if (!scrollView->isDragging())
        return;
    const bool loading = delegateIsLoading();
    if (state_ == Pulling && y > -(h + kThreshold) && y < h && !loading)
        setState(Normal);
    else if (state_ == Normal && y < -(h + kThreshold) && !loading)
        setState(Pulling);
    if (-y >= (2 * h) / 3 && -y < h + 5 && !scrollView->isDragging())
        setTopInset(scrollView, h, 0);
    else if (scrollView->isDecelerating() && -y > h)
        setTopInset(scrollView, h, 0);
    if (y >= 0 && scrollView->contentInset().top != 0)
        setTopInset(scrollView, 0, 0);
}

void PYXHatRefreshTableHeaderView::pyxRefreshScrollViewDidEndDragging(ui::ScrollView *scrollView) {
    const int h = int(hatHeight_);
    const bool loading = delegateIsLoading();
    const double y = scrollView->contentOffset().y();
    // A short pull, or one made during a load, starts nothing. The hat still stays open if at
    // least half of it shows: with h = 50, an offset of -30 sets the inset to 50.
    if (y > -(h + kThreshold) || loading) {
        if (-y >= h / 2)
            setTopInset(scrollView, h, 0.2);
        return;
    }
    acceptRefresh(scrollView, false);
    setState(Loading);
    setTopInset(scrollView, h + 75, 0.2);
}

void PYXHatRefreshTableHeaderView::pyxRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView) {
    // The scroll view may be deleted during the delay; the guarded pointer then skips the finish.
    QPointer<ui::ScrollView> sv(scrollView);
    fnd::afterDelay(this, 0.1, [this, sv]() {
        if (sv)
            delayFinish(sv);
    });
}

void PYXHatRefreshTableHeaderView::delayFinish(ui::ScrollView *scrollView) {
    setTopInset(scrollView, 0, 0.3);
    setState(Normal);
}
