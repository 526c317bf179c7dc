// Boards, the combined search, problem reports and feature switches.

#include "Channel.h"
#include "FeedBack.h"
#include "ModelTestEnv.h"
#include "WeiBoList.h"
#include "WeiBo.h"
#include "Song.h"
#include "Account.h"
#include "OnOffSwitch.h"
#include "SongSearchIndex.h"
#include "RadioRequestObj.h"
#include "SquareV3.h"
#include "UserList.h"

#include <QThread>

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

struct HomePlazaTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(HomePlazaTest, BoardBlocksByTypeAndDataType) {
    env.reply("content.category.board", R"({"tag":"v7","items":[
        {"type":"adv","title":"Ads","items":[{"url":"a","data_type":14}]},
        {"title":"NoType","items":[]},
        {"type":"square","title":"Sq"},
        {"type":"square_item","data_type":2,"title":"People","url":"http://p","access_type":2,"view_type":1,
         "result":{"page":1,"users":[{"uid":"3"}]}},
        {"type":"square_item","data_type":5,"title":"Songs","url":"http://s",
         "result":{"hitinfo":{"hit":2,"rn":20,"pn":0},"songs":[{"bzid":"1"}]}},
        {"type":"square_item","data_type":4,"title":"Works","url":"http://w","access_type":2,
         "result":{"topics":[{"tid":"77","uid":"5","type":"first"}]}},
        {"type":"square_item","data_type":16,"title":"Dropped"},
        {"type":"square_item","data_type":99,"title":"Nothing"},
        {"type":"other"}]})");
    SquareV3 board;
    ASSERT_EQ(env.run(board, [&] { board.refreshWithSquare(); }), 3);
    ASSERT_EQ(board.allItems.size(), 6u);
    EXPECT_EQ(board.allItems[0].type, 1);
    EXPECT_EQ(board.allItems[0].rrobj->dataType, 8);
    EXPECT_EQ(board.allItems[0].rrobj->title, "Ads");
    EXPECT_EQ(board.allItems[0].rrobj->items.size(), 1u);
    EXPECT_EQ(board.allItems[1].type, 2);
    EXPECT_EQ(board.allItems[2].type, 2);
    const auto &people = board.allItems[3];
    EXPECT_EQ(people.type, 3);
    auto *users = dynamic_cast<UserList *>(people.rrobj.get());
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->userList.size(), 1u);
    EXPECT_EQ(users->userList[0]->uid(), "3");
    EXPECT_EQ(users->userList[0]->thread(), QThread::currentThread());
    EXPECT_EQ(users->dataType, 2);
    EXPECT_EQ(users->accessType, 2);
    EXPECT_EQ(users->viewType, 1);
    EXPECT_EQ(users->title, "People");
    EXPECT_EQ(users->directAPIPath(), "http://p");
    EXPECT_EQ(users->thread(), QThread::currentThread());   // made on the parse queue, lives here
    auto *songs = dynamic_cast<Channel *>(board.allItems[4].rrobj.get());
    ASSERT_NE(songs, nullptr);
    ASSERT_EQ(songs->songs.size(), 1u);
    EXPECT_EQ(songs->songs[0]->bzid(), "1");
    EXPECT_EQ(songs->total, 2);
    EXPECT_EQ(songs->directAPIPath(), "http://s");
    auto *works = dynamic_cast<WeiBoList *>(board.allItems[5].rrobj.get());
    ASSERT_NE(works, nullptr);
    EXPECT_EQ(board.allItems[5].type, 3);
    EXPECT_EQ(works->dataType, 4);
    EXPECT_EQ(works->title, "Works");
    EXPECT_EQ(works->directAPIPath(), "http://w");
    ASSERT_EQ(works->weiboList().size(), 1u);
    EXPECT_EQ(works->weiboList()[0]->tid(), "77");
    EXPECT_EQ(board.tag(), "v7");

    // The tag goes back, and the cache form rebuilds the blocks.
    env.reply("content.category.board", R"({"items":[]})");
    ASSERT_EQ(env.run(board, [&] { board.refreshWithSquare(); }), 3);
    EXPECT_EQ(env.last("content.category.board").queryValue("tag"), "v7");
}

TEST_F(HomePlazaTest, BoardCacheFormRoundTrips) {
    env.reply("content.category.aod_yq", R"({"items":[{"type":"adv","title":"A","items":[{"url":"u","data_type":1}]},
        {"type":"square_item","data_type":2,"title":"P","result":{"users":[{"uid":"3"}]}},
        {"type":"square_item","data_type":4,"title":"W","result":{"topics":[]}}]})");
    SquareV3 board;
    ASSERT_EQ(env.run(board, [&] { board.refresh(); }), 3);
    SquareV3 copy;
    copy.fromDict(board.toDict());
    ASSERT_EQ(copy.allItems.size(), 3u);
    EXPECT_NE(dynamic_cast<WeiBoList *>(copy.allItems[2].rrobj.get()), nullptr);
    EXPECT_EQ(copy.allItems[0].type, 1);
    EXPECT_EQ(copy.allItems[0].rrobj->items.size(), 1u);
    EXPECT_NE(dynamic_cast<UserList *>(copy.allItems[1].rrobj.get()), nullptr);
}

TEST_F(HomePlazaTest, BoardErrorReplyFailsInsteadOfEmptyingTheBoard) {
    env.reply("content.category.board", R"({"error":"e","code":"530","errmsg":"System error"})");
    SquareV3 board;
    ASSERT_EQ(env.run(board, [&] { board.refreshWithSquare(); }), 4);
    EXPECT_EQ(board.error().code(), 530);
}

