#pragma once
// The empty-list note of a typed-item list: a picture button with a note under it. Its item's
// payload says which: "empty" (the note's picture and text from the item's info; 320 points),
// "empty_anonymous" (300) or "tail" (180), both a blank picture over the whole cell. Tapping the
// "empty" note sends the owner an "empty" event with the item.

#include "FlexCell.h"

namespace ui {
class Button;
class Label;
}

class FlexCellEmpty : public FlexCell {
    Q_OBJECT
public:
    explicit FlexCellEmpty(const QString &reuseIdentifier = QString());

    static double heightForData(const FlexRow &row);
    void setData(const FlexRow &row) override;

    ui::Button *button() const { return button_; }
    ui::Label *label() const { return label_; }
    void onClick();

private:
    ui::Button *button_ = nullptr;
    ui::Label *label_ = nullptr;
};
