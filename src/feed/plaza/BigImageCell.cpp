/*
 * Lays out three picture tiles side by side: the constructor makes them at a fixed size and
 * layoutSubviews fits them to the row's real width.
 */
#include "BigImageCell.h"

#include "BigImageView.h"

namespace {
constexpr double kSide = 103, kGap = 3.5;
}

BigImageCell::BigImageCell() : ui::TableViewCell(StyleDefault, identifier()) {
    setSelectionStyle(SelectionStyleNone);
    setBackgroundColor(Qt::transparent);
    for (int i = 0; i < 3; ++i) {
        tiles_[i] = new BigImageView(QRectF(kGap + i * (kSide + kGap), 1, kSide, kSide));
        tiles_[i]->setTag(i + 1);
        contentView()->addSubview(tiles_[i]);
    }
}

BigImageView *BigImageCell::tile(int tag) const { return tag >= 1 && tag <= 3 ? tiles_[tag - 1] : nullptr; }

void BigImageCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Three equal squares across the row, whatever its width.
    const double w = contentView()->bounds().width();
    // Four gaps frame three tiles: a width of 320 gives (320 - 14) / 3 = 102. The height stops at
    // kSide, so in wider rows the tiles grow only sideways.
    const double side = std::max(0.0, (w - 4 * kGap) / 3);
    for (int i = 0; i < 3; ++i)
        tiles_[i]->setFrame(QRectF(kGap + i * (side + kGap), 1, side, std::min(side, kSide)));
}
