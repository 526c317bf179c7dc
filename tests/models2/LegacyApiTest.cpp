// The older server interface end to end: the session runs the legacy API object, the models'
// requests go to its fixed table on the local server, and their replies come back through its
// own rows.

#include "Account.h"
#include "ApiConfig.h"
#include "Channel.h"
#include "ContextError.h"
#include "DeviceToken.h"
#include "Files.h"
#include "HomePage.h"
#include "KVersion.h"
#include "ModelSession.h"
#include "ModelTestEnv.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "PZRAPI.h"
#include "PhotoList.h"
#include "PrivateMessageList.h"
#include "RadioRequestObj.h"
#include "Session.h"
#include "Song.h"
#include "TestSupport.h"
#include "UserList.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <vector>

using sv::dev::DevServer;
using sv::test::ModelTestEnv;

namespace {

// Several rows of the table share this path and differ only in mod and code, so a reply set here
// answers all of them until it is replaced.
const QString kPosts = QStringLiteral("/legacy/posts/quon/api.php");

// Each test gets its own local server through env, and the shared session is rebuilt around the
// legacy API before the test and dropped again after it. The helpers read the server's request
// log, which is how the tests judge what a model sent.
class LegacyApiTest : public ::testing::Test {
protected:
    ModelTestEnv env;

    // The order matters: the host variable is set before the configuration is reloaded, and API 0
    // is chosen before the session is reset, so that the next sharedSession() call builds a
    // session with the legacy object.
    void SetUp() override {
        qputenv("SV_API_HOST", env.server().baseUrl().toUtf8());
        ApiConfig::reload();
        Session::setDefaultSongAPI(0);
        Session::resetSharedSession();
        // A fatal failure in SetUp skips the test body, so no test runs against a different API
        // object.
        ASSERT_NE(dynamic_cast<PZRAPI *>(Session::sharedSession()->songAPI()), nullptr);
        // Replaces the user "0" that ModelTestEnv sets up; the cases below expect uid 77 in the
        // requests.
        ModelTestEnv::setUser(QStringLiteral("77"));
    }
    // Runs while env and its server still exist. The selection, the variable and the session are
    // process-wide, so they must not carry over into tests that run later in the same process.
    void TearDown() override {
        Session::setDefaultSongAPI(1);
        qunsetenv("SV_API_HOST");
        ApiConfig::reload();
        Session::resetSharedSession();
    }

    QString url(const QString &path) { return env.server().baseUrl() + path; }
    void answer(const QString &path, const QByteArray &json) { env.server().setJson(path, json); }
    // Walks the log backwards, so the newest request to the path wins; a default Request comes
    // back when there is none. The log is fetched once because both iterators must belong to the
    // same list.
    DevServer::Request lastAt(const QString &path) {
        const auto all = env.server().requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->path == path)
                return *it;
        return {};
    }
    // Keeps the order of the log, so first() on the result is the earliest request to that path.
    QList<DevServer::Request> allAt(const QString &path) {
        QList<DevServer::Request> out;
        for (const auto &r : env.server().requests())
            if (r.path == path)
                out << r;
        return out;
    }
};

using Pairs = std::vector<std::pair<const char *, const char *>>;

// One model call and what it must send. The query and form lists name only the pairs that are
// checked; further parameters in the request do not fail the case.
struct SentCase {
    const char *name;
    const char *path;
    // Builds the model, starts it and waits for it to end, so the request is already in the log
    // when the call returns.
    std::function<void(ModelTestEnv &)> call;
    Pairs query;
    Pairs form;
};

