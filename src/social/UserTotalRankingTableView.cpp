/*
 * Serves the rows of a user list and asks for another page from its scroll handlers. The table is
 * its own data source: cellForRowAtIndexPath picks the cell class by type, and fill writes the
 * account of that row into it. A press on a style-5 button runs the same fill again through
 * updateCell. The screen sets type and changes arrMutableUserList directly, then calls reloadData.
 */
#include "UserTotalRankingTableView.h"

#include "Account.h"
#include "ImageView.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "RoomRowParts.h"
#include "ThirdPlatCell.h"
#include "UserTotalRankingCell.h"

UserTotalRankingTableView::UserTotalRankingTableView(const QRectF &frame) : UITableViewCustomer(frame, Plain) {
    setDataSource(this);
    setSeparatorStyle(SeparatorStyleNone);
    arrMutableUserList.reserve(20);
}

int UserTotalRankingTableView::numberOfRowsInSection(ui::TableView *, int) {
    return hasRows() ? int(arrMutableUserList.size()) : 0;
}

ui::TableViewCell *UserTotalRankingTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    ui::TableViewCell *cell = nullptr;
    if (type == 5) {
        auto *row = qobject_cast<ThirdPlatCell *>(dequeueReusableCellWithIdentifier(QString::fromLatin1(ThirdPlatCell::kReuseIdentifier)));
        if (!row) {
            row = new ThirdPlatCell;
            const QPointer<UserTotalRankingTableView> self(this);
            // Attached only when the row is created, so a reused row does not collect a second
            // handler. The guarded pointer reads null once the table is gone, should the button
            // outlive it.
            row->foucsButton()->addTarget(row, [self](ui::Control *button) {
                if (self)
                    self->updateCell(button);
            }, ui::ControlEventTouchUpInside);
        }
        // Renewed on reuse too, since updateCell finds the row to refill through this path alone.
        row->foucsButton()->indexPath = path;
        cell = row;
    } else {
        cell = dequeueReusableCellWithIdentifier(QString::fromLatin1(UserTotalRankingCell::kReuseIdentifier));
        if (!cell)
            cell = new UserTotalRankingCell;
    }
    fill(cell, path.row);
    return cell;
}

void UserTotalRankingTableView::fill(ui::TableViewCell *cell, int row) {
    // An index outside the list or a null entry leaves the cell as it was; a button may still hold
    // a path from before the list shrank.
    if (row < 0 || row >= int(arrMutableUserList.size()) || !arrMutableUserList[size_t(row)])
        return;
    const Account &user = *arrMutableUserList[size_t(row)];
    const bool last = row == int(arrMutableUserList.size()) - 1;
    const ui::Image strip = ui::Image::named(roomrow::stripImageName(row));
    if (auto *plat = qobject_cast<ThirdPlatCell *>(cell)) {
        plat->cellForAccount(user);
        plat->lastCellShadowImageView()->setHidden(!last);
        plat->colorImageView()->setImage(strip);
    } else if (auto *ranked = qobject_cast<UserTotalRankingCell *>(cell)) {
        ranked->cellForAccount(user);
        ranked->lastCellShadowImageView()->setHidden(!last);
        ranked->imageViewRankingCount()->setImage(strip);
        // Must follow cellForAccount, which writes the bare nickname. Row 0 reads "1. name"; the
        // nickname goes in last, so a "%1" inside it stays as typed.
        if (type == 1)
            ranked->labelUserNickName()->setText(QStringLiteral("%1. %2").arg(row + 1).arg(user.nickName()));
    }
}

void UserTotalRankingTableView::updateCell(ui::Control *button) {
    auto *b = qobject_cast<KTableViewButton *>(button);
    if (!b)
        return;
    if (ui::TableViewCell *cell = cellForRowAtIndexPath(b->indexPath))
        fill(cell, b->indexPath.row);
}

void UserTotalRankingTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    if (type != 5 && path.row >= 0 && path.row < int(arrMutableUserList.size()) && arrMutableUserList[size_t(path.row)]) {
        KTableDelegate *owner = tableOwner();
        if (auto *screen = owner ? qobject_cast<KBaseViewController *>(owner->viewController()) : nullptr)
            screen->pushUserZoneViewWithUid(arrMutableUserList[size_t(path.row)]->uid());
    }
    // Runs for style 5 and for null entries as well, so no tapped row stays highlighted.
    deselectRowAtIndexPath(path, true);
}

void UserTotalRankingTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    askNextPageAtEnd(20);
}

void UserTotalRankingTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    askNextPageAtEnd(20);
}
