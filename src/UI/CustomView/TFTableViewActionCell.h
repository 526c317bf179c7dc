#pragma once
// The cell of TFActionItem: the title, centred and coloured when the item is a button.

#include "TFTableViewCell.h"

class TFTableViewActionCell : public TFTableViewCell {
    Q_OBJECT
public:
    TFTableViewActionCell(CellStyle style, const QString &reuseIdentifier);
    void cellWillAppear() override;
};
