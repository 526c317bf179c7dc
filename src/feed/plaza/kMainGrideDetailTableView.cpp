/*
 * Lays one list out behind a back tile, deriving everything from the list that type() picks. The
 * row count, the cell filling and the late picture loading all go through currentList() and share
 * one mapping: row 0 holds the header plus items 0 and 1, and row r from 1 on holds items 3r-1 to
 * 3r+1. cellViewNormalThree resets the reused tiles, then fills them or leaves placeholders, as
 * validateDatas() decides. delayDisplayCell repeats the mapping for pictures alone, so the two
 * must change together. Taps go to the listener.
 */
#include "kMainGrideDetailTableView.h"

#include "Account.h"
#include "BigImageCell.h"
#include "BigImageView.h"
#include "KGridTableViewDelegate.h"
#include "Label.h"
#include "Room.h"
#include "Scheduler.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

#include <QPointer>

#include <algorithm>

kMainGrideDetailTableView::kMainGrideDetailTableView(const QRectF &frame) : kMainGrideTableView(frame) {}

// Returns a reference to a member list, or to one shared empty list for other types, so callers
// can hold it without a copy while this view lives.
const GridItems &kMainGrideDetailTableView::currentList() const {
    static const GridItems none;
    switch (type()) {
    case 0: return topWeiboes;
    case 2: return topUsers;
    case 3: return lastestUploadWeiboes;
    case 4: return topRooms;
    default: return none;
    }
}

// The header takes one place, so n items fill (n + 1) / 3 complete rows. With 8 items that is 3
// rows and all of them show; with 7 it is 2 rows and items 5 and 6 stay out. Fewer than 2 items
// give the six placeholder rows.
int kMainGrideDetailTableView::numberOfRowsInSection(ui::TableView *, int) {
    if (type() == 1 || type() > 4)
        return 6;
    const int n = int(currentList().size());
    return n < 2 ? 6 : (n + 1) / 3;
}

// The last row is 5 taller for the four list types, so it follows the row count: with 8 items it
// is row 2. Type 1 has 105 throughout.
double kMainGrideDetailTableView::heightForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
    const bool lastRowTaller = type() == 0 || type() == 2 || type() == 3 || type() == 4;
    return lastRowTaller && indexPath.row == numberOfRowsInSection(table, 0) - 1 ? 110 : 105;
}

// Looks at the longest of the four lists, not at the current one: 7 items in one of them are
// enough. A row may thus be filled from a shorter list, which is why the index helpers below check
// the range.
bool kMainGrideDetailTableView::validateDatas() const {
    const size_t most = std::max({topWeiboes.size(), topUsers.size(), lastestUploadWeiboes.size(), topRooms.size()});
    return most > 6;
}

void kMainGrideDetailTableView::showBackHeader(BigImageView *tile) {
    // No late download may land on the header.
    tile->faceView->setUrl(QString());
    tile->faceView->setImage(image);
    tile->bringSubviewToFront(tile->defaultBGView);
    tile->titleBgView->setHidden(true);
    tile->countNumberLabel->setHidden(true);
    tile->addToPlayListIconView->setHidden(true);
    tile->faceView->customObject = nullptr;
    // The cast to the base class's method type holds because the action runs on this same object,
    // which has the derived type.
    setTapAction(tile->faceView, static_cast<void (KGrideTableView::*)(ui::Control *)>(&kMainGrideDetailTableView::onBackButtonClick));
}

QString kMainGrideDetailTableView::pictureOf(const GridItem &item) {
    if (auto *post = qobject_cast<WeiBo *>(item.get()))
        return post->face();
    if (auto *user = qobject_cast<Account *>(item.get()))
        return user->face();
    if (auto *room = qobject_cast<Room *>(item.get()))
        return room->imgpathNormal;
    return {};
}

