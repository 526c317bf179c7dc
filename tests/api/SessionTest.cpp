// Session: folders, the keyed cache store, scoped defaults, accounts.
#include "ApiTestFixture.h"

#include "Account.h"
#include "BundleInfo.h"
#include "Files.h"
#include "Paths.h"
#include "Room.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "SessionProfile.h"
#include "UserDefaults.h"

#include <thread>

namespace {

// Exercises the shared session against the files behind it: numbered folders, values under dotted
// key paths, uid-keyed lists, scoped defaults, and accounts with their token and room password.
// Most tests write through session() and then check both the value read back and the plist on
// disk, so memory and file have to agree. Item is the small cacheable record the list tests feed
// in, and uids() reduces a stored list to its order. Start-up tests work the other way round: they
// put files on disk, reset the shared session, and let the next session() call read them.
struct Item : CacheCoding {
    QString id;
    QString v;
    // The parameters shadow the members: in each initializer the outer name is the member and the
    // inner one the parameter.
    Item(QString id, QString v) : id(std::move(id)), v(std::move(v)) {}
    QString uid() const override { return id; }
    fnd::Value toDict() const override { return fnd::Value{{"uid", id}, {"v", v}}; }
    // Restores only v. The id stays as the caller set it, because it is what selects the cached
    // entry to fill from.
    void fromDict(const fnd::Value &d) override { v = d.QVMStringForKey("v"); }
};

// Keeps order and duplicates, so a comparison with its result checks positions as well as
// membership.
QStringList uids(const fnd::Value &list) {
    QStringList out;
    for (const auto &e : list.items())
        out << e.QVMStringForKey("uid");
    return out;
}
}  // namespace

class SessionTest : public ApiTest {};

TEST_F(SessionTest, FolderTypes) {
    const QString caches = fnd::paths::caches() + "/Session";
    const QString docs = fnd::paths::documents() + "/Session";
    // Types 6 and 7 are the two root folders. Numbers without a folder of their own, here -1, -2
    // and 99, fall back to the caches root.
    const struct {
        int type;
        QString path;
    } cases[] = {{0, caches + "/songs"},   {1, caches + "/lyrics"},   {2, caches + "/DB"},
                 {3, caches + "/records"}, {8, caches + "/lyricsWholePage"}, {4, docs + "/mixers"},
                 {5, docs + "/fanchangs"}, {6, docs},              {7, caches},
                 {-1, caches},             {-2, caches},           {99, caches}};
    for (const auto &c : cases) {
        EXPECT_EQ(session()->getPath(c.type), c.path) << c.type;
        // Checked after getPath on purpose: a folder that is created on request has to exist once
        // its path has been handed out.
        EXPECT_TRUE(fnd::files::isDirectory(c.path)) << c.type;
    }
    EXPECT_EQ(session()->getPath(0, "a.mp3"), caches + "/songs/a.mp3");
    EXPECT_EQ(session()->getURL(4, "x.mp4").toLocalFile(), docs + "/mixers/x.mp4");
    // A path saved under another container is rebased: the part after Caches/Session, here
    // songs/a.mp3, is kept and the current caches folder goes in front.
    EXPECT_EQ(session()->adjustPath("/old/container/Library/Caches/Session/songs/a.mp3"), caches + "/songs/a.mp3");

    // A stray file where a folder belongs is replaced by the folder.
    fnd::files::removeRecursively(caches + "/lyrics");
    // The loop above left a real folder here, so it has to be removed before a file can take its
    // name.
    fnd::files::writeAtomically(caches + "/lyrics", "stray");
    // This call does the repair; the directory check after it depends on it having run.
    EXPECT_EQ(session()->getPath(1, "b.lrc"), caches + "/lyrics/b.lrc");
    EXPECT_TRUE(fnd::files::isDirectory(caches + "/lyrics"));
}

