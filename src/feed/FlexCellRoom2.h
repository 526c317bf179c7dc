#pragma once
// Two live rooms side by side (the "Room" cell of a two-item row), 125 points high. Tapping a
// cover sends a "room" click with that room's item.

#include "FlexCell.h"

class FlexRoomView;
namespace ui {
class Control;
class Label;
}

class FlexCellRoom2 : public FlexCell {
    Q_OBJECT
public:
    explicit FlexCellRoom2(const QString &reuseIdentifier = QString());

    static double heightForData(const FlexRow &) { return 125; }
    // Fills the left half with item 0 and the right half with item 1 (each only when it is a room).
    void setData(const FlexRow &row) override;

    FlexRoomView *roomCellLeft() const { return left_; }
    FlexRoomView *roomCellRight() const { return right_; }
    ui::Label *label() const { return label_; }
    void onClick(ui::Control *sender);

private:
    FlexRoomView *left_ = nullptr;
    FlexRoomView *right_ = nullptr;
    ui::Label *label_ = nullptr;
};