void kMainGrideDetailTableView::fillItem(BigImageView *tile, const GridItem &item) {
    switch (type()) {
    case 0:
    case 3:
        fillPost(tile, item, true);
        // fillPost sets customObject only when the item really was a post. The touch-down target
        // has to come after it, since fillPost removes this view's targets from the corner.
        if (tile->faceView->customObject)
            tile->addToPlayListIconView->addTarget(this, [this](ui::Control *c) { onAddBtnClicked(c); }, ui::ControlEventTouchDown);
        break;
    case 2: fillUser(tile, item, true); break;
    case 4: fillRoom(tile, item); break;
    default: break;
    }
}

void kMainGrideDetailTableView::cellViewNormalThree(BigImageCell *cell, const ui::IndexPath &indexPath) {
    for (int tag = 1; tag <= 3; ++tag) {
        resetTile(cell->tile(tag));
        cell->tile(tag)->addToPlayListIconView->enableHighlight(false);
    }
    cell->tile(1)->sendSubviewToBack(cell->tile(1)->defaultBGView);
    if (!validateDatas()) {
        showDefaultCell(cell, indexPath);
        return;
    }
    const GridItems &list = currentList();
    const int r = indexPath.row;
    // An index past the end gives an empty item, which the fill methods ignore, so that tile stays
    // as resetTile left it.
    auto item = [&list](long i) { return i >= 0 && size_t(i) < list.size() ? list[size_t(i)] : GridItem(); };
    if (r == 0) {
        showBackHeader(cell->tile(1));
        fillItem(cell->tile(2), item(0));
        fillItem(cell->tile(3), item(1));
    } else {
        for (int tag = 1; tag <= 3; ++tag)
            fillItem(cell->tile(tag), item(3L * r - 2 + tag));
    }
}

// Row 0 keeps its back tile even without data, so the user can still leave the grid.
void kMainGrideDetailTableView::showDefaultCell(BigImageCell *cell, const ui::IndexPath &indexPath) {
    if (indexPath.row == 0)
        showBackHeader(cell->tile(1));
    else
        cell->tile(1)->sendSubviewToBack(cell->tile(1)->defaultBGView);
}

// Asks only for pictures; texts, items and tap actions stay as cellViewNormalThree set them. The
// header is set again because its picture is assigned directly rather than loaded by address.
void kMainGrideDetailTableView::delayDisplayCell(BigImageCell *cell, const ui::IndexPath &indexPath) {
    cell->tile(1)->sendSubviewToBack(cell->tile(1)->defaultBGView);
    if (!validateDatas())
        return;
    const GridItems &list = currentList();
    const int r = indexPath.row;
    auto ask = [&](BigImageView *tile, long i) {
        if (i >= 0 && size_t(i) < list.size())
            lazyLoad(tile->faceView, pictureOf(list[size_t(i)]));
    };
    if (r == 0) {
        showBackHeader(cell->tile(1));
        ask(cell->tile(2), 0);
        ask(cell->tile(3), 1);
    } else {
        for (int tag = 1; tag <= 3; ++tag)
            ask(cell->tile(tag), 3L * r - 2 + tag);
    }
}

void kMainGrideDetailTableView::onBackButtonClick(ui::Control *view) {
    // The listener must be there and must say that it handles the back button; otherwise the tap
    // does nothing.
    if (KGridTableViewDelegate *l = listener(); l && l->handlesBackButton())
        l->onBackButtonClick(view);
}

void kMainGrideDetailTableView::onAddBtnClicked(ui::Control *view) {
    if (auto *corner = qobject_cast<UIAsyncImageView *>(view))
        corner->setImage(ui::Image::named(QStringLiteral("mainpage_add_to_play_list_pressed")));
}

void kMainGrideDetailTableView::onAddPlayListIconClicked(ui::Control *view) {
    // The pressed look stays 0.2 s past the release.
    QPointer<UIAsyncImageView> corner(qobject_cast<UIAsyncImageView *>(view));
    // The tile may be destroyed during the delay, so the callback holds a guarded pointer and
    // tests it. The base method below is called at once and does not wait for the picture.
    fnd::Scheduler::instance().afterDelay(this, 0.2, [corner] {
        if (corner)
            corner->setImage(ui::Image::named(QStringLiteral("mainpage_add_to_play_list")));
    });
    kMainGrideTableView::onAddPlayListIconClicked(view);
}
