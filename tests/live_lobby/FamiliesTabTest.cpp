// The families tab against the local API server: the own family or the create row, the hot
// families' strips and shadow, video rows, taps (a room, the create form, the level toast), a
// failed load said and repeated by the create row, and anonymous users. PNG in
// build/test-artifacts/live.

#include "Account.h"
#include "ApiState.h"
#include "DevServer.h"
#include "LiveLobbyTestEnv.h"
#include "Dispatch.h"
#include "FamilyRoomCell.h"
#include "FamilyTableView.h"
#include "FamilyViewController.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LiveScreens.h"
#include "LoginButton.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "ParseQueue.h"
#include "Room.h"
#include "RoomList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "TestSupport.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

using lobbytest::loginAs;

const QString kMyFamily = QStringLiteral("/api/content/family/my_family");

// Builds a reply with n hot families: rids count up from 3000, names from f0, and only the first
// allows video. With n = 2 the list holds 3000/f0 and 3001/f1. The page and page_next are both 1,
// so no further page is offered. An empty mine leaves the "family" key out altogether, which is
// how a user without a family is told. Both mine and msg are pasted in as they are: mine must be a
// whole JSON object, and msg must need no escaping.
QByteArray families(int n, const QByteArray &mine, bool allow, const QByteArray &msg = "") {
    QByteArray list;
    for (int i = 0; i < n; ++i)
        list += (i ? "," : "") + QByteArray(R"({"rid":")") + QByteArray::number(3000 + i) + R"(","family_name":"f)" +
                QByteArray::number(i) + R"(","usercount":"5","allowvideo":")" + (i == 0 ? "1" : "0") + R"(","owner":{"uid":"1"}})";
    return R"({"result":{"my_family":{"title":"我的家族","msg":")" + msg + R"(","allow":")" + (allow ? "1" : "0") + R"(")" +
           (mine.isEmpty() ? QByteArray() : ",\"family\":" + mine) + R"(},"hot_family":{"title":"热门家族","families":{"page":"1","page_next":"1","count":")" +
           QByteArray::number(n) + R"(","family":[)" + list + "]}}}}";
}

class FamiliesTabTest : public lobbytest::ScreenTest {
protected:
    FamiliesTabTest() : ScreenTest({"content.family.my_family"}) {}

    // Goes through the factory by class name. Returns null, with nothing pushed, if the factory
    // gives no FamilyViewController. The other helpers read screen_, so a test calls this before
    // waitIdle() or row().
    FamilyViewController *open() {
        auto *screen = qobject_cast<FamilyViewController *>(ScreenFactory::create(QStringLiteral("FamilyViewController")));
        if (screen)
            nav_.nav->pushViewController(screen, false);
        screen_ = screen;
        return screen;
    }
    // Drains the main queue on each round, so that work posted there by a load can run while the
    // test waits. It only tells that no load is running now, so the load has to be started first.
    // False means the limit of 20 ran out or the screen is gone.
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            return screen_ && screen_->roomList() && !screen_->roomList()->isStarted();
        }, 20);
    }
    int count() const { return countAt(kMyFamily); }
    // Asks the table for the cell directly, so the row need not be scrolled into view. Null if the
    // cell there is of another class, hence the null checks before a cell is used.
    FamilyRoomCell *row(int section, int r) {
        return dynamic_cast<FamilyRoomCell *>(screen_->familyTableView()->cellForRowAtIndexPath(screen_->familyTableView(), ui::IndexPath{section, r}));
    }

    // A QPointer, so it turns null when the screen is destroyed and waitIdle() can test it.
    QPointer<FamilyViewController> screen_;
};

