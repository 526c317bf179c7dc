// A family's member list opened from its room's menu: the screen learns the family and its
// deputy admins from the room, so a deputy gets the member sheet his role allows.

#include "RoomTestEnv.h"

#include "FamilyMemberViewController.h"
#include "LiveUser.h"
#include "NavigationController.h"
#include "Room.h"
#include "Screenshot.h"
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

}  // namespace
