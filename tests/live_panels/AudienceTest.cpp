// The audience panel against the local servers: the person sheets by the viewer's rights (owner,
// deputy, anybody), the deputy change through the API server, the kick through the signalling
// server and its acknowledgement, hiding a person's chat, the verified mark, the second page's dropped rows, the
// friends tab without friends. PNG in build/test-artifacts/live.

#include "PanelTestEnv.h"

#include "ActionSheet.h"
#include "ApiTestSupport.h"
#include "AudienceViewController.h"
#include "Dispatch.h"
#include "ImageView.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "NavigationController.h"
#include "Window.h"
#include "Room.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "SigPeer.h"
#include "UserHeadViewController.h"
#include "VideoLivingSession.h"
#include "View.h"
#include "WaitMicCell.h"
#include "WaitMicTableView.h"

namespace {

using paneltest::sheetTitles;
using paneltest::toast;

const QString kGetUsers = QStringLiteral("/api/content/live/getusers");

class AudienceTest : public paneltest::PanelTest {
protected:
    AudienceTest()
        : PanelTest({"content.live.getusers", "content.live.getusers_myfriend", "content.room_admin.add_admin",
                     "content.room_admin.del_admin", "content.user.simple_user_info", "content.user.relationship",
                     "content.user.blacklistcheck"}) {}

    void SetUp() override {
        PanelTest::SetUp();
        VideoLivingSession::clearSession();
    }

    // Somebody else sits in room 1001: the API server lists who the signalling server holds.
    void seat(const QString &uid) {
        peers_.push_back(std::make_unique<SigPeer>());
        ASSERT_TRUE(peers_.back()->enter(sig_->port(), sig_->livesig(), uid, QStringLiteral("1001"))) << uid.toStdString();
    }
    QStringList listedUids() const {
        QStringList uids;
        for (const auto &u : screen_->audienceTableView()->waitMicArray)
            uids << u->uid;
        return uids;
    }

    AudienceViewController *openAudience(const QString &viewer) {
        EXPECT_TRUE(enterRoom(viewer, "1001"));
        auto *screen = new AudienceViewController;
        screen->setCurrentRoom(room("1001"));
        push(screen);
        screen_ = screen;
        EXPECT_TRUE(settled());
        return screen;
    }
    bool settled() {
        return waitFor([this] {
            return screen_ && screen_->lUserList() && !screen_->lUserList()->isStarted() &&
                   (!screen_->lUserListMyfriend() || !screen_->lUserListMyfriend()->isStarted());
        });
    }
    int rowOf(const QString &uid) const {
        const auto &rows = screen_->shownTable()->waitMicArray;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->uid == uid)
                return int(i);
        return -1;
    }
    void tap(const QString &uid) {
        const int row = rowOf(uid);
        ASSERT_GE(row, 0) << uid.toStdString();
        screen_->shownTable()->didSelectRowAtIndexPath(screen_->shownTable(), ui::IndexPath{0, row});
    }
    void choose(int index) { ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(index, false); }
    UserHeadViewController *card() const {
        auto *c = screen_ ? screen_->findChild<UserHeadViewController *>() : nullptr;
        return c && c->isViewLoaded() && c->view()->superview() ? c : nullptr;
    }

    QPointer<AudienceViewController> screen_;
    std::vector<std::unique_ptr<SigPeer>> peers_;
};

TEST_F(AudienceTest, OwnerAppointsDeputiesAndSendsPeopleOut) {
    seat("13");
    seat("11");
    openAudience("10");
    // The owner's entry first, the fixture's deputy, then who came in, in order.
    ASSERT_EQ(listedUids(), QStringList({"10", "12", "13", "11"}));
    tap("10");
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());   // the own row offers nothing
    EXPECT_EQ(card(), nullptr);

    tap("13");
    ASSERT_EQ(sheetTitles(), QStringList({"查看资料", "加为副管理员", "踢出房间24小时", "取消"}));
    paneltest::clearToasts();
    choose(1);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("添加副管理员成功"); }));
    const auto add = sv::test::onlyRequestTo(*server_, QStringLiteral("/api/content/room_admin/add_admin"));
    const QString touid = add.queryValue("touid").isNull() ? add.formValue("touid") : add.queryValue("touid");
    EXPECT_EQ(touid, "13");
    EXPECT_TRUE(screen_->currentRoom()->isDeputyAdmin("13"));
    ASSERT_TRUE(settled());

    tap("13");
    ASSERT_EQ(sheetTitles(), QStringList({"查看资料", "取消副管理员", "踢出房间24小时", "取消"}));
    paneltest::clearToasts();
    choose(1);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("删除副管理员成功"); }));
    EXPECT_EQ(sv::test::requestsTo(*server_, QStringLiteral("/api/content/room_admin/del_admin")).size(), 1);
    EXPECT_FALSE(screen_->currentRoom()->isDeputyAdmin("13"));
    ASSERT_TRUE(settled());

    // The kick goes to the signalling server for 24 hours; its ack is said and the list reloads
    // without the one sent out.
    const int loads = countAt(kGetUsers);
    tap("13");
    paneltest::clearToasts();
    choose(2);
    ASSERT_TRUE(waitLines(1, "kick"));
    EXPECT_TRUE(lastLine("kick").contains("touid=13&time=86400")) << lastLine("kick").toStdString();
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("成功请出房间"); }));
    ASSERT_TRUE(waitFor([&] { return countAt(kGetUsers) == loads + 1; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(listedUids(), QStringList({"10", "12", "11"}));

    tap("11");
    choose(0);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->uid(), "11");
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("audience_card.png")));
}

