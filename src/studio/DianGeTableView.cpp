/*
 * Draws a table whose row 0 holds a banner carousel over a picture grid, with the songs in the
 * rows below. The three public arrays are its state: row counts, header height and cells are
 * derived from them, so a change to them needs a reloadData. Song n sits in row n + 1 throughout.
 * Taps on banners and pictures end in openItem, taps on song rows in openSong.
 */
#include "DianGeTableView.h"

#include "AppLog.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "RadioItemOpener.h"
#include "ScrollView.h"
#include "Song.h"
#include "SongSelectCell.h"
#include "StudioText.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"

namespace {
const QString kHeaderId = QStringLiteral("SongCategoryCell");
const QString kRowLayout = QStringLiteral("DareVizozuCell");
}  // namespace

DianGeTableView::DianGeTableView(const QRectF &frame) : KSongTableView(frame) {}

DianGeTableView::~DianGeTableView() {
    // The carousel lives in a reused cell that may outlast the table: it stops paging and asks
    // this table for nothing more.
    if (banners_) {
        banners_->cancelPerform();
        banners_->setDatasource(nullptr);
        banners_->setDelegate(nullptr);
    }
}

void DianGeTableView::reloadData() {
    KSongTableView::reloadData();
    setTableDataSource(songsArray);
}

void DianGeTableView::updateProgress() {
    for (const ui::IndexPath &ip : indexPathsForVisibleRows()) {
        // With three songs, rows 1 to 3 pass and row 3 maps to songsArray.at(2). The upper bound
        // covers rows still on screen after the array has shrunk.
        if (ip.row < 1 || ip.row > songsArray.size())
            continue;
        // The qualified name is needed because the two-argument method of this class hides the
        // base one.
        if (auto *row = qobject_cast<SongSelectCell *>(ui::TableView::cellForRowAtIndexPath(ip)))
            row->cellForSong(songsArray.at(ip.row - 1));
    }
}

// Five categories give 6 / 2 = 3 rows; four give 5 / 2 = 2 by integer division.
int DianGeTableView::gridRows(int categories) {
    // An odd last category gets a row of its own.
    return (categories + 1) / 2;
}

QList<UIAsyncImageView *> DianGeTableView::categoryViews() const {
    QList<UIAsyncImageView *> out;
    for (const auto &p : pictures_)
        if (p)
            out.append(p);
    return out;
}

double DianGeTableView::headerHeight() const {
    const int rows = gridRows(int(classArray.size()));
    // Four categories with banners need 2 * 63 + 78 = 204; one without banners needs 69 and is
    // raised to 138.
    return std::max(138.0, rows * 63.0 + (adsArray.empty() ? 6 : 78));
}

int DianGeTableView::numberOfRowsInSection(ui::TableView *, int) { return 1 + int(songsArray.size()); }

double DianGeTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    return indexPath.row == 0 ? headerHeight() : 58;
}

// The carousel and the pictures belong to the table, not to the cell, so they are moved whenever a
// different cell turns up.
ui::TableViewCell *DianGeTableView::headerCell() {
    auto *cell = dequeueReusableCellWithIdentifier(kHeaderId);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, kHeaderId);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyleNone);
        cell->setBackgroundColor(Qt::transparent);
    }
    double gridTop = 5;
    if (!adsArray.empty()) {
        if (!banners_) {
            banners_ = new ZMCycleScrollView(QRectF(0, 0, bounds().width(), 72));
            banners_->setIsPageControlHidden(true);
            banners_->setDatasource(this);
            banners_->setDelegate(this);
        }
        if (banners_->superview() != cell->contentView())
            cell->contentView()->addSubview(banners_);
        banners_->setHidden(false);
        banners_->reloadData();
        gridTop = 77;
    } else if (banners_) {
        // Hidden rather than deleted, so the same carousel serves when banners return.
        banners_->setHidden(true);
    }
    const int count = int(classArray.size());
    pictures_.removeAll(nullptr);
    while (pictures_.size() < count) {
        auto *picture = new UIAsyncImageView(QRectF(0, 0, 154, 60));
        // Tags count from 1; onImageClickHeader subtracts 1 to get the index in classArray.
        picture->customTag = int(pictures_.size()) + 1;
        QPointer<DianGeTableView> self(this);
        picture->addTarget(this, [self, picture](ui::Control *) {
            if (self)
                self->onImageClickHeader(picture);
        }, ui::ControlEventTouchUpInside);
        pictures_.append(picture);
    }
    while (pictures_.size() > count)
        pictures_.takeLast()->removeFromSuperviewAndDelete();
    const double mid = bounds().width() / 2;
    for (int i = 0; i < count; ++i) {
        UIAsyncImageView *picture = pictures_.at(i);
        if (picture->superview() != cell->contentView())
            cell->contentView()->addSubview(picture);
        // At a width of 320, picture 3 is centred at x 160 + 78 = 238 and, with banners, at y 77 +
        // 63 + 31 = 171.
        picture->setCenter(QPointF(i % 2 == 0 ? mid - 78 : mid + 78, gridTop + (i / 2) * 63 + 31));
        // Reloading an unchanged header asks for no picture again.
        if (picture->url() != classArray.at(i).image)
            picture->LoadImage(classArray.at(i).image);
    }
    cell->setFrame(QRectF(0, 0, 320, gridTop + gridRows(count) * 63));
    return cell;
}

ui::TableViewCell *DianGeTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    if (indexPath.row == 0)
        return headerCell();
    const int n = indexPath.row - 1;
    if (n < 0 || n >= songsArray.size())
        return new ui::TableViewCell();
    return songCell(songsArray.at(n), n, n == songsArray.size() - 1, kRowLayout);
}

void DianGeTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const int n = indexPath.row - 1;
    // A song opens only while livingMode is 0, but the row is deselected either way.
    if (n >= 0 && n < songsArray.size() && StudioText::livingMode() == 0)
        openSong(songsArray.at(n));
    deselectRowAtIndexPath(indexPath, true);
}

ui::View *DianGeTableView::pageAtIndex(int index) {
    auto *page = new UIAsyncImageView(QRectF(0, 0, banners_ ? banners_->width() : bounds().width(), 72));
    page->setDefaultImage();
    // An index out of range keeps the default picture. Page tags count from 0, unlike the grid's.
    if (index >= 0 && index < numberOfPages()) {
        page->LoadImage(adsArray.at(index).image);
        page->customTag = index;
    }
    return page;
}

void DianGeTableView::didClickPage(ZMCycleScrollView *, int index) {
    appLog(QStringLiteral("index:~~~%1").arg(index));
    if (index >= 0 && index < numberOfPages())
        openItem(adsArray.at(index));
}

void DianGeTableView::onImageClickHeader(UIAsyncImageView *picture) {
    // A null picture gives -1, which the range check turns away.
    const int i = picture ? picture->customTag - 1 : -1;
    if (i >= 0 && i < int(classArray.size()))
        openItem(classArray.at(i));
}

void DianGeTableView::openItem(const RadioItem &item) { RadioItemOpener::open(ownerScreen(), item); }
