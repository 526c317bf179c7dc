#pragma once
// TFTableViewManager: the table-form builder. It holds the form's sections of items, is the data
// source and delegate of its table, and makes one cell per item from the cell factory registered
// for the item's kind (the most derived registered kind wins). Cells run their made hook once and
// their will-appear hook before each showing. The manager's delegate (weak) may hear that a cell
// is about to lay out its subviews.

#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class TFTableViewItem;
class TFTableViewCell;

class TFTableViewManagerDelegate {
public:
    virtual ~TFTableViewManagerDelegate() = default;
    virtual void willLayoutCellSubviews(ui::TableView *, ui::TableViewCell *, const ui::IndexPath &) {}
};

class TFTableViewManager : public QObject, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    using CellFactory = std::function<TFTableViewCell *(const QString &reuseIdentifier)>;
    explicit TFTableViewManager(ui::TableView *tableView);

    ui::TableView *tableView() const { return tableView_; }
    QObject *delegate() const { return delegate_; }
    void setDelegate(QObject *d) { delegate_ = d; }
    TFTableViewManagerDelegate *managerDelegate() const;

    // Registers the cell of an item kind (by its meta object).
    void registerCell(const QMetaObject *itemKind, CellFactory factory);
    // Sections of items; the manager owns them.
    void addSection(const QList<TFTableViewItem *> &items);
    TFTableViewItem *itemAt(const ui::IndexPath &path) const;

    int numberOfSectionsInTableView(ui::TableView *) override;
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

private:
    QPointer<ui::TableView> tableView_;
    QPointer<QObject> delegate_;
    std::vector<std::pair<const QMetaObject *, CellFactory>> registry_;
    QList<QList<TFTableViewItem *>> sections_;
};
