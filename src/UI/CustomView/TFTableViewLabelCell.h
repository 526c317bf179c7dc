#pragma once
// The cell of TFLabelItem: the title (one space when empty) and the value right-aligned in grey.

#include "TFTableViewCell.h"

class TFTableViewLabelCell : public TFTableViewCell {
    Q_OBJECT
public:
    TFTableViewLabelCell(CellStyle style, const QString &reuseIdentifier);
    ui::Label *valueLabel() const { return valueLabel_; }
    void setValueLabel(ui::Label *l) { valueLabel_ = l; }
    void cellDidLoad() override;
    void cellWillAppear() override;
    void layoutSubviews() override;

private:
    ui::Label *valueLabel_ = nullptr;
};
