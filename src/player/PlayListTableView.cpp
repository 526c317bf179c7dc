/*
 * Acts as its own data source and delegate over one array of items, and turns row events into
 * calls on a weakly held owner. A deletion leaves the array to the owner, while a move changes the
 * array here and then hands over the result. Setting the array does not reload the table; the
 * caller does that.
 */
#include "PlayListTableView.h"

#include "PlayListTableCell.h"
#include "PlaylistTableDelegate.h"

PlayListTableView::PlayListTableView(const QRectF &frame) : ui::TableView(frame, Plain) {
    setDataSource(this);
    setDelegate(this);
    setRowHeight(PlayListTableCell::kRowHeight);
}

PlayListTableView::~PlayListTableView() = default;

int PlayListTableView::numberOfRowsInSection(ui::TableView *, int) { return int(items_.size()); }

double PlayListTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) {
    return PlayListTableCell::kRowHeight;
}

ui::TableViewCell *PlayListTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    auto *cell = static_cast<PlayListTableCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("CellIdentifier")));
    if (!cell) cell = new PlayListTableCell(QStringLiteral("CellIdentifier"));
    cell->setPlayItem(items_.value(indexPath.row));
    // Set for each row, since a reused cell may carry the shadow from an earlier last row.
    cell->setShowsShadow(indexPath.row == items_.size() - 1);
    return cell;
}

void PlayListTableView::commitEditingStyle(ui::TableView *, ui::TableViewCellEditingStyle style, const ui::IndexPath &indexPath) {
    if (style != ui::TableViewCellEditingStyle::Delete) return;
    // The owner removes the item and reloads; here only the selection and edit mode are reset.
    if (PlaylistTableDelegate *d = owner_.get()) d->commiteditForIndex(this, indexPath);
    deselectRowAtIndexPath(indexPath, true);
    setEditing(false, false);
}

void PlayListTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    if (PlaylistTableDelegate *d = owner_.get()) d->didSelectIndexPath(this, indexPath);
    deselectRowAtIndexPath(indexPath, true);
}

void PlayListTableView::moveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= items_.size() || to >= items_.size() || from == to) return;
    // Moving row 0 to row 3 turns A B C D into D B C A.
    items_.swapItemsAt(from, to);
    reloadData();
    if (PlaylistTableDelegate *d = owner_.get()) d->replaceWithArray(this, items_);
}
