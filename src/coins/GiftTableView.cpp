/*
 * Shows gift records and asks for the next page when the user scrolls or drags past the end. The
 * owner fills giftArray and tableType, then calls reloadData, which also closes a pending page
 * request. Both scroll callbacks run the base class's handling first and then the same end-of-list
 * check.
 */
#include "GiftTableView.h"

#include "Account.h"
#include "CoinLook.h"
#include "Gift.h"
#include "GiftCell.h"
#include "ImageView.h"
#include "KBaseViewController.h"

GiftTableView::GiftTableView(const QRectF &frame) : UITableViewCustomer(frame) {
    // The gift screen has no tab bar: no room is kept under the rows for one.
    setHiddenTabBar(true);
    setDataSource(this);
    setRowHeight(GiftCell::kRowHeight);
    setSeparatorStyle(SeparatorStyleNone);
}

void GiftTableView::reloadData() {
    // A reload counts as the page's arrival: the request is closed and the tail view set before
    // the base class lays out the rows.
    nextPageArrived();
    setTailViewWithStyle(-1);
    UITableViewCustomer::reloadData();
}

double GiftTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return GiftCell::kRowHeight; }

ui::TableViewCell *GiftTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    auto *cell = qobject_cast<GiftCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("GiftCell")));
    if (!cell) {
        cell = new GiftCell;
        // Made only with a new cell; a reused one already has its selection background.
        auto *selected = new ui::View(cell->bounds());
        selected->setBackgroundColor(QColor(216, 199, 233));
        cell->setSelectedBackgroundView(selected);
    }
    // Red, yellow, blue, green and purple by turns down the list.
    static const QColor colours[] = {QColor(233, 84, 107), QColor(246, 190, 40), QColor(70, 150, 230), QColor(90, 190, 110),
                                     QColor(150, 100, 200)};
    const int row = indexPath.row;
    const int rows = int(giftArray.size());
    cell->lastCellShadow()->setHidden(row != rows - 1);
    // Set before the fill below, because cellForGiftCell chooses its layout by it.
    cell->cellType = tableType;
    // Adding 5 keeps the index in range even for a negative row: row 7 gives 2, blue, and row -1
    // gives 4, purple.
    cell->colorImageView()->setBackgroundColor(colours[((row % 5) + 5) % 5]);
    // An empty slot leaves the cell unfilled instead of dereferencing null.
    if (row >= 0 && row < rows && giftArray[size_t(row)])
        cell->cellForGiftCell(*giftArray[size_t(row)]);
    return cell;
}

void GiftTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    deselectRowAtIndexPath(indexPath, true);
    const int row = indexPath.row;
    // viewController is a QPointer and turns null when the screen is destroyed, so a late tap does
    // nothing.
    if (!viewController || row < 0 || row >= int(giftArray.size()) || !giftArray[size_t(row)])
        return;
    if (const Account *account = giftArray[size_t(row)]->account.get())
        viewController->pushUserZoneViewWithUid(account->uid());
}

void GiftTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    askNextPageBelow();
}

void GiftTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    askNextPageBelow();
}

void GiftTableView::askNextPageBelow() {
    // The rows step back a little so the spinner shows.
    if (askNextPageAtEnd(kMoreDistance, -1))
        setContentOffset(QPointF(contentOffset().x(), contentOffset().y() - 10), false);
}