TEST_F(HomePlazaTest, SearchStartsAtTwentyAndKeepsSingersWithoutSingerObject) {
    env.reply("content.search.search_all", R"({"song":{"hitinfo":{"hit":41,"rn":20,"pn":0},"songs":[{"bzid":"1"}]},
        "singer":{"singer":[{"name":"A","singer":"x"}]}})");
    SongSearchIndex s;
    s.key = "ab";
    ASSERT_EQ(env.run(s, [&] { s.refresh(); }), 3);
    auto req = env.last("content.search.search_all");
    EXPECT_EQ(req.queryValue("rn"), "20");
    EXPECT_EQ(req.queryValue("pn"), "0");
    EXPECT_EQ(req.queryValue("query"), "ab");
    EXPECT_EQ(s.total, 41);
    EXPECT_EQ(s.pageCount, 3);
    EXPECT_EQ(s.page, 1);
    ASSERT_EQ(s.singers.size(), 1u);
    EXPECT_EQ(s.singers[0].name, "A");
    env.reply("content.search.search_all", R"({"song":{"songs":[{"bzid":"2"},{"bzid":"3"}]}})");
    ASSERT_EQ(env.run(s, [&] { s.gotoNextPage(); }), 3);
    EXPECT_EQ(env.last("content.search.search_all").queryValue("pn"), "1");
    ASSERT_EQ(s.songs.size(), 2u);
    EXPECT_EQ(s.songs[1]->bzid(), "3");
    EXPECT_EQ(s.singers.size(), 1u);
    env.reply("content.search.search_all", R"({"error":"e","code":"202","errmsg":"x"})");
    ASSERT_EQ(env.run(s, [&] { s.gotoNextPage(); }), 4);
    EXPECT_EQ(s.page, 2);
}

TEST_F(HomePlazaTest, ReportsSendTheirFieldsInOrder) {
    env.reply("content.feedback.report", R"({})");
    env.reply("content.feedback.lyrc_error", R"({"error":"x"})");
    FeedBack f;
    EXPECT_TRUE(env.sendsNothing(f, [&] { f.reportIssue(3); }));
    f.fromUid = "1";
    f.toUid = "2";
    f.reportReason = "spam";
    f.roomID = "77";
    ASSERT_EQ(env.run(f, [&] { f.reportIssue(3); }), 3);
    auto req = env.last("content.feedback.report");
    EXPECT_EQ(req.queryValue("fromUid"), "1");
    EXPECT_EQ(req.queryValue("toUid"), "2");
    EXPECT_TRUE(req.queryValue("toNickName").isNull());
    EXPECT_TRUE(req.queryValue("ReportReason").isNull());   // the list ends at the missing nickname
    EXPECT_EQ(req.queryValue("rid"), "77");
    f.bzid = "55";
    ASSERT_EQ(env.run(f, [&] { f.reportIssue(1); }), 3);   // any reply counts as finished
    EXPECT_EQ(env.last("content.feedback.lyrc_error").queryValue("bzid"), "55");
    EXPECT_TRUE(env.sendsNothing(f, [&] { f.reportIssue(7); }));
}

TEST_F(HomePlazaTest, SwitchesMissingReadNo) {
    OnOffSwitch sw;
    EXPECT_TRUE(sw.iadBannerShow);
    EXPECT_TRUE(sw.isShowSINAWEIBO);
    env.reply("content.common.property", R"({"result":{"3g_video":"1","login":{"qq":true},
        "room_restrict":{"talk_interval":["0","5"],"level_restrict":"bad"}}})");
    ASSERT_EQ(env.run(sw, [&] { sw.checkIadBannerShow(); }), 3);
    EXPECT_FALSE(sw.iadBannerShow);
    EXPECT_TRUE(sw.isVideoShowOn3G);
    EXPECT_TRUE(sw.isShowQQ);
    EXPECT_FALSE(sw.isShowSINAWEIBO);
    EXPECT_EQ(sw.getRoomRestricts(0).count(), 2);
    EXPECT_TRUE(sw.getRoomRestricts(1).isArray());
    EXPECT_EQ(sw.getRoomRestricts(1).count(), 0);
    EXPECT_EQ(sw.getRoomRestricts(2).count(), 0);
    EXPECT_TRUE(sw.getRoomRestricts(3).isNull());
    EXPECT_FALSE(env.last("content.common.property").formValue("__API__[output]").isNull());
}

TEST(ShippedFixtures, BoardAndSwitchesParse) {
    ModelTestEnv env(true);
    SquareV3 board;
    ASSERT_EQ(env.run(board, [&] { board.refreshWithSquare(); }), 3);
    // Banners, the plaza's tiles, and a list of singers.
    ASSERT_EQ(board.allItems.size(), 3u);
    EXPECT_EQ(board.allItems[0].type, 1);
    EXPECT_EQ(board.allItems[1].type, 2);
    ASSERT_TRUE(board.allItems[1].rrobj);
    EXPECT_GE(board.allItems[1].rrobj->items.size(), 7u);
    EXPECT_NE(dynamic_cast<UserList *>(board.allItems[2].rrobj.get()), nullptr);
    OnOffSwitch sw;
    ASSERT_EQ(env.run(sw, [&] { sw.checkIadBannerShow(); }), 3);
    EXPECT_TRUE(sw.isShowQQ);
    EXPECT_EQ(sw.getRoomRestricts(0).count(), 3);
}

}  // namespace