// Each case runs a real model call and compares the path, query and form that reached the server.
// Only the request is judged, so the status returned by run() is ignored.
TEST_F(LegacyApiTest, RequestsGoToTheFixedTableWithModAndCode) {
    const SentCase cases[] = {
        {"fans of the current user", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             UserList l;
             l.type = 0;
             e.run(l, [&] { l.refresh(); });
         },
         {{"mod", "user"}, {"code", "fans"}, {"uid", "77"}, {"count", "21"}, {"page", "1"}},
         {{"__API__[output]", "json"}}},
        {"nickname search", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             UserList l;
             l.type = 3;
             l.searchNickName = QStringLiteral("ab");
             e.run(l, [&] { l.refresh(); });
         },
         {{"mod", "user"}, {"code", "search"}, {"nickname", "ab"}},
         {}},
        {"popular people", "/legacy/api/kg/php/hot.php",
         [](ModelTestEnv &e) {
             UserList l;
             l.type = 2;
             e.run(l, [&] { l.refresh(); });
         },
         {{"type", "people"}, {"count", "21"}},
         {}},
        {"songs of a singer", "/legacy/search/kg/php/bzsearch.php",
         [](ModelTestEnv &e) {
             // Paging differs by row: this search starts at pn 0, while the fans list above starts
             // at page 1.
             Channel c;
             c.type = 0;
             c.key = QStringLiteral("Faye");
             e.run(c, [&] { c.refresh(); });
         },
         {{"query", "Faye"}, {"type", "singer"}, {"rn", "20"}, {"pn", "0"}},
         {}},
        {"follow in the form", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             // This row carries mod and code in the form, not in the query, so its query list
             // stays empty.
             UserRelation r;
             e.run(r, [&] { r.followSomeOne(Session::sharedSession(), QStringLiteral("9")); });
         },
         {},
         {{"mod", "user"}, {"code", "follownew"}, {"uid", "9"}}},
        {"conversation list", "/legacy/chat/msg/msg.php",
         [](ModelTestEnv &e) {
             // Without a toUid the list asks the chat path for all conversations; with one, as in
             // the next case, it asks the posts path for the messages with that user.
             PrivateMessageList m;
             e.run(m, [&] { m.refresh(); });
         },
         {{"code", "getmessagelist"}, {"count", "20"}},
         {}},
        {"one conversation", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             PrivateMessageList m;
             m.toUid = QStringLiteral("5");
             e.run(m, [&] { m.refresh(); });
         },
         {{"code", "getmessage"}, {"touser", "5"}, {"count", "20"}},
         {}},
        {"notification counts", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             // The object is shared, so it is dropped before the call to start from fresh state
             // and afterwards so that later tests do not meet this one.
             Notification::resetShared();
             Notification *n = Notification::sharedNotification();
             e.run(*n, [&] { n->refresh(); });
             Notification::resetShared();
         },
         {{"mod", "user"}, {"code", "notify"}, {"uid", "77"}},
         {}},
        {"device token", "/legacy/api/push/push.php",
         [](ModelTestEnv &e) {
             DeviceToken t;
             // The length is given explicitly because the bytes are raw data, not text. They go
             // out as lower-case hex in angle brackets: 0a 1b 2c 3d becomes <0a1b2c3d>.
             e.run(t, [&] { t.postTokenWithName(QByteArray("\x0a\x1b\x2c\x3d", 4), QStringLiteral("bob"), {}); });
         },
         {{"username", "bob"}},
         {{"dev_token", "<0a1b2c3d>"}}},
        {"album", "/legacy/pic/upload/user.php",
         [](ModelTestEnv &e) {
             PhotoList p;
             p.setUid(QStringLiteral("8"));
             e.run(p, [&] { p.refresh(); });
         },
         {{"type", "album"}, {"uid", "8"}},
         {}},
        {"recent posts", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             WeiBoList w;
             w.setType(4);
             e.run(w, [&] { w.refresh(); });
         },
         {{"mod", "public"}, {"code", "topic"}, {"count", "20"}},
         {}},
        {"comment on a post", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             WeiBo w;
             w.setTid(QStringLiteral("5"));
             // The post's tid is sent as totid with type reply, and the text passed to doAPI
             // becomes the content field of the form.
             e.run(w, [&] { w.doAPI(QStringLiteral("content.weibo.new_comment"), fnd::Value(QStringLiteral("nice"))); });
         },
         {{"mod", "topic"}, {"code", "add"}, {"type", "reply"}, {"totid", "5"}},
         {{"content", "nice"}}},
        {"like goes to its own path", "/legacy/api/kg/php/fanchang.php",
         [](ModelTestEnv &e) {
             WeiBo w;
             // A like names the post by its fcid, where the comment above uses the tid.
             w.setFcid(QStringLiteral("8"));
             e.run(w, [&] { w.doAPI(QStringLiteral("content.weibo.like")); });
         },
         {{"type", "like"}, {"fcid", "8"}},
         {}},
        {"registration", "/legacy/posts/quon/api.php",
         [](ModelTestEnv &e) {
             Account a;
             a.checkAndSetName(QStringLiteral("bob"));
             a.setPassword(QStringLiteral("pw"));
             a.setMail(QStringLiteral("b@x"));
             a.setNickName(QStringLiteral("B"));
             // The form joins two sources: the fields set on the account and the dictionary passed
             // with the call, which supplies city.
             e.run(a, [&] { a.doAPI(QStringLiteral("content.common.register"), fnd::Value{{"city", "3"}}); });
         },
         {{"mod", "public"}, {"code", "register2"}},
         {{"email", "b@x"}, {"username", "bob"}, {"password", "pw"}, {"nickname", "B"}, {"city", "3"}}},
        {"photo removal", "/legacy/pic/upload/user.php",
         [](ModelTestEnv &e) {
             PhotoList p;
             e.run(p, [&] { p.removePhoto(QStringLiteral("11")); });
         },
         {{"type", "delete_image"}, {"pids", "11"}},
         {}},
        {"plaza board", "/legacy/api/kg/php/guangchang.php",
         [](ModelTestEnv &e) {
             RadioRequestObj r;
             e.run(r, [&] { r.doAPI(QStringLiteral("content.category.board")); });
         },
         {{"type", "category"}},
         {}},
    };
    for (const SentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty result is enough to let the model finish, since the cases do not look at what
        // it parsed.
        answer(QString::fromLatin1(c.path), R"({"result":{}})");
        // Many cases share one path, so requests left by the case before would otherwise be taken
        // for this one's.
        env.server().clearRequests();
        c.call(env);
        // The call's own request: one it starts when it ends (a commented post read again for its
        // counts) may reach the same path after it.
        const auto sent = allAt(QString::fromLatin1(c.path));
        // Guards first() below. A failed ASSERT leaves the whole test, so the remaining cases are
        // then not run.
        ASSERT_FALSE(sent.isEmpty());
        auto r = sent.first();
        // Picks the last request that matches the whole expected query. If none matches, the first
        // one stays and the checks below report which keys differ. With an empty query, as for
        // follow, each request matches and the last is used.
        for (const auto &candidate : sent)
            if (std::all_of(c.query.begin(), c.query.end(),
                            [&](const auto &kv) { return candidate.queryValue(QLatin1String(kv.first)) == QString::fromUtf8(kv.second); }))
                r = candidate;
        ASSERT_FALSE(r.method.isEmpty());
        for (const auto &[k, v] : c.query)
            EXPECT_EQ(r.queryValue(QLatin1String(k)), QString::fromUtf8(v)) << k;
        for (const auto &[k, v] : c.form)
            EXPECT_EQ(r.formValue(QLatin1String(k)), QString::fromUtf8(v)) << k;
    }
}

