// The legacy server API object and the models no current screen reaches.

#include "ApiConfig.h"
#include "Files.h"
#include "HomePage.h"
#include "KURL.h"
#include "LaunchViewProperty.h"
#include "MainCategory.h"
#include "Match.h"
#include "ModelTestEnv.h"
#include "PZRAPI.h"
#include "RequestObj.h"
#include "TestSupport.h"
#include "Paths.h"

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

TEST(LegacyApi, FixedTableOnRoleHosts) {
    PZRAPI api;
    const QString h = ApiConfig::apiHost();
    // Each role's host is a setting of the bundle; the shipped ones are paths on the API host.
    struct Case { const char *key, *path; };
    const Case cases[] = {{"content.url.lyric", "/legacy/lyric/kg/php/getlrcx.php"},
                          {"content.url.song", "/legacy/api/kg/php/getsong.php"},
                          {"content.url.singerpic", "/legacy/singerpic/star_header.php"},
                          {"content.search.song", "/legacy/search/kg/php/bzsearch.php"},
                          {"content.upload.upload2", "/legacy/upload/upload/upload.php"},
                          {"content.category.aod_yq", "/legacy/category/singer/categoryv3.php"},
                          {"content.album.user_delimages", "/legacy/pic/upload/user.php"},
                          {"content.common.version_check", "/legacy/posts/app/version_check.php?os=ios"},
                          {"content.log.activelog", "/legacy/log/log/activate.php"},
                          {"content.pm.unreadinfo", "/legacy/chat/msg/msg.php"},
                          {"content.user.user_friends", "/legacy/chat/msg/relation.php"},
                          {"content.anything.else", "/legacy/posts/quon/api.php"}};
    for (const Case &c : cases)
        EXPECT_EQ(api.urlForApiKey(c.key), h + c.path) << c.key;
    EXPECT_EQ(api.urlForApiKey("api_default"), h + "/legacy/api");
    EXPECT_TRUE(api.isURLStatic("content.url.song"));
    EXPECT_FALSE(api.isURLStatic("content.user.getface"));
    EXPECT_TRUE(api.hasFollowedAPI("content.upload.upload_request2"));
    EXPECT_TRUE(api.hasListForApiKey("content.upload.upload2"));
}

TEST(LegacyApi, HostsComeFromTheBundleSettings) {
    const QString shipped = fnd::paths::bundle();
    const QString dir = sv::test::tempDir() + QStringLiteral("/bundle");
    fnd::files::createDirectories(dir);
    fnd::Value hosts = fnd::Value::dictionary();
    hosts.set("lyric", "https://lyrics.example/");
    hosts.set("chat", "/chat");
    hosts.set("posts", "ftp://not.a.web.host");   // refused: the API host serves instead
    fnd::Value root = fnd::Value::dictionary();
    root.set("legacy_hosts", hosts);
    ASSERT_TRUE(fnd::files::writeAtomically(dir + QStringLiteral("/url_config.plist"), root.toPlist()));
    fnd::paths::setBundle(dir);
    PZRAPI api;
    fnd::paths::setBundle(shipped);
    const QString h = ApiConfig::apiHost();
    EXPECT_EQ(api.urlForApiKey("content.url.lyric"), "https://lyrics.example/kg/php/getlrcx.php");
    EXPECT_EQ(api.urlForApiKey("content.pm.add"), h + "/chat/msg/msg.php");
    EXPECT_EQ(api.urlForApiKey("content.user.info"), h + "/quon/api.php");
    EXPECT_EQ(api.urlForApiKey("content.log.snslog"), h + "/log/sns.php");   // no setting: the API host
    fnd::Value reply = fnd::Value::dictionary();
    reply.set("lrcpath", "x/1.lrc");
    reply.set("face", "https://cdn/f.jpg");
    const fnd::Value done = api.completeAddresses("content.url.song", reply);
    EXPECT_EQ(done.QVMStringForKey("lrcpath"), "https://lyrics.example/lrcx/x/1.lrc");
    EXPECT_EQ(done.QVMStringForKey("face"), "https://cdn/f.jpg");
}

TEST(LegacyApi, AuthCarriesNameAndDigestButNoSig) {
    PZRAPI api;
    EXPECT_EQ(api.authParam().QVMStringForKey("__API__[username]"), "");
    api.setAuth(QStringLiteral("bob"), QStringLiteral("0123abcd"));
    fnd::Value sig = fnd::Value::dictionary();
    sig.set("sig", "secret");
    api.setAuth(sig);
    api.removeVerfication();
    const fnd::Value a = api.authParam();
    EXPECT_EQ(a.QVMStringForKey("__API__[username]"), "bob");
    EXPECT_EQ(a.QVMStringForKey("__API__[password]"), "0123abcd");
    EXPECT_FALSE(a.contains("sig"));
    EXPECT_EQ(a.QVMStringForKey("__API__[output]"), "json");
}

