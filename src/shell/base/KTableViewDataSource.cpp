/*
 * Answers a table view's questions from two stored pieces: an ordered list of section titles and a
 * dictionary of rows under those titles. Row counts go through dataSource, which turns a section
 * number into a title and the title into rows. Counts always come from the dictionary, while
 * cells, index titles and headers go to the delegate first. The delegate is a raw pointer that is
 * not owned here, so it must outlive this object or be null.
 */
#include "KTableViewDataSource.h"

#include "AppLog.h"
#include "Label.h"
#include "TableView.h"
#include "TableViewCell.h"

KTableViewDataSource::KTableViewDataSource(ui::TableViewDataSource *delegate, const QStringList &sectionList,
                                           const fnd::Value &sectionDict)
    : delegate_(delegate), list_(sectionList), dict_(sectionDict) {}

// The list fixes the order: with titles A and B, section 1 looks up "B" in the dictionary.
fnd::Value KTableViewDataSource::dataSource(int section) const {
    if (section >= 0 && section < list_.size())
        return dict_.value(list_.at(section));
    // Beyond the list: the dictionary's first rows (none when it is empty).
    return dict_.entries().empty() ? fnd::Value() : dict_.entries().front().second;
}

fnd::Value KTableViewDataSource::oneDataSource(const ui::IndexPath &indexPath) const {
    const fnd::Value rows = dataSource(indexPath.section);
    return indexPath.row < rows.count() ? rows.at(indexPath.row) : fnd::Value();
}

int KTableViewDataSource::numberOfSectionsInTableView(ui::TableView *) {
    appLog(QStringLiteral("KTableViewDataSource numberOfSectionsInTableView %1").arg(dict_.count()));
    return dict_.count();
}

int KTableViewDataSource::numberOfRowsInSection(ui::TableView *, int section) {
    const int n = dataSourceNum(section);
    appLog(QStringLiteral("KTableViewDataSource 列表数量=%1").arg(n));
    return n;
}

ui::TableViewCell *KTableViewDataSource::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    if (delegate_)
        return delegate_->cellForRowAtIndexPath(tableView, indexPath);
    // Without a delegate a plain cell is reused or made, so the table still gets a valid cell for
    // the row.
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("default"));
    if (!cell)
        cell = new ui::TableViewCell(ui::TableViewCell::StyleDefault, QStringLiteral("default"));
    cell->textLabel()->setText(QStringLiteral("KTableViewDataSource hasn't Delegate"));
    return cell;
}

QStringList KTableViewDataSource::sectionIndexTitlesForTableView(ui::TableView *tableView) {
    if (delegate_) {
        const QStringList titles = delegate_->sectionIndexTitlesForTableView(tableView);
        if (!titles.isEmpty())
            return titles;
    }
    return list_;
}

int KTableViewDataSource::sectionForSectionIndexTitle(ui::TableView *tableView, const QString &title, int) {
    // indexOf gives -1 for an unknown title, which max turns into section 0. The delegate receives
    // this computed index, not the one the table passed in.
    const int index = std::max(0, int(list_.indexOf(title)));
    return delegate_ ? delegate_->sectionForSectionIndexTitle(tableView, title, index) : index;
}

QString KTableViewDataSource::titleForHeaderInSection(ui::TableView *tableView, int section) {
    if (delegate_) {
        const QString t = delegate_->titleForHeaderInSection(tableView, section);
        // A null string means the delegate has no answer; an empty but non-null one is an answer
        // and leaves the header blank.
        if (!t.isNull())
            return t;
    }
    return section >= 0 && section < list_.size() ? list_.at(section) : QString("");
}

QString KTableViewDataSource::titleForFooterInSection(ui::TableView *tableView, int section) {
    if (delegate_) {
        const QString t = delegate_->titleForFooterInSection(tableView, section);
        if (!t.isNull())
            return t;
    }
    return section + 1 >= 0 && section + 1 < list_.size() ? list_.at(section + 1) : QString("");
}
