#pragma once
// What a page strip asks of its delegate: a content view per cell and its filling; optionally
// section and cell counts, cell sizes, section headers and footers, selection changes, the offset
// at the end of a drag and the close request of the last cell.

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
    virtual void selectedView(BrisaTableView *, ui::View * /*selected*/, const ui::IndexPath &, ui::View * /*deselected*/) {}
    virtual void scrolledToOffset(BrisaTableView *, const QPointF &) {}
    virtual int numberOfSections(BrisaTableView *) { return -1; }               // -1: one section
    virtual int numberOfCells(BrisaTableView *, int /*section*/) { return -1; }   // -1: the strip's own
    virtual ui::View *viewForHeaderInSection(BrisaTableView *, int) { return nullptr; }
    virtual ui::View *viewForFooterInSection(BrisaTableView *, int) { return nullptr; }
    virtual double heightOrWidthForCell(BrisaTableView *, const ui::IndexPath &) { return -1; }
    // Only delegates that answer it (respondsToCloseButtonClick) get the last-cell tap.
    virtual bool respondsToCloseButtonClick() const { return false; }
    virtual void closeButtonClick(ui::View * /*sender*/) {}
};
