#pragma once
// The typed-item list: one array of items arranged in rows by a row layout. Entry i of the layout
// is the number of items in row i and the last entry holds for every later row (none: one item a
// row); a row's cell is chosen by its first item's type and its item count. Items left over after
// the last complete row, like a list shorter than the layout's fixed entries, take one partial
// row with the cell of their real count, so every item is seen. An optional tail item (an
// empty-list note) takes one more row. The list is its own data source and table delegate, and
// sends every hand-out and scroll to its owner as an event; it never loads anything itself.

#include "FlexCellData.h"
#include "KUIEventDelegate.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewPyx.h"
#include "WeakRef.h"

#include <QList>


class FlexTableView : public TableViewPyx, public ui::TableViewDataSource {
    Q_OBJECT
public:
    explicit FlexTableView(const QRectF &frame = QRectF());
    ~FlexTableView() override;

    // The items (changes show at the next reload).
    const FlexRow &items() const { return items_; }
    FlexRow &mutableItems() { return items_; }
    void setItems(const FlexRow &items) { items_ = items; }

    // Values read as integers ("1", "2"); a value below 1 counts as 1.
    QStringList klayout() const { return klayout_; }
    void setKlayout(const QStringList &layout);
    KUIEventDelegate *cellDelegate() const { return cellDelegate_.get(); }
    void setCellDelegate(KUIEventDelegate *d) { cellDelegate_ = d; }
    FlexItem tailData() const { return tailData_; }
    void setTailData(const FlexItem &tail) { tailData_ = tail; }

    // ---- rows ----
    int rowCount() const;
    // Index of the row's first item; the item count for a row past the items.
    int indexForRow(int row) const;
    // The row's items, or the tail item alone for the row after them.
    FlexRow dataForRow(int row) const;
    // The row's layout position ("0", "1", ...; the last entry for later rows) or "tail".
    QString cellIDForRow(int row) const;

    // ---- table callbacks ----
    int numberOfRowsInSection(ui::TableView *, int) override { return rowCount(); }
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    // A drag or wheel turn that ends at the bottom says so again: there the offset cannot move.
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    struct Span {
        int start = 0;
        int count = 0;
    };
    // The rows the items fill (without the tail).
    int itemRowCount() const;
    Span span(int row) const;

    FlexRow items_;
    QStringList klayout_;
    QList<int> layout_;
    ui::WeakRef<KUIEventDelegate> cellDelegate_;
    FlexItem tailData_;
};
