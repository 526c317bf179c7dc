// The play-list stack and its files: the stack rules, the XML file, loop modes at both ends,
// invalid current items, the limit, and damaged files.

#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerTestEnv.h"
#include "WeiBo.h"

#include "Files.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

using pt::fake;

namespace {

// Checks PlayList without a screen, both as an object and through the plist file it writes. Lists
// come from the stack (defaultPlayList, pushPlayList), by name through getList, or stand alone
// from newPlaylist. Posts are used where the content has to survive the file, fakes where only
// order or validity counts. resetForTests() stands for a restart: it drops the lists in memory, so
// the next access has to read the file.
class PlayListTest : public pt::PlayerTest {};

PlayItem post(const QString &tid) {
    auto w = RequestObj::makeShared<WeiBo>();
    w->setTid(tid);
    w->setFcid(QStringLiteral("fc") + tid);
    w->setSong_name(QStringLiteral("song ") + tid);
    return PlayItems::fromWeiBo(w);
}

// The items are new at each call, so marking one invalid in one list does not carry over to the
// next.
QList<PlayItem> three() { return {fake("a"), fake("b"), fake("c")}; }

TEST_F(PlayListTest, AFreshInstallHasAnEmptyMainListThatGivesNothing) {
    PlayListRef list = PlayList::defaultPlayList();
    EXPECT_EQ(list->listName(), "playlist.plist");
    EXPECT_EQ(list->count(), 0);
    // An empty list answers with null and not with a placeholder, so a caller has to test the item
    // before using it.
    EXPECT_EQ(list->currentItem(), nullptr);
    EXPECT_EQ(list->nextItem(), nullptr);
    EXPECT_EQ(list->prevItem(), nullptr);
}

TEST_F(PlayListTest, APlayedPostIsTheOnlyEntryOfTheMainListFile) {
    PlayList::pushPlayList("playlist.plist")->insertItemBelowCurrent(post("1"));
    PlayListRef list = PlayList::pushPlayList("playlist.plist");
    // The limit is set before the insert, since it is the insert that applies it: post "2" goes in
    // and post "1" no longer fits.
    list->setLimit(1);
    list->insertItemBelowCurrent(post("2"));
    EXPECT_EQ(PlayList::stackDepth(), 1);   // the earlier instance of that name left the stack
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentItemIndex(), 0);

    const QByteArray xml = fnd::files::readAll(list->filePath());
    EXPECT_TRUE(xml.startsWith("<?xml"));
    // The file is parsed on its own, so these checks do not lean on PlayList's own reader. The
    // index is written as a string, and class_name tells the reader which class to rebuild.
    const fnd::Value root = fnd::Value::fromPlist(xml);
    EXPECT_EQ(root.value("current_index").toString(), "0");
    ASSERT_EQ(root.value("songs").count(), 1);
    EXPECT_EQ(root.value("songs").at(0).QVMStringForKey("class_name"), "WeiBo");
    EXPECT_EQ(root.value("songs").at(0).QVMStringForKey("tid"), "2");
    EXPECT_TRUE(list->filePath().endsWith("/Documents/Session/playlist.plist"));

    // Read back after a restart: the same post, current; mode and limit start afresh.
    PlayList::resetForTests();
    PlayListRef again = PlayList::defaultPlayList();
    ASSERT_EQ(again->count(), 1);
    EXPECT_EQ(again->currentItem()->playUid(), "2");
    EXPECT_EQ(again->limit(), 0);
    EXPECT_EQ(again->type(), 0);
}

TEST_F(PlayListTest, InsertingMovesAnEarlierCopyToTheTopAndKeepsThePlayingOne) {
    PlayListRef list = PlayList::newPlaylist();
    list->replaceByList(1, three());
    list->insertItemBelowCurrent(fake("b"));   // already current: nothing moves
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentItemIndex(), 1);
    // The item goes to index 0, not beneath the current one: a b c with b playing becomes c a b,
    // and c becomes current.
    list->insertItemBelowCurrent(fake("c"));
    QStringList order;
    for (const PlayItem &i : list->list()) order << i->playUid();
    EXPECT_EQ(order, QStringList({"c", "a", "b"}));
    EXPECT_EQ(list->currentItemIndex(), 0);
}

TEST_F(PlayListTest, LoopModesAtBothEnds) {
    // Each case gives a mode, a starting index and the uids expected from nextItem() and
    // prevItem(). Modes 1 and 2 agree on every row here; what tells them apart is an invalid last
    // item, tested further down.
    struct Case {
        int type, from;
        const char *next, *prev;
    } cases[] = {
        {0, 2, "a", "b"}, {0, 0, "b", "c"},   // loop the list
        {1, 2, "c", "c"}, {1, 0, "a", "a"},   // single
        {2, 2, "c", "c"}, {2, 0, "a", "a"},   // repeat current
        {3, 2, "c", "b"}, {3, 0, "b", "a"},   // in order, no wrap
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " from " << c.from);
        PlayListRef list = PlayList::newPlaylist();
        list->setType(c.type);
        list->replaceByList(c.from, three());
        EXPECT_EQ(list->nextItem()->playUid(), c.next);
        // The starting index is put back because nextItem() can move it. In mode 0 from 2 it goes
        // to 0, where prevItem() would give "c" and not "b".
        list->setCurrentItemIndex(c.from);
        EXPECT_EQ(list->prevItem()->playUid(), c.prev);
    }
}

