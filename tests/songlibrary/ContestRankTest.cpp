// The ranking list and the contest page against the local server: the stored board shown at
// once and replaced by a refresh, a failed refresh that keeps the rows, the rows' figures, and
// the contest page that follows the contest's state.

#include "DareVizozuMostPopularSongView.h"
#include "ImageView.h"
#include "LFWebView.h"
#include "Match.h"
#include "MatchViewController.h"
#include "RankViewController.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "Session.h"
#include "SingerClassCell.h"
#include "SingerInfoViewController.h"
#include "Square.h"
#include "SongContext.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UITableViewCustomer.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
QByteArray board(const QStringList &titles) {
    QByteArray items;
    for (const QString &t : titles)
        items += (items.isEmpty() ? "" : ",") + QByteArray(R"({"url":"u","data_type":1,"access_type":9,"title":")") + t.toUtf8() + "\"}";
    return R"({"items":[)" + items + "]}";
}
QStringList titles(const RankViewController &screen) {
    QStringList out;
    for (const auto &i : screen.rankArray())
        out << i.title;
    return out;
}
}  // namespace

TEST(OlderViews, RankingShowsTheStoredBoardThenTheFreshOne) {
    StudioTestEnv env;
    {   // a board stored by an earlier visit
        Square stored;
        RadioItem a;
        a.title = QStringLiteral("旧榜");
        stored.items = {a};
        Session::sharedSession()->setCacheObject(RankViewController::kCacheSlot, stored);
    }
    env.server().setRaw(StudioTestEnv::pathFor("content.category.toplist"), 500, "oops", "text/plain");
    auto *screen = new RankViewController;
    common::pushView(env.root(), screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->rankArray().empty(); }, 10));
    EXPECT_EQ(titles(*screen), QStringList{"旧榜"});
    EXPECT_EQ(common::activityIndicatorBox(screen), nullptr);
    // The failed refresh keeps the rows.
    ASSERT_TRUE(waitUntil([&] { return screen->square()->context() && screen->square()->context()->status() == 4; }, 20));
    EXPECT_EQ(titles(*screen), QStringList{"旧榜"});

    env.reply("content.category.toplist", board({"一", "二", "三", "四", "五", "六"}));
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitUntil([&] { return screen->rankArray().size() == 6; }, 20));
    EXPECT_EQ(screen->title(), "排名");
    UITableViewCustomer *table = screen->rankTableView();
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::make(0, 0)).height(), 77);
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::make(1, 0)).height(), 64);
    auto *cell = qobject_cast<SingerClassCell *>(screen->cellForRowAtIndexPath(table, ui::IndexPath::make(2, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "RankCell");
    ui::Screenshot::save(env.window(), sv::test::artifactDir() + "/ranking_list.png");

    // The fresh board is stored for the next visit.
    Square again;
    Session::sharedSession()->fillWithCache(RankViewController::kCacheSlot, again);
    EXPECT_EQ(again.items.size(), 6u);
}

TEST(OlderViews, ContestPageFollowsTheContestState) {
    StudioTestEnv env;
    env.server().setRaw("/match/info", 200, "<html><body>报名啦</body></html>", "text/html");
    const QString info = env.url("/match/info");
    env.reply("content.category.match", R"({"matchs":[{"mid":"1","status":"signup","signup":{"url_info":")" + info.toUtf8() + R"(","url_signup":"x"}}]})");
    auto *screen = new MatchViewController;
    common::pushView(env.root(), screen);
    ASSERT_TRUE(waitUntil([&] { return screen->allViews().contains("1"); }, 20));
    ui::View *signup = screen->allViews().value("1");
    EXPECT_EQ(signup->superview(), screen->baseView());
    EXPECT_EQ(signup->bounds(), screen->baseView()->bounds());
    auto *web = qobject_cast<LFWebView *>(signup->viewWithTag(1));
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(waitUntil([&] { return web->currentURL() == QUrl(info); }, 20));

    // Running: the sign-up page leaves the screen, an empty page takes its place.
    env.reply("content.category.match", R"({"matchs":[{"mid":"1","status":"ing","ing":{"url_info":"i","items":[]}}]})");
    screen->viewWillAppear(false);
    ASSERT_TRUE(waitUntil([&] { return screen->allViews().contains("2"); }, 20));
    EXPECT_EQ(signup->superview(), nullptr);
    EXPECT_TRUE(screen->allViews().value("2")->subviews().isEmpty());

    // The two views without behaviour of their own.
    DareVizozuMostPopularSongView panel;
    EXPECT_EQ(panel.asyImageViewSinger2()->frame().left(), 160);
    SingerInfoViewController singer;
    EXPECT_EQ(singer.screenClassName(), "SingerInfoViewController");
}
