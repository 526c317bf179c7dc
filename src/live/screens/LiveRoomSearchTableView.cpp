/*
 * Shows search results as rows for rooms or families and passes a tapped row's room to the
 * delegate. The two modes use separate reuse identifiers, so their cells are never swapped.
 */
#include "LiveRoomSearchTableView.h"

#include "ImageView.h"
#include "Label.h"
#include "LiveRoomSearchTableViewCell.h"
#include "Room.h"
#include "RoomCellDelegate.h"

LiveRoomSearchTableView::LiveRoomSearchTableView(const QRectF &frame) : RoomRowTableView(frame) {}

ui::TableViewCell *LiveRoomSearchTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const QString id = isFamilyRoom_ ? QStringLiteral("FamilySearchCell") : QStringLiteral("LiveRoomSearchTableViewCell");
    auto *cell = static_cast<LiveRoomSearchTableViewCell *>(dequeueReusableCellWithIdentifier(id));
    if (!cell) {
        cell = new LiveRoomSearchTableViewCell(id);
        // Measured once, on a new cell before any fill; a negative genderOriginX_ means not yet
        // measured. An owner label from 80 to 180 with the badge at 186 would give a distance of 6
        // and an origin of 80.
        if (genderOriginX_ < 0) {
            const QRectF owner = cell->ownerName()->frame();
            detalOwnerLabelFromGender_ = cell->userGender()->frame().x() - owner.right();
            genderOriginX_ = owner.x();
        }
    }
    // A row out of range or with a null room returns its cell unfilled.
    if (path.row >= 0 && path.row < int(rooms_.size()) && rooms_[size_t(path.row)])
        cell->fill(*rooms_[size_t(path.row)], path.row, isFamilyRoom_, detalOwnerLabelFromGender_, genderOriginX_);
    return cell;
}

double LiveRoomSearchTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return LiveRoomSearchTableViewCell::kRowHeight;
}

void LiveRoomSearchTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, true);
    RoomCellDelegate *d = roomCellDelegate();
    if (d && path.row >= 0 && path.row < int(rooms_.size()) && rooms_[size_t(path.row)])
        d->roomCellClicked(nullptr, rooms_[size_t(path.row)]);
}

