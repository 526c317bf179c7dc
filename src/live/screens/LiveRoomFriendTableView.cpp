/*
 * Shows rooms and live users in one list of items and turns a tap on either into a room for the
 * delegate. The setters replace the list and appendRooms extends it; none of them reloads the
 * table, so the caller does that afterwards.
 */
#include "LiveRoomFriendTableView.h"

#include "LiveRoomFriendTableViewCell.h"
#include "LiveUser.h"
#include "Room.h"
#include "RoomCellDelegate.h"

LiveRoomFriendTableView::LiveRoomFriendTableView(const QRectF &frame) : RoomRowTableView(frame) {}

void LiveRoomFriendTableView::setRooms(const std::vector<std::shared_ptr<Room>> &rooms) {
    items_.clear();
    appendRooms(rooms);
}

void LiveRoomFriendTableView::appendRooms(const std::vector<std::shared_ptr<Room>> &rooms) {
    // Null entries are dropped here, so each item added has exactly one of room and user set.
    for (const auto &room : rooms)
        if (room)
            items_.push_back(Item{room, nullptr});
}

void LiveRoomFriendTableView::setUsers(const std::vector<std::shared_ptr<LiveUser>> &users) {
    items_.clear();
    for (const auto &user : users)
        if (user)
            items_.push_back(Item{nullptr, user});
}

ui::TableViewCell *LiveRoomFriendTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // The cast relies on this identifier being used for this cell class alone.
    auto *cell = static_cast<LiveRoomFriendTableViewCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("LiveRoomFriendTableViewCell")));
    if (!cell)
        cell = new LiveRoomFriendTableViewCell;
    // A row outside the list still gets a cell, but an unfilled one.
    if (path.row >= 0 && path.row < int(items_.size())) {
        const Item &item = items_[size_t(path.row)];
        if (item.user)
            cell->fillWithUser(*item.user, path.row);
        else if (item.room)
            cell->fillWithRoom(*item.room, path.row);
    }
    return cell;
}

double LiveRoomFriendTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return LiveRoomFriendTableViewCell::kRowHeight;
}

void LiveRoomFriendTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, false);
    RoomCellDelegate *d = roomCellDelegate();
    if (path.row < 0 || path.row >= int(items_.size()) || !d)
        return;
    const Item &item = items_[size_t(path.row)];
    // A live user without a room has nothing to open.
    const std::shared_ptr<Room> room = item.user ? item.user->room : item.room;
    if (room)
        d->roomCellClicked(nullptr, room);
}

