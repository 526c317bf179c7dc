// The user card over a room screen against the local servers: the room-action sheets by the
// viewer's role (owner in an ordinary and a show room, deputy, anybody), the deputy's direct mute
// of protected users, the kick confirmation, the white list's "already on it" answer, the owner's
// black-listing that also sends the user out briefly, the album, the gift's set-up, an unknown
// user, and the information line. PNG in build/test-artifacts/live.

#include "PanelTestEnv.h"

#include "AlertView.h"
#include "Account.h"
#include "ActionSheet.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "JQPhotoScrollViewController.h"
#include "PhotoList.h"
#include "JQPhotoView.h"
#include "JQThumbView.h"
#include "JQThumbsView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "LiveUser.h"
#include "NavigationBarFake.h"
#include "NavigationController.h"
#include "PhotoViewController.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SocialScreens.h"
#include "Screenshot.h"
#include "UserHeadViewController.h"
#include "UiTestSupport.h"
#include "UserList.h"
#include "VideoLivingSession.h"
#include "View.h"
#include "Window.h"
#include "TestPicture.h"

#include <algorithm>
#include <QGraphicsView>
#include <QImage>
#include <QTest>

namespace {

using paneltest::sheetTitles;
using paneltest::toast;

// Drives the user card as different viewers of rooms 1001 and 1002 and checks both what the card
// shows and what reaches the local servers. A test signs a viewer in, joins a room, lays the card
// over a shared host screen, presses its buttons and then picks entries of the action sheet or
// alert by index. The results are read from three places: the card's own flags and titles, the
// kick lines at the signalling server, and the requests or lists at the API server. Server answers
// come back asynchronously, so the steps that depend on one wait for it before the next check. The
// last test needs none of this and calls the card's static text function directly.
class UserCardTest : public paneltest::PanelTest {
protected:
    UserCardTest()
        : PanelTest({"content.user.simple_user_info", "content.user.relationship", "content.user.blacklistcheck",
                     "content.user.blacklistadd", "content.user.blacklistdel", "content.user.follownew", "content.user.followdel",
                     "content.live.checkinwhitelist", "content.live.addtowhitelist", "content.live.delfromwhitelist",
                     "content.room_admin.add_admin", "content.room_admin.del_admin", "content.album.user_album", "content.album.user_addimage"}) {}

    // Mutes are read through static functions of VideoLivingSession and not from the card, so they
    // can outlive a test. The test where 13 mutes 11 ends with that mute on, and a "解除屏蔽" left
    // over from it would upset title checks elsewhere; hence the clearing before each test.
    void SetUp() override {
        PanelTest::SetUp();
        VideoLivingSession::clearSession();
    }

    // The signed-in user's black list as the API server keeps it.
    QStringList blackListed() {
        UserList list;
        list.type = 11;   // the black list
        // Ties the bare number to its endpoint. If the list types were renumbered, this would fail
        // here instead of the tests comparing some other list of users. It is an EXPECT because a
        // fatal gtest assertion cannot be used in a function that returns a value.
        EXPECT_EQ(UserList::apiKeyForType(list.type), "content.user.blacklist");
        list.refresh();
        // The list is a local object, so the request has to finish before its users are read and
        // before it goes out of scope.
        EXPECT_TRUE(waitFor([&] { return !list.isStarted(); }));
        QStringList uids;
        for (const auto &u : list.userList)
            uids << u->uid();
        return uids;
    }

