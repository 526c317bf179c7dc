/*
 * Lays album thumbnails out in rows and keeps views only for the rows near the visible part. A
 * reload, a scroll or a layout pass ends in layoutThumbs, which works out the columns and gap,
 * sets the content size, moves views outside the band to the reuse set and asks the data source
 * for the indexes that are new. The half-open range from firstVisibleIndex_ to lastVisibleIndex_
 * records what the last pass handled, so those indexes are not asked for again.
 */
#include "JQThumbsView.h"

#include "JQThumbView.h"

#include <algorithm>
#include <cmath>

JQThumbsView::JQThumbsView(const QRectF &frame) : ui::ScrollView(frame) {}

JQThumbsView::~JQThumbsView() {
    // Views in the reuse set have no superview: they are this grid's to delete.
    qDeleteAll(reusable_);
    reusable_.clear();
}

// Returns a separate list, so callers can take views out of the grid while they loop over it.
QList<JQThumbView *> JQThumbsView::placedThumbs() const {
    QList<JQThumbView *> out;
    for (ui::View *v : subviews())
        if (auto *t = qobject_cast<JQThumbView *>(v))
            out.append(t);
    return out;
}

// The view leaves the set here, so the destructor no longer deletes it; the caller has to place
// it.
JQThumbView *JQThumbsView::dequeueReusableThumbView() {
    if (reusable_.isEmpty())
        return nullptr;
    return reusable_.takeLast();
}

void JQThumbsView::queueReusableThumbViews() {
    for (JQThumbView *t : placedThumbs()) {
        t->removeFromSuperview();
        reusable_.append(t);
    }
    // The extreme values make an empty range, so the next layout asks the data source for every
    // index in its window.
    firstVisibleIndex_ = INT_MAX;
    lastVisibleIndex_ = INT_MIN;
}

void JQThumbsView::reloadData() {
    queueReusableThumbViews();
    layoutSubviews();
}

void JQThumbsView::didScroll() {
    ui::ScrollView::didScroll();
    layoutSubviews();
}

void JQThumbsView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    // Setting the content size may move the offset, which lays out again: once is enough.
    if (layingOut_)
        return;
    layingOut_ = true;
    layoutThumbs();
    layingOut_ = false;
}

void JQThumbsView::layoutThumbs() {
    const double tw = thumbSize_.width(), th = thumbSize_.height();
    const QRectF b = bounds();
    const int W = int(b.width());
    if (W <= 0 || tw <= 0 || th <= 0)
        return;
    const double H = b.height(), Y = b.y();

    // Rounds down: 320 wide with 75-wide thumbs gives 4. INT_MIN means no fixed count was set.
    int n = thumbsPerRow_ == INT_MIN ? int(std::floor(W / tw)) : thumbsPerRow_;
    // With another count each index belongs elsewhere, so all views are placed anew. The
    // comparison uses the count before the reduction below.
    if (n != lastItemsPerRow_)
        queueReusableThumbViews();
    lastItemsPerRow_ = n;
    // Less than 5 left for all the gaps costs a column: at width 300, 4 thumbs of 75 leave 0, so 3
    // are used with gaps of 19.
    if (W - n * tw < 5)
        --n;
    n = std::max(n, 1);

    const int s = int(std::lround((W - tw * n) / (n + 1)));
    const double r = s + th;
    const int N = dataSource_ ? std::max(0, dataSource_->thumbsViewNumberOfThumbs(this)) : 0;
    // Rounds up, so 10 photos at 4 per row take 3 rows.
    const int rows = (N + n - 1) / n;
    setContentSize(QSizeF(W, s + rows * r));

    const int rowsOnScreen = int(H) / int(r);
    const int firstRow = std::max(0, int(std::floor(Y / r)));
    const QRectF band(b.x(), std::max(Y, 0.0), b.width(), H + r);
    for (JQThumbView *t : placedThumbs()) {
        if (!t->frame().intersects(band)) {
            t->removeFromSuperview();
            reusable_.append(t);
        }
    }

    // Whole rows only: with 4 per row, firstRow 2 and rowsOnScreen 5, the window is indexes 8 to
    // 31, cut off at N.
    const int start = std::max(0, firstRow * n);
    const int end = std::min(N, (firstRow + rowsOnScreen + 1) * n);
    double x = s, y = s + firstRow * r;
    int inRow = 0;
    for (int index = start; index < end; ++index) {
        const bool placed = index >= firstVisibleIndex_ && index < lastVisibleIndex_;
        if (!placed && dataSource_) {
            if (JQThumbView *t = dataSource_->thumbsViewThumbForIndex(this, index)) {
                t->setFrame(QRectF(x, y, tw, th));
                t->setTag(index);
                t->setHasBorder(thumbsHaveBorder_);
                addSubview(t);
            }
        }
        // The position moves on for skipped indexes too, so each new thumb lands in its own cell.
        x += s + tw;
        if (++inRow == n) {
            inRow = 0;
            x = s;
            y += r;
        }
    }
    firstVisibleIndex_ = start;
    lastVisibleIndex_ = end;
}
