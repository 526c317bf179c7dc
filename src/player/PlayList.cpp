/*
 * Keeps ordered lists of play items, each with a current index, and a process-wide stack of lists
 * whose top is the default one. Naming a list reads its file, and the changing methods end in
 * saveList, which writes the whole list back if it has a name. The current item is looked up
 * through currentItem, which removes invalid entries on the way, so even reading it can shift the
 * list. type_ decides how nextItem and prevItem move and what happens at the ends.
 */
#include "PlayList.h"

#include "Files.h"
#include "ModelSession.h"
#include "PlayItems.h"
#include "SVTallyxLog.h"
#include "SystemLog.h"

#include <QFileInfo>

#include <vector>

namespace {
// A list file larger than this is not a play list we wrote: it reads as empty.
constexpr qint64 kMaxListFileBytes = 32ll * 1024 * 1024;
constexpr int kSessionDocumentsFolder = 6;

// The stack is made on first use with one list in it. The other functions keep at least one there,
// since defaultPlayList() takes back() without a check.
std::vector<PlayListRef> &stack() {
    static std::vector<PlayListRef> s = [] {
        auto first = std::make_shared<PlayList>();
        first->setListName(QStringLiteral("playlist.plist"));
        return std::vector<PlayListRef>{first};
    }();
    return s;
}

}  // namespace

PlayList::PlayList() = default;
PlayList::~PlayList() = default;

// ---- the stack ------------------------------------------------------------------------------

PlayListRef PlayList::defaultPlayList() { return stack().back(); }

PlayListRef PlayList::pushPlayList(const QString &name) {
    auto &s = stack();
    // A named list replaces those of the same name: pushing "playlist.plist" onto a stack that
    // holds only that list leaves a depth of 1. A null name removes nothing, so unnamed lists can
    // pile up.
    if (!name.isNull())
        s.erase(std::remove_if(s.begin(), s.end(), [&](const PlayListRef &l) { return l->listName() == name; }), s.end());
    auto list = std::make_shared<PlayList>();
    list->setListName(name);
    s.push_back(list);
    fnd::systemLog(QStringLiteral("pushPlayList %1").arg(name));
    return list;
}

PlayListRef PlayList::pushPlayList() { return pushPlayList(QString()); }

void PlayList::popPlayList() {
    auto &s = stack();
    // The last list is never popped, which keeps back() valid.
    if (s.size() <= 1) return;
    fnd::systemLog(QStringLiteral("popPlayList %1").arg(s.back()->listName()));
    s.pop_back();
}

PlayListRef PlayList::getList(const QString &name) {
    PlayListRef top = defaultPlayList();
    // Only the top of the stack is compared. For any other name the caller gets a separate list
    // read from the file, which is not pushed.
    if (top->listName() == name) return top;
    auto list = std::make_shared<PlayList>();
    list->setListName(name);
    return list;
}

PlayListRef PlayList::newPlaylist() { return std::make_shared<PlayList>(); }
int PlayList::stackDepth() { return int(stack().size()); }

void PlayList::resetForTests() {
    auto &s = stack();
    s.clear();
    auto first = std::make_shared<PlayList>();
    first->setListName(QStringLiteral("playlist.plist"));
    s.push_back(first);
}

void PlayList::event(const QString &name, const QString &describe) { SVTallyxLog::mcEvent(3, name, describe); }

// ---- file -----------------------------------------------------------------------------------

QString PlayList::filePath(const QString &name) {
    if (name.isEmpty()) return QString();
    return ModelSession::path(kSessionDocumentsFolder, name);
}

QString PlayList::filePath() const { return filePath(listName_); }

// Meant for a fresh list: the items read are appended to those already held. A missing, oversized
// or unreadable file leaves the list as it was, but with the new name.
void PlayList::setListName(const QString &name) {
    listName_ = name;
    if (name.isEmpty()) return;
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.isFile()) return;
    if (info.size() > kMaxListFileBytes) {
        fnd::systemLog(QStringLiteral("play list %1 is %2 bytes: not read").arg(path).arg(info.size()));
        return;
    }
    QString error;
    const fnd::Value root = fnd::Value::fromPlist(fnd::files::readAll(path), &error);
    if (!root.isDictionary()) {
        fnd::systemLog(QStringLiteral("play list %1 unreadable: %2").arg(path, error));
        return;
    }
    const fnd::Value index = root.value(QStringLiteral("current_index"));
    // saveList writes the index as a string; a number is accepted too. The range is not checked
    // here, because currentItem() answers null for an index outside the list.
    index_ = index.isString() ? index.toString().toInt() : int(index.toInt64(0));
    const fnd::Value songs = root.value(QStringLiteral("songs"));
    if (!songs.isArray()) return;
    for (int i = 0; i < songs.count(); ++i) {
        const fnd::Value entry = songs.at(i);
        if (!entry.isDictionary()) continue;
        if (PlayItem item = PlayItems::make(entry.QVMStringForKey(QStringLiteral("class_name")), entry))
            items_.append(item);
    }
}

