/*
 * Makes the table its own data source and lets the owning screen, reached through kdelegate, see
 * each scroll event after the base table has handled it.
 */
#include "RoomRowTableView.h"

#include "RoomCellDelegate.h"
#include "ScrollViewDelegate.h"

RoomRowTableView::RoomRowTableView(const QRectF &frame) : TableViewPyx(frame, Plain) {
    setDataSource(this);
    isBusy = false;
}

RoomCellDelegate *RoomRowTableView::roomCellDelegate() const {
    // Null when the delegate was never set, has been destroyed or does not implement
    // RoomCellDelegate, so callers must check.
    return dynamic_cast<RoomCellDelegate *>(roomCellDelegate_.data());
}

void RoomRowTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx::scrollViewDidScroll(scrollView);
    if (auto *owner = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        owner->scrollViewDidScroll(scrollView);
}

void RoomRowTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    TableViewPyx::scrollViewDidEndDragging(scrollView, decelerate);
    if (auto *owner = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        owner->scrollViewDidEndDragging(scrollView, decelerate);
}