TEST_F(SessionTest, CacheKeyTableLocations) {
    // A count, not the highest type number: type 3 has no key, as checked below, while type 28 is
    // in use.
    EXPECT_EQ(SessionProfile::types().size(), 28);
    Account account;
    account.setUid("42");
    account.checkAndSetName("u");
    // Has to come before the writes below, since the current account's uid becomes the "42_"
    // prefix of per-user files.
    session()->addAccount(&account);

    const fnd::Value posts = fnd::Value::array({fnd::Value{{"uid", "p1"}}});
    // Type 13 stands for "myweibo.mypost": the part before the dot names the plist, the part after
    // it the entry inside.
    session()->setValue(posts, SessionProfile::keyString(13));
    const QString myweibo = fnd::paths::caches() + "/Session/42_myweibo.plist";
    ASSERT_TRUE(fnd::files::exists(myweibo));
    EXPECT_EQ(fnd::Value::fromPlist(fnd::files::readAll(myweibo)).value("mypost"), posts);
    // The key path carries no uid; the store adds the prefix itself when it picks the file.
    EXPECT_EQ(session()->valueForKeyPath("myweibo.mypost"), posts);

    const fnd::Value settings{{"effect", "2"}};
    session()->setValue(settings, SessionProfile::keyString(9));
    const QString profile = fnd::paths::documents() + "/Session/profile.plist";
    EXPECT_EQ(fnd::Value::fromPlist(fnd::files::readAll(profile)).value("darevizozu"), settings);
    // cacheMemValue takes the entry name alone, without the file part of the key path.
    EXPECT_EQ(session()->cacheMemValue("darevizozu"), settings);

    // Entries under "mem" can be read back like the others but are held in memory only, so no
    // mem.plist may appear.
    session()->setValue(fnd::Value{{"s1", "0.5"}}, "mem.dprogress");
    EXPECT_EQ(session()->valueForKeyPath("mem.dprogress").QVMStringForKey("s1"), "0.5");
    EXPECT_FALSE(fnd::files::exists(fnd::paths::caches() + "/Session/mem.plist"));

    // Type 20: per user, in Documents.
    session()->setValue(fnd::Value::array({fnd::Value{{"uid", "7"}}}), SessionProfile::keyString(20));
    EXPECT_TRUE(fnd::files::exists(fnd::paths::documents() + "/Session/42_userlist.plist"));

    // Unknown type or key: reads nothing, writes nothing.
    EXPECT_TRUE(SessionProfile::keyString(3).isNull());
    // A key path outside the table is dropped on write, so the read gives null and no nope.plist
    // is created.
    session()->setValue(fnd::Value("x"), "nope.nothing");
    EXPECT_TRUE(session()->valueForKeyPath("nope.nothing").isNull());
    session()->addCacheObject(3, Item("a", "1"), true);
    EXPECT_FALSE(fnd::files::exists(fnd::paths::caches() + "/Session/nope.plist"));
}

TEST_F(SessionTest, KeyedListOperations) {
    const int type = 27;   // gift.lists
    session()->addCacheObject(type, Item("a", "1"), false);
    session()->addCacheObject(type, Item("b", "1"), false);
    // New entries go in at the front: a, then b a, then a b a. The order after adding c further
    // down confirms it, as c lands before b.
    session()->addCacheObject(type, Item("a", "2"), false);   // without override: a duplicate
    EXPECT_EQ(uids(session()->valueForKeyPath("gift.lists")), QStringList({"a", "b", "a"}));
    session()->removeCacheObject(type, "a");                  // both entries go
    EXPECT_EQ(uids(session()->valueForKeyPath("gift.lists")), QStringList({"b"}));
    session()->addCacheObject(type, Item("c", "1"), false);
    // Replaces the entry with the same uid in place, so c stays first although b was written
    // later.
    session()->setCacheObject(type, Item("b", "9"));          // keeps its place
    EXPECT_EQ(uids(session()->valueForKeyPath("gift.lists")), QStringList({"c", "b"}));
    // With override the old b is taken out before the new one is inserted at the front, which
    // turns c b into b c without a duplicate.
    session()->addCacheObject(type, Item("b", "10"), true);   // moves to the front
    EXPECT_EQ(uids(session()->valueForKeyPath("gift.lists")), QStringList({"b", "c"}));
    // Only the uid matters for the lookup; the empty v has to be overwritten by the cached "10",
    // the value of the latest write.
    Item probe("b", "");
    session()->fillWithCache(type, probe);
    EXPECT_EQ(probe.v, "10");
    session()->setCacheObject(type, Item("z", "1"));           // no match: inserted first
    EXPECT_EQ(uids(session()->valueForKeyPath("gift.lists")).front(), "z");
}

TEST_F(SessionTest, ClearCacheSparesDocumentsAndDefaults) {
    session()->setValue(fnd::Value("hot"), "weibolist.hottoday");
    session()->setValue(fnd::Value("gifts"), "gift.lists");
    // Type 7 is the caches root, so this is a loose file that belongs to no key; clearing has to
    // remove it too.
    const QString json = session()->getPath(7, "reply.json");
    fnd::files::writeAtomically(json, "{}");
    // Scope 0 is tied to neither the user (scope 1) nor the version (scope 2).
    SessionDefaults::setObject(fnd::Value("kept"), "k", 0);
    session()->clearCache();
    EXPECT_FALSE(fnd::files::exists(fnd::paths::caches() + "/Session/weibolist.plist"));
    EXPECT_FALSE(fnd::files::exists(json));
    // Checks more than the deleted file: a copy left in memory would still answer here.
    EXPECT_TRUE(session()->valueForKeyPath("weibolist.hottoday").isNull());
    EXPECT_EQ(session()->valueForKeyPath("gift.lists"), fnd::Value("gifts"));
    EXPECT_EQ(SessionDefaults::stringForKey("k", 0), "kept");
}