void PlayList::saveList() {
    // Unnamed lists live in memory only, so the changing methods can call this without asking.
    if (listName_.isEmpty()) return;
    fnd::Value root = fnd::Value::dictionary();
    root.set(QStringLiteral("current_index"), QString::number(index_));
    fnd::ValueArray songs;
    for (const PlayItem &item : items_) {
        fnd::Value d = item->toDict();
        // An item without a dictionary still gets an entry, so the positions in the file match
        // current_index.
        if (!d.isDictionary()) d = fnd::Value::dictionary();
        d.set(QStringLiteral("class_name"), item->className());
        songs.push_back(d);
    }
    root.set(QStringLiteral("songs"), fnd::Value::array(std::move(songs)));
    if (!fnd::files::writeAtomically(filePath(), root.toPlist()))
        fnd::systemLog(QStringLiteral("play list %1 could not be written").arg(filePath()));
}

// ---- reading --------------------------------------------------------------------------------

PlayList::Items PlayList::list() {
    // A limit of 0 or less means no limit. The cut takes items from the end and is saved at once.
    if (limit_ > 0 && items_.size() > limit_) {
        items_.resize(limit_);
        saveList();
    }
    return items_;
}

int PlayList::indexOfUid(const QString &uid) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->playUid() == uid) return i;
    return -1;
}

PlayItem PlayList::currentItem() {
    if (index_ < 0 || index_ >= items_.size()) return nullptr;
    PlayItem item = items_[index_];
    // Each invalid item is removed and the one after it slides into its place: [A, X, B] at index
    // 1 with X invalid becomes [A, B], still at index 1, and B is tested next.
    while (!item->isValid()) {
        items_.removeAt(index_);
        if (index_ < items_.size()) {
            // When the item that slid in is the last one, the block is called before the item is
            // read.
            if (index_ == items_.size() - 1 && more_) more_(items_);
        } else {
            // Past the end the search goes on from the front, except for types 2 and 3, which stop
            // with no current item. The loop ends because each round removes an item.
            if (items_.isEmpty() || type_ == 2 || type_ == 3) return nullptr;
            index_ = 0;
        }
        item = items_[index_];
    }
    fnd::systemLog(QStringLiteral("currentItem %1 index %2").arg(item->playUid()).arg(index_));
    return item;
}

void PlayList::setCurrentItem(const PlayItem &item) {
    if (!item) return;
    const QString uid = item->playUid();
    // Items are matched by playUid, not by pointer, and from the back, so the last of several
    // equal ones becomes current. An unknown uid leaves the index alone.
    for (int i = int(items_.size()) - 1; i >= 0; --i)
        if (items_[i]->playUid() == uid) {
            index_ = i;
            break;
        }
    // currentItem() can leave the index one past the end; it is brought back to the front before
    // saving.
    if (index_ == items_.size()) index_ = 0;
    saveList();
}

PlayItem PlayList::nextItem() {
    event(QStringLiteral("nextItem"), QStringLiteral("count %1").arg(items_.size()));
    PlayItem current = currentItem();
    if (!current) return nullptr;
    index_ = int(items_.indexOf(current));
    // Counted after currentItem(), which may have shortened the list.
    const int last = int(items_.size()) - 1;
    // With three items at index 2, type 0 wraps to 0 and type 3 stays at 2. Type 1 repeats the
    // current item and returns without saving; other types keep the index but save.
    switch (type_) {
    case 0: index_ = index_ >= last ? 0 : index_ + 1; break;
    case 3: if (index_ < last) ++index_; break;
    case 1: return current;
    default: break;
    }
    saveList();
    return items_[index_];
}

PlayItem PlayList::prevItem() {
    event(QStringLiteral("prevItem"), QStringLiteral("count %1").arg(items_.size()));
    if (items_.isEmpty()) return nullptr;
    PlayItem current = currentItem();
    if (!current) return nullptr;
    index_ = int(items_.indexOf(current));
    // The mirror of nextItem: with three items at index 0, type 0 goes to 2 and type 3 stays at 0.
    switch (type_) {
    case 0: index_ = index_ <= 0 ? int(items_.size()) - 1 : index_ - 1; break;
    case 3: if (index_ > 0) --index_; break;
    case 1: return current;
    default: break;
    }
    saveList();
    return items_[index_];
}

