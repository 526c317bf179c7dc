#pragma once
// The table-form builder's cell: made once (cellDidLoad), prepared before each showing
// (cellWillAppear) with its item; it reaches its manager and can lay a detail view out on the
// right with a minimum width.

#include "TableViewCell.h"

#include <QPointer>

#include "TFTableViewItem.h"
#include "TFTableViewManager.h"

class TFTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    TFTableViewCell(CellStyle style, const QString &reuseIdentifier);

    virtual void cellDidLoad();
    virtual void cellWillAppear();
    TFTableViewItem *item() const { return item_; }
    void setItem(TFTableViewItem *item) { item_ = item; }
    TFTableViewManager *tableViewManager() const { return manager_; }
    void setTableViewManager(TFTableViewManager *m) { manager_ = m; }
    // Places `view` at the right end of the content, at least `minimumWidth` wide.
    void layoutDetailView(ui::View *view, double minimumWidth);
    bool loaded = false;

private:
    QPointer<TFTableViewItem> item_;
    QPointer<TFTableViewManager> manager_;
};
