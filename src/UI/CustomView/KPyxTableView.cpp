/*
 * Makes the table its own scroll delegate and passes scrolling and the end of a drag on to the
 * refresh header.
 */
#include "KPyxTableView.h"

#include "Scheduler.h"

KPyxTableView::KPyxTableView(const QRectF &frame, Style style) : ui::TableView(frame, style) {
    // Placed above the first row, so it shows only when the table is pulled down.
    header_ = new PYXRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    header_->setDelegate(this);
    addSubview(header_);
    setDelegate(this);
}

QDateTime KPyxTableView::pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) {
    // Reports the current time, not a stored refresh time.
    return QDateTime::fromMSecsSinceEpoch(qint64(fnd::wallTime() * 1000));
}

void KPyxTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    header_->pyxRefreshScrollViewDidScroll(scrollView);
    if (tail_)
        tail_->pyxMoreScrollViewDidScroll(scrollView);
}

void KPyxTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    header_->pyxRefreshScrollViewDidEndDragging(scrollView);
    if (tail_)
        tail_->pyxMoreScrollViewDidEndDragging(scrollView);
}
