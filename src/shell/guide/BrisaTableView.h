#pragma once
// BrisaTableView: a strip of equal cells that scrolls sideways (or down) a page at a time. Each
// cell holds a container (tag 801) with the delegate's content view (tag 802). A tap on the
// last cell asks the delegate to close (when it answers closeButtonClick); the end of a drag
// reports the offset in the strip's own direction.

#include "ScrollViewDelegate.h"
#include "View.h"

#include <QColor>
#include <QList>

namespace ui {
class ScrollView;
}
class BrisaTableViewDelegate;

class BrisaTableView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    enum Orientation { Vertical = 0, Horizontal = 1 };
    static constexpr int kTableTag = 800;
    static constexpr int kContainerTag = 801;
    static constexpr int kContentTag = 802;

    BrisaTableView(const QRectF &frame, int numberOfColumns, double width);   // horizontal
    static BrisaTableView *withRows(const QRectF &frame, int numberOfRows, double height);

    ui::ScrollView *tableView() const { return scroll_; }
    BrisaTableViewDelegate *delegate() const { return delegate_; }
    void setDelegate(BrisaTableViewDelegate *d) { delegate_ = d; }
    int numberOfCells() const { return cells_; }
    void setNumberOfCells(int n) { cells_ = n; }
    Orientation orientation() const { return orientation_; }
    void setCellBackgroundColor(const QColor &c) { cellBackground_ = c; }
    QPointF contentOffset() const;
    void setContentOffset(const QPointF &offset, bool animated = false);
    void reloadData();
    // The content views of the cells, in order.
    QList<ui::View *> visibleViews() const { return contents_; }
    ui::View *viewAtIndex(int index) const;

    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;
    void touchesEnded(const ui::Touch &touch) override;

private:
    BrisaTableView(const QRectF &frame, Orientation o, int count, double size);
    int cellCount();
    double cellSize(int index);
    ui::ScrollView *scroll_ = nullptr;
    BrisaTableViewDelegate *delegate_ = nullptr;
    Orientation orientation_;
    int cells_;
    double size_;
    QColor cellBackground_ = Qt::transparent;
    QList<ui::View *> contents_;
};