TEST_F(PlayListTest, AnInvalidCurrentItemIsDroppedByTheLoopMode) {
    for (int type : {0, 1, 2, 3}) {
        SCOPED_TRACE(type);
        // Invalid in the middle: the next item moves into its place, in every mode.
        PlayListRef list = PlayList::newPlaylist();
        auto items = three();
        // The valid flag belongs to the fake and not to the item type the list holds, hence the
        // cast.
        std::static_pointer_cast<pt::FakeItem>(items[1])->valid = false;
        list->setType(type);
        list->replaceByList(1, items);
        // Asking for the current item is what removes the invalid one, so the count is checked
        // afterwards: a b c at index 1 becomes a c, and index 1 is now "c".
        EXPECT_EQ(list->currentItem()->playUid(), "c");
        EXPECT_EQ(list->count(), 2);
        // Invalid and last: modes 0 and 1 wrap to the first, 2 and 3 give none.
        auto last = three();
        std::static_pointer_cast<pt::FakeItem>(last[2])->valid = false;
        // The same list is filled again and keeps its mode. Dropping "c" at index 2 leaves a b
        // with the index past the end, and there the modes part.
        list->replaceByList(2, last);
        PlayItem got = list->currentItem();
        if (type < 2)
            EXPECT_EQ(got ? got->playUid() : QString(), "a");
        else
            EXPECT_EQ(got, nullptr);
    }
}

TEST_F(PlayListTest, RemovingOutsideTheListWritesNothingAndThePopKeepsTheLastList) {
    PlayListRef list = PlayList::defaultPlayList();
    list->replaceByList(2, three());
    // With the file gone, any write would bring it back, so its absence proves that the two
    // removals below wrote nothing. Index 3 equals the count, the first one past the end.
    QFile::remove(list->filePath());
    list->removeItemAtIndex(3);
    list->removeItemAtIndex(-1);
    EXPECT_FALSE(QFileInfo::exists(list->filePath()));
    list->removeItemAtIndex(2);   // the current item, last: the index wraps to 0
    EXPECT_EQ(list->currentItemIndex(), 0);
    EXPECT_TRUE(QFileInfo::exists(list->filePath()));

    PlayList::popPlayList();
    // Lists are compared by pointer, so this asks for the same object and not for equal contents.
    EXPECT_EQ(PlayList::defaultPlayList(), list);
    PlayList::pushPlayList();
    EXPECT_EQ(PlayList::defaultPlayList()->listName(), QString());
    EXPECT_NE(PlayList::getList("playlist.plist"), list);   // detached copy: the top is another list
    PlayList::popPlayList();
    EXPECT_EQ(PlayList::getList("playlist.plist"), list);
}

TEST_F(PlayListTest, DamagedFilesReadAsEmptyAndUnknownClassesAreSkipped) {
    const QString path = PlayList::filePath("localPlaylist.plist");
    fnd::Value good = fnd::Value::dictionary();
    // The index counts the entries that survive: of t0 to t3 only t0 and t3 have a known class, so
    // index 1 means t3.
    good.set("current_index", qint64(1));   // a number is read as well
    fnd::ValueArray songs;
    for (const char *cls : {"WeiBo", "NSFileManager", "", "WeiBo"}) {
        fnd::Value entry = fnd::Value::dictionary();
        entry.set("class_name", QString::fromLatin1(cls));
        entry.set("tid", QStringLiteral("t%1").arg(songs.size()));
        entry.set("fcid", QStringLiteral("f"));
        songs.push_back(entry);
    }
    good.set("songs", fnd::Value::array(songs));
    QByteArray huge(33 * 1024 * 1024, ' ');
    struct Case {
        const char *name;
        QByteArray bytes;
        int count;
    } cases[] = {
        {"two known classes", good.toPlist(), 2},
        {"binary form", good.toPlist(fnd::Value::PlistFormat::Binary), 2},
        {"not a plist", "garbage \x01\x02", 0},
        {"an array", fnd::Value::array({fnd::Value(qint64(1))}).toPlist(), 0},
        {"cut short", good.toPlist().left(200), 0},
        {"enormous", huge, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file. This list is not on the stack, so getList() has to
        // read the new bytes each time.
        ASSERT_TRUE(fnd::files::writeAtomically(path, c.bytes));
        PlayListRef list = PlayList::getList("localPlaylist.plist");
        EXPECT_EQ(list->count(), c.count);
        // A damaged file gives an empty list with no current item to dereference.
        if (c.count) {
            EXPECT_EQ(list->currentItem()->playUid(), "t3");
        }
    }
}

}  // namespace
