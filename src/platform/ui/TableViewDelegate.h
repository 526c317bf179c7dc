#pragma once
// What a table tells (and asks) its delegate. Sizes answered as -1 mean "not answered": the
// table's own sizes apply.

#include "IndexPath.h"
#include "ScrollViewDelegate.h"
#include "TableViewDataSource.h"

#include <QString>

namespace ui {

class TableView;
class TableViewCell;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView *, const IndexPath &) { return -1; }
    virtual double heightForHeaderInSection(TableView *, int) { return -1; }
    virtual double heightForFooterInSection(TableView *, int) { return -1; }
    virtual View *viewForHeaderInSection(TableView *, int) { return nullptr; }
    virtual View *viewForFooterInSection(TableView *, int) { return nullptr; }
    virtual void willDisplayCell(TableView *, TableViewCell *, const IndexPath &) {}
    // Return the path to select, or an invalid path to refuse.
    virtual IndexPath willSelectRowAtIndexPath(TableView *, const IndexPath &indexPath) { return indexPath; }
    virtual void didSelectRowAtIndexPath(TableView *, const IndexPath &) {}
    virtual void didDeselectRowAtIndexPath(TableView *, const IndexPath &) {}
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView *, const IndexPath &) {}
    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView *, const IndexPath &) {
        return TableViewCellEditingStyle::Delete;
    }
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *, const IndexPath &) {
        return QString::fromUtf8("删除");
    }
    // The edit menu of a long-pressed row (TableRowMenu): offered for the row, with the actions
    // ("copy") the delegate can perform; the chosen one is performed here.
    virtual bool shouldShowMenuForRowAtIndexPath(TableView *, const IndexPath &) { return false; }
    virtual bool canPerformAction(TableView *, const QString & /*action*/, const IndexPath &) { return false; }
    virtual void performAction(TableView *, const QString & /*action*/, const IndexPath &) {}
};

}  // namespace ui
