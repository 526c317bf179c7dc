#pragma once
// BrisaTableView: a strip of cells that scrolls sideways (or down) a page at a time. It is a
// table turned a quarter turn (tag 800) whose cells are reused; each cell holds a container
// (tag 801), turned back upright, with the delegate's content view (tag 802). Sections may have
// headers and footers. A tap on the last cell asks the delegate to close (when it answers
// closeButtonClick); the end of a drag reports the offset in the strip's own directions.

#include "IndexPath.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "View.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>

namespace ui {
class TableView;
}
class BrisaTableViewDelegate;

class BrisaTableView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    enum Orientation { Vertical = 0, Horizontal = 1 };
    static constexpr int kTableTag = 800;
    static constexpr int kContainerTag = 801;
    static constexpr int kContentTag = 802;
    static constexpr const char *kCellIdentifier = "BrisaTableViewCell";

    BrisaTableView(const QRectF &frame, int numberOfColumns, double width);   // horizontal
    static BrisaTableView *withRows(const QRectF &frame, int numberOfRows, double height);

    ui::TableView *tableView() const;
    // Stored for the owner; the strip always uses its own inner table.
    void setTableView(ui::TableView *table);
    BrisaTableViewDelegate *delegate() const { return delegate_; }
    void setDelegate(BrisaTableViewDelegate *d) { delegate_ = d; }
    int numberOfCells() const { return cells_; }
    void setNumberOfCells(int n) { cells_ = n; }
    Orientation orientation() const { return orientation_; }
    void setCellBackgroundColor(const QColor &c) { cellBackground_ = c; }
    // Offsets in the strip's own directions (x along a horizontal strip).
    QPointF contentOffset() const;
    void setContentOffset(const QPointF &offset, bool animated = false);
    void reloadData();

    ui::IndexPath selectedIndexPath() const { return selected_; }
    // A new selection tells the delegate the newly and the previously selected content views.
    void setSelectedIndexPath(const ui::IndexPath &path);
    // Records the selection and scrolls its cell to the start of the strip.
    void selectCellAtIndexPath(const ui::IndexPath &path, bool animated);
    // The content views of the cells on screen, in order.
    QList<ui::View *> visibleViews() const;
    ui::View *viewAtIndexPath(const ui::IndexPath &path) const;
    ui::View *viewAtIndex(int row) const { return viewAtIndexPath(ui::IndexPath::make(row, 0)); }
    ui::IndexPath indexPathForView(const ui::View *view) const;
    // The origin of `view` in the coordinates of `toView` (the window when null).
    static QPointF offsetForView(const ui::View *view, const ui::View *toView);

    // ---- the inner table ----
    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    ui::View *viewForHeaderInSection(ui::TableView *tableView, int section) override;
    ui::View *viewForFooterInSection(ui::TableView *tableView, int section) override;
    double heightForHeaderInSection(ui::TableView *tableView, int section) override;
    double heightForFooterInSection(ui::TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

private:
    BrisaTableView(const QRectF &frame, Orientation o, int count, double size);
    void createTableWithOrientation(Orientation o);
    double cellSize(const ui::IndexPath &path);
    ui::View *turnedHolder(ui::View *content);
    ui::View *sectionView(bool header, int section);
    QHash<int, QPointer<ui::View>> headers_, footers_;
    double holderSize(ui::View *content) const;
    ui::TableView *table_ = nullptr;
    QPointer<ui::View> storedTable_;   // the table given to setTableView
    BrisaTableViewDelegate *delegate_ = nullptr;
    Orientation orientation_;
    int cells_;
    double size_;
    QColor cellBackground_ = Qt::transparent;
    ui::IndexPath selected_;
};
