/*
 * Builds the pieces room rows have in common, so that row cells differ only in what they add. A
 * cell calls buildRow once for its frame, strip and cover, keeps the two returned pointers, and
 * fills them per row with stripImageName and loadPicture. The views are handed to the cell's view
 * tree, and RowFrame merely points at them.
 */
#include "RoomRowParts.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "TableViewCell.h"
#include "UIAsyncImageView.h"

namespace roomrow {

QString stripImageName(int row) {
    static const char *const strips[] = {"findSong_red.png", "findSong_yellow.png", "findSong_blue.png", "findSong_green.png",
                                         "findSong_purple.png"};
    // The second remainder keeps negative rows in range: -1 gives -1, then 4, the purple strip;
    // row 7 gives 2, the blue one.
    return QString::fromLatin1(strips[((row % 5) + 5) % 5]);
}

ui::Label *label(ui::View *parent, const QRectF &frame, double fontSize, const QColor &colour) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(fontSize));
    l->setTextColor(colour);
    l->setBackgroundColor(Qt::transparent);
    l->setUserInteractionEnabled(false);
    parent->addSubview(l);
    return l;
}

void loadPicture(UIAsyncImageView *view, const QString &url, const ui::Image &fallback) {
    // Set first, so a view used before drops its old picture even when the address is empty and
    // nothing loads.
    view->setImage(fallback);
    view->setUrl(url);
    if (!url.isEmpty())
        view->LoadImage(url, fallback);
}

void setSelectedBackground(ui::TableViewCell *cell) {
    auto *selected = new ui::View(cell->frame());
    selected->setBackgroundColor(QColor(216, 199, 233));
    cell->setSelectedBackgroundView(selected);
}

RowFrame buildRow(ui::TableViewCell *cell, double height, double coverX) {
    cell->setFrame(QRectF(0, 0, 320, height));
    ui::View *c = cell->contentView();
    c->setFrame(cell->bounds());
    c->setBackgroundColor(Qt::white);
    RowFrame row;
    row.strip = new ui::ImageView(QRectF(0, 0, 6, height - 1));
    c->addSubview(row.strip);
    row.cover = new UIAsyncImageView(QRectF(coverX, 8, 64, 64));
    row.cover->setUserInteractionEnabled(false);
    row.cover->m_pImageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    row.cover->m_pImageView()->setClipsToBounds(true);
    c->addSubview(row.cover);
    // Must follow setFrame above, because the background copies the cell's frame as it is now.
    setSelectedBackground(cell);
    return row;
}

}  // namespace roomrow
