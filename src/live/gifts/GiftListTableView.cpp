/*
 * Acts as its own data source and delegate and cuts the flat gift list into rows of three. Rows
 * are computed from giftCountListArray whenever the table asks, so the list must be followed by a
 * reload when it changes.
 */
#include "GiftListTableView.h"

#include "GiftListCell.h"

#include <cmath>

GiftListTableView::GiftListTableView(const QRectF &frame) : ui::TableView(frame, Plain) {
    setDataSource(this);
    setDelegate(this);
    setSeparatorStyle(SeparatorStyleNone);
    setRowHeight(GiftListCell::kRowHeight);
}

int GiftListTableView::numberOfRowsInSection(ui::TableView *, int) {
    // Rounded up for a partly filled last row: 7 gifts give 3 rows, none give 0.
    return int(std::ceil(float(giftCountListArray.size()) / 3.0f));
}

double GiftListTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return GiftListCell::kRowHeight; }

ui::TableViewCell *GiftListTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = qobject_cast<GiftListCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("GiftListCell")));
    if (!cell)
        cell = new GiftListCell;
    // Has to precede cellForGift, which chooses between count and price by it.
    cell->giftListType = type_;
    cell->viewController = viewController;
    std::vector<std::shared_ptr<Gift>> row;
    // Row 2 starts at index 6, so of 7 gifts it gets just one.
    for (size_t at = size_t(std::max(0, path.row)) * 3; at < giftCountListArray.size() && row.size() < 3; ++at)
        row.push_back(giftCountListArray[at]);
    cell->cellForGift(row);
    return cell;
}

void GiftListTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) { deselectRowAtIndexPath(path, true); }
