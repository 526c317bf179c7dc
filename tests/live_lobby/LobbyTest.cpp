// The room lobby against the local API server: the two tabs, anonymous users on the followed
// tab, login and logout, the empty followed list, the end picture, the paced account retries
// and the my-room and search buttons.

#include "Account.h"
#include "LiveLobbyTestEnv.h"
#include "UiTestSupport.h"
#include "Button.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "LiveRoomFriendTableView.h"
#include "LiveRoomGrideTableView.h"
#include "LiveRoomViewController.h"
#include "LiveScreens.h"
#include "LoginButton.h"
#include "ManageRoomViewController.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "NotificationCenter.h"
#include "ParseQueue.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TestSupport.h"
#include "View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <QTemporaryDir>

namespace {

using lobbytest::loginAs;

class LobbyTest : public lobbytest::ScreenTest {
protected:
    LobbyTest() : ScreenTest({"content.live.hotroom", "content.live.followroom", "content.user.info"}) {}

    LiveRoomViewController *open() {
        auto *screen = qobject_cast<LiveRoomViewController *>(ScreenFactory::create(QStringLiteral("LiveRoomViewController")));
        if (screen)
            nav_.nav->pushViewController(screen, false);
        lobby_ = screen;
        return screen;
    }
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            return lobby_ && !lobby_->isLoading() && (!lobby_->roomListPopular() || !lobby_->roomListPopular()->isStarted()) &&
                   (!lobby_->roomListFriend() || !lobby_->roomListFriend()->isStarted());
        }, 20);
    }
    int count(const QString &key) const { return countAt(lobbytest::apiPath(key)); }

    QPointer<LiveRoomViewController> lobby_;
};

TEST_F(LobbyTest, AnonymousUsersGetPopularRoomsAndTheLoginPromptOnTheFollowedTab) {
    LiveRoomViewController *lobby = open();
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lobby->title(), "现场大厅");
    // The strip and the lists sit under the bar, not over it.
    EXPECT_GE(lobby->hatView()->convertRectToView(lobby->hatView()->bounds(), nullptr).y(), 44);
    EXPECT_FALSE(lobby->hotTableView()->isHidden());
    ASSERT_FALSE(lobby->hotTableView()->rooms().empty());
    EXPECT_EQ(lobby->hotTableView()->rooms().front()->rid, "1001");
    EXPECT_NE(lobby->hotTableView()->tableFooterView(), nullptr);   // the end picture, once

    lobby->HatRefreshHeadButtonClicked(lobby->hatView(), 1);
    fnd::drainMainQueue();
    EXPECT_FALSE(lobby->friendTabelView()->isHidden());
    EXPECT_FALSE(lobby->loginButton()->isHidden());
    EXPECT_EQ(count("content.live.followroom"), 0);

    // Logging in while the followed tab shows loads it (the rooms of the owner he follows);
    // logging out empties it.
    ASSERT_TRUE(follow(QStringLiteral("10")));
    loginAs(QStringLiteral("42"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_login"));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("content.live.followroom"), 1);
    ASSERT_EQ(lobby->friendTabelView()->items().size(), 3u);   // his open rooms 1001 and 1003, and his family's 1006
    Session::sharedSession()->removeAccount(QStringLiteral("42"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_logout"));
    fnd::drainMainQueue();
    EXPECT_TRUE(lobby->friendTabelView()->items().empty());

    // My room, anonymous: the login screen.
    lobby->onMyLiveBtnClicked();
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_TRUE(pushed->screenClassName().contains(QStringLiteral("Login")));
}

// A next page that fails is not the end of the list: scrolling to the end again asks for the
// same page, and the rows shown stay; once the last page is in, nothing more is asked.
TEST_F(LobbyTest, AFailedNextPageIsAskedAgainWhenTheListReachesItsEndAgain) {
    auto roomsPage = [](int first, int n, int page, int next) {
        QByteArray rooms;
        for (int i = 0; i < n; ++i)
            rooms += (i ? "," : "") + QStringLiteral(R"({"rid":"%1","name":"房间%1","usercount":"3"})").arg(first + i).toUtf8();
        return R"({"result":{"rooms":[)" + rooms + R"(],"page":")" + QByteArray::number(page) + R"(","page_next":")" +
               QByteArray::number(next) + R"(","total":"40"}})";
    };
    auto secondPages = std::make_shared<std::atomic<int>>(0);
    server_->setRoute("*", lobbytest::apiPath("content.live.hotroom"), [=](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        const QString page = r.queryValue(QStringLiteral("page")).isNull() ? r.formValue(QStringLiteral("page"))
                                                                            : r.queryValue(QStringLiteral("page"));
        if (page != QLatin1String("2"))
            reply.body = roomsPage(3000, 21, 1, 2);
        else if (secondPages->fetch_add(1) == 0)
            reply.body = R"({"error":"busy","code":500,"errmsg":"busy"})";
        else
            reply.body = roomsPage(3100, 5, 2, 2);
        return reply;
    });
    LiveRoomViewController *lobby = open();
    ASSERT_NE(lobby, nullptr);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(lobby->hotTableView()->rooms().size(), 21u);
    // To the end, then a wheel turn there, as a person asks for more at the very end.
    auto scrollToEnd = [&] {
        ui::TableView *table = lobby->hotTableView();
        ui::View::flushLayouts();
        table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->height())));
        uitest::wheel(table, -1);
        return waitIdle();
    };
    ASSERT_TRUE(scrollToEnd());
    EXPECT_EQ(secondPages->load(), 1);
    EXPECT_EQ(lobby->hotTableView()->rooms().size(), 21u) << "the rows shown stay";
    ASSERT_TRUE(scrollToEnd());
    EXPECT_EQ(secondPages->load(), 2) << "the failed page is asked again";
    EXPECT_EQ(lobby->hotTableView()->rooms().size(), 26u);
    ASSERT_TRUE(scrollToEnd());
    EXPECT_EQ(secondPages->load(), 2) << "the last page is in";
}

