// The allow-mic white list against the local server: pages loaded as the list reaches its end,
// the title counting the server's total, a removal confirmed first and acting on the user the
// tapped row showed even when the list reloaded meanwhile, "取消" sending nothing.

#include "AdminFormSupport.h"
#include "AlertView.h"
#include "Button.h"
#include "Dispatch.h"
#include "LiveLobbyTestEnv.h"
#include "LiveRoomAllowMicUsersViewController.h"
#include "LiveUser.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TableView.h"
#include "TestSupport.h"
#include "Window.h"


#include <gtest/gtest.h>

#include <QPointer>

namespace {

const QString kDel = QStringLiteral("/api/content/live/delfromwhitelist");

class AllowMicWhiteListTest : public admintest::FormTest {
protected:
    AllowMicWhiteListTest()
        : FormTest({"content.live.getrid", "content.live.whitelist", "content.live.addtowhitelist", "content.live.delfromwhitelist"}) {}

    LiveRoomAllowMicUsersViewController *open(const QString &rid) {
        auto *screen = qobject_cast<LiveRoomAllowMicUsersViewController *>(ScreenFactory::create(
            QStringLiteral("LiveRoomAllowMicUsersViewController"), fnd::Value{{"room", fnd::Value{{"rid", rid}}}}));
        if (screen)
            nav_.nav->pushViewController(screen, false);
        screen_ = screen;
        return screen;
    }
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            return screen_ && !screen_->isLoading() && !screen_->isChanging();
        }, 20);
    }
    QPointer<LiveRoomAllowMicUsersViewController> screen_;
};

TEST_F(AllowMicWhiteListTest, PagesTitleAndRemovalKeyedByTheTappedUser) {
    lobbytest::loginAs(QStringLiteral("42"));
    const QString rid = roomWithListed(23);
    ASSERT_FALSE(rid.isEmpty());
    LiveRoomAllowMicUsersViewController *screen = open(rid);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(screen->rows().size(), 20u);
    EXPECT_EQ(screen->title(), QString::fromUtf8("允许排麦(23)"));
    screen->loadNextPage();
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(screen->rows().size(), 23u);
    screen->loadNextPage();   // nothing further to load
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(screen->rows().size(), 23u);
    screen->whiteListTableView()->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("allow_mic_list.png")));

    // "取消" sends nothing.
    screen->deleteButtonTapped(1);
    admintest::tapAlert(1);
    EXPECT_EQ(countAt(kDel), 0);

    // The tapped row's user goes, though the list reloaded before the answer.
    const QString tapped = screen->rows().at(1)->uid;
    screen->deleteButtonTapped(1);
    screen->getWhiteList();
    ASSERT_TRUE(waitIdle());
    admintest::tapAlert(0);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return countAt(kDel) == 1; }, 20));
    ASSERT_TRUE(waitIdle());
    for (const auto &r : server_->requests())
        if (r.path == kDel) {
            EXPECT_EQ(r.queryValue(QStringLiteral("uid")), tapped);
        }
    EXPECT_EQ(screen->title(), QString::fromUtf8("允许排麦(22)"));
    for (const auto &u : screen->rows())
        EXPECT_NE(u->uid, tapped);
}

}  // namespace
