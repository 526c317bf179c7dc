#pragma once
// What a table asks of its data source: counts, cells, section titles, editing, reordering.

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
    // Reordering in edit mode: a row that can move shows a grip at its right end; dragging the
    // grip and letting go over another row of the same section asks the data source to move it.
    virtual bool canMoveRowAtIndexPath(TableView *, const IndexPath &) { return false; }
    virtual void moveRowAtIndexPath(TableView *, const IndexPath &, const IndexPath &) {}
    virtual QStringList sectionIndexTitlesForTableView(TableView *) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView *, const QString &, int index) { return index; }
};

}  // namespace ui
