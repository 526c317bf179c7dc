#pragma once
// CheaperCell: one discount line under the coin products: an icon, the line's title and its text.

#include "TableViewCell.h"

class Cheap;
namespace ui {
class ImageView;
class Label;
}

class CheaperCell : public ui::TableViewCell {
    Q_OBJECT
public:
    CheaperCell();
    void drawCell(const Cheap &cheap);

    ui::ImageView *icon() const { return icon_; }
    ui::Label *coinCount() const { return coinCount_; }
    ui::Label *coinInfo() const { return coinInfo_; }

private:
    ui::ImageView *icon_ = nullptr;
    ui::Label *coinCount_ = nullptr;
    ui::Label *coinInfo_ = nullptr;
};