    // The viewer in the room, a host screen, and the card of `uid` over it, filled.
    UserHeadViewController *openCard(const QString &viewer, const QString &rid, const QString &uid, bool waitFilled = true) {
        // A failed join is recorded but does not stop the helper, which goes on to show the card;
        // look at this first failure when later checks of the same test fail too.
        EXPECT_TRUE(enterRoom(viewer, rid));
        // One host serves the whole test. A second call with another viewer joins again and shows
        // the next card over the same screen.
        if (!host_) {
            host_ = new KBaseViewController;
            push(host_);
        }
        card_ = UserHeadViewController::showOver(host_, room(rid), uid);
        // The More button coming on is the sign that the user's information has arrived. Pass
        // false for a user the server does not know, since the button stays off for him and the
        // wait would run out.
        if (waitFilled) {
            EXPECT_TRUE(waitFor([this] { return card_->button(UserHeadViewController::More)->isEnabled(); })) << uid.toStdString() << " requests "
                << sv::test::requestsTo(*server_, sv::test::apiPath("content.user.simple_user_info")).size() << " started "
                << card_->account()->isStarted() << " err " << card_->account()->error().code();
        }
        return card_;
    }
    // Gives -1 when no sheet is up: value(0) on an empty list is a null pointer, while the plain
    // index after it is reached only when there is a sheet.
    int sheetTag() const { return ui::ActionSheet::visibleSheets().value(0) ? ui::ActionSheet::visibleSheets()[0]->tag() : -1; }
    // The index is the position in sheetTitles(), with the cancel entry counted as well. A sheet
    // must be on screen, because the first one is taken without a check.
    void choose(int index) { ui::ActionSheet::visibleSheets()[0]->dismissWithClickedButtonIndex(index, false); }
    // A card that has been deleted and a card that was merely taken off its parent view both count
    // as gone; the QPointer turns null in the first case.
    bool onScreen() const { return card_ && card_->view()->superview(); }

    QPointer<KBaseViewController> host_;
    QPointer<UserHeadViewController> card_;
};

TEST_F(UserCardTest, OwnerKicksAfterConfirmingAndHisSheetForADeputyHasNoBlackList) {
    openCard("10", "1001", "13");
    ASSERT_TRUE(card_->isAdministrator());
    card_->buttonPressed(UserHeadViewController::More);
    // The tag tells which sheet was built for the viewer: these tests see 1 for the owner, 111 for
    // a deputy and 11 for anybody else.
    EXPECT_EQ(sheetTag(), 1);
    ASSERT_EQ(sheetTitles(), QStringList({"踢出房间24小时", "添加副管理员", "拉入黑名单", "取消"}));
    choose(0);
    // Picking the kick sends nothing yet. It only raises the question, and the kick line goes out
    // after the alert's first button.
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView *alert = ui::AlertView::visibleAlerts()[0];
    EXPECT_EQ(alert->message(), "确定将他踢出房间24小时吗");
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "确定");
    alert->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitLines(1, "kick"));
    // 86400 is the 24 hours of the sheet's title in seconds, 24 × 60 × 60. The uid is the owner
    // who kicks, touid the one who goes.
    EXPECT_TRUE(lastLine("kick").contains("uid=10&room=1001&touid=13&time=86400")) << lastLine("kick").toStdString();
    EXPECT_FALSE(onScreen());

    // 12 is a deputy of 1001.
    openCard("10", "1001", "12");
    // For a deputy the entry at index 1 turns from adding into removing, and the black-list entry
    // is missing, so index 2 moves from black-listing to cancel.
    EXPECT_TRUE(card_->isDeputyUser());
    card_->buttonPressed(UserHeadViewController::More);
    ASSERT_EQ(sheetTitles(), QStringList({"踢出房间24小时", "解除副管理员", "取消"}));
    choose(2);   // "取消" where the black-list button would be: nothing
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST_F(UserCardTest, DeputyMutesProtectedUsersAndSheetsOthers) {
    // 10 owns room 1001, so for the deputy 12 he is protected: the button itself reads "屏蔽" and
    // mutes without a sheet. Mute and title change within the press, which is why no wait stands
    // between the press and the checks.
    openCard("12", "1001", "10");
    EXPECT_EQ(card_->button(UserHeadViewController::More)->titleForState(ui::ControlStateNormal), "屏蔽");
    card_->buttonPressed(UserHeadViewController::More);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
    EXPECT_TRUE(VideoLivingSession::isForbidden("10"));
    EXPECT_EQ(card_->button(UserHeadViewController::More)->titleForState(ui::ControlStateNormal), "解除屏蔽");
    card_->buttonPressed(UserHeadViewController::More);
    EXPECT_FALSE(VideoLivingSession::isForbidden("10"));
    EXPECT_EQ(card_->button(UserHeadViewController::More)->titleForState(ui::ControlStateNormal), "屏蔽");

    openCard("12", "1001", "13");
    EXPECT_EQ(card_->button(UserHeadViewController::More)->titleForState(ui::ControlStateNormal), "更多");
    card_->buttonPressed(UserHeadViewController::More);
    EXPECT_EQ(sheetTag(), 111);
    ASSERT_EQ(sheetTitles(), QStringList({"踢出房间24小时", "拉入黑名单", "取消"}));
    // A deputy's black-listing sends nobody out.
    choose(1);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    // The flag is waited for because it follows the server's answer to the black-listing, not the
    // tap on the alert.
    ASSERT_TRUE(waitFor([this] { return card_->inMyBlackList(); }));
    // Work still queued could send a kick after the check, so the queue is run empty before the
    // count is expected to be zero.
    fnd::drainMainQueue();
    EXPECT_EQ(linesOf("kick"), 0);
    // Kept as the deputy's own: his black list shows it.
    EXPECT_EQ(blackListed(), QStringList({"13"}));
}

