#pragma once
// The room rows: one row per room or per live user (81 pt). A tap on a room row goes to
// roomCellDelegate with that room; a live user's row with the room he is live in (nothing when
// he has none).

#include "RoomRowTableView.h"

#include <memory>
#include <vector>

class LiveUser;
class Room;

class LiveRoomFriendTableView : public RoomRowTableView {
    Q_OBJECT
public:
    // One row: a room, or a live user (with the room he is in).
    struct Item {
        std::shared_ptr<Room> room;
        std::shared_ptr<LiveUser> user;
    };

    explicit LiveRoomFriendTableView(const QRectF &frame = QRectF());

    std::vector<Item> &items() { return items_; }
    const std::vector<Item> &items() const { return items_; }
    void setRooms(const std::vector<std::shared_ptr<Room>> &rooms);
    void appendRooms(const std::vector<std::shared_ptr<Room>> &rooms);
    void setUsers(const std::vector<std::shared_ptr<LiveUser>> &users);

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfRowsInSection(ui::TableView *, int) override { return int(items_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

private:
    std::vector<Item> items_;
};
