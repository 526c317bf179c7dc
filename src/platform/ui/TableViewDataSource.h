#pragma once
// What a table asks of its data source: counts, cells, section titles, editing.

#include "IndexPath.h"

#include <QString>
#include <QStringList>

namespace ui {

class TableView;
class TableViewCell;

enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView *) { return 1; }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    virtual TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) = 0;
    virtual QString titleForHeaderInSection(TableView *, int) { return {}; }
    virtual QString titleForFooterInSection(TableView *, int) { return {}; }
    virtual bool canEditRowAtIndexPath(TableView *, const IndexPath &) { return false; }
    virtual void commitEditingStyle(TableView *, TableViewCellEditingStyle, const IndexPath &) {}
    virtual QStringList sectionIndexTitlesForTableView(TableView *) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView *, const QString &, int index) { return index; }
};

}  // namespace ui
