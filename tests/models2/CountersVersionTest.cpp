// Unread counters, version check, device token and share log against the devserver.

#include "DeviceToken.h"
#include "KVersion.h"
#include "ModelTestEnv.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "Session.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "ThirdPlatformSnsLog.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

struct CountersTest : ::testing::Test {
    ModelTestEnv env;
    Notification *n = nullptr;
    QObject owner;
    int posts = 0;
    fnd::Value lastInfo;
    void SetUp() override {
        Notification::resetShared();
        n = Notification::sharedNotification();
        fnd::NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("NewNotification"),
                                                             [this](const fnd::Notification &note) {
                                                                 ++posts;
                                                                 lastInfo = note.userInfo;
                                                             });
    }
    void TearDown() override {
        fnd::NotificationCenter::defaultCenter().removeObserver(&owner);
        Notification::resetShared();
    }
};

TEST(NotificationBadge, TextsCapAt99Plus) {
    const std::pair<int, const char *> cases[] = {{0, "0"}, {98, "98"}, {99, "99+"}, {250, "99+"}};
    for (const auto &[v, text] : cases)
        EXPECT_EQ(Notification::changeIntegerToString(v), QString::fromLatin1(text)) << v;
}

TEST_F(CountersTest, MainPollReadsResultAndPrefersInnerSnsCounts) {
    env.reply("content.notify.notify2",
              R"({"result":{"fans":2,"reply":"3","at":4,"fanchang":5,"apply":6,"sina":5},"sina":3,"qqweibo":7,"interval":30})");
    n->intNewGiftCount = 9;   // "gift" is missing from the reply: it becomes 0
    n->newPrivateMessage = 8;
    n->latitude = 1.5f;
    ASSERT_EQ(env.run(*n, [&] { n->refresh(); }), 3);
    EXPECT_EQ(n->intNewFansCount, 2);
    EXPECT_EQ(n->intNewCommentMe, 3);
    EXPECT_EQ(n->intNewAtMeCount, 4);
    EXPECT_EQ(n->intNewFriendWeiboCount, 5);
    EXPECT_EQ(n->intNewApplyFamilyCount, 6);
    EXPECT_EQ(n->intNewGiftCount, 0);
    EXPECT_EQ(n->intNewSinaWBFriends, 5);      // inside "result" beats the top level
    EXPECT_EQ(n->intNewTencentWBFriends, 7);   // only at the top level
    EXPECT_EQ(n->newPrivateMessage, 8);
    EXPECT_EQ(n->interval, 30);
    const auto req = env.last("content.notify.notify2");
    EXPECT_EQ(req.queryValue("mod"), "user");
    EXPECT_EQ(req.queryValue("code"), "notify");
    EXPECT_EQ(req.queryValue("lat"), "1.500000");
    EXPECT_EQ(req.queryValue("lon"), "0.000000");
    EXPECT_EQ(req.formValue("__API__[output]"), "json");
    ASSERT_EQ(posts, 1);
    EXPECT_EQ(lastInfo.value("badges").at(0).toString(), "20");   // 4 + 3 + 5 + 8
    EXPECT_EQ(lastInfo.value("badges").at(1).toString(), "12");
    EXPECT_EQ(lastInfo.value("badges").at(2).toString(), "2");
    EXPECT_EQ(lastInfo.value("indexs"), fnd::Value(fnd::ValueArray{"1", "2", "3"}));
}

TEST_F(CountersTest, IntervalMissingOrZeroFallsBackToTen) {
    for (const QByteArray &body : {QByteArray(R"({"result":{},"interval":0})"), QByteArray(R"({"result":{}})")}) {
        n->interval = 30;
        env.reply("content.notify.notify2", body);
        ASSERT_EQ(env.run(*n, [&] { n->refresh(); }), 3);
        EXPECT_EQ(n->interval, 10) << body.constData();
    }
}

TEST_F(CountersTest, UnreadInfoChangesOnlyPrivateMessagesAndInterval) {
    n->intNewFansCount = 4;
    n->intNewGiftCount = 2;
    env.reply("content.pm.unreadinfo", R"({"total":"6","interval":"20","result":{"fans":0}})");
    ASSERT_EQ(env.run(*n, [&] { n->getPrivateMessageNotification(); }), 3);
    EXPECT_EQ(n->newPrivateMessage, 6);
    EXPECT_EQ(n->interval, 20);
    EXPECT_EQ(n->intNewFansCount, 4);
    EXPECT_EQ(n->intNewGiftCount, 2);
    EXPECT_EQ(env.last("content.pm.unreadinfo").queryValue("code"), "unreadinfo");
}

TEST_F(CountersTest, ErrorReplyChangesNothingAndPostsNothing) {
    n->intNewFansCount = 4;
    env.reply("content.notify.notify2", R"({"error":"x","code":"115","errmsg":"bad","result":{"fans":9}})");
    ASSERT_EQ(env.run(*n, [&] { n->refresh(); }), 4);
    EXPECT_EQ(n->intNewFansCount, 4);
    EXPECT_EQ(n->error().code(), 115);
    EXPECT_EQ(posts, 0);
}

TEST_F(CountersTest, CountersChangeOnTheMainThreadOnly) {
    // The parse step runs on the parse queue; the fields must still read the old value until
    // the main thread takes the reply, so a screen never sees half an update.
    env.reply("content.notify.notify2", R"({"result":{"fans":7}})");
    n->allocContext(Session::sharedSession());
    n->refresh();
    EXPECT_EQ(n->intNewFansCount, 0);
    ASSERT_TRUE(sv::test::waitUntil([&] { return n->context()->status() == 3; }));
    EXPECT_EQ(n->intNewFansCount, 7);
}