TEST_F(SessionTest, ScopedDefaultsEmptyOnUserAndVersionChanges) {
    // No cached account: anonymous, user scope keyed "0".
    EXPECT_EQ(session()->account()->uid(), "0");
    EXPECT_TRUE(session()->isAnonymous());
    // Each scope records its owner under "keyid"; a mismatch with the current owner is what
    // empties it.
    EXPECT_EQ(SessionDefaults::stringForKey("keyid", 1), "0");

    Account a;
    a.setUid("42");
    a.checkAndSetName("u42");
    session()->addAccount(&a);
    SessionDefaults::setObject(fnd::Value("v"), "x", 1);
    // The uid equals the stored keyid, so adding the account again must not empty the scope.
    session()->addAccount(&a);                         // same uid: kept
    EXPECT_EQ(SessionDefaults::stringForKey("x", 1), "v");
    Account b;
    b.setUid("43");
    b.checkAndSetName("u43");
    // 43 differs from the stored 42, so x is lost and the scope is marked with the new uid.
    session()->addAccount(&b);                         // another uid: emptied
    EXPECT_TRUE(SessionDefaults::objectForKey("x", 1).isNull());
    EXPECT_EQ(SessionDefaults::stringForKey("keyid", 1), "43");

    // A version scope written by another version starts over on its first access.
    SessionDefaults::setInteger(5, "launches", 2);
    EXPECT_EQ(SessionDefaults::integerForKey("launches", 2), 5);
    // Writes the scope's dictionary directly, bypassing SessionDefaults, to imitate data left by
    // version 0.9. The bundle version must differ from that for the test to mean anything.
    fnd::UserDefaults::standard().setObject(fnd::Value{{"keyid", "0.9"}, {"launches", "5"}}, "versionkey");
    // This read triggers the check: the foreign keyid empties the scope, and the current version
    // is recorded in its place.
    EXPECT_TRUE(SessionDefaults::objectForKey("launches", 2).isNull());
    EXPECT_EQ(SessionDefaults::stringForKey("keyid", 2), fnd::BundleInfo::bundleVersion());

    // Account list: current first, one entry per uid.
    const fnd::Value list = session()->valueForKeyPath("local.userDefaultUserInfomation");
    // 42 was added twice but is listed once, and 43 leads because it was added last.
    EXPECT_EQ(uids(list), QStringList({"43", "42"}));
}

TEST_F(SessionTest, AnAccountWithoutATokenKeepsOnlyItsOwnUsersToken) {
    Account a;
    a.setUid("42");
    a.checkAndSetName("u42");
    a.setVerification("tok-42");
    session()->addAccount(&a);
    // The token reaches requests as the "sig" parameter, so it is checked there as well as on the
    // account.
    EXPECT_EQ(session()->songAPI()->authParam().QVMStringForKey("sig"), "tok-42");
    struct Step {
        const char *uid;
        const char *token;   // what the account keeps, and what signs the requests
    } steps[] = {
        {"42", "tok-42"},   // the same user, refreshed without its token: the token stays
        {"43", ""},         // another user without a token: none, not the previous user's
        {"43", ""},
    };
    // The steps build on each other: each fresh account meets the one left by the step before. The
    // repeated 43 shows that refreshing a user without a token does not bring tok-42 back.
    for (const Step &step : steps) {
        Account fresh;
        fresh.setUid(step.uid);
        fresh.checkAndSetName(QStringLiteral("u%1").arg(step.uid));
        session()->addAccount(&fresh);
        EXPECT_EQ(session()->account()->verification(), step.token) << step.uid;
        EXPECT_EQ(session()->songAPI()->authParam().QVMStringForKey("sig"), step.token) << step.uid;
    }
}

TEST_F(SessionTest, CacheStoreIsSafeFromSeveralThreads) {
    std::vector<std::thread> threads;
    // Four threads add 25 items each, all with distinct uids from t0-0 to t3-24, so override never
    // replaces anything. A single lost update would leave fewer than 100.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i)
                session()->addCacheObject(28, Item(QString("t%1-%2").arg(t).arg(i), "x"), true);
        });
    // All writers must have finished before the counts below are read.
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(session()->valueForKeyPath("roomTop.lists").count(), 100);
    // Read from the file itself, because a late write of an older list could leave the disk behind
    // memory.
    const fnd::Value onDisk =
        fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::caches() + "/Session/roomTop.plist"));
    EXPECT_EQ(onDisk.value("lists").count(), 100);
}

