#pragma once
// The parts the room rows share: the coloured strip of a row number, a plain label, a picture
// loaded over its fallback, and the lilac selected background.

#include <QColor>
#include <QRectF>
#include <QString>

class UIAsyncImageView;
namespace ui {
class Image;
class ImageView;
class Label;
class TableViewCell;
class View;
}

namespace roomrow {

// "findSong_red.png", "findSong_yellow.png", "findSong_blue.png", "findSong_green.png",
// "findSong_purple.png" for rows 0 to 4, then again.
QString stripImageName(int row);
ui::Label *label(ui::View *parent, const QRectF &frame, double fontSize, const QColor &colour);
// Shows `fallback`, then the picture at `url` when it comes (none for an empty address).
void loadPicture(UIAsyncImageView *view, const QString &url, const ui::Image &fallback);
void setSelectedBackground(ui::TableViewCell *cell);

// The frame every room row starts from: the cell `height` high and 320 wide on white, the
// coloured strip down its left edge, a 64 pt cover at (`coverX`, 8) cropped to fill, and the
// lilac selected background.
struct RowFrame {
    ui::ImageView *strip = nullptr;
    UIAsyncImageView *cover = nullptr;
};
RowFrame buildRow(ui::TableViewCell *cell, double height, double coverX);

}  // namespace roomrow
