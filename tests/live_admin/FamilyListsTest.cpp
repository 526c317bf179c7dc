// A family's application and member lists against the local server: pages (counted from 0 by
// the server) appended, decisions and expulsions acting on the user the tapped row showed even
// when the list reloaded meanwhile, a decided row closed to further decisions, the sheets each
// role gets, muting kept on this device only, and every change read back from the server.
// PNGs in build/test-artifacts/live.

#include "AdminFormSupport.h"
#include "ActivityIndicatorView.h"
#include "Dispatch.h"
#include "FamilyApplyViewController.h"
#include "FamilyMemberViewController.h"
#include "LiveUser.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "Room.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "VideoLivingSession.h"
#include "UIAsyncImageView.h"
#include "ImageView.h"
#include "Label.h"
#include "WaitMicCell.h"
#include "WaitMicTableView.h"
#include "Window.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QPointer>

namespace {

using namespace admintest;

const QString kAccept = QStringLiteral("/api/content/family/add_member");
const QString kRefuse = QStringLiteral("/api/content/family/del_apply");
const QString kExpel = QStringLiteral("/api/content/family/del_member");

class FamilyListsTest : public FormTest {
protected:
    FamilyListsTest()
        : FormTest({"content.family.add_family", "content.family.add_apply", "content.family.apply_list",
                    "content.family.list_member", "content.family.add_member", "content.family.del_apply",
                    "content.family.del_member", "content.common.register", "content.live.getrid"}) {}

    // A family of the default user (42) with `applicants` applications; its id.
    QString familyWithApplicants(int applicants) {
        const QString fid = call("/api/content/family/add_family?family_name=Fam&roomname=FamRoom")
                                .value("result").toObject().value("fid").toString();
        for (int i = 0; i < applicants; ++i) {
            const std::string name = "ap" + std::to_string(i);
            applicants_ << registerUser(name);
            call("/api/content/family/add_apply?fid=" + fid.toStdString() + "&duid=" + name);
        }
        return fid;
    }
    template <class Screen>
    Screen *open(const QString &fid, const QStringList &admins = {}) {
        // As the room's menu opens them: the family's room in its family form.
        Room family;
        family.rid = QStringLiteral("60001");
        family.name = QStringLiteral("FamRoom");
        family.fid = fid;
        family.admins = admins;
        auto *screen = qobject_cast<Screen *>(ScreenFactory::create(QString::fromLatin1(Screen::staticMetaObject.className()),
                                                                    fnd::Value{{"currentRoom", family.toDictWithFamily()}}));
        if (!screen)
            return nullptr;
        nav_.nav->pushViewController(screen, false);
        screen_ = screen;
        return waitIdle() ? screen : nullptr;
    }
    bool waitIdle() {
        return sv::test::waitUntil([this] {
            fnd::drainMainQueue();
            if (!screen_)
                return false;
            auto *apply = qobject_cast<FamilyApplyViewController *>(screen_);
            auto *members = qobject_cast<FamilyMemberViewController *>(screen_);
            return !screen_->isLoading() && !(apply && apply->isDeciding()) && !(members && members->isExpelling());
        }, 20);
    }
    void closeSheet() {
        screen_->dismissSheet(false);
        fnd::drainMainQueue();
    }
    QString uidAt(int row) const { return screen_->tableView()->waitMicArray.at(size_t(row))->uid; }
    // What closes the rows: 0 nothing, 1 the "more" spinner, 2 the end-of-list picture.
    static int footerKind(ui::TableView *table) {
        ui::View *footer = table->tableFooterView();
        if (!footer || footer->subviews().isEmpty())
            return 0;
        if (qobject_cast<ui::ActivityIndicatorView *>(footer->subviews().front()))
            return 1;
        return qobject_cast<ui::ImageView *>(footer->subviews().front()) ? 2 : 0;
    }
    // Drags the list to its end as a finger would, which asks the next page when there is one.
    static void scrollToEnd(WaitMicTableView *table) {
        table->layoutIfNeeded();
        table->setContentOffset(QPointF(0, std::max(0.0, table->contentSize().height() - table->bounds().height()) +
                                               WaitMicTableView::kMoreDistance), false);
    }