TEST_F(CountersTest, ClearAllKeepsGiftsAndTotalIgnoresFamilyApplications) {
    n->intNewAtMeCount = n->intNewCommentMe = n->intNewFansCount = 1;
    n->intNewGiftCount = 3;
    n->intNewApplyFamilyCount = 5;
    EXPECT_EQ(n->totalCount(), 6);
    n->clearAll();
    EXPECT_EQ(n->intNewGiftCount, 3);
    EXPECT_EQ(n->intNewApplyFamilyCount, 0);
    EXPECT_EQ(n->totalCount(), 3);
    EXPECT_EQ(posts, 1);
    n->clearFromFromNewGiftCount();
    EXPECT_EQ(n->totalCount(), 0);
    EXPECT_EQ(posts, 2);
}

struct VersionTest : ::testing::Test {
    ModelTestEnv env;
    void SetUp() override { KVersion::resetShared(); }
    void TearDown() override { KVersion::resetShared(); }
};

TEST(VersionCompare, NumbersNotText) {
    struct Case { const char *a, *b; int want; };
    const Case cases[] = {{"1.10", "1.9", 1}, {"2.0", "1.9", 1}, {"1.9", "1.9", 0}, {"1.9", "1.10", -1},
                          {"1.9.1", "1.9", 1}, {"1.9.0", "1.9", 0}, {"1.9A", "1.9a", 0}, {"10", "9.9.9", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(KVersion::compareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST_F(VersionTest, ReadsTheOfferAndComparesWithTheBundle) {
    env.reply("content.common.version_check", R"({"version":99,"changelog":"a#b","url":"http://x/dl"})");
    KVersion *v = KVersion::sharedVersion();
    ASSERT_EQ(env.run(*v, [&] { v->refresh(); }), 3);
    EXPECT_EQ(v->version, "99");
    EXPECT_EQ(v->changeLog, "a#b");
    EXPECT_EQ(v->downloadUrl, "http://x/dl");
    EXPECT_TRUE(v->isNewVersion());
    EXPECT_EQ(env.last("content.common.version_check").queryValue("os"), "ios");
}

TEST_F(VersionTest, ErrorReplyFailsWithServerCodeSoTheCheckIsRetried) {
    env.reply("content.common.version_check", R"({"error":"e","code":"202","errmsg":"API down"})");
    KVersion *v = KVersion::sharedVersion();
    ASSERT_EQ(env.run(*v, [&] { v->refresh(); }), 4);
    EXPECT_EQ(v->error().code(), 202);
    EXPECT_EQ(v->error().localizedDescription(), "API down");
    EXPECT_TRUE(v->version.isEmpty());
    EXPECT_FALSE(v->isNewVersion());
}

TEST(DeviceTokenText, GroupsOfFourBytes) {
    EXPECT_EQ(DeviceToken::tokenDescription(QByteArray::fromHex("0a1b2c3d4e5f6071")), "<0a1b2c3d 4e5f6071>");
    EXPECT_EQ(DeviceToken::tokenDescription(QByteArray::fromHex("0a1b2c")), "<0a1b2c>");
}

TEST(DeviceTokenPost, EmptyNameIsSentAsAnonymousWithDeviceInfo) {
    ModelTestEnv env;
    env.reply("content.common.upload_pushtoken", R"({"result":"ok"})");
    DeviceToken t;
    fnd::Value info = fnd::Value::dictionary();
    info.set("version", "1.0");
    info.set("market", "app_store");
    ASSERT_EQ(env.run(t, [&] { t.postTokenWithName(QByteArray::fromHex("0a1b2c3d"), QString(), info); }), 3);
    const auto req = env.last("content.common.upload_pushtoken");
    EXPECT_EQ(req.queryValue("username"), "Anonymous");
    EXPECT_EQ(req.formValue("dev_token"), "<0a1b2c3d>");
    EXPECT_EQ(req.formValue("market"), "app_store");
    EXPECT_EQ(req.formValue("__API__[charset]"), "utf-8");
}

TEST(ShareLog, PlatformCodesAndCurrentUser) {
    ModelTestEnv env;
    env.reply("content.log.sharelog", R"({"result":"ok"})");
    ModelTestEnv::setUser("77", "Bob");
    const std::pair<int, const char *> cases[] = {{1, "WEIXIN"}, {2, "SINA"}, {3, "QQWEIBO"}, {0, "QQ"}, {5, "QQ"}};
    for (const auto &[code, name] : cases) {
        ThirdPlatformSnsLog log;
        ASSERT_EQ(env.run(log, [&] { log.sendThirdPlathomSNSLogWithTid("123", code); }), 3);
        const auto req = env.last("content.log.sharelog");
        EXPECT_EQ(req.queryValue("dest"), name);
        EXPECT_EQ(req.queryValue("tid"), "123");
        EXPECT_EQ(req.queryValue("uid"), "77");
        EXPECT_EQ(req.queryValue("nickname"), "Bob");
    }
    ModelTestEnv::setUser("0");
    ThirdPlatformSnsLog log;
    ASSERT_EQ(env.run(log, [&] { log.sendThirdPlathomSNSLogWithTid("9", 1); }), 3);
    EXPECT_EQ(env.last("content.log.sharelog").queryValue("uid"), "0");
    EXPECT_TRUE(env.last("content.log.sharelog").queryValue("nickname").isNull());
}

}  // namespace
