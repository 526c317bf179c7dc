#pragma once
// What a screen hosting a base list table answers: whether another page can be loaded, load it,
// and the optional row callbacks. Every call has a default so screens implement what they use.

#include "IndexPath.h"

#include <QList>
#include <QObject>

namespace ui {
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
    virtual ui::ViewController *viewController() { return nullptr; }
};
