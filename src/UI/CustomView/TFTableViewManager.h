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
    // Sections of items; the manager owns them (also those a swap takes out of a section, so
    // the form can put them back). Answers the new section's number.
    int addSection(const QList<TFTableViewItem *> &items);
    TFTableViewItem *itemAt(const ui::IndexPath &path) const;
    int sectionCount() const { return int(sections_.size()); }
    QList<TFTableViewItem *> sectionItems(int section) const { return sections_.value(section); }
    // Row swaps: the section shows `items` from now on; the table reloads the section.
    void replaceItemsInSection(int section, const QList<TFTableViewItem *> &items);
    // Where the item is shown; invalid when it is in no section now.
    ui::IndexPath indexPathForItem(const TFTableViewItem *item) const;
    void reloadItem(const TFTableViewItem *item);
    void reloadSection(int section);

    int numberOfSectionsInTableView(ui::TableView *) override;
    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    // Runs the selected row's handler (kept alive across it: a handler may swap rows).
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;

private:
    QPointer<ui::TableView> tableView_;
    QPointer<QObject> delegate_;
    std::vector<std::pair<const QMetaObject *, CellFactory>> registry_;
    QList<QList<TFTableViewItem *>> sections_;
};