TEST_F(UserCardTest, AnybodyMutesAndTheOwnersBlackListingAlsoSendsOutForTenSeconds) {
    openCard("13", "1001", "11");
    card_->buttonPressed(UserHeadViewController::More);
    EXPECT_EQ(sheetTag(), 11);
    ASSERT_EQ(sheetTitles(), QStringList({"屏蔽", "拉入黑名单", "取消"}));
    // Muting asks for no confirmation, unlike black-listing, and the next sheet offers the
    // opposite at the same index.
    choose(0);
    EXPECT_TRUE(VideoLivingSession::isForbidden("11"));
    card_->buttonPressed(UserHeadViewController::More);
    ASSERT_EQ(sheetTitles(), QStringList({"解除屏蔽", "拉入黑名单", "取消"}));
    choose(3);
    card_->removeMySelf();

    openCard("10", "1001", "13");
    card_->buttonPressed(UserHeadViewController::More);
    // In the owner's sheet for an ordinary user of an ordinary room, 0 is the kick, 1 adds a
    // deputy and 2 black-lists.
    choose(2);
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    // Only the start of the question is fixed here; the rest of the wording may change without
    // breaking the test.
    EXPECT_TRUE(ui::AlertView::visibleAlerts()[0]->message().startsWith("确认将")) << ui::AlertView::visibleAlerts()[0]->message().toStdString();
    // Cleared before the tap, so that the wait below can only be met by a toast that this
    // black-listing raised.
    paneltest::clearToasts();
    ui::AlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("成功拉入黑名单，以后不会收到任何关于此人的信息"); }));
    ASSERT_TRUE(waitLines(1, "kick"));
    // The 10 seconds tell this kick apart from the sheet's own, which carries 86400. It comes as a
    // result of the black-listing, without the kick entry being picked.
    EXPECT_TRUE(lastLine("kick").contains("touid=13&time=10")) << lastLine("kick").toStdString();
    // Now on the list: the button removes at once.
    card_->buttonPressed(UserHeadViewController::More);
    ASSERT_EQ(sheetTitles(), QStringList({"踢出房间24小时", "添加副管理员", "移除黑名单", "取消"}));
    paneltest::clearToasts();
    choose(2);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("该用户已从黑名单中移除"); }));
    EXPECT_FALSE(card_->inMyBlackList());
    // Asks the API server as well, since the card's flag alone would not show that the entry is
    // gone there.
    EXPECT_EQ(blackListed(), QStringList());
}