    QPointer<FamilyListViewController> screen_;
    QStringList applicants_;
};

TEST_F(FamilyListsTest, ApplicationsPageAndDecisionsFollowTheTappedUser) {
    lobbytest::loginAs(QStringLiteral("42"));
    const QString fid = familyWithApplicants(25);
    ASSERT_FALSE(fid.isEmpty());
    auto *screen = open<FamilyApplyViewController>(fid);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->tableView()->waitMicArray.size(), 20u);
    EXPECT_EQ(screen->title(), QString::fromUtf8("成员申请(20人)"));
    EXPECT_EQ(footerKind(screen->tableView()), 2);
    const QString first = uidAt(0);
    ASSERT_TRUE(screen->needMore(screen->tableView()));
    scrollToEnd(screen->tableView());
    EXPECT_EQ(footerKind(screen->tableView()), 1);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(screen->tableView()->waitMicArray.size(), 25u);
    EXPECT_EQ(uidAt(0), first);
    EXPECT_FALSE(screen->needMore(screen->tableView()));
    // The page that came replaces the spinner with the end of the list.
    EXPECT_EQ(footerKind(screen->tableView()), 2);

    // Accept: the tapped row's user, though the list reloaded before the choice.
    screen->didSelectIndex(ui::IndexPath::make(1, 0));
    ASSERT_NE(screen->sheet(), nullptr);
    EXPECT_EQ(screen->sheetTitles(), QStringList({"查看资料", "允许加入家族", "拒绝加入家族", "取消"}));
    const QString accepted = uidAt(1);
    ui::ActionSheet *sheet = screen->sheet();
    screen->loadList();
    ASSERT_TRUE(waitIdle());
    screen->clickedButtonAtIndex(sheet, 1);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(countAt(kAccept), 1);
    EXPECT_EQ(param(lastAt(kAccept), "touid"), accepted);
    EXPECT_EQ(screen->decisionFor(accepted), 1);
    EXPECT_EQ(screen->tableView()->applyStatusDic.value(1), 1);
    closeSheet();

    // A decided row opens nothing; refusing another marks it refused.
    screen->didSelectIndex(ui::IndexPath::make(1, 0));
    EXPECT_TRUE(screen->sheetUid().isEmpty());
    const QString refused = uidAt(2);
    screen->didSelectIndex(ui::IndexPath::make(2, 0));
    screen->clickedButtonAtIndex(screen->sheet(), 2);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(param(lastAt(kRefuse), "touid"), refused);
    EXPECT_EQ(screen->tableView()->applyStatusDic.value(2), 2);
    closeSheet();
    screen->tableView()->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("family_applications.png")));

    // Read back: 23 pending, one member.
    nav_.nav->popToRootViewControllerAnimated(false);
    const QJsonObject pending = call("/api/content/family/apply_list?fid=" + fid.toStdString()).value("result").toObject();
    EXPECT_EQ(pending.value("total").toString(), "23");
    const QJsonObject members = call("/api/content/family/list_member?fid=" + fid.toStdString()).value("result").toObject();
    EXPECT_EQ(members.value("total").toString(), "1");
}

