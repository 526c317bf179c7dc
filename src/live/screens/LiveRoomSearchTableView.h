#pragma once
// The search results: one 81 pt row per room or family. A tap on a row goes to
// roomCellDelegate with that room; scrolls go on to the owning screen.

#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <memory>
#include <vector>

class Room;
class RoomCellDelegate;

class LiveRoomSearchTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit LiveRoomSearchTableView(const QRectF &frame = QRectF());

    std::vector<std::shared_ptr<Room>> &rooms() { return rooms_; }
    const std::vector<std::shared_ptr<Room>> &rooms() const { return rooms_; }
    bool isFamilyRoom() const { return isFamilyRoom_; }
    void setIsFamilyRoom(bool f) { isFamilyRoom_ = f; }
    // Not owned; an owner that goes away is forgotten.
    void setRoomCellDelegate(QObject *d) { roomCellDelegate_ = d; }
    RoomCellDelegate *roomCellDelegate() const;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    int numberOfRowsInSection(ui::TableView *, int) override { return int(rooms_.size()); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;

private:
    std::vector<std::shared_ptr<Room>> rooms_;
    QPointer<QObject> roomCellDelegate_;
    bool isFamilyRoom_ = false;
    // Measured on the first cell made: the gap from the owner label to the gender badge, and
    // the owner label's x (negative until measured).
    double detalOwnerLabelFromGender_ = -1;
    double genderOriginX_ = -1;
};
