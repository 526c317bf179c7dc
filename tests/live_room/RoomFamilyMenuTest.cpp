// A family's member list opened from its room's menu: the screen learns the family and its
// deputy admins from the room, so a deputy gets the member sheet his role allows.

#include "RoomTestEnv.h"

#include "Button.h"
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
#include "WaitMicTableView.h"

namespace {

using namespace roomtest;

class RoomFamilyMenuTest : public RoomTest {};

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
    auto plain = std::make_shared<LiveUser>();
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