TEST_F(FamilyListsTest, MemberSheetsByRoleMuteLocallyAndExpel) {
    lobbytest::loginAs(QStringLiteral("42"));
    const QString fid = familyWithApplicants(4);
    ASSERT_FALSE(fid.isEmpty());
    for (const QString &uid : applicants_)
        call("/api/content/family/add_member?fid=" + fid.toStdString() + "&touid=" + uid.toStdString());
    auto *screen = open<FamilyMemberViewController>(fid);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->tableView()->waitMicArray.size(), 5u);
    EXPECT_EQ(uidAt(0), "42");
    EXPECT_EQ(screen->title(), QString::fromUtf8("家族成员(5人)"));
    EXPECT_EQ(footerKind(screen->tableView()), 2);
    screen->tableView()->layoutIfNeeded();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("family_members.png")));
    // A member row has no song line: the name sits level with the face, and the role badge
    // (族 for the owner, 员 for a member) is drawn at its picture's size, level with both.
    for (int row : {0, 1}) {
        auto *cell = dynamic_cast<WaitMicCell *>(screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(row, 0)));
        ASSERT_NE(cell, nullptr) << row;
        const double faceMiddle = cell->UserHeadImageView()->frame().center().y();
        EXPECT_NEAR(cell->userNameLabel()->frame().center().y(), faceMiddle, 1) << row;
        EXPECT_NEAR(cell->genderImageView()->frame().center().y(), faceMiddle, 1) << row;
        const QRectF badge = cell->onMicImageView()->frame();
        EXPECT_EQ(badge.size(), QSizeF(20, 20)) << row;
        EXPECT_NEAR(badge.center().y(), faceMiddle, 1) << row;
    }

    // The owner: nothing on his own row, the management sheet on a member's.
    screen->didSelectIndex(ui::IndexPath::make(0, 0));
    EXPECT_TRUE(screen->sheetUid().isEmpty());
    const QString member = uidAt(1);
    VideoLivingSession::removeForbiddenUser(member);
    screen->didSelectIndex(ui::IndexPath::make(1, 0));
    EXPECT_EQ(screen->sheetTitles(), QStringList({"踢出家族", "查看资料", "屏蔽发言", "取消"}));
    const int requests = int(server_->requests().size());
    screen->clickedButtonAtIndex(screen->sheet(), 2);
    EXPECT_TRUE(VideoLivingSession::isForbidden(member));
    EXPECT_EQ(int(server_->requests().size()), requests);
    closeSheet();
    screen->didSelectIndex(ui::IndexPath::make(1, 0));
    EXPECT_EQ(screen->sheetTitles().value(2), QString::fromUtf8("解除屏蔽"));
    screen->clickedButtonAtIndex(screen->sheet(), 2);
    EXPECT_FALSE(VideoLivingSession::isForbidden(member));
    closeSheet();

    // A deputy: the view sheet on the owner and on another deputy, management on the others.
    const QString deputy = uidAt(2), otherDeputy = uidAt(3);
    nav_.nav->popToRootViewControllerAnimated(false);
    screen = open<FamilyMemberViewController>(fid, {deputy, otherDeputy});
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentRoom()->admins, QStringList({deputy, otherDeputy}));
    lobbytest::loginAs(deputy);
    struct Case {
        int row;
        int kind;
    } cases[] = {{0, FamilyMemberViewController::ViewSheet}, {3, FamilyMemberViewController::ViewSheet},
                 {1, FamilyMemberViewController::ManageSheet}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        screen->didSelectIndex(ui::IndexPath::make(c.row, 0));
        ASSERT_NE(screen->sheet(), nullptr);
        EXPECT_EQ(screen->sheetKind(), c.kind);
        if (c.kind == FamilyMemberViewController::ViewSheet) {
            EXPECT_EQ(screen->sheetTitles(), QStringList({"查看资料", "屏蔽发言", "取消"}));
        }
        closeSheet();
    }

    // The owner expels the tapped member at once, though the list reloaded meanwhile.
    lobbytest::loginAs(QStringLiteral("42"));
    screen->didSelectIndex(ui::IndexPath::make(1, 0));
    ui::ActionSheet *sheet = screen->sheet();
    screen->loadList();
    ASSERT_TRUE(waitIdle());
    clearToasts();
    screen->clickedButtonAtIndex(sheet, 0);
    ASSERT_TRUE(sv::test::waitUntil([&] { fnd::drainMainQueue(); return countAt(kExpel) == 1; }, 20));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(param(lastAt(kExpel), "touid"), member);
    EXPECT_EQ(lastToast(), QString::fromUtf8("删除成功"));
    EXPECT_EQ(screen->title(), QString::fromUtf8("家族成员(4人)"));
    for (const auto &u : screen->tableView()->waitMicArray)
        EXPECT_NE(u->uid, member);
}

}  // namespace
