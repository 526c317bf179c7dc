#pragma once
// The cell of TFBoolItem: the title and a switch at the right end; a flip goes to the item.

#include "TFTableViewCell.h"

namespace ui {
class Switch;
}

class TFTableViewBoolCell : public TFTableViewCell {
    Q_OBJECT
public:
    TFTableViewBoolCell(CellStyle style, const QString &reuseIdentifier);
    ui::Switch *switchView() const { return switch_; }
    void cellDidLoad() override;
    void cellWillAppear() override;
    void layoutSubviews() override;

private:
    ui::Switch *switch_ = nullptr;
};
