/*
 * Turns sections of items into table rows. The constructor fills a registry of item kinds and cell
 * factories and makes the manager the table's data source and delegate; the table then asks for
 * counts, heights and cells, with single rows looked up through itemAt. Cells are reused by the
 * item's class name and bound to their item before their hooks run. Changes to the form reach the
 * screen through reloads of a row or a section.
 */
#include "TFTableViewManager.h"

#include "TFActionItem.h"
#include "TFBoolItem.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFLongTextItem.h"
#include "TFRadioItem.h"
#include "TFTableViewActionCell.h"
#include "TFTableViewBoolCell.h"
#include "TFTableViewCell.h"
#include "TFTableViewLongTextCell.h"
#include "TFTableViewTextCell.h"
#include "TFTextItem.h"
#include "TFTableViewImageCell.h"
#include "TFTableViewItem.h"
#include "TFTableViewLabelCell.h"
#include "TableView.h"

// The table is also the QObject parent, so the manager goes with it at the latest.
TFTableViewManager::TFTableViewManager(ui::TableView *tableView) : QObject(tableView), tableView_(tableView) {
    // The base kind has a factory too, so an item whose class has no cell of its own still finds
    // one.
    registerCell(&TFTableViewItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewCell(ui::TableViewCell::StyleValue1, id); });
    // The app's two kinds of form rows.
    registerCell(&TFLabelItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewLabelCell(ui::TableViewCell::StyleValue1, id); });
    registerCell(&TFImageItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewImageCell(ui::TableViewCell::StyleDefault, id); });
    // The form rows: text (and number, derived from it), long text, switch, choice and action.
    registerCell(&TFTextItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewTextCell(ui::TableViewCell::StyleDefault, id); });
    registerCell(&TFLongTextItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewLongTextCell(ui::TableViewCell::StyleDefault, id); });
    registerCell(&TFBoolItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewBoolCell(ui::TableViewCell::StyleDefault, id); });
    registerCell(&TFRadioItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewCell(ui::TableViewCell::StyleValue1, id); });
    registerCell(&TFActionItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewActionCell(ui::TableViewCell::StyleDefault, id); });
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

TFTableViewManagerDelegate *TFTableViewManager::managerDelegate() const {
    // The delegate is kept as a QObject for the weak pointer, so its interface has to be found at
    // run time; the result is null when the object is gone or does not implement it.
    return dynamic_cast<TFTableViewManagerDelegate *>(delegate_.data());
}

void TFTableViewManager::registerCell(const QMetaObject *itemKind, CellFactory factory) {
    // When a kind is registered twice the earlier entry stays in force, since
    // cellForRowAtIndexPath replaces its best match only by a more specific one.
    registry_.emplace_back(itemKind, std::move(factory));
}

int TFTableViewManager::addSection(const QList<TFTableViewItem *> &items) {
    for (TFTableViewItem *item : items)
        item->setParent(this);
    // The table is not told here, unlike in replaceItemsInSection.
    sections_.append(items);
    return int(sections_.size()) - 1;
}

void TFTableViewManager::replaceItemsInSection(int section, const QList<TFTableViewItem *> &items) {
    if (section < 0 || section >= sections_.size())
        return;
    for (TFTableViewItem *item : items)
        item->setParent(this);
    sections_[section] = items;
    reloadSection(section);
}

ui::IndexPath TFTableViewManager::indexPathForItem(const TFTableViewItem *item) const {
    for (int s = 0; s < sections_.size(); ++s) {
        // indexOf answers -1 for an absent item; an item listed twice is reported at its first
        // place.
        const qsizetype row = sections_[s].indexOf(item);
        if (row >= 0)
            return ui::IndexPath{s, int(row)};
    }
    return {};
}

void TFTableViewManager::reloadItem(const TFTableViewItem *item) {
    // An item swapped out of the form has an invalid path, so nothing is reloaded for it.
    const ui::IndexPath path = indexPathForItem(item);
    if (path.isValid() && tableView_)
        tableView_->reloadRowsAtIndexPaths({path});
}

void TFTableViewManager::reloadSection(int section) {
    if (tableView_ && section >= 0 && section < sections_.size())
        tableView_->reloadSections({section});
}

void TFTableViewManager::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    QPointer<TFTableViewItem> item = itemAt(indexPath);
    if (item && item->selectionHandler) {
        // The handler runs from a copy, because it may delete the item that stores it and would
        // otherwise lose its captures in mid-call.
        const auto handler = item->selectionHandler;
        handler(item);
    }
}

TFTableViewItem *TFTableViewManager::itemAt(const ui::IndexPath &path) const {
    if (path.section < 0 || path.section >= sections_.size())
        return nullptr;
    // value() answers nullptr for a row out of range, so only the section needs a check.
    return sections_[path.section].value(path.row);
}

int TFTableViewManager::numberOfSectionsInTableView(ui::TableView *) { return int(sections_.size()); }

int TFTableViewManager::numberOfRowsInSection(ui::TableView *, int section) {
    return section < sections_.size() ? int(sections_[section].size()) : 0;
}

double TFTableViewManager::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const TFTableViewItem *item = itemAt(indexPath);
    return item ? item->cellHeight : -1;
}

ui::TableViewCell *TFTableViewManager::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
    TFTableViewItem *item = itemAt(indexPath);
    // The most derived registered kind of the item.
    const std::pair<const QMetaObject *, CellFactory> *best = nullptr;
    int bestDepth = -1;
    for (const auto &entry : registry_) {
        int depth = 0;
        bool matches = false;
        for (const QMetaObject *m = item ? item->metaObject() : nullptr; m; m = m->superClass(), ++depth) {
            if (m == entry.first) {
                matches = true;
                break;
            }
        }
        if (!matches)
            continue;
        // Counts the classes from the registered kind up to QObject. A TFTextItem matches both its
        // own kind and TFTableViewItem; its own counts one more, so the text cell wins.
        int specificity = 0;
        for (const QMetaObject *m = entry.first; m; m = m->superClass())
            ++specificity;
        if (specificity > bestDepth) {
            bestDepth = specificity;
            best = &entry;
        }
    }
    // The item's own class is the id, not the registered kind, so two subclasses served by one
    // factory keep separate pools of cells.
    const QString id = item ? QString::fromLatin1(item->metaObject()->className()) : QString("TFEmpty");
    auto *cell = qobject_cast<TFTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = best ? best->second(id) : new TFTableViewCell(ui::TableViewCell::StyleDefault, id);
    // Manager and item must be set before the hooks, which read the item. A reused cell keeps the
    // subviews made by its single cellDidLoad and is only refilled by cellWillAppear.
    cell->setTableViewManager(this);
    cell->setItem(item);
    if (!cell->loaded) {
        cell->cellDidLoad();
        cell->loaded = true;
    }
    cell->cellWillAppear();
    return cell;
}