// ---- changes --------------------------------------------------------------------------------

void PlayList::insertItemBelowCurrent(const PlayItem &item) {
    if (!item) return;
    fnd::systemLog(QStringLiteral("insertItemBelowCurrent %1").arg(item->playUid()));
    event(QStringLiteral("insertItemAtTop"), QStringLiteral("count %1").arg(items_.size()));
    PlayItem current = currentItem();
    const QString uid = item->playUid();
    // If the item is already current the order stays as it is; otherwise it goes to the very top
    // and becomes current.
    if (!current || current->playUid() != uid) {
        const int earlier = indexOfUid(uid);
        if (earlier >= 0) {
            items_.removeAt(earlier);
            // Removing the earlier copy may shift the current item, so its place is looked up
            // again. With [A, B, C], B current and C inserted, the list becomes [A, B] and then
            // [C, A, B] with index 0.
            index_ = current ? int(items_.indexOf(current)) : -1;
            if (index_ < 0) {
                // The list had no current item: the earlier copy is gone, nothing is inserted.
                fnd::systemLog(QStringLiteral("Bug"));
                return;
            }
        }
        items_.insert(0, item);
        index_ = 0;
    }
    // The new item is at the front, so the cut drops the oldest entries at the tail and index 0
    // stays valid.
    if (limit_ > 0) insertItemWithLimit(limit_);
    saveList();
}

void PlayList::insertItem(const PlayItem &item, int index) {
    // The index must name an existing position; with any other the list is saved unchanged.
    if (item && index >= 0 && index < items_.size()) {
        PlayItem current = index_ >= 0 && index_ < items_.size() ? items_[index_] : nullptr;
        items_.insert(index, item);
        // The index follows the current item: inserting at 0 in [A, B] with B current moves it
        // from 1 to 2.
        if (current) index_ = int(items_.indexOf(current));
    }
    saveList();
}

void PlayList::insertItemWithLimit(int) {
    if (limit_ > 0 && items_.size() > limit_) items_.resize(limit_);
}

void PlayList::removeItem(const PlayItem &item) {
    if (!item) return;
    PlayItem current = index_ >= 0 && index_ < items_.size() ? items_[index_] : nullptr;
    // Removing the current item goes by position, so the item after it becomes current. Removing
    // another one looks the current item up again, or sets -1 when there was none.
    if (item == current) {
        removeItemAtIndex(index_);
        return;
    }
    items_.removeAll(item);
    index_ = current ? int(items_.indexOf(current)) : -1;
    saveList();
}

void PlayList::removeItemAtIndex(int index) {
    if (index < 0 || index >= items_.size()) return;
    event(QStringLiteral("removeItemAtIndex"), QStringLiteral("index %1").arg(index));
    items_.removeAt(index);
    // Removing index 0 of three with index 2 current gives index 1, the same item. Removing the
    // current last item leaves the index equal to the new size, and it returns to 0.
    if (index_ > index) --index_;
    if (index_ == items_.size()) index_ = 0;
    saveList();
}

void PlayList::removeAllItem() {
    items_.clear();
    index_ = 0;
    saveList();
}

void PlayList::replaceByList(const Items &items) {
    PlayItem current = index_ >= 0 && index_ < items_.size() ? items_[index_] : nullptr;
    items_ = items;
    // The current item stays current if the new list holds the same object; otherwise indexOf
    // gives -1 and max turns it into 0.
    index_ = current ? std::max(0, int(items_.indexOf(current))) : 0;
    saveList();
}

void PlayList::replaceByList(int index, const Items &items) {
    items_ = items;
    // The index is taken as given; one outside the list makes currentItem() return null.
    index_ = index;
    saveList();
}

void PlayList::replaceByList(int index, const Items &items, MoreBlock more) {
    // Only this overload sets the block; the others leave an earlier one in place.
    more_ = std::move(more);
    replaceByList(index, items);
}

void PlayList::replaceByObject(const PlayItem &item) {
    items_.clear();
    // A null item leaves the list empty, and it is saved that way.
    if (item) items_.append(item);
    index_ = 0;
    saveList();
}

void PlayList::replaceByObjects(int index, const Items &items) { replaceByList(index, items); }