TEST_F(AudienceTest, DeputyCannotTouchTheOwnerOrOtherDeputies) {
    seat("13");
    openAudience("12");
    tap("10");
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(card()->uid(), "10");
    card()->removeMySelf();

    tap("13");
    ASSERT_EQ(sheetTitles(), QStringList({"查看资料", "踢出房间24小时", "取消"}));
    choose(2);
}

TEST_F(AudienceTest, AnybodyHidesAPersonsChatAndShowsItAgain) {
    seat("11");
    openAudience("13");
    tap("11");
    ASSERT_EQ(sheetTitles(), QStringList({"查看资料", "屏蔽他的发言", "取消"}));
    choose(1);
    EXPECT_TRUE(VideoLivingSession::isForbidden("11"));
    // It outlives the panel.
    nav_.nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();
    auto *again = new AudienceViewController;
    again->setCurrentRoom(room("1001"));
    push(again);
    screen_ = again;
    ASSERT_TRUE(settled());
    tap("11");
    ASSERT_EQ(sheetTitles(), QStringList({"查看资料", "解除屏蔽他的发言", "取消"}));
    choose(1);
    EXPECT_FALSE(VideoLivingSession::isForbidden("11"));
}

// The verified mark shows beside a verified person (the owner here), as everywhere else.
TEST_F(AudienceTest, TheVerifiedMarkShowsBesideVerifiedPeopleOnly) {
    seat("10");
    seat("13");
    openAudience("11");
    for (const auto &[uid, verified] : {std::pair{"10", true}, std::pair{"13", false}}) {
        SCOPED_TRACE(uid);
        const int row = rowOf(QString::fromLatin1(uid));
        ASSERT_GE(row, 0);
        auto *cell = dynamic_cast<WaitMicCell *>(screen_->audienceTableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->authImageView()->isHidden(), verified);
    }
}

TEST_F(AudienceTest, LaterPagesDropTheOwnerAndUnusableUidsAndFriendsMayBeNone) {
    // The server pages 20 people at a time: the owner, a guest (uid 0) and a client with a
    // non-numeric uid come in after the first page is full.
    seat("13");
    QStringList crowd;
    for (int i = 0; i < 20; ++i) {
        crowd << QString::number(100 + i);
        seat(crowd.back());
    }
    for (const char *uid : {"10", "0", "abc", "14"})
        seat(QString::fromLatin1(uid));
    openAudience("11");
    ASSERT_TRUE(screen_->needMore(screen_->audienceTableView()));
    EXPECT_EQ(rowOf("10"), 0);   // the first page shows the owner
    EXPECT_EQ(rowOf("119"), -1);
    screen_->doMore(screen_->audienceTableView());
    ASSERT_TRUE(settled());
    const auto second = sv::test::lastRequestTo(*server_, kGetUsers);
    EXPECT_EQ(second.queryValue("page").isNull() ? second.formValue("page") : second.queryValue("page"), "1");
    EXPECT_EQ(listedUids(), QStringList({"10", "12", "13"}) + crowd + QStringList({"14", "11"}))
        << listedUids().join(u',').toStdString();
    EXPECT_FALSE(screen_->needMore(screen_->audienceTableView()));
    EXPECT_NE(screen_->audienceTableView()->tableFooterView(), nullptr);   // the end picture
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("audience.png")));

    // No friends in the room: no rows and no footer.
    screen_->HatRefreshHeadButtonClicked(screen_->hatView(), 1);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(screen_->myFriendTableView()->waitMicArray.empty());
    EXPECT_FALSE(screen_->myFriendTableView()->isHidden());
    EXPECT_TRUE(screen_->audienceTableView()->isHidden());
    EXPECT_EQ(screen_->myFriendTableView()->tableFooterView(), nullptr);
    const auto friends = sv::test::lastRequestTo(*server_, QStringLiteral("/api/content/live/getusers_myfriend"));
    EXPECT_EQ(friends.queryValue("uid").isNull() ? friends.formValue("uid") : friends.queryValue("uid"), "11");
}

}  // namespace
