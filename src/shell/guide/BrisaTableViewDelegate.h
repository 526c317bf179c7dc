#pragma once
// What a page strip asks of its delegate: a content view per cell and its filling; optionally
// cell counts and sizes, the offset at the end of a drag and the close request of the last cell.

#include "IndexPath.h"

#include <QPointF>
#include <QRectF>

namespace ui {
class View;
}
class BrisaTableView;

class BrisaTableViewDelegate {
public:
    virtual ~BrisaTableViewDelegate() = default;
    virtual ui::View *viewForRect(BrisaTableView *strip, const QRectF &rect) = 0;
    virtual void setDataForView(BrisaTableView *strip, ui::View *view, const ui::IndexPath &indexPath) = 0;
    virtual void scrolledToOffset(BrisaTableView *, const QPointF &) {}
    virtual int numberOfCells(BrisaTableView *, int /*section*/) { return -1; }   // -1: the strip's own
    virtual double heightOrWidthForCell(BrisaTableView *, const ui::IndexPath &) { return -1; }
    // Only delegates that answer it (respondsToCloseButtonClick) get the last-cell tap.
    virtual bool respondsToCloseButtonClick() const { return false; }
    virtual void closeButtonClick(ui::View * /*sender*/) {}
};
