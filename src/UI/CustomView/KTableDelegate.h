#pragma once
// What a screen hosting a base list table answers: whether another page can be loaded, load it,
// and the optional row callbacks. Every call has a default so screens implement what they use.

#include "IndexPath.h"

#include <QList>
#include <QObject>
#include <QString>

namespace ui {
class ScrollView;
class TableView;
class ViewController;
}

class KTableDelegate {
public:
    virtual ~KTableDelegate() = default;
    virtual bool needMore(ui::TableView *table) = 0;
    virtual void doMore(ui::TableView *table) = 0;
    virtual void didSelected(ui::TableView *, const ui::IndexPath &) {}
    virtual void onDeleteRows(ui::TableView *, const QList<ui::IndexPath> &) {}
    virtual void didSelectedObject(QObject *) {}
    // The server removed the post `tid` that `table` listed (deleted or unfavourited) and the
    // table dropped its row: an owner that keeps the rows drops it too, so no refresh, page or
    // cache brings it back.
    virtual void didRemovePost(ui::TableView *, const QString &) {}
    virtual ui::ViewController *viewController() { return nullptr; }
    // `table` scrolled (a screen moving a view of its own with the list listens).
    virtual void newsScrollViewDidScroll(ui::ScrollView *, ui::TableView *) {}
};