TEST_F(LegacyApiTest, ErrorRepliesUseTheTableErrorAndRaiseNoVerification) {
    // Clears stored error texts, so the errorString check below depends only on the replies of
    // this test.
    ContextError::resetStore();
    int verifications = 0;
    QObject owner;
    // Both notification names feed one counter, which must still be 0 at the end.
    for (const char *name : {"kVerficationLoginVC", "kVerficationPushVerficationVC"})
        fnd::NotificationCenter::defaultCenter().addObserver(&owner, QLatin1String(name),
                                                             [&](const auto &) { ++verifications; });
    for (int code : {3, 24}) {
        SCOPED_TRACE(code);
        answer(kPosts, QStringLiteral(R"({"error":"e","code":"%1","errmsg":"server words"})").arg(code).toUtf8());
        UserList l;
        l.type = 0;
        // run() returns the final context status: 4 when the call failed, 3 when it succeeded.
        ASSERT_EQ(env.run(l, [&] { l.refresh(); }), 4);
        // The number arrives as a string in the reply, yet the error must equal the one looked up
        // for the integer; the server's errmsg must not replace its text.
        EXPECT_EQ(l.error(), ContextError::errorFromNumber(code));
        EXPECT_NE(l.error().localizedDescription(), "server words");
        EXPECT_NE(ContextError::errorString(code), "server words");   // not stored for later either
    }
    // The version row reports errors too, so a failed check is tried again.
    answer(QStringLiteral("/legacy/posts/app/version_check.php"), R"({"error":"e","code":"3","version":"9.9"})");
    KVersion::resetShared();
    KVersion *v = KVersion::sharedVersion();
    ASSERT_EQ(env.run(*v, [&] { v->refresh(); }), 4);
    // The reply carries version 9.9 next to its error, so an empty version shows that the fields
    // of a failed reply are not taken over.
    EXPECT_TRUE(v->version.isEmpty());
    // The condition never holds, so this simply waits 0.1 seconds and lets a late notification be
    // counted before the check.
    sv::test::waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(verifications, 0);
    fnd::NotificationCenter::defaultCenter().removeObserver(&owner);
    KVersion::resetShared();
}

