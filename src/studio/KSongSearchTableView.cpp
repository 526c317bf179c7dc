/*
 * Fills the table from two song lists, one per section, picked by section(), while the base
 * class's songCell() builds the rows. The base's own row list is not read by any method here, so
 * the lists and otherTitle have to be set before the table is reloaded.
 */
#include "KSongSearchTableView.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "Song.h"
#include "SongSelectCell.h"
#include "StudioText.h"

#include <QFontMetricsF>

#include <cmath>

KSongSearchTableView::KSongSearchTableView(const QRectF &frame) : KSongTableView(frame) {}

int KSongSearchTableView::numberOfSectionsInTableView(ui::TableView *) {
    // Two sections are reported even when songs is empty, so the second group keeps index 1 and
    // its title. Section 0 then has 0 rows and a header height of 0.
    if (!otherSongs.isEmpty())
        return 2;
    return songs.isEmpty() ? 0 : 1;
}

int KSongSearchTableView::numberOfRowsInSection(ui::TableView *, int s) {
    return s == 0 || s == 1 ? int(section(s).size()) : 0;
}

ui::TableViewCell *KSongSearchTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const int s = indexPath.section;
    const int row = indexPath.row;
    // section() answers otherSongs for any index but 0, so s is checked before it is used.
    if ((s != 0 && s != 1) || row < 0 || row >= section(s).size())
        return new ui::TableViewCell();
    const auto song = section(s).at(row);
    // The cast holds because songCell() always returns a SongSelectCell. The last-row shadow is
    // decided per section, so each group ends with one.
    auto *cell = static_cast<SongSelectCell *>(songCell(song, row, row == section(s).size() - 1, QStringLiteral("SongSearchCell")));
    if (type() == 0)
        cell->showNameOnly(230);
    return cell;
}

double KSongSearchTableView::heightForHeaderInSection(ui::TableView *, int s) { return s == 1 ? 20 : 0; }

ui::View *KSongSearchTableView::viewForHeaderInSection(ui::TableView *, int s) {
    if (s != 1)
        return nullptr;
    auto *header = new ui::ImageView(QRectF(0, 0, bounds().width(), 20));
    header->setImage(ui::Image::named(QStringLiteral("searchResultBack@2x.png")));
    auto *label = new ui::Label(header->bounds());
    label->setFont(ui::Font::systemFontOfSize(11));
    label->setTextColor(QColor(148, 148, 148));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(otherTitle);
    header->addSubview(label);
    return header;
}

void KSongSearchTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const int s = indexPath.section;
    if ((s == 0 || s == 1) && indexPath.row >= 0 && indexPath.row < section(s).size() && StudioText::livingMode() == 0)
        if (KBaseViewController *owner = ownerScreen())
            owner->pushBanZouDetail(section(s).at(indexPath.row)->toDict());
    deselectRowAtIndexPath(indexPath, true);
}