TEST_F(UserCardTest, ShowRoomOwnerEditsTheWhiteListAndHearsWhenSomebodyIsOnItAlready) {
    // 1002 is 11's show room; 13 is not on its white list yet.
    openCard("11", "1002", "13");
    // Opening the card in a show room also asks whether the user is on the white list. The count
    // shows that the request has reached the server; draining the queue then runs what is waiting
    // on the app's side before the sheet is built.
    ASSERT_TRUE(waitFor([this] { return sv::test::requestsTo(*server_, sv::test::apiPath("content.live.checkinwhitelist")).size() == 1; }));
    fnd::drainMainQueue();
    card_->buttonPressed(UserHeadViewController::More);
    // The order differs from the ordinary room: the white list comes first and the kick sits at
    // index 2, not 0. An index taken from the other sheet would pick another action.
    ASSERT_EQ(sheetTitles(), QStringList({"允许排麦", "添加副管理员", "踢出房间24小时", "拉入黑名单", "取消"}));

    // Meanwhile the owner lets him queue from elsewhere: the card's add is refused with 605 and
    // the card knows him as listed.
    LiveUser elsewhere;
    // A separate object does the adding, so the card still believes that 13 is not listed and
    // offers the add.
    elsewhere.uid = QStringLiteral("13");
    elsewhere.rid = QStringLiteral("1002");
    elsewhere.addToWhitList();
    ASSERT_TRUE(waitFor([&] { return !elsewhere.isStarted(); }));
    // This add has to succeed. Otherwise the card's own add would be the first one and would not
    // meet the "already on it" answer.
    ASSERT_EQ(elsewhere.error().code(), 0);
    paneltest::clearToasts();
    choose(0);
    ASSERT_TRUE(waitFor([] { return toast() == QStringLiteral("该用户已在列表中"); })) << toast().toStdString();
    EXPECT_TRUE(card_->isInWhitelist());
    card_->buttonPressed(UserHeadViewController::More);
    ASSERT_EQ(sheetTitles(), QStringList({"不允许排麦", "添加副管理员", "踢出房间24小时", "拉入黑名单", "取消"}));

    // Taken off: the server's list no longer holds him and the card offers the add again.
    choose(0);
    ASSERT_TRUE(waitFor([this] { return !card_->isInWhitelist(); }));
    card_->buttonPressed(UserHeadViewController::More);
    EXPECT_EQ(sheetTitles().value(0), "允许排麦");
    // The last of the five entries is cancel, so the sheet closes and the white list stays as it
    // is.
    choose(4);
    LiveUser check;
    check.uid = QStringLiteral("13");
    check.rid = QStringLiteral("1002");
    check.checkInWhiteList();
    ASSERT_TRUE(waitFor([&] { return !check.isStarted(); }));
    EXPECT_FALSE(check.isAllowed);
}

TEST_F(UserCardTest, AlbumLoadsOnTheFirstTapAndGiftsCarryNoSong) {
    openCard("13", "1001", "10");
    EXPECT_FALSE(card_->photoHasLoad());
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("user_card.png")));
    card_->buttonPressed(UserHeadViewController::Photos);
    ASSERT_TRUE(waitFor([this] { return card_->photoHasLoad(); }));
    // The number of album requests is kept to compare with after the second tap, which must not
    // raise it.
    const int loads = int(sv::test::requestsTo(*server_, sv::test::apiPath("content.album.user_album")).size());
    EXPECT_EQ(loads, 1);
    // Both outcomes are accepted, an album on screen or a toast, because this test is about the
    // loading. An open album is dismissed so that the next tap again starts from the bare host.
    ASSERT_TRUE(waitFor([this] { return host_->presentedViewController() != nullptr || !toast().isEmpty(); }));
    if (host_->presentedViewController()) {
        host_->dismissViewControllerAnimated(false);
        fnd::drainMainQueue();
    }
    card_->buttonPressed(UserHeadViewController::Photos);   // loaded: no second request
    fnd::drainMainQueue();
    EXPECT_EQ(int(sv::test::requestsTo(*server_, sv::test::apiPath("content.album.user_album")).size()), loads);
    if (host_->presentedViewController()) {
        host_->dismissViewControllerAnimated(false);
        fnd::drainMainQueue();
    }

    card_->buttonPressed(UserHeadViewController::SendGift);
    ASSERT_TRUE(waitFor([this] { return nav_.nav->topViewController() != host_.data(); }));
    auto *gift = static_cast<KBaseViewController *>(nav_.nav->topViewController());
    EXPECT_EQ(gift->screenClassName(), "SendGiftViewController");
    // The gift screen is handed "0" as its song when it is opened from the card, along with the
    // user of the card and the room the viewer is in.
    EXPECT_EQ(gift->screenSetup().stringForKey("giftBanzouID"), "0");
    EXPECT_EQ(gift->screenSetup().stringForKey("userID"), "10");
    EXPECT_EQ(gift->screenSetup().stringForKey("roomId"), "1001");
}

