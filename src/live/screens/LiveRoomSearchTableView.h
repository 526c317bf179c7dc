#pragma once
// The search results: one 81 pt row per room or family. A tap on a row goes to
// roomCellDelegate with that room; scrolls go on to the owning screen.

#include "RoomRowTableView.h"

#include <memory>
#include <vector>

class Room;

class LiveRoomSearchTableView : public RoomRowTableView {
    Q_OBJECT
public:
    explicit LiveRoomSearchTableView(const QRectF &frame = QRectF());

    std::vector<std::shared_ptr<Room>> &rooms() { return rooms_; }
    const std::vector<std::shared_ptr<Room>> &rooms() const { return rooms_; }
    bool isFamilyRoom() const { return isFamilyRoom_; }
    void setIsFamilyRoom(bool f) { isFamilyRoom_ = f; }

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfRowsInSection(ui::TableView *, int) override { return int(rooms_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;

private:
    std::vector<std::shared_ptr<Room>> rooms_;
    bool isFamilyRoom_ = false;
    // Measured on the first cell made: the gap from the owner label to the gender badge, and
    // the owner label's x (negative until measured).
    double detalOwnerLabelFromGender_ = -1;
    double genderOriginX_ = -1;
};
