#pragma once
// The owner of a play-list table: told about chosen, deleted and reordered rows.

#include "IndexPath.h"
#include "PlayItemDelegate.h"

#include <QList>

class PlayListTableView;

class PlaylistTableDelegate {
public:
    virtual ~PlaylistTableDelegate() = default;
    virtual void didSelectIndexPath(PlayListTableView *, const ui::IndexPath &) {}
    virtual void commiteditForIndex(PlayListTableView *, const ui::IndexPath &) {}
    virtual void replaceWithArray(PlayListTableView *, const QList<PlayItem> &) {}
};
