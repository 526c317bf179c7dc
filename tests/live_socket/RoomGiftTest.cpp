// Rooms from both sources, the room-list cache, the gift catalogue index and gift sounds.

#include "DevServer.h"
#include "Files.h"
#include "Gift.h"
#include "GiftList.h"
#include "ModelTestEnv.h"
#include "Paths.h"
#include "Room.h"
#include "RoomList.h"
#include "Session.h"
#include "SocketUser.h"
#include "Value.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so env is set up before every test body and torn
// down after it.
struct RoomGiftTest : ::testing::Test {
    sv::test::ModelTestEnv env;
};

// owner decides only while ownerUser is unset. After that the uid in ownerUser wins even when
// owner disagrees: for user 9, ownerUser 4 with owner 9 is not his room, ownerUser 9 with owner 4
// is.
TEST_F(RoomGiftTest, IsMyRoomPrefersTheHttpOwner) {
    sv::test::ModelTestEnv::setUser(QStringLiteral("9"));
    Room room;
    room.owner = QStringLiteral("9");
    EXPECT_TRUE(room.isMyRoom());
    room.ownerUser = std::make_shared<SocketUser>();
    room.ownerUser->uid = QStringLiteral("4");
    EXPECT_FALSE(room.isMyRoom());
    room.ownerUser->uid = QStringLiteral("9");
    room.owner = QStringLiteral("4");
    EXPECT_TRUE(room.isMyRoom());
}

TEST_F(RoomGiftTest, RoomListCacheRoundTrip) {
    RoomList list;
    list.page = 2;
    list.page_next = 3;
    list.page_previous = 1;
    list.total = 40;
    list.limit = 21;
    list.id_max = QStringLiteral("99");
    auto room = RequestObj::makeShared<Room>();
    room->rid = QStringLiteral("7");
    room->name = QStringLiteral("歌房");
    list.roomList.push_back(room);
    const fnd::Value d = list.toDict();
    EXPECT_TRUE(d.value("super").isDictionary());
    // Nothing set a uid on this list, and it still reads as "0"; id_min, also left unset, gets no
    // key at all.
    EXPECT_EQ(d.QVMStringForKey("uid"), "0");
    EXPECT_EQ(d.integerForKey("page_prev"), 1);
    EXPECT_FALSE(d.contains("id_min"));

    RoomList back;
    // Goes through the serialized plist and not just the dictionary in memory, so a value that
    // plist cannot carry would show up here.
    back.fromDict(fnd::Value::fromPlist(d.toPlist()));
    EXPECT_EQ(back.page, 2);
    EXPECT_EQ(back.page_next, 3);
    EXPECT_EQ(back.page_previous, 1);
    EXPECT_EQ(back.total, 40);
    EXPECT_EQ(back.id_max, "99");
    ASSERT_EQ(back.roomList.size(), 1u);
    EXPECT_EQ(back.roomList[0]->name, "歌房");

    // A list without rooms leaves the "rooms" key out and does not write an empty array.
    RoomList empty;
    EXPECT_FALSE(empty.toDict().contains("rooms"));
}

TEST_F(RoomGiftTest, ShippedCatalogueRestoresAndPublishes) {
    const fnd::Value shipped = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile("gifts.plist")));
    ASSERT_TRUE(shipped.isArray());
    fnd::Value cached = fnd::Value::dictionary();
    fnd::Value gifts = shipped;
    fnd::Value withLevel = gifts.at(0);
    withLevel.set("minlevel", "7");   // not part of the cached form
    gifts.replace(0, withLevel);
    cached.set("gifts", gifts);
    cached.set("tag", "t1");
    GiftList list;
    list.fromDict(cached);
    ASSERT_EQ(list.gifts.size(), size_t(shipped.count()));
    // fromDict() also publishes an index of the gifts in the session's memory cache. Its count
    // equals the catalogue's only if no two gifts share a key.
    const fnd::Value index = Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict"));
    EXPECT_EQ(index.count(), shipped.count());
    ASSERT_TRUE(list.getGiftById(QStringLiteral("1")));
    EXPECT_EQ(list.getGiftById(QStringLiteral("1"))->minLevel, 0);
    EXPECT_EQ(list.tag(), "t1");
    // The shipped sound plays until a downloaded one exists.
    EXPECT_EQ(list.getGiftById(QStringLiteral("1"))->getSoundFilePath(), fnd::paths::bundleFile("gift_gid_1.mp3"));
    EXPECT_TRUE(list.getGiftById(QStringLiteral("2"))->getSoundFilePath().isEmpty());
}

TEST_F(RoomGiftTest, GiftSoundsWebOnlyCappedAndOncePerFile) {
    EXPECT_TRUE(GiftList::isDownloadableSound("http://h/a.mp3"));
    EXPECT_TRUE(GiftList::isDownloadableSound("HTTPS://h/a.mp3"));
    for (const char *bad : {"file:///etc/passwd", "ftp://h/a.mp3", "/local/a.mp3", "data:audio/mp3;base64,AA==", "http:///x"})
        EXPECT_FALSE(GiftList::isDownloadableSound(QLatin1String(bad))) << bad;

    const QByteArray chime = fnd::files::readAll(fnd::paths::bundleFile("gift_gid_1.mp3"));
    env.server().setRaw("/snd/ok.mp3", 200, chime, "audio/mpeg");
    // One byte over the limit is the smallest size that has to be refused.
    env.server().setRaw("/snd/huge.mp3", 200, QByteArray(GiftList::kMaxSoundBytes + 1, 'x'), "audio/mpeg");
    auto gift = [&](const char *gid, const QString &url) {
        auto g = RequestObj::makeShared<Gift>();
        g->gid = QLatin1String(gid);
        g->sound = QStringLiteral("mp3");
        g->soundpath = url;
        return g;
    };
    GiftList list;
    list.gifts = {gift("5", env.server().baseUrl() + "/snd/ok.mp3"), gift("6", env.server().baseUrl() + "/snd/huge.mp3"),
                  gift("7", QStringLiteral("file:///etc/hostname"))};
    QSignalSpy done(&list, &GiftList::soundDownloaded);
    list.preDownloadGiftSound();
    list.preDownloadGiftSound();   // the same files are in flight: nothing new starts
    // Three gifts and two calls leave two entries: gift 7 is turned away for its file address, and
    // the second call adds none.
    EXPECT_EQ(list.downloadQueue.size(), 2u);
    ASSERT_TRUE(done.wait(10000));
    QElapsedTimer t;
    t.start();
    // soundDownloaded tells only of a stored sound, so it cannot show when the oversized download
    // has ended. The queue is watched instead, with events processed so that the transfers can go
    // on, for ten seconds at most.
    while (!list.downloadQueue.empty() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(done.count(), 1);
    // Two requests for two addresses: neither the repeated call nor the refused gift reached the
    // server.
    EXPECT_EQ(env.server().requests().size(), 2);
    EXPECT_EQ(fnd::files::readAll(Gift::getSoundPath(*list.gifts[0])), chime);
    EXPECT_FALSE(fnd::files::exists(Gift::getSoundPath(*list.gifts[1])));
    EXPECT_EQ(list.gifts[0]->getSoundFilePath(), Gift::getSoundPath(*list.gifts[0]));
    // The plist keeps a record by gid of the sounds that were stored. Gift 6 must be missing from
    // it, as its file was never kept.
    const fnd::Value old = fnd::Value::fromPlist(fnd::files::readAll(Gift::getSoundOldPlist()));
    EXPECT_FALSE(old.QVMStringForKey("5").isEmpty());
    EXPECT_FALSE(old.contains("6"));
}

}  // namespace