TEST(LegacyApi, ErrorTestAndDefaultRow) {
    ModelTestEnv env;
    PZRAPI api;
    RequestObj model;
    EXPECT_TRUE(api.didAPIhasErrorJson("content.user.info", &model, fnd::Value()));
    EXPECT_EQ(model.error().code(), 17);
    EXPECT_EQ(model.error().domain(), "PZRAPI");
    RequestObj other;
    EXPECT_FALSE(api.didAPIhasErrorJson("content.user.info", &other, fnd::Value::fromJson(R"({"error":"x","code":"24"})")));
    EXPECT_FALSE(api.didAPIhasErrorJson("content.log.snslog", &other, fnd::Value()));
    EXPECT_TRUE(api.didAPIhasErrorJson("content.user.info", &other, fnd::Value::fromJson(R"({"result":"api is ok"})")));
    fnd::Value addition = fnd::Value::dictionary();
    addition.set("page", "2");
    RequestObj plain;
    const KURLList list = api.parse("content.common.config", &plain, addition, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->getParameter.QVMStringForKey("page"), "2");
    EXPECT_FALSE(list[0]->getParameter.contains("tag"));
}

struct UnreachedTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(UnreachedTest, MainCategoryKeepsAndFallsBackToItsFile) {
    env.reply("content.category.aod_yq", R"({"normal":[{"api":"2","url":"u","title":"T","image":"i"}],"tuijian":[{"title":"R"}]})");
    MainCategory c;
    ASSERT_EQ(env.run(c, [&] { c.refresh(); }), 3);
    ASSERT_EQ(c.itemList_normal.size(), 1u);
    EXPECT_EQ(c.itemList_normal[0].api_type, 2);
    EXPECT_EQ(c.itemList_normal[0].img_url, "i");
    EXPECT_EQ(c.itemList_recommand.size(), 1u);
    EXPECT_TRUE(fnd::files::exists(MainCategory::cacheFile()));
    env.replyRaw("content.category.aod_yq", 500, "down");
    MainCategory again;
    ASSERT_EQ(env.run(again, [&] { again.refresh(); }), 3);   // finished from the stored copy
    EXPECT_EQ(again.itemList_normal.size(), 1u);
}

TEST_F(UnreachedTest, MatchStatesAndSignup) {
    env.reply("content.category.match", R"({"matchs":[
        {"mid":"1","title":"A","status":"signup","signup":{"url_info":"info1","url_signup":"http://s?x=1"}},
        {"mid":"2","status":"ing","ing":{"url_info":"info2","items":[{"url":"w","data_type":4}]}},
        {"mid":"3","status":"weird"}],"user":[{"issignup":"1","tag":"t"}]})");
    Match m;
    ASSERT_EQ(env.run(m, [&] { m.refresh(); }), 3);
    ASSERT_EQ(m.allItems.size(), 3u);
    EXPECT_EQ(m.allItems[0].status, 1);
    EXPECT_TRUE(m.allItems[0].isSignuped);
    EXPECT_EQ(m.allItems[1].status, 2);
    EXPECT_EQ(m.allItems[1].items.size(), 1u);
    EXPECT_FALSE(m.allItems[1].isSignuped);
    EXPECT_EQ(m.allItems[2].status, 0);
    EXPECT_EQ(m.currentInfoUrl(), "info1");
    EXPECT_TRUE(m.currentSignupUrl().startsWith("http://s?x=1&tag="));
}

TEST_F(UnreachedTest, HomePageUsersAndPaging) {
    env.reply("content.common.home", R"({"tag":"h1","singer":{"result":{"users":[{"uid":"5"}]}},
        "song":{"result":{"list":[{"id":"9"}]}},"recent":{"result":{"list":[]}}})");
    HomePage h;
    ASSERT_EQ(env.run(h, [&] { h.refresh(); }), 3);
    EXPECT_EQ(env.last("content.common.home").queryValue("page"), "1");
    EXPECT_EQ(env.last("content.common.home").queryValue("limit"), "20");
    EXPECT_EQ(h.topUsers.size(), 1u);
    EXPECT_EQ(h.topFCs.size(), 1u);
    EXPECT_EQ(h.page, 2);
    ASSERT_EQ(env.run(h, [&] { h.gotoNextPage(); }), 3);
    EXPECT_EQ(env.last("content.common.home").queryValue("tag"), "h1");
    HomePage c;
    c.fromDict(h.toDict());
    EXPECT_EQ(c.topUsers.size(), 1u);
    LaunchViewProperty l;
    env.reply("content.common.flashscreen", R"({"error":"e","code":"17"})");
    ASSERT_EQ(env.run(l, [&] { l.refresh(); }), 4);
}

}  // namespace
