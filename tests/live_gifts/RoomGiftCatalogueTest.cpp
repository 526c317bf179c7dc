// The room's catalogue against the devserver: the server's list cached and published, the
// fallbacks when the server fails (cache, then the bundle's list), broken bundle lists, large
// catalogues with duplicate ids, and the bounded gift sounds.

#include "ApiTestSupport.h"
#include "Files.h"
#include "Gift.h"
#include "GiftList.h"
#include "GiftTestFixture.h"
#include "MediaPlayer.h"
#include "Paths.h"
#include "RoomGiftCatalogue.h"
#include "Session.h"
#include "TestSupport.h"
#include "Value.h"

#include <QDir>
#include <QFile>

using sv::test::waitUntil;

namespace {

// Adds the bundle path to what is put back after each test, and offers replacements for the
// server's catalogue answer.
class RoomGiftCatalogueTest : public GiftTestFixture {
protected:
    void SetUp() override {
        GiftTestFixture::SetUp();
        // The bundle path is global to the process and one test points it at a temporary folder,
        // so the real one is remembered here.
        bundle = fnd::paths::bundle();
    }
    void TearDown() override {
        fnd::paths::setBundle(bundle);
        GiftTestFixture::TearDown();
    }
    QString bundle;
    static fnd::Value giftDict() { return Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict")); }
    void failCatalogue() {
        // Both verbs are replaced, so the answer holds whichever one the app uses for this call.
        for (const char *method : {"GET", "POST"})
            server->setRoute(QString::fromLatin1(method), sv::test::apiPath(QStringLiteral("content.live.giftlist")),
                             [](const sv::dev::DevServer::Request &) {
                                 sv::dev::DevServer::Reply r;
                                 r.status = 503;
                                 r.body = "unavailable";
                                 return r;
                             });
    }
    // The JSON is captured by value because the handler is called long after this function has
    // returned. The status stays at its default, so the body alone decides the outcome.
    void answerCatalogue(const QByteArray &json) {
        for (const char *method : {"GET", "POST"})
            server->setRoute(QString::fromLatin1(method), sv::test::apiPath(QStringLiteral("content.live.giftlist")),
                             [json](const sv::dev::DevServer::Request &) {
                                 sv::dev::DevServer::Reply r;
                                 r.body = json;
                                 return r;
                             });
    }
    // Asks the server and waits for the answer, whatever it is.
    void load(RoomGiftCatalogue &catalogue) {
        int loaded = 0;
        QObject guard;   // the connection ends with this wait
        // Connected before the request goes out, so even an answer given at once is counted. The
        // lambda writes to a local variable, so the connection must not outlive this function.
        QObject::connect(&catalogue, &RoomGiftCatalogue::catalogueLoaded, &guard, [&loaded] { ++loaded; });
        catalogue.getGiftList(QStringLiteral("9001"));
        // A timeout ends only this helper and marks the test as failed. The calling test still
        // runs on.
        ASSERT_TRUE(waitUntil([&] { return loaded > 0; }));
    }
    // Reads the bundle's list without going through the catalogue, which gives the test an
    // independent expectation. Repeated ids are dropped because the published dictionary holds an
    // id once, and sorting makes the two lists comparable.
    static QStringList bundleIds() {
        QFile f(fnd::paths::bundleFile(QStringLiteral("gifts.plist")));
        f.open(QIODevice::ReadOnly);
        QStringList ids;
        const fnd::Value list = fnd::Value::fromPlist(f.readAll());
        for (const fnd::Value &g : list.items())
            ids << g.QVMStringForKey("gid");
        ids.removeDuplicates();
        ids.sort();
        return ids;
    }
};

TEST_F(RoomGiftCatalogueTest, TheServersCatalogueIsCachedPublishedAndItsPicturesFetched) {
    RoomGiftCatalogue catalogue;
    load(catalogue);
    EXPECT_EQ(param(last(QStringLiteral("content.live.giftlist")), "rid"), "9001");
    EXPECT_EQ(giftDict().count(), 5);
    EXPECT_EQ(giftDict().dictionaryForKey(QStringLiteral("4")).QVMStringForKey("name"), QStringLiteral("跑车"));
    EXPECT_EQ(catalogue.prefetchCount(), 5);
    GiftList cached;
    // Reads the cache slot into a fresh list, so the five gifts must have been stored and not
    // merely kept by the catalogue object.
    Session::sharedSession()->fillWithCache(RoomGiftCatalogue::kCacheSlot, cached);
    EXPECT_EQ(cached.gifts.size(), 5u);
}

TEST_F(RoomGiftCatalogueTest, WithAnEmptyCacheAndNoNetworkTheBundlesListIsTheCatalogue) {
    failCatalogue();
    RoomGiftCatalogue catalogue;
    load(catalogue);
    QStringList published = giftDict().keys();
    // The order of a dictionary's keys is not part of the test, so both sides are sorted before
    // they are compared.
    published.sort();
    EXPECT_EQ(published, bundleIds());
    // Two empty lists would also be equal, so this makes sure the bundle really supplied
    // something.
    EXPECT_FALSE(published.isEmpty());
}

TEST_F(RoomGiftCatalogueTest, WithNoNetworkTheCachedCatalogueWins) {
    {
        // The inner scope destroys this catalogue once it has filled the cache, so the second one
        // cannot draw on its list.
        RoomGiftCatalogue first;
        load(first);
    }
    // Without this the five gifts published by the first load would still be there, and the last
    // check would pass with no fallback at all.
    Session::sharedSession()->setCacheMemValue(QStringLiteral("gift_dict"), fnd::Value());
    failCatalogue();
    RoomGiftCatalogue catalogue;
    load(catalogue);
    EXPECT_EQ(giftDict().count(), 5);
}

TEST_F(RoomGiftCatalogueTest, AMissingOrBrokenBundleListLeavesAnEmptyCatalogueAndNoCrash) {
    failCatalogue();
    const QString dir = sv::test::tempDir() + QStringLiteral("/bundle");
    QDir().mkpath(dir);
    fnd::paths::setBundle(dir);
    // The null array stands for no file at all, the second is cut off in the middle of a tag, and
    // the third is well formed but has a dictionary where a list belongs.
    for (const QByteArray &content : {QByteArray(), QByteArray("<plist><arr"), QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>")}) {
        // Removes the file of the round before, so the case without a file stays one in whatever
        // order the cases run.
        QFile::remove(dir + "/gifts.plist");
        if (!content.isNull())
            fnd::files::writeAtomically(dir + "/gifts.plist", content);
        RoomGiftCatalogue catalogue;
        load(catalogue);
        EXPECT_TRUE(catalogue.glist()->gifts.empty());
        EXPECT_EQ(giftDict().count(), 0);
    }
}

TEST_F(RoomGiftCatalogueTest, ALargeCatalogueWithDuplicateIdsPublishesEachIdOnce) {
    QByteArray gifts;
    // The ids run from 0 to 2499 twice, so g0 and g2500 share id 0. Prices such as "x7" are not
    // numbers and widths are 0 or 10000, so odd field values are parsed along the way.
    for (int i = 0; i < 5000; ++i)
        gifts += (i ? "," : "") + QStringLiteral(R"({"gid":"%1","name":"g%2","price":"x%2","width":"%3"})")
                                     .arg(i % 2500).arg(i).arg(i % 3 ? 10000 : 0).toUtf8();
    answerCatalogue(R"({"result":{"gifts":[)" + gifts + "]}}");
    RoomGiftCatalogue catalogue;
    load(catalogue);
    // The list keeps both gifts of an id. Only the dictionary, and with it the number of pictures
    // fetched, shrinks to 2500.
    EXPECT_EQ(catalogue.glist()->gifts.size(), 5000u);
    EXPECT_EQ(giftDict().count(), 2500);
    EXPECT_EQ(catalogue.prefetchCount(), 2500);
}

TEST_F(RoomGiftCatalogueTest, ASeventhSoundStopsTheOldestAndLeavingStopsAll) {
    Gift bundled;
    bundled.gid = QStringLiteral("1");   // the bundle's gift_gid_1.mp3
    // If the bundle lacked this file nothing would play, and the counts below would fail for an
    // unrelated reason.
    ASSERT_FALSE(bundled.getSoundFilePath().isEmpty());
    RoomGiftCatalogue catalogue;
    // The same gift six times makes six players: sounds are counted by play, not by gift.
    for (int i = 0; i < 6; ++i)
        catalogue.playGiftSound(&bundled);
    ASSERT_EQ(catalogue.soundCount(), 6);
    // Remembers the player by address. After the seventh sound the first has gone and this one has
    // moved from index 1 to index 0.
    media::MediaPlayer *second = catalogue.soundAt(1);
    catalogue.playGiftSound(&bundled);
    EXPECT_EQ(catalogue.soundCount(), 6);
    EXPECT_EQ(catalogue.soundAt(0), second);
    catalogue.stopAllGiftSounds();
    EXPECT_EQ(catalogue.soundCount(), 0);
}

TEST_F(RoomGiftCatalogueTest, GiftsWithoutAPlayableSoundPlayNothing) {
    RoomGiftCatalogue catalogue;
    catalogue.playGiftSound(nullptr);
    Gift silent;
    silent.gid = QStringLiteral("2");
    // This gift has neither a sound nor a path, so there is no file to play.
    catalogue.playGiftSound(&silent);
    Gift broken;
    broken.gid = QStringLiteral("3");
    broken.sound = QStringLiteral("mp3");
    broken.soundpath = QStringLiteral("http://127.0.0.1:1/broken.mp3");
    QDir().mkpath(Gift::getSoundDirectory());
    // Puts 4096 bytes of "x" where a downloaded sound would lie. The file exists and has a size
    // but holds no audio, so it is the player that has to turn it down.
    fnd::files::writeAtomically(Gift::getSoundPath(broken), QByteArray(4096, 'x'));
    // Makes sure the gift resolves to that file. Otherwise this case would only repeat the silent
    // one.
    ASSERT_EQ(broken.getSoundFilePath(), Gift::getSoundPath(broken));
    catalogue.playGiftSound(&broken);
    EXPECT_EQ(catalogue.soundCount(), 0);
}

}  // namespace
