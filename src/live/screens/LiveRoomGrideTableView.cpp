/*
 * Maps a flat list of rooms onto rows of three tiles and reports taps on their covers. The table
 * is its own data source, and rooms_ is changed from outside through rooms(), so a reload has to
 * follow. Scroll events go to the base class first and then to the owning screen, if it takes
 * them.
 */
#include "LiveRoomGrideTableView.h"

#include "AppLog.h"
#include "KTableDelegate.h"
#include "LiveRoomGrideCell.h"
#include "LiveRoomGrideView.h"
#include "Room.h"
#include "RoomCellDelegate.h"
#include "ScrollViewDelegate.h"
#include "UIAsyncImageView.h"

LiveRoomGrideTableView::LiveRoomGrideTableView(const QRectF &frame) : TableViewPyx(frame, Plain) {
    setDataSource(this);
    isBusy = false;
    setSeparatorStyle(SeparatorStyleNone);
}

// Rounds up: 7 rooms give 9 / 3 = 3 rows, and no rooms give 0.
int LiveRoomGrideTableView::numberOfRowsInSection(ui::TableView *, int) { return int((rooms_.size() + 2) / 3); }

ui::TableViewCell *LiveRoomGrideTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = static_cast<LiveRoomGrideCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("LiveRoomGrideCell")));
    if (!cell) {
        cell = new LiveRoomGrideCell;
        // Targets are added only to a new cell, since a reused one still has them.
        for (int i = 0; i < 3; ++i)
            cell->tile(i)->roomCoverAsyImg()->addTarget(this, &LiveRoomGrideTableView::asyImgClicked, ui::ControlEventTouchUpInside);
    }
    for (int i = 0; i < 3; ++i) {
        // With 7 rooms, row 2 covers places 6, 7 and 8; the last two are past the end and get
        // null, which hides their tiles.
        const size_t at = size_t(path.row) * 3 + size_t(i);
        cell->tile(i)->fill(path.row >= 0 && at < rooms_.size() ? rooms_[at] : nullptr);
    }
    return cell;
}

double LiveRoomGrideTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const int rows = numberOfRowsInSection(this, 0);
    if (rows > 0 && path.row == rows - 1) {
        KTableDelegate *owner = tableOwner();
        // Tiles have their gap above them only, so the last row grows from 102 to 108 to close the
        // grid below, once the owner wants no further page.
        if (owner && !owner->needMore(this))
            return LiveRoomGrideCell::kRowHeight + 6;
    }
    return LiveRoomGrideCell::kRowHeight;
}

void LiveRoomGrideTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, true);
}

void LiveRoomGrideTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx::scrollViewDidScroll(scrollView);
    if (auto *owner = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        owner->scrollViewDidScroll(scrollView);
}

void LiveRoomGrideTableView::asyImgClicked(ui::Control *sender) {
    // The sender is the cover, so the tile is found by climbing its superviews. The tile knows its
    // current room, which stays right when the cell is reused.
    for (ui::View *v = sender; v; v = v->superview()) {
        auto *tile = qobject_cast<LiveRoomGrideView *>(v);
        if (!tile)
            continue;
        const std::shared_ptr<Room> room = tile->room();
        if (!room)
            return;
        appLog(QStringLiteral("asyImgClicked %1").arg(room->rid));
        if (RoomCellDelegate *d = roomCellDelegate())
            d->roomCellFaceClicked(nullptr, room);
        return;
    }
}

// Null when no delegate is set, when it has been destroyed, or when it does not implement
// RoomCellDelegate.
RoomCellDelegate *LiveRoomGrideTableView::roomCellDelegate() const { return dynamic_cast<RoomCellDelegate *>(roomCellDelegate_.data()); }

void LiveRoomGrideTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    TableViewPyx::scrollViewDidEndDragging(scrollView, decelerate);
    if (auto *owner = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        owner->scrollViewDidEndDragging(scrollView, decelerate);
}
