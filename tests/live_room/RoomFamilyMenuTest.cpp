// A family's member list opened from its room's menu: the screen learns the family and its
// deputy admins from the room, so a deputy gets the member sheet his role allows.

#include "RoomTestEnv.h"

#include "ActionSheet.h"
#include "Button.h"
#include "DevSignIn.h"
#include "DeviceIdentity.h"
#include "FamilyMemberViewController.h"
#include "Font.h"
#include "Label.h"
#include "LiveUser.h"
#include "NavigationController.h"
#include "Notification.h"
#include "Room.h"
#include "Screenshot.h"
#include "SigServer.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "VideoLivingViewController.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WaitMicTableView.h"

namespace {

using namespace roomtest;

class RoomFamilyMenuTest : public RoomTest {
protected:
    // The API server keeps its state, and takes this device for user `uid` ("user<uid>"), as after
    // his login from it.
    void signedInHereAs(const QString &uid) {
        startServers();
        ASSERT_TRUE(api_->setDataDir(sv::test::tempDir()));
        ASSERT_EQ(sv::test::loginFromDevice(api_->port(), QStringLiteral("user") + uid, DeviceIdentity::uniqueDeviceIdentifier()), uid);
    }
    // Taps 更多: the room menu's entries.
    static QStringList menu(VideoLivingViewController *room) {
        uitest::tapView(room->bottomButton(5));
        const auto sheets = ui::ActionSheet::visibleSheets();
        QStringList out;
        for (int i = 0; sheets.size() == 1 && i < sheets[0]->numberOfButtons(); ++i)
            out << sheets[0]->buttonTitleAtIndex(i);
        return out;
    }
    static void tapEntry(const QString &title) {
        const auto sheets = ui::ActionSheet::visibleSheets();
        ASSERT_EQ(sheets.size(), 1);
        for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
            if (sheets[0]->buttonTitleAtIndex(i) == title)
                return uitest::tapView(sheets[0]->buttonAtIndex(i));
        FAIL() << title.toStdString();
    }
};

// The family entry follows what the API server knows of the person: a member of family 501 (room
// 1006) may leave it and is never offered to join it.
TEST_F(RoomFamilyMenuTest, AMemberIsOfferedToLeaveTheFamily) {
    signedInHereAs(QStringLiteral("12"));
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1006"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(waitFor([&] { return room->family() && room->family()->familyRelationType == 2; }));
    const QStringList entries = menu(room);
    EXPECT_TRUE(entries.contains(QStringLiteral("退出该家族"))) << entries.join(u',').toStdString();
    EXPECT_FALSE(entries.contains(QStringLiteral("申请加入")));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("family_menu_member.png")));
}

// Somebody of no family is offered to join; once he applied, his application waits (审核中).
TEST_F(RoomFamilyMenuTest, SomebodyOfNoFamilyAppliesAndWaits) {
    signedInHereAs(QStringLiteral("11"));
    VideoLivingViewController *room = joined(QStringLiteral("11"), QStringLiteral("1006"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(menu(room).contains(QStringLiteral("申请加入")));
    tapEntry(QStringLiteral("申请加入"));
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("申请该家族成功")); }));
    ASSERT_TRUE(waitFor([&] { return room->family()->familyRelationType == 1; }));
    EXPECT_TRUE(menu(room).contains(QStringLiteral("审核中")));
}

TEST_F(RoomFamilyMenuTest, TheMemberListKnowsTheFamilysDeputies) {
    // 12 is a deputy admin of family 501, whose room is 1006 and whose owner is 10.
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1006"));
    ASSERT_NE(room, nullptr);
    ASSERT_NE(room->family(), nullptr);
    ASSERT_TRUE(room->family()->isDeputyAdmin(QStringLiteral("12")));
    room->menuAction(QStringLiteral("家族成员"));
    auto *members = qobject_cast<FamilyMemberViewController *>(nav_.nav->topViewController());
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(waitFor([&] { return !members->isLoading() && !members->tableView()->waitMicArray.empty(); }));
    ASSERT_NE(members->currentRoom(), nullptr);
    EXPECT_EQ(members->currentRoom()->fid, QStringLiteral("501"));
    EXPECT_EQ(members->currentRoom()->admins, QStringList{QStringLiteral("12")});
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("family_members_deputy.png")));

    // The owner's row (the list's first) gives the deputy the view sheet only; an ordinary
    // member's row (one more row like those the server lists) the management sheet.
    members->didSelectIndex(ui::IndexPath::make(0, 0));
    EXPECT_EQ(members->sheetKind(), FamilyMemberViewController::ViewSheet);
    members->dismissSheet(false);
    auto plain = RequestObj::makeShared<LiveUser>();
    plain->uid = QStringLiteral("13");
    members->tableView()->waitMicArray.push_back(plain);
    members->tableView()->reloadData();
    members->didSelectIndex(ui::IndexPath::make(int(members->tableView()->waitMicArray.size()) - 1, 0));
    EXPECT_EQ(members->sheetKind(), FamilyMemberViewController::ManageSheet);
    EXPECT_EQ(members->sheetTitles().value(0), QStringLiteral("踢出家族"));
    members->dismissSheet(false);
}

// The menu's count sits beside 更多, not over it (over it, it read as "1多"), and clear of 邀请.
TEST_F(RoomFamilyMenuTest, TheMenusCountLeavesTheTitlesReadable) {
    Notification::sharedNotification()->intNewApplyFamilyCount = 0;
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1006"));
    ASSERT_NE(room, nullptr);
    sig_->push(QStringLiteral("family"), QJsonObject{{"op", "apply"}, {"uid", "14"}, {"nickname", "申请人"}});
    ASSERT_TRUE(waitFor([&] { return !badgeView::badgesOf(room->moreButton2()).isEmpty(); }));
    UIBadgeView *badge = badgeView::badgesOf(room->moreButton2()).last();
    EXPECT_EQ(badge->badgeString(), QStringLiteral("1"));
    ui::View::flushLayouts();
    const QRectF pill = badge->convertRectToView(badge->pillRect(), nullptr);
    for (int tag : {5, 6}) {
        ui::Label *title = room->bottomButton(tag)->titleLabel();
        const QSizeF size = title->font().sizeOfText(title->text(), QSizeF(1e6, 1e6), 1);
        QRectF text(QPointF(), size);
        text.moveCenter(title->convertRectToView(title->bounds(), nullptr).center());
        EXPECT_FALSE(pill.intersects(text)) << title->text().toStdString();
    }
    EXPECT_TRUE(room->bottomButton(5)->convertRectToView(room->bottomButton(5)->bounds(), nullptr).intersects(pill));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_more_badge.png")));
    Notification::sharedNotification()->intNewApplyFamilyCount = 0;
}

}  // namespace
