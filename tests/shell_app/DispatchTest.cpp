// The item dispatcher and the navigation helpers: which screen each item opens and with what.

#include "Application.h"
#include "Dispatch.h"
#include "DeviceInformation.h"
#include "KBaseViewController.h"
#include "NavigationWindow.h"
#include "RadioItem.h"
#include "ScreenFactory.h"
#include "ShellAppEnv.h"
#include "iVelum.h"

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

namespace {
// Sends hand-made items and direct push calls through the root controller and checks which screen
// comes out and which set-up entries it carries. Each test reads its result from the static
// KBaseViewController::lastPushed, which keeps its last value between calls, so a test that
// expects nothing after an earlier push has to clear it first. Links meant for outside land in a
// recording opener in place of a browser. Window and opener are put in place before each test and
// taken down after it.
struct Dispatch : ::testing::Test, sv::test::NavigationWindow {
    ShellAppEnv env;
    QList<QUrl> opened;
    void SetUp() override {
        openWindow();
        ui::Application::sharedApplication()->setURLOpener([this](const QUrl &u) {
            opened << u;
            return true;
        });
    }
    void TearDown() override {
        closeWindow();
        // The opener captured this fixture, so it has to be replaced before the fixture is
        // destroyed; a later link would otherwise append to a dead list.
        ui::Application::sharedApplication()->setURLOpener({});
    }
    KBaseViewController *pushed() const { return qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data()); }
    static RadioItem item(int data, int access, int view, const QString &url = "http://h/list?") {
        RadioItem i;
        i.dataType = data;
        i.accessType = access;
        i.viewType = view;
        i.url = url;
        i.keywords = "k=1";
        i.title = "T";
        return i;
    }
};
}  // namespace