// The album button as a person taps it, for users with one photo and with two: the grid of the
// user's own pictures, titled with their count, and a back button on its bar that closes it.
TEST_F(UserCardTest, AlbumButtonOpensTheUsersPhotos) {
    SocialScreens::registerAll();
    // Each user puts his pictures in his album on the API server.
    // The room's people start with the server's own pictures: one and two of ours come beside them.
    const QHash<QString, int> ours = {{"10", 1}, {"11", 2}};
    // The map starts with the number of pictures to add and ends with the full album size, while
    // the constant one keeps only the added ones. With 3 pictures already on the server, user 11
    // would go from 2 to 5 here and stay at 2 there.
    QHash<QString, int> photosOf = ours;
    for (auto it = photosOf.begin(); it != photosOf.end(); ++it) {
        PhotoList held;
        held.setUid(it.key());
        held.refresh();
        // An unset value means that no answer has come yet; an album with no pictures is a set
        // value of size 0 and ends the wait too.
        ASSERT_TRUE(waitFor([&held] { return held.bimages().has_value(); }));
        const int seeded = int(held.bimages()->size());
        // The upload goes through the signed-in account, so each user has to be signed in before
        // his pictures are sent.
        ASSERT_FALSE(sv::test::signInThroughCaptcha(*server_, "user" + it.key(), sv::test::devPassword()).isEmpty());
        Account *me = Session::sharedSession()->account();
        for (int i = 0; i < it.value(); ++i) {
            // The size of 40 by 30 is the mark by which these pictures are recognised in the grid
            // and the viewer. The fill differs between a user's first and second picture, so that
            // they are not the same image twice.
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(i ? Qt::darkMagenta : Qt::darkCyan);
            const int before = int(sv::test::requestsTo(*server_, sv::test::apiPath("content.album.user_addimage")).size());
            me->uploadPhoto(Session::sharedSession(), sv::test::pngOf(picture));
            // The count shows that this upload arrived, and the second condition that the account
            // is free again before it is used for the next one.
            ASSERT_TRUE(waitFor([&] {
                return int(sv::test::requestsTo(*server_, sv::test::apiPath("content.album.user_addimage")).size()) > before && !me->isStarted();
            }));
        }
        it.value() += seeded;
    }

    for (const QString &uid : {QStringLiteral("10"), QStringLiteral("11")}) {
        SCOPED_TRACE(uid.toStdString());
        const int count = photosOf.value(uid);
        // Only the first user goes through the full join. For the second the returned card is not
        // stored, so the wait below passes only if the card already held comes to show the new
        // uid.
        if (!card_)
            openCard("13", "1001", uid);
        else
            UserHeadViewController::showOver(host_, room("1001"), uid);
        // The uid is checked along with the button because the button may still be on from the
        // user shown before.
        ASSERT_TRUE(waitFor([&] { return card_->uid() == uid && card_->button(UserHeadViewController::More)->isEnabled(); }));
        uitest::tapView(card_->button(UserHeadViewController::Photos));
        // A toast ends the wait as well, so a failed load shows its text at the next assertion
        // instead of running into the time limit.
        ASSERT_TRUE(waitFor([this] { return host_->presentedViewController() != nullptr || !toast().isEmpty(); })) << toast().toStdString();
        auto *shown = qobject_cast<ui::NavigationController *>(host_->presentedViewController());
        ASSERT_TRUE(shown) << toast().toStdString();
        auto *album = qobject_cast<PhotoViewController *>(shown->viewControllers().value(0));
        ASSERT_TRUE(album);
        // The tiles are read straight from the grid, so the layout has to run first to put them in
        // place.
        ui::View::flushLayouts();
        EXPECT_EQ(album->numberOfPhotos(), count);
        EXPECT_EQ(album->title(), QStringLiteral("%1张").arg(count));
        const QList<JQThumbView *> thumbs = album->thumbsView()->placedThumbs();
        ASSERT_EQ(int(thumbs.size()), count);
        // Each tile draws a picture the server keeps, ours among them, not the placeholder.
        const auto oursShown = [&thumbs] {
            return int(std::count_if(thumbs.begin(), thumbs.end(), [](JQThumbView *t) { return t->thumbImage().pixelSize() == QSize(40, 30); }));
        };
        // Equality matters here: 1 for user 10 and 2 for user 11, so the server's own pictures
        // must not have this size. The wait covers tiles that are still loading.
        EXPECT_TRUE(waitFor([&] { return oursShown() == ours.value(uid); })) << oursShown();
        // With two matches the later tile wins; either would do, as the viewer is checked by size
        // alone.
        JQThumbView *mine = nullptr;
        for (JQThumbView *thumb : thumbs)
            if (thumb->thumbImage().pixelSize() == QSize(40, 30))
                mine = thumb;
        ASSERT_NE(mine, nullptr);
        auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(album));
        ASSERT_TRUE(bar && bar->leftBarButtonItem()) << "no way back from the album";
        EXPECT_EQ(bar->title(), QStringLiteral("%1张").arg(count));
        ui::Screenshot::save(nav_.window, artifact(QStringLiteral("user_card_album_%1.png").arg(count)));

        // A tile opens the paging viewer on that picture.
        uitest::tapView(mine);
        ASSERT_TRUE(waitFor([&] { return album->newController() && shown->topViewController() == album->newController(); }));
        JQPhotoScrollViewController *viewer = album->newController();
        // The viewer pages through the whole album, so it counts all the pictures and not just the
        // tapped one.
        EXPECT_EQ(viewer->photoCount(), count);
        ASSERT_TRUE(waitFor([viewer] {
            const QList<JQPhotoView *> pages = viewer->loadedPages();
            return std::any_of(pages.begin(), pages.end(), [](JQPhotoView *p) { return p->underlyingImage().pixelSize() == QSize(40, 30); });
        }));
        ui::Screenshot::save(nav_.window, artifact(QStringLiteral("user_card_album_viewer_%1.png").arg(count)));
        // Back to the grid first, since the button tapped next belongs to the album's bar.
        shown->popViewControllerAnimated(false);
        fnd::drainMainQueue();

        uitest::tapView(bar->leftBarButtonItem());
        // Waiting for the dismissal also leaves the host free for the next user; otherwise his
        // wait for an album would be met by this one.
        ASSERT_TRUE(waitFor([this] { return host_->presentedViewController() == nullptr; }));
    }
}