// Each kind of address has its own base folder on the server: songs, lyrics, faces and pictures
// are all completed differently.
TEST_F(LegacyApiTest, RelativeAddressesAreCompletedOnTheFixedHosts) {
    answer(QStringLiteral("/legacy/api/kg/php/getsong.php"),
           R"({"result":{"bzid":"12","name":"S","path":"a/b.mp3","lrcpath":"/a/b.lrc"}})");
    Song s;
    s.setBzid(QStringLiteral("12"));
    ASSERT_EQ(env.run(s, [&] { s.refresh(Session::sharedSession()); }), 3);
    EXPECT_EQ(lastAt(QStringLiteral("/legacy/api/kg/php/getsong.php")).queryValue("type"), "info");
    // The song path comes without a leading slash and the lyric path with one; both must be joined
    // with exactly one slash.
    EXPECT_EQ(s.path(), url("/legacy/song/banzou/a/b.mp3"));
    EXPECT_EQ(s.lyrcPath(), url("/legacy/lyric/lrcx/a/b.lrc"));

    answer(kPosts, R"({"result":{"users":[{"uid":"1","face":"f/1.jpg"},{"uid":"2","face":"HTTP://cdn/2.jpg"},
                                          {"uid":"3","face":""}],"page":"1","page_count":"1"}})");
    UserList l;
    l.type = 1;
    ASSERT_EQ(env.run(l, [&] { l.refresh(); }), 3);
    ASSERT_EQ(l.userList.size(), 3u);
    EXPECT_EQ(l.userList[0]->face(), url("/legacy/posts/quon/f/1.jpg"));
    // An address with its own scheme is kept unchanged, and the scheme is recognised in capitals
    // too.
    EXPECT_EQ(l.userList[1]->face(), "HTTP://cdn/2.jpg");
    // An empty address stays empty and does not turn into the bare base folder, which would look
    // like a picture.
    EXPECT_EQ(l.userList[2]->face(), "");

    answer(QStringLiteral("/legacy/pic/upload/user.php"),
           R"({"result":{"images":[{"url":"p/1.jpg","pid":"1"},{"url":"https://x/2.jpg","pid":"2"}]}})");
    PhotoList p;
    p.setUid(QStringLiteral("8"));
    ASSERT_EQ(env.run(p, [&] { p.refresh(); }), 3);
    ASSERT_TRUE(p.bimages().has_value());
    EXPECT_EQ(p.bimages()->at(0).url(), url("/legacy/pic/p/1.jpg"));
    EXPECT_EQ(p.bimages()->at(1).url(), "https://x/2.jpg");
}