TEST_F(Dispatch, DataTypesOpenTheirScreens) {
    struct Case {
        int data, access, view;
        const char *screen;
        const char *key;   // a set-up entry to check, "" for none
        const char *value;
    };
    // Kind 4 shows how the three numbers combine. Access 2 with view 1 picks rankPageList and with
    // view 0 simplePageList, while access 0 picks simpleTimelineList. View 4 changes the screen to
    // InviteSongViewController but keeps the list chosen by access. Access 4 opens the web screen
    // for kind 4 and kind 0 alike.
    const Case cases[] = {
        {1, 0, 0, "PersonTableViewController", "search", "http://h/list?k=1"},
        {2, 2, 3, "UserTotalRankingViewController", "radioType", "3"},
        {4, 2, 1, "WeiboTableViewController", "list", "rankPageList"},
        {4, 2, 0, "WeiboTableViewController", "list", "simplePageList"},
        {4, 0, 0, "WeiboTableViewController", "list", "simpleTimelineList"},
        {16, 2, 4, "InviteSongViewController", "list", "simplePageList"},
        {4, 0, 4, "InviteSongViewController", "list", "simpleTimelineList"},
        {5, 0, 0, "SongTableViewController", "tableType", "3"},
        {11, 0, 0, "WeiboDetailViewControllerV3", "", ""},
        {15, 0, 0, "WeiboDetailViewControllerV3", "", ""},
        {12, 0, 0, "UserDetailViewController", "", ""},
        {13, 0, 2, "LiveRoomViewTypesController", "", ""},
        {17, 0, 0, "RechargeViewController", "", ""},
        {4, 4, 3, "WebViewController", "isHideNavigationBar", "0"},
        {0, 4, 0, "WebViewController", "isHideNavigationBar", "1"},
        {0, 4, 5, "WebViewController", "isHideNavigationBar", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1/%2/%3").arg(c.data).arg(c.access).arg(c.view).toStdString());
        // Cleared each round, so a case that opens nothing fails here and can't pass on the screen
        // of the case before.
        KBaseViewController::lastPushed = nullptr;
        root->pushRadioItemView(item(c.data, c.access, c.view));
        ASSERT_NE(pushed(), nullptr);
        EXPECT_EQ(pushed()->screenClassName(), c.screen);
        if (*c.key) {
            EXPECT_EQ(pushed()->screenSetup().QVMStringForKey(c.key), c.value);
        }
    }
}

TEST_F(Dispatch, KindsThatOpenNothing) {
    for (int data : {3, 6, 7, 8, 9, 10, 99}) {
        KBaseViewController::lastPushed = nullptr;
        root->pushRadioItemView(item(data, 0, 0));
        EXPECT_EQ(pushed(), nullptr) << data;
    }
}

TEST_F(Dispatch, OutsideLinksGoOnlyToTheAllowListedOpener) {
    // Kind 1 would open PersonTableViewController through the table, so the empty pushed() below
    // shows that the access type was decided first.
    root->pushRadioItemView(item(1, 5, 0, "https://example.com/a?"));
    root->pushRadioItemView(item(1, 5, 0, "file:///etc/passwd?"));
    root->pushRadioItemView(item(1, 5, 0, "javascript:alert(1)//"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), "example.com");
    EXPECT_EQ(pushed(), nullptr);   // access type 5 never reaches the data-type table
}

TEST_F(Dispatch, LiveRoomIdsAreNumbersOnly) {
    RadioItem i = item(14, 0, 0);
    i.extra = fnd::Value{{"roomid", QString("1234")}};
    root->pushRadioItemView(i);
    ASSERT_NE(pushed(), nullptr);
    EXPECT_EQ(pushed()->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(pushed()->screenSetup().value("videoRoom").QVMStringForKey("rid"), "1234");
    // An id with other characters is dropped whole: the result is an empty rid, not the leading
    // "12".
    i.extra = fnd::Value{{"roomid", QString("12;drop")}};
    // The first room now runs; let a second one through to see the id it gets.
    ScreenFactory::isLiveRoomRunning = [] { return false; };
    root->pushRadioItemView(i);
    // Had this second push been refused, lastPushed would still be the first room and rid would
    // read "1234".
    EXPECT_EQ(pushed()->screenSetup().value("videoRoom").QVMStringForKey("rid"), "");
    KBaseViewController::lastPushed = nullptr;
    ScreenFactory::isLiveRoomRunning = [] { return true; };
    root->pushRadioItemView(i);
    EXPECT_EQ(pushed(), nullptr);   // one live room at a time
}

TEST_F(Dispatch, VideoOnOneCoreIsRefusedAndAnonymousPostsGoToLogin) {
    DeviceInformation::setCoreCountOverride(1);
    root->pushRecordRoom(fnd::Value{{"uid", QString("7")}}, true);
    EXPECT_EQ(pushed(), nullptr);
    ASSERT_NE(iVelum::shared(), nullptr);
    EXPECT_EQ(iVelum::shared()->text(), "该机型暂不支持视频演唱");
    // The same song and core count pass once video is off, so the refusal depends on both the
    // single core and the video flag.
    root->pushRecordRoom(fnd::Value{{"uid", QString("7")}}, false);
    ASSERT_NE(pushed(), nullptr);
    EXPECT_EQ(pushed()->screenClassName(), "RecordRoomViewControllerV5");
    EXPECT_TRUE(pushed()->hasAction());
    // lastPushed still holds the record room here, and the change of class name proves that a new
    // screen was pushed.
    root->pushPostMessageWithSong(fnd::Value{{"uid", QString("7")}});
    EXPECT_EQ(pushed()->screenClassName(), "LoginViewController");
    EXPECT_EQ(pushed()->title(), "登录");
}

TEST_F(Dispatch, FastReloadWithinTwoSeconds) {
    EXPECT_FALSE(root->isFastReload());
    ShellAppEnv::advance(1.9);
    EXPECT_TRUE(root->isFastReload());
    ShellAppEnv::advance(2.0);
    EXPECT_FALSE(root->isFastReload());
}
