/*
 * Builds a grid row of three equal tiles, which the table fills later.
 */
#include "LiveRoomGrideCell.h"

#include "LiveRoomGrideView.h"

LiveRoomGrideCell::LiveRoomGrideCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    contentView()->setFrame(bounds());
    contentView()->setBackgroundColor(QColor(238, 238, 240));
    setSelectionStyle(SelectionStyleNone);
    // Four gaps of 6 leave 296 pt, so each tile is about 98.67 wide and 96 high.
    constexpr double gap = 6, tileW = (320 - 4 * gap) / 3, tileH = kRowHeight - gap;
    for (int i = 0; i < 3; ++i) {
        tiles_[i] = new LiveRoomGrideView(QRectF(gap + i * (tileW + gap), gap, tileW, tileH));
        contentView()->addSubview(tiles_[i]);
    }
}
