/*
 * Lists discount lines in a table that does not scroll or select; showLines copies the lines,
 * sizes the frame to fit and reloads.
 */
#include "CheaperTableView.h"

#include "CheaperCell.h"

CheaperTableView::CheaperTableView(const QRectF &frame) : ui::TableView(frame) {
    setDataSource(this);
    setDelegate(this);
    setRowHeight(kRowHeight);
    setAllowsSelection(false);
    setScrollEnabled(false);
}

int CheaperTableView::numberOfRowsInSection(ui::TableView *, int) { return int(cheapers.size()); }

ui::TableViewCell *CheaperTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    auto *cell = qobject_cast<CheaperCell *>(dequeueReusableCellWithIdentifier(QStringLiteral("cheapCell")));
    if (!cell)
        cell = new CheaperCell;
    // A row outside the list still gets a cell, just not a filled one.
    if (indexPath.row >= 0 && indexPath.row < int(cheapers.size()))
        cell->drawCell(cheapers[size_t(indexPath.row)]);
    return cell;
}

void CheaperTableView::showLines(const std::vector<Cheap> &lines, const QPointF &origin, double rowHeight) {
    cheapers = lines;
    // `rowHeight` sizes only the frame, since rows stay at kRowHeight: three lines at 67 give 3 *
    // 67 - 2 = 199 points.
    setFrame(QRectF(origin.x(), origin.y(), frame().width(), double(lines.size()) * rowHeight - 2));
    setHidden(false);
    reloadData();
}