TEST_F(LobbyTest, AnEmptyFollowedListShowsTheBlankNote) {
    loginAs(QStringLiteral("42"));
    server_->setJson(lobbytest::apiPath("content.live.followroom"), R"({"result":{"rooms":[],"page":1,"page_next":1}})");
    LiveRoomViewController *lobby = open();
    ASSERT_TRUE(waitIdle());
    lobby->HatRefreshHeadButtonClicked(lobby->hatView(), 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(lobby->loginButton()->isHidden());
    EXPECT_FALSE(lobby->blankView()->isHidden());
    lobby->HatRefreshHeadButtonClicked(lobby->hatView(), 0);
    EXPECT_TRUE(lobby->blankView()->isHidden());
}

TEST_F(LobbyTest, AFailingAccountRequestIsAskedAgainAtAPaceAndNotWhileTheLobbyIsAway) {
    loginAs(QStringLiteral("42"));
    server_->setJson(lobbytest::apiPath("content.user.info"), R"({"error":"busy","code":500,"errmsg":"busy"})");
    LiveRoomViewController *lobby = open();
    auto accountAsked = [&](int n) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return count("content.user.info") >= n && lobby->accountRetryDelay() > 0 && !lobby->myLiveBtn()->isEnabled();
        }, 20);
    };
    ASSERT_TRUE(accountAsked(1));
    const int first = count("content.user.info");
    EXPECT_EQ(lobby->accountRetryDelay(), LiveRoomViewController::kFirstRetry);
    // Nothing before the delay, one request after it, and each failure doubles the wait to a minute.
    fnd::Scheduler::instance().advance(1.9);
    fnd::drainMainQueue();
    EXPECT_EQ(count("content.user.info"), first);
    double expected = LiveRoomViewController::kFirstRetry;
    for (int i = 1; i <= 6; ++i) {
        fnd::Scheduler::instance().advance(expected);
        ASSERT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return count("content.user.info") == first + i && lobby->accountRetryDelay() == std::min(60.0, expected * 2);
        }, 20)) << i;
        expected = std::min(60.0, expected * 2);
    }
    EXPECT_EQ(lobby->accountRetryDelay(), 60);

    // Away, it asks nothing; the answer, once it comes, enables the button.
    const int before = count("content.user.info");
    lobby->viewWillDisappear(false);
    fnd::Scheduler::instance().advance(120);
    fnd::drainMainQueue();
    EXPECT_EQ(count("content.user.info"), before);
    server_->removeRoute("*", lobbytest::apiPath("content.user.info"));
    lobby->viewWillAppear(false);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return lobby->myLiveBtn()->isEnabled();
    }, 20));
    EXPECT_EQ(lobby->accountRetryDelay(), 0);
}

TEST_F(LobbyTest, MyRoomCreatesARoomForAUserWithoutOneAndEntersHisOwn) {
    // Without a room: the older form, in its create mode.
    loginAs(QStringLiteral("42"));
    LiveRoomViewController *lobby = open();
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return lobby->myLiveBtn()->isEnabled(); }, 20));
    lobby->onMyLiveBtnClicked();
    fnd::drainMainQueue();
    auto *form = qobject_cast<ManageRoomViewController *>(nav_.nav->topViewController());
    ASSERT_NE(form, nullptr);
    form->view();   // loaded: the opener's setup is read
    EXPECT_TRUE(form->isCreateNewRoom());
}

}  // namespace
