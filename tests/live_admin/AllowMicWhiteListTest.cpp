// The allow-mic white list against the local server: pages loaded as the list reaches its end,
// the title counting the server's total, a removal confirmed first and acting on the user the
// tapped row showed even when the list reloaded meanwhile, "取消" sending nothing; a count that
// lands after the screen left its stack keeps the search button on the screen's own bar.

#include "AdminFormSupport.h"
#include "ImageView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "LiveRoomAllowMicTableView.h"
#include "LiveRoomAllowMicTableViewCell.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "AlertView.h"
#include "Button.h"
#include "Dispatch.h"
#include "LiveLobbyTestEnv.h"
#include "LiveRoomAllowMicUsersViewController.h"
#include "LiveUser.h"
#include "NavigationBarFake.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TableView.h"
#include "TestSupport.h"
#include "UIParentView.h"
#include "Window.h"


#include <gtest/gtest.h>

#include <QCoreApplication>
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
    // Signed in as the owner of a room with `listed` people on its list, the screen opened on it.
    LiveRoomAllowMicUsersViewController *openOwnRoomWithListed(int listed) {
        lobbytest::loginAs(QStringLiteral("42"));
        const QString rid = roomWithListed(listed);
        return rid.isEmpty() ? nullptr : open(rid);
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
    LiveRoomAllowMicUsersViewController *screen = openOwnRoomWithListed(23);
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
    // People rows with a delete button each, the shadow under the last one, and the header that
    // reloads the list when pulled.
    LiveRoomAllowMicTableView *table = screen->whiteListTableView();
    for (int r : {0, 22}) {
        auto *cell = qobject_cast<LiveRoomAllowMicTableViewCell *>(table->cellForRowAtIndexPath(table, ui::IndexPath::make(r, 0)));
        ASSERT_NE(cell, nullptr) << r;
        EXPECT_FALSE(cell->deleteButton()->isHidden()) << r;
        EXPECT_TRUE(cell->addButton()->isHidden()) << r;
        EXPECT_TRUE(cell->alreadyInWhiteList()->isHidden()) << r;
        EXPECT_EQ(cell->nickName()->text(), screen->rows().at(size_t(r))->name) << r;
        EXPECT_EQ(cell->shadowImage()->isHidden(), r != 22) << r;
    }
    ASSERT_NE(screen->pyxView(), nullptr);
    EXPECT_EQ(table->pyxView(), screen->pyxView());
    const int asked = countAt(QStringLiteral("/api/content/live/whitelist"));
    screen->pyxRefreshTableHeaderDidTriggerRefresh(screen->pyxView());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(countAt(QStringLiteral("/api/content/live/whitelist")), asked + 1);
    EXPECT_EQ(screen->rows().size(), 20u);
    screen->loadNextPage();
    ASSERT_TRUE(waitIdle());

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

// As when another screen is opened while the list is still on its way (the app's opener pops the
// stack first): the count lands on a screen that has left its stack but is not yet deleted, and
// hands the search button to the bar again. It stays on the screen's own bar, and the screen's
// teardown frees it once.
TEST_F(AllowMicWhiteListTest, ACountLandingAfterTheScreenLeftKeepsTheButtonOnItsOwnBar) {
    LiveRoomAllowMicUsersViewController *screen = openOwnRoomWithListed(3);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isLoading());
    auto *wrapped = qobject_cast<UIParentView *>(screen->view());
    ASSERT_NE(wrapped, nullptr);
    NavigationBarFake *bar = wrapped->navFake;
    const QPointer<ui::View> search(screen->searchButton());
    ASSERT_EQ(search->superview(), bar);
    // Off the stack; its deletion waits for the event loop's outer turn, after the count.
    nav_.nav->popToRootViewControllerAnimated(false);
    ASSERT_EQ(screen->navigationController(), nullptr);
    ASSERT_TRUE(waitIdle());
    ASSERT_FALSE(screen_.isNull());
    EXPECT_EQ(screen->title(), QString::fromUtf8("允许排麦(3)"));
    EXPECT_EQ(search->superview(), bar) << "the late count moved the button off the bar that owns it";
    EXPECT_EQ(bar->rightBarButtonItem(), search.data());
    ASSERT_TRUE(sv::test::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen_.isNull();
    }, 10));
    EXPECT_TRUE(search.isNull());
}

}  // namespace