TEST_F(SessionTest, StartUpMigrationFoldsTheLegacyFilesIntoProfile) {
    const QString docs = fnd::paths::documents() + "/Session";
    const QString caches = fnd::paths::caches() + "/Session";
    fnd::files::createDirectories(docs);
    fnd::files::createDirectories(caches);
    // "download" is in both files with different values, to show which one wins.
    fnd::files::writeAtomically(docs + "/profile.plist",
                                fnd::Value{{"account", fnd::Value{{"uid", "9"}}}, {"download", "d"}}.toPlist());
    fnd::files::writeAtomically(caches + "/profileCache.plist", fnd::Value{{"upload", "u"}, {"download", "old"}}.toPlist());
    // Migration runs when a session starts, so the files must be in place before the reset; the
    // bare session() call after it creates the new one.
    Session::resetSharedSession();
    session();
    const fnd::Value profile = fnd::Value::fromPlist(fnd::files::readAll(docs + "/profile.plist"));
    // The profile's own "d" beats "old", "upload" is taken over from the cache file, and "account"
    // is dropped.
    EXPECT_EQ(profile, (fnd::Value{{"download", "d"}, {"upload", "u"}}));
    EXPECT_FALSE(fnd::files::exists(caches + "/profileCache.plist"));
    EXPECT_TRUE(fnd::UserDefaults::standard().objectForKey("userDefaultUserInfomation").isNull());
    EXPECT_EQ(session()->account()->uid(), "0");   // the legacy entry is not an account of the list
}

TEST_F(SessionTest, AnUnreadableProfileIsKeptAsideNotOverwritten) {
    const QString docs = fnd::paths::documents() + "/Session";
    const QString caches = fnd::paths::caches() + "/Session";
    fnd::files::createDirectories(docs);
    fnd::files::createDirectories(caches);
    // Cut off inside the dictionary, so it cannot be parsed as a plist.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><dict><key>download</key>";
    fnd::files::writeAtomically(docs + "/profile.plist", damaged);
    fnd::files::writeAtomically(caches + "/profileCache.plist", fnd::Value{{"upload", "u"}}.toPlist());
    Session::resetSharedSession();
    session();
    // The damaged bytes must survive unchanged under the new name.
    EXPECT_EQ(fnd::files::readAll(docs + "/profile.plist.unreadable"), damaged);
    // The new profile starts from the cache file alone; nothing is salvaged from the damaged one.
    EXPECT_EQ(fnd::Value::fromPlist(fnd::files::readAll(docs + "/profile.plist")), (fnd::Value{{"upload", "u"}}));
}

TEST_F(SessionTest, AccountCacheFormRoundTrips) {
    Account a;
    // The uid is given as a number and account_type as a string, to cover conversion in both
    // directions.
    a.fromDict(fnd::Value{{"uid", 42}, {"username", "singer"}, {"nickname", "n"}, {"gender", "1"}, {"level", "3"},
                          {"verification", "t"}, {"account_type", "3"}, {"room", fnd::Value{{"rid", "5"}}}});
    EXPECT_EQ(a.uid(), "42");
    EXPECT_TRUE(a.isMale());
    EXPECT_EQ(a.realNickName(), "n");   // absent on load: the nickname
    Account b;
    b.fromDict(a.toDict());
    // Comparing the dictionaries catches a field that is written but not read back. One missing
    // from toDict would go unnoticed, hence the direct checks that follow.
    EXPECT_EQ(b.toDict(), a.toDict());
    EXPECT_EQ(b.account_type(), 3);
    EXPECT_EQ(b.room()->rid, "5");
    // A room that belongs to a family comes back empty.
    Account c;
    // The fid is what marks the room as a family's; the same room without it keeps its rid above.
    c.fromDict(fnd::Value{{"uid", "1"}, {"room", fnd::Value{{"rid", "5"}, {"fid", "8"}}}});
    EXPECT_TRUE(c.room()->rid.isNull());
    EXPECT_FALSE(c.toDict().value("room").contains("rid"));
    EXPECT_TRUE(Account().isFemale());
}

TEST_F(SessionTest, TheRoomPasswordStaysOutOfTheCacheForm) {
    Account a;
    a.fromDict(fnd::Value{{"uid", "42"}, {"room", fnd::Value{{"rid", "5"}, {"password", "s3cret"}, {"welcome", "hi"}}}});
    const fnd::Value cached = a.toDict();
    EXPECT_FALSE(cached.value("room").contains("password"));
    // Searches the whole serialized form, so the password would also be found under another key or
    // level.
    EXPECT_FALSE(cached.toPlist().contains("s3cret"));
    Account b;
    b.fromDict(cached);   // read back: the password comes from the secret store
    EXPECT_EQ(b.room()->password, "s3cret");
}
