#pragma once
// The room rows: one row per room or per live user (81 pt). A tap on a room row goes to
// roomCellDelegate with that room; a live user's row with the room he is live in (nothing when
// he has none).

#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <memory>
#include <vector>

class LiveUser;
class Room;
class RoomCellDelegate;

class LiveRoomFriendTableView : public TableViewPyx, public ui::TableViewDataSource {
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
    // Not owned; an owner that goes away is forgotten.
    void setRoomCellDelegate(QObject *d) { roomCellDelegate_ = d; }
    RoomCellDelegate *roomCellDelegate() const;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override { return int(items_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;

private:
    std::vector<Item> items_;
    QPointer<QObject> roomCellDelegate_;
};