TEST_F(FamiliesTabTest, HotFamiliesTheCreateRowAndTheirTaps) {
    loginAs(QStringLiteral("42"));
    // Seven families, two more than there are strip colours, so the rows also show the colours
    // starting over.
    server_->setJson(kMyFamily, families(7, QByteArray(), true, "创建家族 （等级25）"));
    FamilyViewController *screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(screen->loginButton()->isHidden());
    FamilyTableView *table = screen->familyTableView();
    ASSERT_EQ(table->numberOfRowsInSection(1), 7);
    // The row's text is a plus sign and the server's msg; the reload further down sends an empty
    // msg and gets the built-in wording.
    EXPECT_EQ(table->createRowText(), "+  创建家族 （等级25）");
    // The height tells what section 0 holds: 58 for the create row, 81 for a family. The other
    // tests rely on this too.
    EXPECT_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath{0, 0}), 58);
    EXPECT_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath{1, 0}), 81);
    // Five colours in turn: row 5 is red again like row 0, and row 6 yellow like row 1.
    const char *strips[] = {"findSong_red.png", "findSong_yellow.png", "findSong_blue.png", "findSong_green.png",
                            "findSong_purple.png", "findSong_red.png", "findSong_yellow.png"};
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        FamilyRoomCell *cell = row(1, r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->colorImageView()->image().name(), ui::Image::named(QString::fromLatin1(strips[r])).name());
        // Only the last of the seven rows, index 6, casts the shadow.
        EXPECT_EQ(cell->shadowImageView()->isHidden(), r != 6);
        EXPECT_EQ(cell->roomNameLabel()->text(), QStringLiteral("f%1").arg(r));
        // Video families put their name right of the mark.
        EXPECT_EQ(cell->videoIconImageView()->isHidden(), r != 0);
        EXPECT_EQ(cell->roomNameLabel()->x(), r == 0 ? 120 : 86);
    }
    table->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("families.png")));

    // A row tapped while a reload is on its way opens the family shown there.
    server_->setJson(kMyFamily, families(1, QByteArray(), false));
    // Nothing waits between this and the tap. The reply on its way holds only rid 3000, so row 3
    // can open 3003 only from the list still shown.
    screen->getRoomListFamilys();
    table->didSelectRowAtIndexPath(table, ui::IndexPath{1, 3});
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(pushed->screenSetup().dictionaryForKey("videoRoom").QVMStringForKey("rid"), "3003");
    nav_.nav->popToViewController(screen, false);
    // Lets the reload from before the tap finish, so that its reply can't mix with the next one.
    ASSERT_TRUE(waitIdle());

    // Allowed: the create row opens the create form; not allowed: the level toast.
    server_->setJson(kMyFamily, families(1, QByteArray(), true));
    screen->getRoomListFamilys();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(table->createRowText(), "+  创建你的家族 （等级25）");
    // Cleared so that the room pushed earlier can't pass for the create form.
    KBaseViewController::lastPushed = nullptr;
    table->didSelectRowAtIndexPath(table, ui::IndexPath{0, 0});
    pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenClassName(), "NewManageRoomViewController");
    EXPECT_EQ(pushed->screenSetup().integerForKey("managerType"), 2);
    nav_.nav->popToViewController(screen, false);

    server_->setJson(kMyFamily, families(1, QByteArray(), false));
    screen->getRoomListFamilys();
    ASSERT_TRUE(waitIdle());
    table->didSelectRowAtIndexPath(table, ui::IndexPath{0, 0});
    EXPECT_EQ(iVelum::shared()->text(), "您的等级不够，暂时无法创建家族");
}

