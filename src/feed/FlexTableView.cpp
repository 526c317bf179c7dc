/*
 * Maps row numbers to runs of the flat item array and serves the table's callbacks from that
 * mapping. itemRowCount() and span() hold the arithmetic; the other row methods and the cell and
 * height callbacks go through them, so the two must agree on where a row starts and ends. Nothing
 * about rows is cached: a change to the items, layout or tail alters the answers at once, while
 * the table shows it after a reload.
 */
#include "FlexTableView.h"

#include "FlexCell.h"
#include "KUIEventDelegate.h"

#include <algorithm>

FlexTableView::FlexTableView(const QRectF &frame) : TableViewPyx(frame) {
    setDataSource(this);
    setSeparatorStyle(SeparatorStyleNone);
}

FlexTableView::~FlexTableView() = default;

void FlexTableView::setKlayout(const QStringList &layout) {
    klayout_ = layout;
    layout_.clear();
    // Text that is not a number reads as 0 and so becomes 1. No entry below 1 gets in, which keeps
    // the division in itemRowCount() from dividing by zero.
    for (const QString &v : layout)
        layout_.append(std::max(1, v.trimmed().toInt()));
}

int FlexTableView::itemRowCount() const {
    const int n = int(items_.size());
    const int l = int(layout_.size());
    if (l == 0)
        return n;
    int sum = 0;
    for (int r = 0; r < l; ++r) {
        if (sum + layout_[r] > n)   // the row the items fill partly, if any, is the last one
            return r + (sum < n ? 1 : 0);
        sum += layout_[r];
    }
    // Items past the last full row take one more row of their real count: a list that ends on an
    // odd item still shows it.
    const int size = layout_.last();
    // Rounds up. With layout 1,1,2 and 11 items the fixed rows take 4, the other 7 take (7 + 1) /
    // 2 = 4 rows, so 7 rows in all.
    return l + (n - sum + size - 1) / size;
}

FlexTableView::Span FlexTableView::span(int row) const {
    const int n = int(items_.size());
    const int l = int(layout_.size());
    if (l == 0)
        return {row, 1};
    int start = 0;
    for (int r = 0; r < std::min(row, l); ++r)
        start += layout_[r];
    const int size = row < l ? layout_[row] : layout_.last();
    if (row >= l)
        start += size * (row - l);
    // With layout 1,1,2 and 11 items, row 6 starts at 4 + 2 * 3 = 10 and its count is cut from 2
    // to 1; a row past the items gets 0.
    return {start, std::clamp(n - start, 0, size)};
}

int FlexTableView::rowCount() const { return itemRowCount() + (tailData_ ? 1 : 0); }

int FlexTableView::indexForRow(int row) const {
    return row < itemRowCount() ? span(row).start : int(items_.size());
}

FlexRow FlexTableView::dataForRow(int row) const {
    if (row < 0)
        return {};
    if (row >= itemRowCount())
        return tailData_ ? FlexRow{tailData_} : FlexRow{};
    const Span s = span(row);
    return items_.mid(s.start, s.count);
}

QString FlexTableView::cellIDForRow(int row) const {
    if (row >= itemRowCount())
        return QStringLiteral("tail");
    if (layout_.isEmpty())
        return QStringLiteral("0");
    return QString::number(std::min(row, int(layout_.size()) - 1));
}

ui::TableViewCell *FlexTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const FlexRow data = dataForRow(indexPath.row);
    // The reuse id comes from the row's data, so a dequeued cell was made for the same id. It may
    // still carry another row's content, hence the three setters below run for new and reused
    // cells alike.
    const QString id = FlexCell::cellIDForData(data);
    auto *cell = qobject_cast<FlexCell *>(dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = FlexCell::cellForData(data, id);
    cell->setDelegate(cellDelegate());
    cell->setData(data);
    cell->setRow(indexPath.row);
    if (KUIEventDelegate *d = cellDelegate())
        d->onEvent(FlexEvent{QStringLiteral("loadcell"), QStringLiteral("tableview"), nullptr, indexForRow(indexPath.row), this});
    return cell;
}

double FlexTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    return FlexCell::heightForData(dataForRow(indexPath.row));
}

void FlexTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    // The base class is named because the two-argument override here hides its one-argument
    // lookup.
    if (auto *cell = qobject_cast<FlexCell *>(ui::TableView::cellForRowAtIndexPath(indexPath)))
        cell->selectedBy(this, indexPath.row);
}

void FlexTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    TableViewPyx::scrollViewDidScroll(scrollView);
    const bool atBottom = isAtEnd();
    if (KUIEventDelegate *d = cellDelegate())
        d->onEvent(FlexEvent{atBottom ? QStringLiteral("scroll_bottom") : QStringLiteral("scroll"), QStringLiteral("tableview"),
                             nullptr, -1, this});
}

void FlexTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    TableViewPyx::scrollViewDidEndDragging(scrollView, decelerate);
    if (KUIEventDelegate *d = cellDelegate(); d && isAtEnd())
        d->onEvent(FlexEvent{QStringLiteral("scroll_bottom"), QStringLiteral("tableview"), nullptr, -1, this});
}
