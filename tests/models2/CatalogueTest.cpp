// Catalogue models: channels, singers, the square list, name checks and the self-owned share log.

#include "Channel.h"
#include "Song.h"
#include "CheckLegal.h"
#include "ModelTestEnv.h"
#include "Singer.h"
#include "SingerList.h"
#include "SnsLogRequest3.h"
#include "Square.h"
#include "TestSupport.h"

#include <QPointer>

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

// Checks how the catalogue models turn their fields into request parameters and replies into
// pages, songs, singers and verdicts. A test usually registers a reply under an API key, starts
// the model's call through env.run, which returns the closing status (3 for success, 4 for
// failure), and then inspects the model and the last request sent. The reply has to be registered
// before the call. GoogleTest builds a new fixture for each test, so env and its server state are
// not shared between tests.
struct CatalogueTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(CatalogueTest, HotListPagesFromHitInfo) {
    env.reply("content.hot.banzou", R"({"hitinfo":{"hit":45,"rn":20,"pn":0},"title":"Hot",
        "songs":[{"bzid":"1","name":"a"},{"bzid":"2","name":"b"}],"other":{"title":"More","songs":[{"bzid":"3"}]}})");
    Channel c;
    c.initWithURLAndTitle(QString(), "hot");
    c.type = 4;
    ASSERT_EQ(env.run(c, [&] { c.refresh(); }), 3);
    auto req = env.last("content.hot.banzou");
    EXPECT_EQ(req.queryValue("type"), "banzou");
    EXPECT_TRUE(req.queryValue("key").isNull());
    EXPECT_EQ(req.queryValue("rn"), "20");
    EXPECT_EQ(req.queryValue("pn"), "0");
    EXPECT_EQ(c.total, 45);
    // 45 hits at 20 per page round up to 3 pages.
    EXPECT_EQ(c.pageCount, 3);
    EXPECT_EQ(c.pageNumber, 1);   // the reply's "pn" plus one
    EXPECT_EQ(c.title, "Hot");
    ASSERT_EQ(c.songs.size(), 2u);
    EXPECT_EQ(c.songs[1]->bzid(), "2");
    EXPECT_EQ(c.songs[1]->name(), "b");
    EXPECT_EQ(c.other.title, "More");
    ASSERT_EQ(c.other.songs.size(), 1u);
    EXPECT_EQ(c.other.songs[0]->bzid(), "3");
    EXPECT_TRUE(c.hasMoreData());

    // A page size of 0 must not be divided by: the page count becomes 0, which also ends paging
    // even though 45 hits are reported.
    env.reply("content.hot.banzou", R"({"hitinfo":{"hit":45,"rn":0,"pn":1},"songs":[]})");
    ASSERT_EQ(env.run(c, [&] { c.gotoNextPage(); }), 3);
    // pageNumber counts from 1 and "pn" from 0, so the current pageNumber, 1, is already the "pn"
    // of the next page.
    EXPECT_EQ(env.last("content.hot.banzou").queryValue("pn"), "1");
    EXPECT_EQ(c.pageCount, 0);
    EXPECT_FALSE(c.hasMoreData());
}

TEST_F(CatalogueTest, SearchKindsSendTheirOwnParameters) {
    struct Case { int type; const char *key, *param; };
    // The type selects both the API key and the name of the parameter that carries the search
    // text; types 1 and 3 share the same pair.
    const Case cases[] = {{0, "content.search.singer", "query"}, {1, "content.search.song", "song"},
                          {3, "content.search.song", "song"}, {2, "content.search.search_all", "all"}};
    for (const Case &k : cases) {
        env.reply(k.key, R"({"songs":[]})");
        Channel c;
        c.type = k.type;
        c.key = "周";
        fnd::Value extra = fnd::Value::dictionary();
        extra.set("rn", "5");
        ASSERT_EQ(env.run(c, [&] { c.refresh(extra); }), 3) << k.key;
        const auto req = env.last(k.key);
        EXPECT_EQ(req.queryValue(k.param), "周") << k.key;
        EXPECT_EQ(req.queryValue("rn"), "5");   // extra parameters override
    }
}

TEST_F(CatalogueTest, ErrorReplyFailsAndDoesNotAdvance) {
    // The code arrives as text and must still be read as the number 202.
    env.reply("content.search.song", R"({"error":"e","code":"202","errmsg":"busy"})");
    Channel c;
    c.type = 1;
    ASSERT_EQ(env.run(c, [&] { c.refresh(); }), 4);
    EXPECT_EQ(c.error().code(), 202);
    EXPECT_EQ(c.pageNumber, 0);
}

// A channel filled from stored songs has no hit count to page by, so it claims one page beyond the
// current one, which keeps hasMoreData true.
TEST_F(CatalogueTest, CacheFillOffersOneMorePage) {
    Channel c;
    auto song = RequestObj::makeShared<Song>();
    song->fillFromDetails(fnd::Value{{"bzid", "1"}, {"name", "a"}});
    c.fillWithArray({song});
    EXPECT_EQ(c.pageNumber, 1);
    EXPECT_EQ(c.pageCount, 2);
    EXPECT_TRUE(c.hasMoreData());
    Channel d;
    d.fromDict(c.toDict());
    ASSERT_EQ(d.songs.size(), 1u);
    EXPECT_EQ(d.songs[0]->bzid(), "1");
    EXPECT_EQ(d.songs[0]->name(), "a");
    // A total of 21 at 20 per page gives the same two pages as the pageCount above.
    EXPECT_EQ(d.total, 21);
}

