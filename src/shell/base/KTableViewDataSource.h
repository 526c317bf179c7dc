#pragma once
// KTableViewDataSource: a table data source over a sectioned dictionary (section title -> rows),
// for the sectioned people list. A delegate may supply cells, index titles, section lookups and
// header or footer titles; the data source answers the rest itself.

#include "TableViewDataSource.h"
#include "Value.h"

#include <QStringList>

class KTableViewDataSource : public ui::TableViewDataSource {
public:
    KTableViewDataSource(ui::TableViewDataSource *delegate, const QStringList &sectionList, const fnd::Value &sectionDict);

    QStringList sectionList() const { return list_; }
    void setSectionList(const QStringList &l) { list_ = l; }
    fnd::Value sectionDict() const { return dict_; }
    void setSectionDict(const fnd::Value &d) { dict_ = d; }

    fnd::Value dataSource(int section) const;
    fnd::Value oneDataSource(const ui::IndexPath &indexPath) const;
    int dataSourceNum(int section) const { return dataSource(section).count(); }

    int numberOfSectionsInTableView(ui::TableView *tableView) override;
    int numberOfRowsInSection(ui::TableView *tableView, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
    QStringList sectionIndexTitlesForTableView(ui::TableView *tableView) override;
    int sectionForSectionIndexTitle(ui::TableView *tableView, const QString &title, int index) override;
    QString titleForHeaderInSection(ui::TableView *tableView, int section) override;
    QString titleForFooterInSection(ui::TableView *tableView, int section) override;

private:
    ui::TableViewDataSource *delegate_;
    QStringList list_;
    fnd::Value dict_;
};
