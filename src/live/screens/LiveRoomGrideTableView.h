#pragma once
// The room grid: three rooms a row. A tap on a tile's cover goes to roomCellDelegate with that
// tile's room; a tap elsewhere on a row only deselects it. The owning screen (kdelegate, a
// KTableDelegate) is asked whether a further page exists, which makes the last row 6 pt taller.

#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"

#include <memory>
#include <vector>

class Room;
class RoomCellDelegate;
namespace ui {
class Control;
}

class LiveRoomGrideTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit LiveRoomGrideTableView(const QRectF &frame = QRectF());

    std::vector<std::shared_ptr<Room>> &rooms() { return rooms_; }
    const std::vector<std::shared_ptr<Room>> &rooms() const { return rooms_; }
    // Not owned; an owner that goes away is forgotten.
    void setRoomCellDelegate(QObject *d) { roomCellDelegate_ = d; }
    RoomCellDelegate *roomCellDelegate() const;

    using ui::TableView::cellForRowAtIndexPath;
    using ui::TableView::numberOfRowsInSection;
    int numberOfSectionsInTableView(ui::TableView *) override { return 1; }
    // Every room shows: a last row with one or two rooms keeps its other tiles hidden.
    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

    void asyImgClicked(ui::Control *sender);

private:
    std::vector<std::shared_ptr<Room>> rooms_;
    QPointer<QObject> roomCellDelegate_;
};
