#pragma once
// BigImageCell: a grid row of three BigImageView tiles, tagged 1, 2 and 3 from left to right.

#include "TableViewCell.h"

class BigImageView;

class BigImageCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static QString identifier() { return QStringLiteral("BigImageCell"); }
    BigImageCell();
    // Tile 1, 2 or 3; null for any other number.
    BigImageView *tile(int tag) const;
    void layoutSubviews() override;

private:
    BigImageView *tiles_[3] = {};
};
