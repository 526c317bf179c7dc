#include "TFTableViewManager.h"

#include "TFTableViewCell.h"
#include "TFImageItem.h"
#include "TFLabelItem.h"
#include "TFTableViewImageCell.h"
#include "TFTableViewItem.h"
#include "TFTableViewLabelCell.h"
#include "TableView.h"

TFTableViewManager::TFTableViewManager(ui::TableView *tableView) : QObject(tableView), tableView_(tableView) {
    registerCell(&TFTableViewItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewCell(ui::TableViewCell::StyleValue1, id); });
    // The app's two kinds of form rows.
    registerCell(&TFLabelItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewLabelCell(ui::TableViewCell::StyleValue1, id); });
    registerCell(&TFImageItem::staticMetaObject,
                 [](const QString &id) { return new TFTableViewImageCell(ui::TableViewCell::StyleDefault, id); });
    tableView->setDataSource(this);
    tableView->setDelegate(this);
}

TFTableViewManagerDelegate *TFTableViewManager::managerDelegate() const {
    return dynamic_cast<TFTableViewManagerDelegate *>(delegate_.data());
}

void TFTableViewManager::registerCell(const QMetaObject *itemKind, CellFactory factory) {
    registry_.emplace_back(itemKind, std::move(factory));
}

void TFTableViewManager::addSection(const QList<TFTableViewItem *> &items) {
    for (TFTableViewItem *item : items)
        item->setParent(this);
    sections_.append(items);
}

TFTableViewItem *TFTableViewManager::itemAt(const ui::IndexPath &path) const {
    if (path.section < 0 || path.section >= sections_.size())
        return nullptr;
    return sections_[path.section].value(path.row);
}

int TFTableViewManager::numberOfSectionsInTableView(ui::TableView *) { return int(sections_.size()); }

int TFTableViewManager::numberOfRowsInSection(ui::TableView *, int section) {
    return section < sections_.size() ? int(sections_[section].size()) : 0;
}

double TFTableViewManager::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return -1; }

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
        int specificity = 0;
        for (const QMetaObject *m = entry.first; m; m = m->superClass())
            ++specificity;
        if (specificity > bestDepth) {
            bestDepth = specificity;
            best = &entry;
        }
    }
    const QString id = item ? QString::fromLatin1(item->metaObject()->className()) : QString("TFEmpty");
    auto *cell = qobject_cast<TFTableViewCell *>(tableView->dequeueReusableCellWithIdentifier(id));
    if (!cell)
        cell = best ? best->second(id) : new TFTableViewCell(ui::TableViewCell::StyleDefault, id);
    cell->setTableViewManager(this);
    cell->setItem(item);
    if (!cell->loaded) {
        cell->cellDidLoad();
        cell->loaded = true;
    }
    cell->cellWillAppear();
    return cell;
}
