#pragma once
// A play list: a named, ordered list of play items with a current position, a loop mode and an
// optional length limit, written whole and atomically to "<Documents>/Session/<name>" (an XML
// property list) after every change that saves. The process keeps a stack of lists; the top one
// is the default list, the one the shared player plays from. Main thread only.
//
// Loop modes (type): 0 loop the list, 1 single (next and previous give the current item), 2
// repeat the current item, 3 in order without wrapping. The mode, the limit and the more
// callback are not saved.

#include "PlayItemDelegate.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class PlayList;
using PlayListRef = std::shared_ptr<PlayList>;

class PlayList {
public:
    using Items = QList<PlayItem>;
    using MoreBlock = std::function<void(Items &items)>;

    PlayList();
    ~PlayList();

    // ---- the stack ----
    static PlayListRef defaultPlayList();
    // Replaces every stacked list of that name by a new one loaded from its file, on top.
    static PlayListRef pushPlayList(const QString &name);
    static PlayListRef pushPlayList();   // an unnamed, empty list
    static void popPlayList();           // never pops the last list
    // The top list when it has that name, else a detached list loaded from the file.
    static PlayListRef getList(const QString &name);
    static PlayListRef newPlaylist();
    static int stackDepth();
    static void resetForTests();         // one fresh "playlist.plist" list

    // ---- the list ----
    void setListName(const QString &name);   // loads the file (nothing saved)
    QString listName() const { return listName_; }
    QString filePath() const;
    static QString filePath(const QString &name);
    void saveList();

    Items list();                // a copy; trims to the limit first (and saves when it did)
    int count() const { return int(items_.size()); }
    PlayItem currentItem();      // drops invalid items met on the way
    void setCurrentItem(const PlayItem &item);
    int currentItemIndex() const { return index_; }
    void setCurrentItemIndex(int index) { index_ = index; }
    PlayItem nextItem();
    PlayItem prevItem();
    bool isSinglePlay() const { return type_ == 1; }

    void insertItemBelowCurrent(const PlayItem &item);
    void insertItem(const PlayItem &item, int index);
    void insertItemWithLimit(int limit);
    void removeItem(const PlayItem &item);
    void removeItemAtIndex(int index);
    void removeAllItem();
    void replaceByList(const Items &items);
    void replaceByList(int index, const Items &items);
    void replaceByList(int index, const Items &items, MoreBlock more);
    void replaceByObject(const PlayItem &item);
    void replaceByObjects(int index, const Items &items);

    int type() const { return type_; }
    void setType(int type) { type_ = type; }
    int limit() const { return limit_; }
    void setLimit(int limit) { limit_ = limit; }

private:
    int indexOfUid(const QString &uid) const;
    static void event(const QString &name, const QString &describe);

    Items items_;
    int index_ = 0;
    QString listName_;
    int type_ = 0;
    int limit_ = 0;
    MoreBlock more_;
};