TEST_F(CatalogueTest, StaticChannelGoesToTheSelectedItem) {
    env.server().setJson("/lists/a", R"({"head":{"title":"A","items":[{"url":"x","data_type":5}]},"songs":[{"bzid":"9"}]})");
    Channel c;
    c.type = 5;
    RadioItem item;
    // The item holds a full address, so the request goes straight to that path instead of through
    // an API key.
    item.url = env.server().baseUrl() + "/lists/a";
    item.dataType = 5;
    c.items.push_back(item);
    ASSERT_EQ(env.run(c, [&] { c.selectItem(0); }), 3);
    EXPECT_EQ(env.server().requests().back().path, "/lists/a");
    EXPECT_EQ(c.title, "A");
    EXPECT_EQ(c.songs.size(), 1u);
}

TEST(SingerTest, FromText) {
    const Singer s = Singer::singerFromString("周杰伦\tZ");
    EXPECT_EQ(s.name, "周杰伦");
    EXPECT_EQ(s.character, "Z");
    // The text must split into exactly two parts at the tab; with no tab or with two, the result
    // has a null name.
    EXPECT_TRUE(Singer::singerFromString("no tab").name.isNull());
    EXPECT_TRUE(Singer::singerFromString("a\tb\tc").name.isNull());
}

TEST_F(CatalogueTest, SingerListAppendsFromArrays) {
    SingerList list;
    // No path has been set yet, so there is nothing to ask; the refresh further down sends a
    // request only after setDirectAPIPath.
    EXPECT_TRUE(env.sendsNothing(list, [&] { list.refresh(false); }));
    // The trailing 7 is not a dictionary and is skipped, so this array adds two singers. The
    // numeric count is kept as text.
    const fnd::Value reply = fnd::Value::fromJson(R"([{"singer":"A","count":3,"index":"a","image":"i"},{"singer":"B"},7])");
    list.fillFromArray("api_url_static", reply);
    // The key decides which field holds the name: here "name" wins over "singer", giving C. The
    // entry is appended, making three.
    list.fillFromArray("content.search.search_all", fnd::Value::fromJson(R"([{"name":"C","singer":"x"}])"));
    ASSERT_EQ(list.singers.size(), 3u);
    EXPECT_EQ(list.singers[0].name, "A");
    EXPECT_EQ(list.singers[0].numSong, "3");
    EXPECT_EQ(list.singers[0].character, "a");
    EXPECT_EQ(list.singers[2].name, "C");
    env.server().setJson("/singers", R"({"error":"e","code":"501","errmsg":"gone"})");
    list.setDirectAPIPath(env.server().baseUrl() + "/singers");
    ASSERT_EQ(env.run(list, [&] { list.refresh(true); }), 4);
    EXPECT_EQ(list.error().code(), 501);
    // A failed refresh leaves the list as it was.
    EXPECT_EQ(list.singers.size(), 3u);
}

TEST_F(CatalogueTest, NameCheckSetsIsLegal) {
    CheckLegal check;
    env.reply("content.user.checknickname", R"({"result":"ok"})");
    ASSERT_EQ(env.run(check, [&] { check.checkString(1, "Nick"); }), 3);
    EXPECT_TRUE(check.isLegal);
    auto req = env.last("content.user.checknickname");
    EXPECT_EQ(req.queryValue("nickname"), "Nick");
    EXPECT_EQ(req.queryValue("code"), "checkuser");
    env.reply("content.user.checkusername", R"({"error":"e","code":"-3","errmsg":"taken"})");
    // Reuses the object whose isLegal is already true, so the refusal has to reset it. The server
    // refuses a name with an error reply, which is why the status is 4.
    ASSERT_EQ(env.run(check, [&] { check.checkString(0, "user1"); }), 4);
    EXPECT_FALSE(check.isLegal);
    EXPECT_EQ(env.last("content.user.checkusername").queryValue("username"), "user1");
    // Only kinds 0 (username) and 1 (nickname) are exercised with a request; kind 2 sends none.
    EXPECT_TRUE(env.sendsNothing(check, [&] { check.checkString(2, "x"); }));
}

TEST_F(CatalogueTest, SquareRefreshAsksTheTopList) {
    env.reply("content.category.toplist", R"({"items":[{"url":"u","data_type":1}]})");
    Square sq;
    ASSERT_EQ(env.run(sq, [&] { sq.refresh(); }), 3);
    EXPECT_EQ(sq.items.size(), 1u);
}

TEST_F(CatalogueTest, ShareLogReportOwnsItself) {
    env.replyRaw("content.log.snslog", 200, "");
    fnd::Value params = fnd::Value::dictionary();
    params.set("bzid", "12");
    // QPointer turns null when its object is destroyed, so the wait below can watch the request
    // delete itself without touching freed memory.
    QPointer<SnsLogRequest3> r = SnsLogRequest3::send(params);
    ASSERT_TRUE(sv::test::waitUntil([&] { return r.isNull(); }));
    // Read from the server's record, since the request object no longer exists.
    EXPECT_EQ(env.last("content.log.snslog").queryValue("bzid"), "12");
}

}  // namespace
