/*
 * Adds a replaceable pull-to-refresh header to the list table and passes scroll and end-of-drag
 * events on to it while one is installed.
 */
#include "TableViewPyx.h"

#include "PYXHatRefreshTableHeaderView.h"

TableViewPyx::TableViewPyx(const QRectF &frame, Style style) : UITableViewCustomer(frame, style) { isBusy = false; }

TableViewPyx::~TableViewPyx() = default;

void TableViewPyx::setPyxView(PYXHatRefreshTableHeaderView *header) {
    if (header == pyxView_)
        return;
    // Runs while pyxView_ still names the old header, since the swap needs both.
    placePullHeader(pyxView_, header);
    pyxView_ = header;
}

void TableViewPyx::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    if (pyxView_)
        pyxView_->pyxRefreshScrollViewDidScroll(scrollView);
}

void TableViewPyx::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool) {
    if (pyxView_)
        pyxView_->pyxRefreshScrollViewDidEndDragging(scrollView);
}