TEST_F(FamiliesTabTest, TheOwnFamilyOpensItsRoomAndAFailedLoadIsSaidNotBlamedOnTheLevel) {
    loginAs(QStringLiteral("42"));
    // The own family comes with allow at 0, so its tap must open the room without regard to the
    // level.
    server_->setJson(kMyFamily, families(2, R"({"rid":"3100","family_name":"我家","usercount":"3","owner":{"uid":"42"}})", false));
    FamilyViewController *screen = open();
    ASSERT_TRUE(waitIdle());
    FamilyTableView *table = screen->familyTableView();
    EXPECT_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath{0, 0}), 81);
    ASSERT_NE(row(0, 0), nullptr);
    EXPECT_EQ(row(0, 0)->roomNameLabel()->text(), "我家");
    table->didSelectRowAtIndexPath(table, ui::IndexPath{0, 0});
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenSetup().dictionaryForKey("videoRoom").QVMStringForKey("rid"), "3100");
    nav_.nav->popToViewController(screen, false);

    server_->setJson(kMyFamily, R"({"error":"busy","code":500,"errmsg":"busy"})");
    // Drops any earlier toast, so the text read below comes from this load.
    iVelum::resetShared();
    screen->getRoomListFamilys();
    ASSERT_TRUE(waitIdle());
    // A failed load drops the old list: both the own family and the hot rows go.
    EXPECT_EQ(table->tableRoomList(), nullptr);
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
    // With no toast shown the text stays empty, and the check below fails instead of reading
    // through null.
    const QString said = iVelum::shared() ? iVelum::shared()->text() : QString();
    EXPECT_FALSE(said.isEmpty());
    // Reset again, so the same words can only come from the tap on the create row.
    iVelum::resetShared();
    table->didSelectRowAtIndexPath(table, ui::IndexPath{0, 0});
    ASSERT_NE(iVelum::shared(), nullptr);
    EXPECT_EQ(iVelum::shared()->text(), said);
}

TEST_F(FamiliesTabTest, AnAnonymousUserSeesTheLoginPromptAndTheListStillLoads) {
    FamilyViewController *screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(screen->loginButton()->isHidden());
    // Being anonymous neither stops the request nor repeats it.
    EXPECT_EQ(count(), 1);
    // The list and the prompt sit under the bar, not over it.
    const QRectF list = screen->familyTableView()->convertRectToView(screen->familyTableView()->bounds(), nullptr);
    EXPECT_GE(list.y(), 44);
    // The prompt and the list share one top edge.
    EXPECT_EQ(screen->loginButton()->convertRectToView(screen->loginButton()->bounds(), nullptr).y(), list.y());
    // The server's own families are listed.
    EXPECT_GT(screen->familyTableView()->numberOfRowsInSection(1), 0);
}

// From the server's state alone: the rooms file's family opens a room the signalling server
// serves, and a family the user makes becomes his own row.
TEST_F(FamiliesTabTest, TheServersFamiliesOpenJoinableRoomsAndAMadeFamilyIsTheUsersOwn) {
    loginAs(QStringLiteral("42"));
    FamilyViewController *screen = open();
    ASSERT_TRUE(waitIdle());
    FamilyTableView *table = screen->familyTableView();
    ASSERT_EQ(table->numberOfRowsInSection(1), 2);   // the rooms file's two families, the fullest first
    EXPECT_EQ(row(1, 0)->roomNameLabel()->text(), QStringLiteral("歌友会"));
    EXPECT_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath{0, 0}), 58);   // no family yet: the create row
    table->didSelectRowAtIndexPath(table, ui::IndexPath{1, 0});
    auto *pushed = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->screenSetup().dictionaryForKey("videoRoom").QVMStringForKey("rid"), "2001");
    nav_.nav->popToViewController(screen, false);

    // The family is made by handing the request straight to the server's state, without the create
    // form.
    sv::dev::DevServer::Request make;
    make.method = QStringLiteral("GET");
    make.path = QStringLiteral("/api/content/family/add_family");
    make.query = {{QStringLiteral("family_name"), QStringLiteral("晚风家族")}, {QStringLiteral("roomname"), QStringLiteral("晚风")}};
    ASSERT_TRUE(server_->state()->answer(make));
    // The screen learns of the new family only by loading again.
    screen->getRoomListFamilys();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(table->heightForRowAtIndexPath(table, ui::IndexPath{0, 0}), 81);
    ASSERT_NE(row(0, 0), nullptr);
    EXPECT_EQ(row(0, 0)->roomNameLabel()->text(), QStringLiteral("晚风家族"));
    // The new family also joins the hot families: the two from before and this one.
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    table->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("families_state.png")));
}

}  // namespace