TEST_F(UserCardTest, UnknownUserLeavesTheButtonsOff) {
    openCard("13", "1001", "999999", false);
    // There is no filled card to wait for, so the request's arrival is used instead and the queue
    // is drained before the buttons are checked.
    ASSERT_TRUE(waitFor([this] { return sv::test::requestsTo(*server_, sv::test::apiPath("content.user.simple_user_info")).size() == 1; }));
    fnd::drainMainQueue();
    for (int tag : {UserHeadViewController::Follow, UserHeadViewController::More, UserHeadViewController::PrivateTalk,
                    UserHeadViewController::SendGift})
        EXPECT_FALSE(card_->button(tag)->isEnabled()) << tag;
    EXPECT_EQ(card_->nameLabel()->text(), "");
}

// Parts that are present are joined with two spaces and the city comes last. In the first row 2
// gives "恋爱中", 03-05 gives "03月05日" and the sign "双鱼座". In the second 1 gives "单身", the unreadable
// date drops out with its sign, and the two spaces stay although no city follows. Month 13 in the
// third row is no date either and 0 adds no relationship, so only the city is left.
TEST(UserCardInfoLine, RelationshipBirthdayAndCity) {
    struct Case {
        int single;
        const char *birthday, *city, *line;
    } cases[] = {
        {2, "1990-03-05", "北京", "恋爱中  03月05日  双鱼座  北京"},
        {1, "not a date", "", "单身  "},
        {0, "1990-13-40", "上海", "上海"},
        {0, "", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UserHeadViewController::infoLine(c.single, c.birthday, c.city), QString::fromUtf8(c.line)) << c.birthday;
}

}  // namespace