// The version fields sit at the top level of the reply, not inside a result object as in the other
// replies here.
TEST_F(LegacyApiTest, VersionReadsTopLevelFieldsWithClearCache) {
    struct Case {
        const char *reply;
        bool clear;
    };
    const Case cases[] = {{R"({"version":"1.10","changelog":"c","url":"http://d","clear_cache":"1"})", true},
                          {R"({"version":"1.10","changelog":"c","url":"http://d","clear_cache":"0"})", false},
                          {R"({"version":"1.10","changelog":"c","url":"http://d"})", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        answer(QStringLiteral("/legacy/posts/app/version_check.php"), c.reply);
        KVersion::resetShared();
        KVersion *v = KVersion::sharedVersion();
        // Starts from the opposite of the expected value, so the check passes only if the reply
        // step writes the flag. In the third case it starts true and must become false although
        // clear_cache is absent.
        v->needRemoveCache = !c.clear;
        ASSERT_EQ(env.run(*v, [&] { v->refresh(); }), 3);
        EXPECT_EQ(v->version, "1.10");
        EXPECT_EQ(v->changeLog, "c");
        EXPECT_EQ(v->downloadUrl, "http://d");
        EXPECT_EQ(v->needRemoveCache, c.clear);
        EXPECT_EQ(lastAt(QStringLiteral("/legacy/posts/app/version_check.php")).queryValue("os"), "ios");
    }
    KVersion::resetShared();
}

TEST_F(LegacyApiTest, LoginPutsNameAndDigestIntoEveryLaterForm) {
    answer(kPosts, R"({"result":{"uid":"42","username":"bob","nickname":"B"}})");
    Account a;
    a.checkAndSetName(QStringLiteral("bob"));
    a.setPassword(QStringLiteral("pw"));
    ASSERT_EQ(env.run(a, [&] { a.login(Session::sharedSession()); }), 3);
    // Computed from the same name and password, so the form must hold this digest and not the
    // plain "pw".
    const QString digest = Account::passwordDigest(QStringLiteral("bob"), QStringLiteral("pw"));
    auto login = lastAt(kPosts);
    EXPECT_EQ(login.queryValue("mod"), "user");
    EXPECT_EQ(login.queryValue("code"), "show");
    EXPECT_EQ(login.formValue("__API__[username]"), "bob");
    EXPECT_EQ(login.formValue("__API__[password]"), digest);
    EXPECT_TRUE(login.formValue("sig").isNull());
    EXPECT_EQ(a.uid(), "42");

    // This model is given no name or password; both must reach its form from the session that the
    // login filled. The reply set for the login still answers this request.
    UserRelation r;
    ASSERT_EQ(env.run(r, [&] { r.unfollowSomeOne(Session::sharedSession(), QStringLiteral("9")); }), 3);
    const auto later = lastAt(kPosts);
    EXPECT_EQ(later.formValue("code"), "followdel");
    EXPECT_EQ(later.formValue("__API__[username]"), "bob");
    EXPECT_EQ(later.formValue("__API__[password]"), digest);
}

// A model without a row of its own is sent to the posts path with no mod, and its reply is not
// parsed: topUsers stays empty although the reply lists a user.
TEST_F(LegacyApiTest, OtherModelsGetTheDefaultRowAndNoReplyStep) {
    env.server().setJson(QStringLiteral("/legacy/posts/quon/api.php"),
                         R"({"tag":"h1","singer":{"result":{"users":[{"uid":"5"}]}}})");
    HomePage h;
    ASSERT_EQ(env.run(h, [&] { h.refresh(); }), 3);
    EXPECT_TRUE(h.topUsers.empty());
    EXPECT_TRUE(lastAt(kPosts).queryValue("mod").isNull());
}

struct BlockCase {
    const char *name;
    qint64 size;
    // Text answered to the first request, one character per block from block 0: 0 means missing, 1
    // means stored. With three blocks, "010" leaves 0 and 2 to send, and "1" leaves 1 and 2
    // because blocks past the end count as missing.
    const char *map;
    // Indexes of the blocks that must be uploaded, in ascending order.
    QList<int> blocks;
};

TEST_F(LegacyApiTest, BlockUploadFollowsTheTextMap) {
    // The size 2 * B + 10 gives three blocks, the last with only 10 bytes; 2 * B gives exactly
    // two.
    const qint64 B = PZRAPI::kBlockSize;
    const BlockCase cases[] = {
        {"nothing stored", 2 * B + 10, "0", {0, 1, 2}},
        {"middle block stored", 2 * B + 10, "010", {0, 2}},
        {"a map beyond the end counts as missing", 2 * B + 10, "1", {1, 2}},
        {"minus stores nothing", 2 * B + 10, "-1", {0, 1, 2}},
        {"exact multiple ends with a full block", 2 * B, "", {0, 1}},
        {"plus: every block is stored", 2 * B, "+", {}},
    };
    const QString map = QStringLiteral("/legacy/upload/upload/upload.php");
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        env.server().clearRequests();
        // One path serves both steps of an upload. A request without a block field asks for the
        // map; one with it delivers a block and gets the finished post as its reply.
        env.server().setRoute("*", map, [&](const DevServer::Request &req) {
            DevServer::Reply rep;
            rep.contentType = "text/plain";
            rep.body = req.formValue("block").isNull()
                           ? QByteArray(c.map)
                           : QByteArray(R"({"result":{"tid":"7","type":"first","content":"name=S&bzid=1&fcid=55"}})");
            return rep;
        });
        const QString file = ModelSession::path(4, QStringLiteral("legacy.mp4"));
        // i * 7 alone repeats every 256 bytes, so all full blocks would look alike. Adding i /
        // 4096 shifts block 1 by 64 against block 0, so a block read from the wrong offset is
        // noticed.
        QByteArray bytes(int(c.size), '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + i / 4096);
        ASSERT_TRUE(fnd::files::writeAtomically(file, bytes));
        Song s;
        s.setUid(QStringLiteral("123"));
        s.setName(QStringLiteral("S"));
        s.setFileURL(QUrl::fromLocalFile(file));
        env.run(s, [&] { s.upload(Session::sharedSession(), QStringLiteral("hi")); });
        QList<int> sent;
        for (const auto &r : allAt(map)) {
            if (r.formValue("block").isNull()) {
                EXPECT_EQ(r.queryValue("time"), s.fileTimeParameter());   // the map request
                continue;
            }
            const int i = r.formValue("block").toInt();
            sent << i;
            // The nominal size is sent with each block, even with the short last one.
            EXPECT_EQ(r.formValue("block_size"), "262144");
            // Rounds up: 524298 bytes give 3 blocks, while 524288 give 2 and no empty third.
            EXPECT_EQ(r.formValue("blocks"), QString::number((c.size + B - 1) / B));
            EXPECT_EQ(r.formValue("song_size"), QString::number(c.size));
            const auto *part = r.file("upfile");
            ASSERT_NE(part, nullptr);
            // mid() stops at the end of the data, so for block 2 it yields the remaining 10 bytes.
            EXPECT_EQ(part->readBytes(), bytes.mid(int(i * B), int(B)));
        }
        // Sorted because the order of arrival is not part of the check. A block sent twice would
        // still show up as a repeated index.
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.blocks);
    }
}

// A map reply of -2 refuses the upload, unlike -1 above, which only means that nothing is stored
// yet.
TEST_F(LegacyApiTest, RefusedUploadFailsWithSongError118) {
    const QString map = QStringLiteral("/legacy/upload/upload/upload.php");
    env.server().setRaw(map, 200, "-2", "text/plain");
    const QString file = ModelSession::path(4, QStringLiteral("refused.mp4"));
    ASSERT_TRUE(fnd::files::writeAtomically(file, QByteArray(1000, 'x')));
    Song s;
    s.setUid(QStringLiteral("124"));
    s.setFileURL(QUrl::fromLocalFile(file));
    ASSERT_EQ(env.run(s, [&] { s.upload(Session::sharedSession(), QString()); }), 4);
    EXPECT_EQ(s.error().domain(), "SongError");
    EXPECT_EQ(s.error().code(), 118);
    // The single request is the one for the map: after the refusal no block is sent and the map is
    // not asked for again.
    EXPECT_EQ(allAt(map).size(), 1);
}

}  // namespace
