// A match room's ranking and score panel against the devserver's match scores (room 1005 of the
// fixtures): the ranked user's own place and the ten rows, row taps (own row: nothing; another:
// the card), sharing a picture of the list; an unranked user's invitation and refused share; a
// failed ranking's toast; the score panel filled from the latest turn, sharing (type 1) and
// closing. PNGs in build/test-artifacts/live.

#include "PanelTestEnv.h"

#include "ApiTestSupport.h"
#include "Button.h"
#include "Font.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LiveRoomRankCellView.h"
#include "LiveRoomRankViewController.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "NavigationController.h"
#include "Room.h"
#include "ScoreShowView.h"
#include "Screenshot.h"
#include "TableView.h"
#include "UserHeadViewController.h"

#include <QImage>

namespace {

using paneltest::toast;

// Each test signs in as one user, opens the ranking with openRanking and then calls the screen's
// table methods itself, so header, rows and taps are made on request and need neither scrolling
// nor touch.
class MatchRankTest : public paneltest::PanelTest {
protected:
    MatchRankTest() : PanelTest({"content.live.roomrank", "content.live.songscore", "content.user.relationship"}) {}

    // Signs in before the screen is made, because the ranking asked for on opening carries the
    // signed-in user's own place. Gives null when the factory makes another class, so callers
    // assert the result first.
    LiveRoomRankViewController *openRanking(const QString &uid) {
        const QString rid = QStringLiteral("1005");
        paneltest::loginAs(uid);
        fnd::Value setup = fnd::Value::dictionary();
        setup.set("room", room(rid)->toDict());
        auto *screen = qobject_cast<LiveRoomRankViewController *>(open(QStringLiteral("LiveRoomRankViewController"), setup));
        // The wait ends when the list exists and its request has stopped, whether it succeeded or
        // was refused; the refusal test depends on that. The result of waitFor is dropped, so a
        // timeout shows up only in the expectations that follow.
        if (screen)
            waitFor([screen] { return screen->roomRankList() && !screen->roomRankList()->isStarted(); });
        return screen;
    }
    // The cast is unchecked and relies on the top screen deriving from KBaseViewController.
    KBaseViewController *top() const { return static_cast<KBaseViewController *>(nav_.nav->topViewController()); }
    // Asks the screen rather than the table for the cell, so row 9 can be read without being
    // scrolled into view. Gives null for a cell of another class.
    static LiveRoomRankCellView *row(LiveRoomRankViewController *screen, int index) {
        ui::TableView *t = screen->roomRankTableView();
        return dynamic_cast<LiveRoomRankCellView *>(screen->cellForRowAtIndexPath(t, ui::IndexPath::make(index, 0)));
    }
};

TEST_F(MatchRankTest, ARankedSingerSeesHisPlaceTheTopTenAndShares) {
    LiveRoomRankViewController *screen = openRanking(QStringLiteral("12"));
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->numberOfRowsInSection(screen->roomRankTableView(), 0), 10);
    EXPECT_EQ(row(screen, 0)->rankCellNumber()->text(), "1.");
    EXPECT_EQ(row(screen, 0)->rankCellNickname()->text(), QStringLiteral("房主小林"));
    EXPECT_EQ(row(screen, 0)->rankCellScore()->text(), QStringLiteral("最高得分: 96"));
    EXPECT_EQ(row(screen, 9)->rankCellNumber()->text(), "10.");
    // The returned view is dropped: the call is made for the labels of the header, which are read
    // next.
    screen->viewForHeaderInSection(screen->roomRankTableView(), 0);
    // 88 is his best: 96, 95, 93, 91, 90 are ahead.
    EXPECT_EQ(screen->rankNumber()->text(), QStringLiteral("第6名"));
    // Size 24 and this colour mark a real place; a user without one gets size 18 and grey, as the
    // next test checks.
    EXPECT_EQ(screen->rankNumber()->font().pointSize(), 24);
    EXPECT_EQ(screen->rankNumber()->textColor(), QColor(201, 72, 188));
    EXPECT_EQ(screen->scoreHeader()->text(), QStringLiteral("最高得分：88"));
    EXPECT_TRUE(screen->roomRankTableView()->tableFooterView());
    // Pending layouts are carried out first, so the picture shows the final frames.
    ui::View::flushLayouts();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_rank.png")));

    // His own row opens nothing; another singer's opens the card.
    int own = -1;
    // The row is looked up by uid instead of being derived from the place. Indexing up to 9 relies
    // on the ten rows asserted above, and own stays -1 if he is not listed, which the assertion
    // below stops.
    for (int i = 0; i < 10; ++i)
        if (screen->roomRankList()->userList[size_t(i)]->uid == "12")
            own = i;
    ASSERT_GE(own, 0);
    screen->didSelectRowAtIndexPath(screen->roomRankTableView(), ui::IndexPath::make(own, 0));
    // The card is found as a child of the screen, so this check has to come before the tap on the
    // other row, which adds one.
    EXPECT_FALSE(screen->findChild<UserHeadViewController *>());
    screen->didSelectRowAtIndexPath(screen->roomRankTableView(), ui::IndexPath::make(0, 0));
    auto *card = screen->findChild<UserHeadViewController *>();
    ASSERT_TRUE(card);
    card->removeMySelf();

    screen->onButtonClicked();
    // An assertion, since the lines below read the setup of the new top screen and would mean
    // nothing on the ranking itself.
    ASSERT_NE(top(), screen);
    EXPECT_EQ(top()->screenClassName(), "LivingShareViewController");
    EXPECT_EQ(top()->screenSetup().integerForKey("shareType"), 0);
    EXPECT_EQ(top()->screenSetup().dictionaryForKey(QStringLiteral("room")).QVMStringForKey("rid"), "1005");
    // A missing property also converts to a null image, so this covers both a picture not handed
    // over and an empty one.
    EXPECT_FALSE(top()->property("shareImage").value<QImage>().isNull());
}

