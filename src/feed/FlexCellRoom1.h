#pragma once
// One live room large (the "Room" cell of a one-item row), 200 points high. Tapping the cover
// sends a "room" click with the room's item.

#include "FlexCell.h"

class FlexRoomView;
namespace ui {
class Control;
class Label;
}

class FlexCellRoom1 : public FlexCell {
    Q_OBJECT
public:
    explicit FlexCellRoom1(const QString &reuseIdentifier = QString());

    static double heightForData(const FlexRow &) { return 200; }
    // A row whose first item is not a room leaves the cell as it was.
    void setData(const FlexRow &row) override;

    FlexRoomView *roomCellView() const { return room_; }
    ui::Label *label() const { return label_; }
    // The cover sends the item; any other sender a "room" click without data.
    void onClicked(ui::Control *sender);

private:
    FlexRoomView *room_ = nullptr;
    ui::Label *label_ = nullptr;
};