TEST_F(MatchRankTest, AnUnrankedSingerIsInvitedAndCannotShare) {
    LiveRoomRankViewController *screen = openRanking(QStringLiteral("13"));
    ASSERT_TRUE(screen);
    screen->viewForHeaderInSection(screen->roomRankTableView(), 0);
    EXPECT_EQ(screen->scoreHeader()->text(), QStringLiteral("快去点歌参加比赛吧"));
    EXPECT_EQ(screen->rankNumber()->font().pointSize(), 18);
    EXPECT_EQ(screen->rankNumber()->textColor(), QColor(60, 60, 60));
    screen->onButtonClicked();
    EXPECT_EQ(toast(), QStringLiteral("您尚未取得名次，快去点歌参加比赛吧!"));
    // The refused share shows only as a toast: the ranking is still on top.
    EXPECT_EQ(top(), screen);
}

TEST_F(MatchRankTest, FailedOrPartialRankingsLeaveAUsableScreen) {
    // The server refuses.
    server_->setJson(sv::test::apiPath(QStringLiteral("content.live.roomrank")), R"({"error":{"code":"101","errmsg":"房间不存在"}})");
    LiveRoomRankViewController *screen = openRanking(QStringLiteral("12"));
    ASSERT_TRUE(screen);
    // The toast is waited for separately, as openRanking returns once the request has stopped, not
    // once its failure has been shown.
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("获取该房间排名信息失败"); }));
    EXPECT_EQ(screen->numberOfRowsInSection(screen->roomRankTableView(), 0), 0);
    // The refused screen and its toast go first, so what is checked below can come only from the
    // second ranking.
    nav_.nav->popViewControllerAnimated(false);
    paneltest::clearToasts();

    // A ranking without the caller's own entry: rows, the header as laid out, sharing refused.
    server_->setJson(sv::test::apiPath(QStringLiteral("content.live.roomrank")),
                     R"({"result":{"top":[{"uid":"10","nickname":"房主小林","rank":"1","highscore":"96"}]}})");
    screen = openRanking(QStringLiteral("12"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->numberOfRowsInSection(screen->roomRankTableView(), 0), 1);
    screen->viewForHeaderInSection(screen->roomRankTableView(), 0);
    // No entry at all differs from an unranked user's entry: the header stays empty instead of
    // showing the invitation, yet the share is refused with the same words.
    EXPECT_TRUE(screen->scoreHeader()->text().isEmpty());
    screen->onButtonClicked();
    EXPECT_EQ(toast(), QStringLiteral("您尚未取得名次，快去点歌参加比赛吧!"));
}

TEST_F(MatchRankTest, TheScorePanelSharesOrCloses) {
    paneltest::loginAs(QStringLiteral("12"));
    auto *host = new KBaseViewController;
    push(host);
    // Closing comes first because sharing leaves another screen above the host, and the check that
    // the host is on top would then fail. Each turn needs its own result and panel, as either
    // button removes the panel.
    for (int tag : {ScoreShowView::kClose, ScoreShowView::kShare}) {
        SCOPED_TRACE(tag);
        auto result = RequestObj::makeShared<LiveUser>();
        result->uid = QStringLiteral("12");
        result->rid = QStringLiteral("1005");
        bool done = false;
        QObject watcher;
        // The observer is attached before the request starts, so no change is missed. Once a value
        // of 3 or more has arrived, done stays true whatever follows.
        result->initWithObserver(&watcher, [&](const fnd::KeyChange &c) { done = done || c.newValue.toInt64() >= 3; });
        result->getRoomSongScore();
        ASSERT_TRUE(waitFor([&] { return done; }));
        auto *panel = ScoreShowView::createView(host->view()->bounds());
        host->view()->addSubview(panel);
        // The labels checked below are filled from this result; the room and the host are handed
        // over separately, before a button is tapped.
        panel->updateScoreView(result);
        panel->currentRoom = room("1005");
        panel->viewController = host;
        // His latest turn: 72 points (his best, 88, places him).
        EXPECT_EQ(panel->scoreLabel()->text(), "72");
        EXPECT_EQ(panel->rankLabel()->text(), QStringLiteral("第6名"));
        EXPECT_EQ(panel->giftNumberLabel()->text(), QStringLiteral("3个"));
        EXPECT_EQ(panel->giftValueLabel()->text(), QStringLiteral("30悦币"));
        EXPECT_EQ(panel->userNameLabel()->text(), QStringLiteral("听众甲"));
        if (tag == ScoreShowView::kShare) {
            ui::View::flushLayouts();
            ui::Screenshot::save(nav_.window, artifact(QStringLiteral("score_panel.png")));
        }
        // The pointer turns null when the panel is deleted, which is how the wait below sees it
        // go. The raw panel pointer must not be used after that.
        QPointer<ScoreShowView> alive(panel);
        panel->button(tag)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ASSERT_TRUE(waitFor([&] { return !alive; }));
        if (tag == ScoreShowView::kClose) {
            EXPECT_EQ(top(), host);
        } else {
            ASSERT_NE(top(), host);
            EXPECT_EQ(top()->screenClassName(), "LivingShareViewController");
            EXPECT_EQ(top()->screenSetup().integerForKey("shareType"), 1);
            // The share screen gets the same place text that the panel showed.
            EXPECT_EQ(top()->screenSetup().dictionaryForKey(QStringLiteral("liveuser")).QVMStringForKey("rank_str"), QStringLiteral("第6名"));
        }
        // Requests end before the turn does, because the observer writes to done, a local of this
        // turn.
        result->endRequests();
    }
}

}  // namespace
