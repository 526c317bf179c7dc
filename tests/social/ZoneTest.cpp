// The user zones against the devserver's state: another user's zone (profile, posts, album,
// follow, black list, report), the own zone (photo upload, head image, background, logout), the
// album grid's layout and the paging viewer, with pictures of each screen.

#include "Account.h"
#include "AccountUi.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "BarButtonItem.h"
#include "BlankNotice.h"
#include "BlackList.h"
#include "Button.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "Image.h"
#include "JQPhotoBrowserDataSource.h"
#include "JQPhotoScrollViewController.h"
#include "JQPhotoView.h"
#include "JQThumbView.h"
#include "JQThumbsView.h"
#include "KBaseViewController.h"
#include "ImageClickedDelegate.h"
#include "ImageView.h"
#include "KUserDetailTableViewV2.h"
#include "KUserDetailView.h"
#include "ManageRoomViewController.h"
#include "KVersion.h"
#include "RQPageControl.h"
#include "Room.h"
#include "UserDefaults.h"
#include "Label.h"
#include "MyZoneViewController.h"
#include "MyPivotLauncherItem.h"
#include "MyPivotLauncherView.h"
#include "MyPivotLauncherViewController.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PhotoAlbum.h"
#include "PhotoList.h"
#include "UIAsyncImageView.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "PhotoViewController.h"
#include "SavedPhotosAlbum.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "ScrollView.h"
#include "Session.h"
#include "SongContext.h"
#include "SocialScreens.h"
#include "TestSupport.h"
#include "TestPicture.h"
#include "NavigationWindow.h"
#include "TextField.h"
#include "UserDetailViewController.h"
#include "View.h"
#include "Window.h"
#include "ZoneText.h"
#include "iVelum.h"
#include "ImagePicker.h"
#include "UiTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QUrl>

#include <tuple>
#include <QUrlQuery>

#include <gtest/gtest.h>

using sv::test::waitUntil;

namespace {

// Serves as the observer key for both notification subscriptions made in SetUp, so that one
// removeObserver(&notificationTap) in TearDown drops the two together. It sends and receives
// nothing itself; its address is what matters, which is why it lives at namespace scope and
// outlasts each fixture.
QObject notificationTap;

// Paints a white rectangle of half the width and height in the middle of a flat colour: at the
// default 64 by 48 the white starts at (16, 12) and is 32 by 24. The border keeps the given
// colour, which is what the album tile test samples near the photo's edge to recognise it.
QImage picture(const QColor &colour, int w = 64, int h = 48) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(w / 4, h / 4, w / 2, h / 2), Qt::white);
    return image;
}

using sv::test::pngOf;

// Runs the zone screens in a real window against a devserver started for the test, with user 42
// signed in. Toasts, profile notifications and tab bar notifications are gathered in lists on the
// fixture, and requests are counted from the server's own log, so a test acts on a screen and then
// waits until these show the outcome. SetUp and TearDown also switch hooks and settings that
// outlive the fixture, so what one sets the other has to put back.
class ZoneTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override {
        sv::test::resetHome();
        server = sv::test::startApiServer();
        ASSERT_TRUE(server);
        // The server keeps its files under the test's temporary folder, so photos uploaded here
        // land there. The ASSERT before it matters: with no server the pointer is null and this
        // call could not be made.
        ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/devserver")));
        // The signed-in uid decides which kind of zone a test gets: 42 is "own" throughout, while
        // 7, 8, 10, 11 and 1001 are other people. Tests that sign in as somebody else do it after
        // this point.
        sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"), QStringLiteral("歌手"));
        ScreenFactory::resetForTests();
        SocialScreens::registerAll();
        iVelum::resetShared();
        // The last pushed screen is held in a static, so one left by an earlier test could be
        // taken for a screen pushed by this one. Tests clear it again before a tap whose result
        // they read from here.
        KBaseViewController::lastPushed = nullptr;
        // Lets a test read the end state of an animation straight after the action. The launcher
        // test, which looks at the states in between, turns this off for its own span.
        ui::View::setAnimationsInstant(true);
        // The tap captures this fixture, yet the hook is static and lives longer, so TearDown has
        // to clear it before the fixture goes. Texts are appended in the order shown, which lets
        // tests ask either for the newest toast or whether a text came up at some point.
        AccountUi::toastTap = [this](const QString &t) { toasts << t; };
        fnd::NotificationCenter::defaultCenter().addObserver(&notificationTap, QStringLiteral("notif_profile_modified"),
                                                             [this](const fnd::Notification &n) { profileNotes << n.userInfo; });
        fnd::NotificationCenter::defaultCenter().addObserver(&notificationTap, QStringLiteral("hideTabBar"),
                                                             [this](const fnd::Notification &n) { tabBarHidden << n.userInfo.toBool(); });
        openWindow();
    }

    // Order counts here. The observers go first, because their lambdas write into this fixture's
    // lists. The window closes next, and the main queue is drained so that work left over from
    // closing the screens runs while the toast hook and the server are still there. Then the hook
    // is cleared and the server stopped.
    void TearDown() override {
        fnd::NotificationCenter::defaultCenter().removeObserver(&notificationTap);
        closeWindow();
        fnd::drainMainQueue();
        AccountUi::toastTap = {};
        sv::test::stopApiServer(server.get());
        ui::View::setAnimationsInstant(false);
        SavedPhotosAlbum::setFolder(QString());
    }

    // Puts a screen on the navigation stack without animation, asks for its view so that it loads
    // now, and flushes layouts so that frames can be read on the next line. It returns the pointer
    // it was given, so a new expression can be wrapped in the call and still keep its own type.
    template <class T>
    T *show(T *screen) {
        nav->pushViewController(screen, false);
        (void)screen->view();
        ui::View::flushLayouts();
        return screen;
    }

    // Opens a zone by the route the app uses, a push by uid from the root screen, and picks the
    // result up from lastPushed. The answer is null if what was pushed is not a
    // UserDetailViewController, so callers assert on it before use.
    UserDetailViewController *openZone(const QString &uid) {
        root->pushUserZoneViewWithUid(uid);
        auto *zone = qobject_cast<UserDetailViewController *>(KBaseViewController::lastPushed.data());
        if (zone) {
            (void)zone->view();
            ui::View::flushLayouts();
        }
        return zone;
    }

    // Counts the requests in the server's log for one API path since the server started. The
    // number never drops within a test, so later steps either expect a running total or compare
    // with a count taken just before the action.
    int count(const QString &key) const { return int(sv::test::requestsTo(*server, sv::test::apiPath(key)).size()); }
    sv::dev::DevServer::Request last(const QString &key) const { return sv::test::lastRequestTo(*server, sv::test::apiPath(key)); }

    // Taps the sheet's button, the way a finger would.
    static bool tapSheet(int tag, int index) {
        // Looks among the sheets now on screen for the first one with the tag and answers it. It
        // returns right after the dismissal, because that may change which sheets are visible or
        // open another one. A false result means no sheet with that tag was up, which callers turn
        // into a failure.
        for (ui::ActionSheet *sheet : ui::ActionSheet::visibleSheets()) {
            if (sheet->tag() == tag) {
                sheet->dismissWithClickedButtonIndex(index, false);
                return true;
            }
        }
        return false;
    }

    bool waitIdle(RequestObj *model) {
        return waitUntil([model] { return !model || !model->isInFlight(); });
    }

    // Layouts are flushed first so that the picture shows the frames the test has just caused. An
    // ASSERT inside a helper leaves the helper alone: a picture that cannot be saved marks the
    // test as failed, but the calling test runs on.
    void savePng(const QString &name) {
        ui::View::flushLayouts();
        ASSERT_TRUE(ui::Screenshot::save(window, sv::test::artifactDir() + "/social/" + name + ".png"));
    }

    // One entry for each "hideTabBar" notification, newest last; true asks for the bar to be
    // hidden. The road test reads the last entry to learn how the bar stands.
    QList<bool> tabBarHidden;
    std::unique_ptr<sv::dev::DevServer> server;
    QStringList toasts;
    // The userInfo of each "notif_profile_modified". It carries "old" and "new" lists, and the
    // tests read the face address at index 1 of both.
    QList<fnd::Value> profileNotes;
};

// User 7 starts with no fans and no photos, and the test leans on that: zero counts let it check
// the toasts that stop the tiles, and the follow later is seen as the fan count going from 0 to 1.
TEST_F(ZoneTest, AnotherUsersZoneLoadsItsProfilePostsAndAlbumAndFollows) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    EXPECT_EQ(nav->topViewController(), zone);
    EXPECT_EQ(zone->screenClassName(), "UserDetailViewController");
    // Drawn at once from the uid alone, then fully after the profile reply.
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnameLabel->text() == "合唱者"; }));
    EXPECT_EQ(count("content.user.blacklistcheck"), 1);
    // The album and the recent posts arrive by requests of their own, so both are waited for
    // before their results are read. The counts must equal 1, not merely reach it: a repeated
    // request would make this wait run out.
    ASSERT_TRUE(waitUntil([&] { return count("content.album.user_album") == 1 && count("content.user.recent_topics") == 1; }));
    EXPECT_EQ(last("content.user.recent_topics").queryValue("uid"), "7");
    EXPECT_EQ(zone->fansCountLabel->text(), "粉丝 0");
    EXPECT_EQ(zone->photoCountLabel->text(), "相片 0");
    // The strip is 713 wide here against 803 in the own zone. The same difference shows in
    // blackListView, which is hidden here and visible there.
    EXPECT_EQ(zone->buttonsScrollView->contentSize().width(), 713);
    EXPECT_TRUE(zone->blackListView->isHidden());
    EXPECT_FALSE(zone->photos()) << "an empty album stays empty";

    // Header sections and the parallax band.
    KUserDetailTableViewV2 *table = zone->tableView();
    // One height for each of the seven sections, compared by index. The first is the header band;
    // hiddenHeight() is what remains of it after 238 points, so 319 - 238 = 81, the same value the
    // parallax test uses as its band.
    const double heights[] = {319, 0, 0, 108, 0, 30, 0};
    for (int s = 0; s < 7; ++s)
        EXPECT_EQ(table->heightForHeaderInSection(table, s), heights[s]) << s;
    EXPECT_EQ(zone->hiddenHeight(), 319 - 238);

    // Tiles: a zero count stops the list with its toast; an empty album says so.
    zone->onFocus(zone->asyncVFans);
    // The toast is read at once, without a wait, since the zero count is already known on the
    // client. Reading with value() rather than an index means that an empty list gives a blank
    // text and a failed check, not a crash.
    EXPECT_EQ(toasts.value(toasts.size() - 1), ZoneText::localized("Fan Count Is Zero"));
    EXPECT_EQ(nav->topViewController(), zone);
    zone->onFocus(zone->asyncVPhotoes);
    EXPECT_EQ(toasts.value(toasts.size() - 1), ZoneText::localized("User Not Have Photos"));
    // Calling getFans() directly passes by the zero count check that onFocus() makes, so the list
    // does open here although the user has no fans. The pushed screen is recognised by its class
    // name, which spares the test from needing that screen's own type.
    zone->getFans();
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "UserTotalRankingViewController");
    nav->popViewControllerAnimated(false);
    // The same button has two jobs. In another user's zone it opens a chat; in the own zone it
    // brings up the photo source sheet, as the road test shows.
    zone->onNewsButtonClick(zone->photosButton);
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "NewChatViewController");
    nav->popViewControllerAnimated(false);

    // Follow: the server keeps it, the button shows it.
    ASSERT_TRUE(waitUntil([&] { return zone->relation() && !zone->relation()->isInFlight(); }));
    EXPECT_FALSE(zone->isFollowed());
    zone->onFocus(zone->focusButton);
    ASSERT_TRUE(waitUntil([&] { return zone->isFollowed(); }));
    EXPECT_EQ(count("content.user.follownew"), 1);
    EXPECT_EQ(zone->focusButton->backgroundImageForState(ui::ControlStateNormal).name(), "userzong_focused");
    // The button turns as soon as the follow is known, but the fan count may come later, so it
    // gets a wait of its own.
    EXPECT_TRUE(waitUntil([&] { return zone->fansCountLabel->text() == "粉丝 1"; }, 10))
        << "the fan count shows " << zone->fansCountLabel->text().toStdString() << " after the follow";
    savePng("zone_other_followed");

    // The big head card asks the small level badge, as the header does.
    zone->showInfoImage();
    ASSERT_TRUE(zone->headLevelImage());
    // The badge address is taken apart and its query items compared by name, so the check does not
    // depend on the host or on the order of the parameters. The "lid" must be the level of the
    // account being shown.
    const QUrlQuery badge(QUrl(zone->headLevelImage()->url()).query());
    EXPECT_EQ(badge.queryItemValue("size"), "s") << zone->headLevelImage()->url().toStdString();
    EXPECT_EQ(badge.queryItemValue("lid"), zone->account()->level());
    EXPECT_EQ(zone->asyncVLevelImage->url(), zone->headLevelImage()->url()) << "the header's badge names the level too";
    zone->onHeadViewButtonClicked();
    // Either outcome counts as closed: the card pointer is gone, or the card still exists but has
    // been taken out of its parent view.
    EXPECT_TRUE(!zone->headInfoCard() || !zone->headInfoCard()->superview());
}

// Another person's zone shows the room he owns, and a tap on its tile enters it.
TEST_F(ZoneTest, AnOwnersZoneShowsHisRoomToOthersAndATapEntersIt) {
    UserDetailViewController *zone = openZone(QStringLiteral("10"));
    ASSERT_TRUE(zone);
    ASSERT_TRUE(waitUntil([&] { return zone->account() && !zone->account()->isInFlight() && zone->account()->room(); }));
    ASSERT_TRUE(waitUntil([&] { return zone->labelRoom->text() == "进入现场"; })) << zone->labelRoom->text().toStdString();
    EXPECT_EQ(zone->account()->room()->rid, "1001");
    // openZone() has left the zone itself in lastPushed. Without this reset the ASSERT below would
    // be met by the zone even if the tap opened nothing.
    KBaseViewController::lastPushed = nullptr;
    // The tile sits in a strip wider than the screen, so it is scrolled into view first and the
    // tap lands on something a person could reach.
    zone->buttonsScrollView->scrollRectToVisible(zone->asyRoom->frame(), false);
    uitest::tapView(zone->asyRoom);
    auto *entered = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(entered) << "no room entered";
    EXPECT_EQ(entered->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(entered->screenSetup().value("videoRoom").QVMStringForKey("rid"), "1001");
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

// The background follows a pull one to one, the hidden band at three quarters and the rest one
// to one again, wherever a scroll step starts and ends (a fling may jump a band edge, or the whole
// band, in one step).
TEST_F(ZoneTest, TheBackgroundFollowsTheTableWithoutDriftingAcrossTheBand) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnameLabel->text() == "合唱者"; }));
    const double H = zone->hiddenHeight();
    ASSERT_GT(H, 0);
    // Where the background should stand for a table offset y. With H = 81: y = -40 gives 40, y =
    // 20 gives -15, y = 81 gives -60.75, and y = 111 gives -60.75 - 30 = -90.75. The branches
    // agree at 0 and at H, so the motion has no jump at the band's edges.
    auto place = [H](double y) { return y <= 0 ? -y : y <= H ? -0.75 * y : -0.75 * H - (y - H); };
    ui::ScrollView *table = zone->tableView();
    table->setContentOffset(QPointF(0, 0));
    // The translation at offset 0 is taken as the origin and only differences from it are
    // compared, so the background may rest at any starting value.
    const double base = zone->backgroundTranslation();
    // Every stop is checked against place(), which depends on the offset alone. A background moved
    // by adding up steps would pass the small moves and then drift when one step crosses 0 or H,
    // as 60 to -30 does, or the whole band, as -30 to H + 100 does.
    const double path[] = {-40, 0, 20, H / 2, H + 30, H - 10, 10, -20,   // steps the way a finger moves
                           60, -30, H + 100, -25, H / 3, H + 200, 5};     // jumps over edges and the band
    for (double y : path) {
        table->setContentOffset(QPointF(0, y));
        EXPECT_DOUBLE_EQ(zone->backgroundTranslation() - base, place(y) - place(0)) << "offset " << y;
    }
}

// A signature of several lines grows its block upwards by at most 40 points; one line leaves it.
TEST_F(ZoneTest, ALongSignatureGrowsTheHeaderUpwardsByAtMostForty) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnameLabel->text() == "合唱者"; }));
    // Redraws the zone with a fresh account that has nothing but a uid and a signature, and
    // returns the strip's frame as a copy, so that frames from several redraws can be compared
    // afterwards. No request is involved; reDraw() takes effect at once.
    auto drawn = [zone](const QString &signature) {
        auto account = RequestObj::makeShared<Account>();
        account->setUid(QStringLiteral("7"));
        account->setSignature(signature);
        zone->reDraw(account);
        return zone->signatureView->frame();
    };
    const QRectF oneLine = drawn(QStringLiteral("短"));
    const QRectF twoLines = drawn(QStringLiteral("唱歌").repeated(20));
    // A hundred thousand characters would need far more than 40 extra points, so the height has to
    // equal the cap exactly, while the twenty-fold text only has to stay within it.
    const QRectF huge = drawn(QString(100000, QChar(u'歌')));
    EXPECT_GT(twoLines.height(), oneLine.height());
    EXPECT_LE(twoLines.height(), oneLine.height() + 40);
    EXPECT_EQ(huge.height(), oneLine.height() + 40);
    for (const QRectF &f : {twoLines, huge})
        EXPECT_EQ(f.bottom(), oneLine.bottom()) << "the block keeps its bottom edge";
    // Going back to a short text must give the very frame of the first one. That would fail if
    // growth were added to the current frame instead of being worked out anew from the resting
    // one.
    EXPECT_EQ(drawn(QStringLiteral("又短了")), oneLine);
    EXPECT_LE(zone->labelUserDetailViewnearestWeibo->text().size(), 2000);
}

// A user the server knows without a signature (and without a default one) shows no empty strip;
// the strip comes back with any text to show, the server's default included.
TEST_F(ZoneTest, TheSignatureStripShowsOnlyWithTextToShow) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnameLabel->text() == "合唱者"; }));
    EXPECT_TRUE(zone->account()->signature().isEmpty());
    EXPECT_TRUE(zone->signatureView->isHidden()) << "no signature, no default: no strip";
    savePng("zone_other_without_signature");

    // The text is chosen in order: the user's signature, else the server's default, else nothing,
    // in which case the strip hides. So a blank signature with the default "这个人很懒" shows the
    // default. Uid "0" is the exception: it gets a built-in invitation to register although both
    // texts are blank.
    const struct {
        const char *uid, *signature, *defaultSign, *shown;
    } cases[] = {
        {"7", "唱到天亮", "", "唱到天亮"},
        {"7", "", "这个人很懒", "这个人很懒"},
        {"7", "", "", ""},
        {"0", "", "", "注册后有惊喜"},
    };
    for (const auto &c : cases) {
        auto account = RequestObj::makeShared<Account>();
        account->setUid(QString::fromUtf8(c.uid));
        account->setSignature(QString::fromUtf8(c.signature));
        account->setDefaultSign(QString::fromUtf8(c.defaultSign));
        zone->reDraw(account);
        EXPECT_EQ(zone->labelUserDetailViewnearestWeibo->text(), QString::fromUtf8(c.shown)) << c.uid << c.signature << c.defaultSign;
        // *c.shown is the first byte of the expected text, and a zero there means a blank string.
        // The strip must therefore be hidden exactly when no text is expected.
        EXPECT_EQ(zone->signatureView->isHidden(), *c.shown == 0) << c.uid << c.signature << c.defaultSign;
    }

    // The own zone draws the same rule: the seeded singer has no signature either.
    auto *own = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(own);
    show(own);
    // The name alone is not proof that the profile came, since SetUp already gave the session the
    // same name. The request count is: zone 7 made the first read of "content.user.info", so two
    // or more means that the own zone has asked as well.
    ASSERT_TRUE(waitUntil([&] { return count("content.user.info") >= 2 && own->labelUserDetailViewnameLabel->text() == "歌手"; }));
    own->updateView();
    EXPECT_TRUE(own->signatureView->isHidden());
}

// The older header in its two parts: the profile part draws names and counts only; the counts
// part follows and unfollows against the server and keeps its caption in step; other taps go to
// the delegate.
TEST_F(ZoneTest, TheOlderHeaderDrawsItsPartAndFollowsThroughTheServer) {
    // Records which views the header hands on to its delegate. It is declared before the headers
    // that hold its address, so it is destroyed after them.
    struct Taps : ImageClickedDelegate {
        void buttonClicked(ui::View *sender) override { senders << sender; }
        QList<ui::View *> senders;
    } taps;
    // Builds an account without any server. The fan count is left unset on purpose: the counts
    // part has to show "0" for it, next to the 3 for follows.
    auto someone = [](const QString &uid, const QString &nick) {
        auto account = RequestObj::makeShared<Account>();
        account->setUid(uid);
        account->checkAndSetName(QStringLiteral("user") + uid);
        account->setNickName(nick);
        account->setFollowCount(QStringLiteral("3"));
        account->setListenedCount(QStringLiteral("12345"));
        account->setLikedCount(QStringLiteral("7"));
        return account;
    };
    KUserDetailView profile(KUserDetailView::ProfilePart);
    profile.setImageClickedDelegate(&taps);
    // A header with no account must still draw; it falls back to the guest name instead of keeping
    // blank labels.
    profile.reDraw(nullptr);
    auto *name = qobject_cast<ui::Label *>(profile.viewWithTag(KUserDetailView::TagName));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "游客");
    profile.reDraw(someone(QStringLiteral("7"), QString()));
    EXPECT_EQ(name->text(), "user7") << "an empty nickname shows the user name";
    EXPECT_EQ(profile.labelListenCount->text(), "12345");
    // The like icon and its count are placed from the right edge of the listen count, so they move
    // with that text's width. If the listen label ended at 100, the icon would stand at 105 and
    // the like count at 120.
    EXPECT_EQ(profile.imageViewLike->x(), profile.labelListenCount->frame().right() + 5);
    EXPECT_EQ(profile.labelFavouriteCount->x(), profile.imageViewLike->x() + 15);
    EXPECT_EQ(count("content.user.relationship"), 0) << "the profile part never asks the relation";
    profile.onImageClick(profile.userDetailHeadView);
    EXPECT_EQ(taps.senders.size(), 1);

    KUserDetailView counts(KUserDetailView::CountsPart);
    counts.setImageClickedDelegate(&taps);
    counts.reDraw(someone(QStringLiteral("7"), QStringLiteral("合唱者")));
    EXPECT_EQ(qobject_cast<ui::Label *>(counts.viewWithTag(KUserDetailView::TagFans))->text(), "0") << "a missing count reads 0";
    EXPECT_EQ(qobject_cast<ui::Label *>(counts.viewWithTag(KUserDetailView::TagFollows))->text(), "3");
    // The counts part asks for the relation by itself when it is redrawn. The wait needs both the
    // request logged and the model idle, because the caption below depends on the answer.
    ASSERT_TRUE(waitUntil([&] { return count("content.user.relationship") == 1 && !counts.relation()->isInFlight(); }));
    EXPECT_EQ(counts.labelEditText->text(), "加关注");
    counts.onFocus(counts.focusButton);
    ASSERT_TRUE(waitUntil([&] { return counts.isFollowed(); }));
    EXPECT_EQ(count("content.user.follownew"), 1);
    EXPECT_EQ(counts.labelEditText->text(), "取消关注");
    // The same button now undoes the follow. What it does depends on the state the previous reply
    // left, which is why isFollowed() was waited for before this tap.
    counts.onFocus(counts.focusButton);
    ASSERT_TRUE(waitUntil([&] { return !counts.isFollowed(); }));
    EXPECT_EQ(count("content.user.followdel"), 1);
    EXPECT_EQ(counts.labelEditText->text(), "加关注");
    counts.onFocus(counts.fansButton);
    // Index 0 is the head view tapped in the profile part. If the two follow taps had also been
    // passed to the delegate, index 1 would be focusButton; finding fansButton there shows that
    // the header dealt with them itself.
    EXPECT_EQ(taps.senders.value(1), counts.fansButton);

    // The own header offers editing and asks nothing.
    KUserDetailView own(KUserDetailView::CountsPart);
    // The uid equals the signed-in user's, and that makes the header an own one. The totals of 1
    // below are left from the counts part above, so they show that neither the redraw nor the tap
    // sent anything more.
    own.reDraw(someone(QStringLiteral("42"), QStringLiteral("歌手")));
    EXPECT_EQ(own.labelEditText->text(), "编辑 ");
    own.onFocus(own.focusButton);
    EXPECT_EQ(count("content.user.relationship"), 1);
    EXPECT_EQ(count("content.user.follownew"), 1);
}

TEST_F(ZoneTest, BlackListAndReportFromTheMoreSheet) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    // The black list check and the relation both start with the zone. Acting before they are done
    // would let a late first answer overwrite the state that the sheet's button sets.
    ASSERT_TRUE(waitUntil([&] { return zone->blackList() && !zone->blackList()->isInFlight() && count("content.user.relationship") >= 1; }));

    zone->onNewsButtonClick(zone->moreButton);
    ASSERT_TRUE(tapSheet(UserDetailViewController::kMoreSheetTag, 1));   // "拉入黑名单"
    ASSERT_TRUE(waitUntil([&] { return !zone->blackList()->isInFlight() && zone->blackList()->inMyBlackList; }));
    EXPECT_TRUE(toasts.contains("成功加入黑名单，以后不会收到任何关于此人的信息"));
    // While the user is black-listed the follow button takes on another role, taking him off the
    // list, and its picture says so.
    EXPECT_EQ(zone->focusButton->backgroundImageForState(ui::ControlStateNormal).name(), "userzong_cancelBlackList");

    // The next tap takes the user off the list and follows in the same go.
    const int follows = count("content.user.follownew");
    // One tap leads to two requests: the removal from the list and a follow. The follow count is
    // compared with the value taken just before, so the check holds whatever was sent earlier.
    zone->onFocus(zone->focusButton);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("该用户已从黑名单中移除"); }));
    EXPECT_EQ(count("content.user.blacklistdel"), 1);
    EXPECT_EQ(count("content.user.follownew"), follows + 1);
    // Both models must be idle and the flag down before the next step. Otherwise the reports would
    // begin while replies to the last tap were still on their way.
    ASSERT_TRUE(waitUntil([&] { return zone->relation() && !zone->relation()->isInFlight() && !zone->blackList()->isInFlight() &&
                                   !zone->blackList()->inMyBlackList; }));

    // Reports: a fixed reason is sent and thanked once the server took it; an empty typed one sends nothing.
    zone->onNewsButtonClick(zone->moreButton);
    // Two sheets in a row: button 0 of the "more" sheet brings up the report sheet, whose buttons
    // are the reasons. Index 3 is a fixed reason and is sent at once; index 5 below asks for a
    // typed one through an alert.
    ASSERT_TRUE(tapSheet(UserDetailViewController::kMoreSheetTag, 0));
    ASSERT_TRUE(tapSheet(UserDetailViewController::kReportSheetTag, 3));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("谢谢您提供的举报信息，我们会尽快处理"); }));
    EXPECT_EQ(count("content.feedback.report"), 1);
    zone->showActionSheetViewReport();
    ASSERT_TRUE(tapSheet(UserDetailViewController::kReportSheetTag, 5));
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    alerts.front()->dismissWithClickedButtonIndex(1, false);
    // Anything the dismissal has put on the main queue runs now, so a report sent in that way
    // would be started before the count is read again.
    fnd::drainMainQueue();
    EXPECT_EQ(count("content.feedback.report"), 1) << "an empty reason is not sent";
    savePng("zone_other_after_report");
}

TEST_F(ZoneTest, AReportOfAnUnknownUserShowsTheServersError) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    // Only the client's copy of the account is changed, to a uid the server does not know.
    // Clearing the toasts afterwards makes the next one to appear the answer to this report.
    zone->account()->setUid(QStringLiteral("99999"));
    toasts.clear();
    zone->reportUser(QStringLiteral("政治或色情内容"));
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_FALSE(toasts.contains("谢谢您提供的举报信息，我们会尽快处理"));
}

// Covers the three kinds of upload one after the other on one zone, then a deletion in its album.
// The steps build on each other: the two photos sent first are what the album shows at the end.
TEST_F(ZoneTest, OwnZoneUploadsAPhotoChangesFaceAndBackgroundAndDeletes) {
    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    // A zone made through getUserDetailController() is marked as not listening for account
    // notifications. This is the kind that keeps its content on logout, unlike the tab's root
    // zone.
    EXPECT_TRUE(zone->hasNoNotifCenter());
    show(zone);
    ASSERT_TRUE(waitUntil([&] { return count("content.album.user_album") == 1 && !zone->account()->photoList()->isInFlight(); }));
    EXPECT_TRUE(zone->isMyZone());
    EXPECT_EQ(zone->buttonsScrollView->contentSize().width(), 803);
    EXPECT_FALSE(zone->blackListView->isHidden());

    // An album photo: the pair comes first, the count says 1.
    zone->setUploadPhotoType(MyZoneViewController::UploadAlbumPhoto);
    zone->uploadImage(picture(Qt::darkCyan));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("上传照片成功"); }));
    ASSERT_TRUE(zone->photos());
    ASSERT_EQ(zone->photos()->count(), 1);
    EXPECT_EQ(zone->photoCountLabel->text(), "相片 1");
    const auto upload = last("content.album.user_addimage");
    // The album photo travels as the form part "file", while the head image further down goes to
    // the profile call as "img_path".
    ASSERT_TRUE(upload.file("file"));
    zone->uploadImage(picture(Qt::darkMagenta));
    ASSERT_TRUE(waitUntil([&] { return zone->photos()->count() == 2; }));
    EXPECT_EQ(zone->photoCountLabel->text(), "相片 2");

    // A head image: old faces out of the cache, the notification carries old and new.
    const QString oldFace = zone->account()->face();
    zone->setUploadPhotoType(MyZoneViewController::UploadHeadImage);
    zone->uploadImage(picture(Qt::darkRed));
    ASSERT_TRUE(waitUntil([&] { return !profileNotes.isEmpty(); }));
    const fnd::Value note = profileNotes.front();
    EXPECT_EQ(note.value("old").at(1).toString(), oldFace);
    const QString newFace = note.value("new").at(1).toString();
    EXPECT_NE(newFace, oldFace);
    EXPECT_TRUE(newFace.contains("profile_picture"));
    EXPECT_TRUE(UIAsyncImageView::isCachedForURL(newFace, true));
    EXPECT_TRUE(last("content.user.modify").file("img_path"));

    // A background picture is kept by the server and shown from the cache.
    ASSERT_TRUE(waitUntil([&] { return !zone->account()->isInFlight(); }));
    zone->setUploadPhotoType(MyZoneViewController::UploadBackground);
    zone->uploadImage(picture(Qt::darkGreen, 320, 319));
    // On failure the message lists the toasts seen and the paths requested, which tells apart an
    // upload that was never sent from one that was refused.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(ZoneText::localized("Success Of Change The Userzone Background Image")); }))
        << toasts.join(" | ").toStdString() << [&] {
               QStringList paths;
               for (const auto &r : server->requests())
                   paths << r.path;
               return paths.join(" ").toStdString();
           }();
    EXPECT_FALSE(zone->account()->homeimage().isEmpty());
    EXPECT_TRUE(UIAsyncImageView::isCachedForURL(zone->account()->homeimage(), true));
    savePng("zone_own_after_uploads");

    // The album opens with deletion allowed and shares the zone's pairs.
    zone->onFocus(zone->asyncVPhotoes);
    auto *album = qobject_cast<PhotoViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(album);
    EXPECT_TRUE(album->isMe());
    (void)album->view();
    ui::View::flushLayouts();
    // Selecting a thumb creates the full-size viewer, which newController() then returns. Its
    // trash button depends on the album's isMe(), checked just above.
    album->didSelectThumbAtIndex(1);
    JQPhotoScrollViewController *viewer = album->newController();
    ASSERT_TRUE(viewer);
    (void)viewer->view();
    ui::View::flushLayouts();
    EXPECT_TRUE(viewer->trashButton());
    savePng("album_viewer_own");
    album->deleteImageAtIndex(1);
    // The deletion is a server round trip, so the counts are read once it is over. Zone and album
    // share one photo list: it held two pairs, the album removed one, and the zone reads 1 without
    // a reload.
    ASSERT_TRUE(waitUntil([&] { return !album->isDeleting(); }));
    EXPECT_EQ(zone->photos()->count(), 1) << "the zone sees the deletion";
    EXPECT_EQ(count("content.album.user_delimage"), 1);
}

// The album tile of the own zone comes from the profile ("album_img"), so it still shows the
// newest photo when the zone is made afresh (the next launch), not only right after an upload.
TEST_F(ZoneTest, AFreshOwnZoneShowsTheNewestAlbumPhotoOnItsTile) {
    // Two zones are made for the same user, one after the other. The first fills the album; the
    // second knows nothing of that upload and has to learn of the photo from the profile reply.
    auto *first = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(first);
    show(first);
    ASSERT_TRUE(waitUntil([&] { return count("content.album.user_album") == 1 && !first->account()->photoList()->isInFlight(); }));
    EXPECT_TRUE(first->account()->album_img().isEmpty()) << "an empty album names no picture";
    first->setUploadPhotoType(MyZoneViewController::UploadAlbumPhoto);
    first->uploadImage(picture(Qt::darkCyan));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("上传照片成功"); }));
    // New uploads go to the front of the list, so the first pair is the newest. The address is
    // copied before the pop, because the first zone may not outlive it.
    const QString newest = first->photos()->pairs.first().small.url();
    nav->popToRootViewControllerAnimated(false);

    // The first zone's reads are already in the log. Waiting for a count above this one makes sure
    // that the profile in hand is the second zone's own.
    const int reads = count("content.user.info");
    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    show(zone);
    ASSERT_TRUE(waitUntil([&] { return count("content.user.info") > reads && !zone->account()->isInFlight(); }));
    ASSERT_TRUE(waitUntil([&] { return zone->asyncVPhotoes->url() == newest; }))
        << zone->asyncVPhotoes->url().toStdString() << " vs " << newest.toStdString();
    ASSERT_TRUE(waitUntil([&] { return UIAsyncImageView::isCachedForURL(newest, false); }));
    // Waits until the tile has let go of its bundled picture, recognised by name, and shows the
    // downloaded one. Rendering earlier would compare two bundled tiles.
    ASSERT_TRUE(waitUntil([&] { return !zone->asyncVPhotoes->image().isNull() && zone->asyncVPhotoes->image().name() != "userzone_photoes"; }));
    savePng("zone_own_album_tile");

    // The photo is drawn as the bundled pictures of the tiles beside it: inside the same clear
    // margin, with the same rounded corners.
    auto render = [](ui::View *tile, const QString &name) {
        const QString path = sv::test::tempDir() + "/" + name + ".png";
        EXPECT_TRUE(ui::Screenshot::save(tile, path));
        return QImage(path).convertToFormat(QImage::Format_ARGB32);
    };
    const QImage album = render(zone->asyncVPhotoes, "album_tile"), fans = render(zone->asyncVFans, "fans_tile");
    ASSERT_EQ(album.size(), fans.size());
    // 160 by 140 pixels are 80 by 70 points at two pixels a point. Hence pt * 2 below: the point
    // (77, 67) is read at pixel (154, 134).
    ASSERT_EQ(album.size(), QSize(160, 140));
    // These points lie in the margin and the rounded corners, where no photo may show, so both
    // tiles must agree to the pixel.
    for (const QPoint pt : {QPoint(1, 1), QPoint(3, 3), QPoint(1, 35), QPoint(40, 1), QPoint(77, 67), QPoint(79, 35)})
        EXPECT_EQ(album.pixelColor(pt * 2), fans.pixelColor(pt * 2)) << pt.x() << "," << pt.y() << " (points)";
    for (const QPoint pt : {QPoint(4, 35), QPoint(40, 3), QPoint(75, 60)}) {   // the photo's coloured edge
        const QColor c = album.pixelColor(pt * 2);
        // The uploaded photo is dark cyan, (0, 128, 128), around a white middle. The sum measures
        // the distance from that colour: an exact match gives 0 and white gives 255 + 127 + 127 =
        // 509. The room up to 60 allows for scaling and smoothing at the edge.
        EXPECT_LT(c.red() + std::abs(c.green() - 128) + std::abs(c.blue() - 128), 60) << pt.x() << "," << pt.y() << " " << c.name().toStdString();
    }
}

TEST_F(ZoneTest, AFailedHeadImageChangeShowsTheFailure) {
    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    show(zone);
    // The canned answer is set after the zone is on screen and covers the modify call alone, so
    // the profile and the album still come from the real handlers. The zone must show its own
    // failure text and must not post a profile notification.
    server->setJson(sv::test::apiPath("content.user.modify"), R"({"error":"x","code":-9,"errmsg":"昵称已经存在"})");
    zone->setUploadPhotoType(MyZoneViewController::UploadHeadImage);
    zone->uploadImage(picture(Qt::red));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(ZoneText::localized("Change The Profile Is Failed")); }));
    EXPECT_TRUE(profileNotes.isEmpty());
}

// Compares the two ways an own zone comes about: made directly as a tab's root, or through
// getUserDetailController(). Both get a photo first, so that a list emptied by logout can be told
// from one that never had anything.
TEST_F(ZoneTest, TheTabRootEmptiesOnLogoutAndThePushedZoneIgnoresIt) {
    auto *tabRoot = show(new MyZoneViewController);
    // In spite of the variable's name this zone is never put on the navigation stack. Its view is
    // loaded by hand, and the test deletes it at the end.
    auto *pushed = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(pushed);
    (void)pushed->view();
    for (auto *z : {tabRoot, pushed}) {
        z->setUploadPhotoType(MyZoneViewController::UploadAlbumPhoto);
        z->uploadImage(picture(Qt::blue));
        ASSERT_TRUE(waitUntil([&] { return z->photos() && !z->account()->isInFlight(); }));
    }
    // The checks follow without a wait, so observers have to act during the post itself.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_logout"));
    EXPECT_FALSE(tabRoot->photos());
    EXPECT_TRUE(pushed->photos());
    delete pushed;
}

TEST_F(ZoneTest, OnlyTheOwnZoneCachesItsPostsAndAnEmptyRefreshEmptiesTheList) {
    // Reads the cached posts into a throwaway list and returns their uids, so a test can tell
    // whose posts the cache holds without touching the zone's own list.
    auto cachedUids = [] {
        WeiBoList cached;
        Session::sharedSession()->fillWithCache(13, cached);
        QStringList uids;
        for (const auto &post : cached.weiboList())
            uids << post->uid();
        return uids;
    };
    auto *own = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(own);
    show(own);
    ASSERT_TRUE(waitUntil([&] { return !own->allPosts().empty(); }));
    const QStringList mine = cachedUids();
    ASSERT_FALSE(mine.isEmpty());
    // As many entries with uid 42 as entries in total: nobody else's posts are in the cache. The
    // ASSERT above keeps this from passing on a blank list.
    EXPECT_EQ(mine.count("42"), mine.size());

    UserDetailViewController *other = openZone(QStringLiteral("7"));
    ASSERT_TRUE(other);
    // The own zone made the first request for posts, so a count of 2 or more means the other zone
    // has asked too. Once its list is idle, anything it might have written to the cache would be
    // there to see.
    ASSERT_TRUE(waitUntil([&] { return count("content.user.recent_topics") >= 2 && !other->weiboList()->isInFlight(); }));
    EXPECT_EQ(cachedUids(), mine) << "another user's posts never reach the own cache";

    // A refresh that brings no posts leaves no old rows on screen.
    nav->popViewControllerAnimated(false);
    // From here on the server answers with a valid but empty list of posts. The refresh has to
    // take that as the new content and drop the old rows, not treat it as nothing received.
    server->setJson(sv::test::apiPath("content.user.recent_topics"), R"({"result":{"topics":[]}})");
    own->getReleaseWeiboRefresh();
    ASSERT_TRUE(waitUntil([&] { return own->allPosts().empty() && !own->weiboList()->isInFlight(); }));
    EXPECT_EQ(own->tableView()->numberOfRowsInSection(own->tableView(), KUserDetailTableViewV2::kPostSection), 0);
}

// A zone whose user has no works says so in words under the works' caption, where a person sees
// it as the zone opens; a zone with works lists them and says nothing.
TEST_F(ZoneTest, AZoneWithoutWorksSaysSoUnderItsCaption) {
    struct Case {
        const char *uid, *caption;
        bool works;
    };
    // Users 7 and 1001 have no posts and 42 has some, and the caption differs between "my" and
    // "her" works. A single loop covers both sides, so the note must appear in the first two zones
    // and stay away in the third.
    for (const Case &c : {Case{"7", "她的作品", false}, Case{"1001", "她的作品", false}, Case{"42", "我的作品", true}}) {
        SCOPED_TRACE(c.uid);
        UserDetailViewController *zone = openZone(QString::fromLatin1(c.uid));
        ASSERT_TRUE(zone);
        KUserDetailTableViewV2 *table = zone->tableView();
        if (c.works) {
            ASSERT_TRUE(waitUntil([&] { return !zone->allPosts().empty(); }));
            EXPECT_GT(table->numberOfRowsInSection(table, KUserDetailTableViewV2::kPostSection), 0);
            EXPECT_TRUE(!table->emptyNote() || !table->emptyNote()->isVisible());
        } else {
            // The note can be shown only after the posts have been answered, and it may be created
            // at that moment, so the wait checks the pointer before asking for visibility.
            ASSERT_TRUE(waitUntil([&] { return table->emptyNote() && table->emptyNote()->isVisible(); }))
                << "an empty works list in a zone says nothing";
            EXPECT_EQ(table->emptyNote()->text(), ZoneText::localized("Product Count Is Zero"));
            ui::View::flushLayouts();
            // Converting to the null view gives window coordinates. The note and the caption are
            // laid out in different parents, so they can be compared with each other, and with the
            // window's bounds, only after both are converted.
            const QRectF seen = table->emptyNote()->label()->convertRectToView(table->emptyNote()->label()->bounds(), nullptr);
            EXPECT_TRUE(window->bounds().contains(seen)) << "the note lies outside the window";
            const QRectF caption = zone->m_signProductLabel->convertRectToView(zone->m_signProductLabel->bounds(), nullptr);
            EXPECT_GE(seen.top(), caption.bottom()) << "the note is not under the caption";
            savePng(QStringLiteral("zone_without_works_%1").arg(QLatin1String(c.uid)));
        }
        ASSERT_TRUE(waitUntil([&] { return zone->m_signProductLabel->text() == QString::fromUtf8(c.caption); }))
            << zone->m_signProductLabel->text().toStdString();
        // Back to the root before the next case, so that the zones do not pile up on the stack.
        nav->popViewControllerAnimated(false);
    }
}

// The header pager's dots, the gift reminder that leaves once the strip passes it, the faces of
// the recent-likers row, and the first-run overlays that show once per app version.
TEST_F(ZoneTest, PageDotsRemindersLikersAndFirstRunOverlays) {
    UserDetailViewController *zone = openZone(QStringLiteral("7"));
    ASSERT_TRUE(zone);
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnameLabel->text() == "合唱者"; }));
    RQPageControl *dots = zone->pageControl();
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->superview(), zone->tableView());
    EXPECT_EQ(dots->numberOfPages(), 1);
    EXPECT_EQ(dots->currentPage(), 0);
    EXPECT_EQ(dots->y(), 89);
    EXPECT_NEAR(dots->center().x(), zone->view()->width() / 2, 0.5);

    // A second page: the dots follow the pager and the background darkens as it pages.
    const double w = zone->headerPager->width();
    zone->headerPager->setContentSize(QSizeF(2 * w, zone->headerPager->height()));
    zone->creteatePageControl();
    EXPECT_EQ(zone->pageControl(), dots) << "made once";
    EXPECT_EQ(dots->numberOfPages(), 2);
    // Scrolling by itself fades the background: one page along, the alpha stands at 0.5. The dots
    // move at the end of the scroll, so the test calls the delegate method a real fling would end
    // with; offset w over width w gives page 1.
    zone->headerPager->setContentOffset(QPointF(w, 0));
    EXPECT_DOUBLE_EQ(zone->backgroundColorView->alpha(), 0.5);
    zone->scrollViewDidEndDecelerating(zone->headerPager);
    EXPECT_EQ(dots->currentPage(), 1);

    // The gift reminder leaves once, when the strip reaches 250.
    zone->remindView->setHidden(false);
    // 240 is short of the limit and 260 beyond it, so the pair brackets the 250 points at which
    // the reminder leaves. Afterwards its alpha must be 1 again: it is gone because it is hidden,
    // not because it stayed faded out.
    zone->buttonsScrollView->setContentOffset(QPointF(240, 0));
    EXPECT_FALSE(zone->remindView->isHidden());
    zone->buttonsScrollView->setContentOffset(QPointF(260, 0));
    EXPECT_TRUE(zone->remindView->isHidden());
    EXPECT_EQ(zone->remindView->alpha(), 1);

    // A liker's face opens a plain zone, even for the signed-in user.
    UIAsyncImageView *face = zone->asyncVLastLikeMeViewHeads[0];
    ASSERT_TRUE(face);
    EXPECT_EQ(zone->tableView()->userDeatilViewLastLikeMeView, face->superview());
    zone->onImageClick(face);
    EXPECT_EQ(nav->topViewController(), zone) << "a face without an account opens nothing";
    auto liker = RequestObj::makeShared<Account>();
    liker->setUid(QStringLiteral("42"));
    // The face gets a plain pointer, not a share in the account. The local variable liker keeps
    // the account alive while the tap reads it.
    face->customObject = liker.get();
    zone->onImageClick(face);
    auto *plain = qobject_cast<UserDetailViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(plain);
    // The liker is the signed-in user, and most routes would give him his own zone. From this row
    // he gets the plain class, with the title used for other people's zones.
    EXPECT_FALSE(qobject_cast<MyZoneViewController *>(plain));
    EXPECT_EQ(plain->account()->uid(), "42");
    EXPECT_EQ(plain->title(), ZoneText::localized("User Zone"));
    nav->popViewControllerAnimated(false);

    // The picture guide: once per version and screen class, gone on a tap.
    zone->showGuidePage();
    // Held in a QPointer because the tap may delete the guide, and the check after it must be able
    // to see that.
    QPointer<ui::View> guide = zone->guideView();
    ASSERT_TRUE(guide);
    savePng("zone_first_run_guide");
    uitest::tapView(guide);
    EXPECT_TRUE(!guide || !guide->superview()) << "a tap takes it away";
    zone->showGuidePage();
    EXPECT_TRUE(!zone->guideView() || !zone->guideView()->superview()) << "shown once for this version";
    // User 8's zone is another object of the same class. That the guide stays away here shows that
    // the memory is kept by class and version, not by zone.
    UserDetailViewController *again = openZone(QStringLiteral("8"));
    ASSERT_TRUE(again);
    again->showGuidePage();
    EXPECT_FALSE(again->guideView()) << "remembered for the screen class";
    // The likers row, which no section shows, and the bar's buttons, which a bar shows only for
    // some viewers, go with their zone.
    QPointer<UserDetailViewController> closed(again);
    QPointer<ui::View> likers(again->tableView()->userDeatilViewLastLikeMeView);
    QPointer<ui::View> more(again->moreButton), money(again->moneyBtn);
    ASSERT_TRUE(likers && more && money);
    nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitUntil([&] {
        // Objects handed to deleteLater() go when their deferred delete event is delivered, which
        // a nested wait may hold back. Sending those events here lets the popped zone go while the
        // test is waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed.isNull();
    }));
    EXPECT_TRUE(likers.isNull());
    EXPECT_TRUE(more.isNull());
    EXPECT_TRUE(money.isNull());

    // The slide: the own zone's strip shows its end, then scrolls back; an older version's flags go.
    fnd::UserDefaults::standard().setObject(fnd::Value{{"old-version", fnd::Value{{"SVMyzoneFirstShow", true}}}}, QStringLiteral("showGuide"));
    auto *own = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(own);
    show(own);
    own->showSlideView();
    // The strip is 803 wide, and 803 - 483 = 320, so at this offset its last 320 points are in
    // view. The scroll back to 0 comes later, hence the wait.
    EXPECT_EQ(own->buttonsScrollView->contentOffset().x(), 483);
    ASSERT_TRUE(waitUntil([&] { return own->buttonsScrollView->contentOffset().x() == 0; }));
    // The stored value is nested: version first, then a flag named after the screen. The flag is
    // looked for under the current version's key.
    const fnd::Value remembered = fnd::UserDefaults::standard().dictionaryForKey(QStringLiteral("showGuide"));
    EXPECT_TRUE(remembered.dictionaryForKey(KVersion::currentVersion()).boolForKey(QStringLiteral("SVMyzoneFirstShow")));
    EXPECT_FALSE(remembered.contains(QStringLiteral("old-version")));
    own->showSlideView();
    EXPECT_EQ(own->buttonsScrollView->contentOffset().x(), 0) << "shown once for this version";
}

// In the own zone a row offers listening and deleting; a deletion goes to the server, and neither
// the zone nor a reload brings the post back. Another user's rows offer nothing of the kind.
TEST_F(ZoneTest, TheOwnZoneDeletesItsOwnPostAndAReloadKeepsItGone) {
    auto *own = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(own);
    show(own);
    ASSERT_TRUE(waitUntil([&] { return !own->allPosts().empty() && !own->weiboList()->isInFlight(); }));
    KUserDetailTableViewV2 *table = own->tableView();
    EXPECT_EQ(table->type(), 1);
    EXPECT_TRUE(table->isMyPost());
    // The size and the id are taken before anything is deleted: the wait below needs the old size,
    // and the front post will no longer be there to name the id.
    const size_t before = own->allPosts().size();
    const QString gone = own->allPosts().front()->tid();
    ASSERT_FALSE(gone.isEmpty());

    // Selecting a row in the own zone opens a sheet instead of playing. Deleting then takes two
    // answers, button 1 on the sheet and button 0 on the alert, and the request is counted only
    // after both.
    table->didSelectRowAtIndexPath(table, ui::IndexPath::make(0, KUserDetailTableViewV2::kPostSection));
    ASSERT_TRUE(tapSheet(KUserDetailTableViewV2::kOwnPostSheet, 1));   // "删除"
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front()->message(), "您确定要删除该歌曲吗？");
    alerts.front()->dismissWithClickedButtonIndex(0, false);   // "确定"
    ASSERT_TRUE(waitUntil([&] { return own->allPosts().size() == before - 1; }));
    EXPECT_EQ(count("content.weibo.del"), 1);
    EXPECT_EQ(last("content.weibo.del").queryValue("id"), gone);
    // The table's rows must follow the zone's list; a difference between them would leave a row on
    // screen with no post behind it.
    EXPECT_EQ(table->numberOfRowsInSection(table, KUserDetailTableViewV2::kPostSection), int(before - 1));
    savePng("zone_own_after_post_delete");

    const int reads = count("content.user.recent_topics");
    own->getReleaseWeiboRefresh();
    // Waits for a new read to be logged as well as for an idle list, because right after the call
    // the list might still look idle from the last load. The loop then looks for the deleted id in
    // what the server sent.
    ASSERT_TRUE(waitUntil([&] { return count("content.user.recent_topics") > reads && !own->weiboList()->isInFlight(); }));
    for (const auto &post : own->allPosts())
        EXPECT_NE(post->tid(), gone) << "the server no longer lists the deleted post";

    // Another user's zone plays a row at once.
    UserDetailViewController *other = openZone(QStringLiteral("7"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->tableView()->type(), 0);
    EXPECT_FALSE(other->tableView()->isMyPost());
}

// ---- album grid and viewer ----

class Album : public JQPhotoBrowserDataSource {
public:
    // A photo source without a network: it answers at once with painted pictures. With no perRow
    // given, thumbsPerRow() returns no value and the grid uses its own default.
    explicit Album(int n, std::optional<int> perRow = std::nullopt) : n_(n), perRow_(perRow) {}
    int numberOfPhotos() override { return n_; }
    // The hue steps by 40 degrees per index, so neighbouring pages can be told apart in a picture.
    // Colours repeat after nine: index 9 gives 360 % 360 = 0, the same as index 0.
    void imageAtIndex(int index, JQPhotoView *view) override { view->setImage(ui::Image(picture(QColor::fromHsv(index * 40 % 360, 200, 200), 400, 300))); }
    void thumbImageAtIndex(int, JQThumbView *thumb) override { thumb->setThumbImage(ui::Image(picture(Qt::gray))); }
    std::optional<int> thumbsPerRow() override { return perRow_; }
    // Left open to the tests, which lower it to play a source that has already removed a photo
    // before the viewer asks for the number again.
    int n_;
    std::optional<int> perRow_;
};

// The sums behind the cases, for a width of 320 and thumbs of 75. By default four thumbs and five
// gaps of 4 fill 300 + 20 = 320; nine photos take three rows, 4 + 3 * 79 = 241. With three in a
// row 95 points are left for four gaps, 23.75 rounded to 24, so the height is 24 + 3 * 99 = 321.
TEST_F(ZoneTest, TheGridLaysOutRowsAndPlacesOnlyWhatShows) {
    struct Case {
        int photos;
        std::optional<int> perRow;
        double contentHeight;
        double secondX;
    } cases[] = {
        {9, std::nullopt, 241, 4 + 75 + 4},   // 4, 4, 1 at spacing 4
        {9, 3, 24 + 3 * 99, 24 + 75 + 24},    // 3 per row: spacing round(95 / 4)
    };
    // The grid is given the address of its source, so the sources live in this vector until the
    // test ends. Holding them by unique_ptr keeps their addresses unchanged when the vector grows.
    std::vector<std::unique_ptr<Album>> sources;
    for (const Case &c : cases) {
        sources.push_back(std::make_unique<Album>(c.photos, c.perRow));
        Album &source = *sources.back();
        auto *grid = new JQThumbsViewController;
        show(grid);
        // A fixed frame makes the numbers independent of the window. At 480 high both layouts, 241
        // and 321, fit entirely, which is why all nine thumbs are expected to be placed.
        grid->thumbsView()->setFrame(QRectF(0, 0, 320, 480));
        grid->setDataSource(&source);
        EXPECT_EQ(grid->thumbsView()->contentSize().height(), c.contentHeight);
        QList<JQThumbView *> thumbs = grid->thumbsView()->placedThumbs();
        ASSERT_EQ(thumbs.size(), c.photos);
        // Sorted by tag, which is the photo's index, because the order in which the grid lists its
        // thumbs is not part of what is tested here.
        std::sort(thumbs.begin(), thumbs.end(), [](auto *a, auto *b) { return a->tag() < b->tag(); });
        EXPECT_EQ(thumbs[1]->frame().x(), c.secondX);
        nav->popViewControllerAnimated(false);
    }
    // Many photos: only the rows on screen plus one are views.
    Album many(1000);
    auto *grid = show(new JQThumbsViewController);
    grid->thumbsView()->setFrame(QRectF(0, 0, 320, 480));
    grid->setDataSource(&many);
    // Integer division: 480 / 79 is 6 full rows, one more for a row partly in view makes 7, and
    // four thumbs in each make 28. A thousand photos must not need more views than that.
    const int limit = (480 / 79 + 1) * 4;
    EXPECT_LE(grid->thumbsView()->placedThumbs().size(), limit);
    // Rows are 79 apart, so this offset puts row 100 at the top, whose first photo is 400. The
    // number of thumbs ever created may exceed the limit by a single row, so after the jump the
    // earlier ones have to be used again.
    grid->thumbsView()->setContentOffset(QPointF(0, 79 * 100));
    EXPECT_LE(grid->thumbsView()->placedThumbs().size(), limit);
    EXPECT_LE(grid->thumbsView()->createdThumbs(), limit + 4);
    EXPECT_EQ(grid->thumbsView()->placedThumbs().front()->tag() / 4 >= 100, true);
}

TEST_F(ZoneTest, TheViewerPagesKeepsThreePagesAndTimesItsBars) {
    // With the test clock, time moves only when advance() is called, so the hiding of the bars can
    // be checked to a tenth of a second without waiting. The real clock has to be put back at the
    // end, since the scheduler is a shared instance.
    fnd::Scheduler::instance().useTestClock();
    Album source(5);
    auto *viewer = new JQPhotoScrollViewController(&source, 4);
    show(viewer);
    // The index counts from 0 and the title from 1, so index 4 of five photos reads "5/5". At the
    // last photo there is no next one, and the button says so.
    EXPECT_EQ(viewer->titleText(), "5/5");
    EXPECT_FALSE(viewer->nextButton()->isEnabled());
    EXPECT_TRUE(viewer->previousButton()->isEnabled());
    EXPECT_FALSE(viewer->trashButton()) << "no deletion without isMe";
    EXPECT_LE(viewer->loadedPages().size(), 3);
    // Two steps back lead from index 4 to index 2. With a neighbour on both sides the viewer holds
    // exactly three pages, where at the end of the row it may hold fewer.
    viewer->previousPhoto();
    viewer->previousPhoto();
    EXPECT_EQ(viewer->titleText(), "3/5");
    EXPECT_EQ(viewer->loadedPages().size(), 3);
    // Bars hide 5 s after the last show; a drag hides them at once.
    EXPECT_FALSE(viewer->isChromeHidden());
    // 4.9 seconds are just short of the limit, and the further 0.2 make 5.1, just past it.
    fnd::Scheduler::instance().advance(4.9);
    EXPECT_FALSE(viewer->isChromeHidden());
    fnd::Scheduler::instance().advance(0.2);
    EXPECT_TRUE(viewer->isChromeHidden());
    viewer->showChrome();
    viewer->scrollViewWillBeginDragging(viewer->pagingView());
    EXPECT_TRUE(viewer->isChromeHidden());
    // Deletion answered by the source: the last of five leaves four, index 3.
    viewer->setCurrentIndex(4);
    // The source shrinks before the viewer is told, as it would once a server had confirmed the
    // deletion. Index 4 no longer exists among four photos, so the viewer has to step back to 3
    // and show "4/4".
    source.n_ = 4;
    viewer->deleteCurrentPhoto(4, false);
    EXPECT_EQ(viewer->titleText(), "4/4");
    EXPECT_EQ(viewer->currentIndex(), 3);
    fnd::Scheduler::instance().useRealClock();
}

// Turned on its side and back, the viewer keeps the page shown, a zoomed page keeps its zoom
// and the point at its centre, and the bar is 34 high on its side, 44 upright.
TEST_F(ZoneTest, TheViewerKeepsItsPageAndZoomAcrossARotation) {
    fnd::Scheduler::instance().useTestClock();
    Album source(5);
    auto *viewer = new JQPhotoScrollViewController(&source, 2);
    show(viewer);
    ASSERT_EQ(viewer->titleText(), "3/5");
    EXPECT_TRUE(viewer->shouldAutorotateToInterfaceOrientation(3));
    // The page under test is picked by its index, since loadedPages() also holds its neighbours.
    // The same page object is used after both turns, so it has to survive them.
    JQPhotoView *page = nullptr;
    for (JQPhotoView *p : viewer->loadedPages())
        if (p->index() == 2)
            page = p;
    ASSERT_TRUE(page);
    // The page is zoomed and moved away from its resting place, so that a rotation which reset or
    // recentred it would be noticed. The centre point is read before the first turn and must hold
    // after both.
    page->setZoomScale(2.0);
    page->setContentOffset(QPointF(150, 300));
    const QPointF centre = page->pointToCenterAfterRotation();
    const QSizeF upright = viewer->view()->bounds().size();
    // Two turns in a row: to orientation 3 with width and height swapped, then back to 1 with the
    // first size. The bar's height goes with the orientation, 34 and then 44.
    for (const auto &[orientation, size, barHeight] : {std::tuple{3, QSizeF(upright.height(), upright.width()), 34.0},
                                                         std::tuple{1, upright, 44.0}}) {
        SCOPED_TRACE(orientation);
        // Plays by hand the calls a rotation makes, in their order: the announcement while the old
        // size still holds, the new frame, the animated part, and the end, which names the
        // orientation just left. The page and centre have to be noted in the first step, because
        // the frame change disturbs the offsets.
        viewer->willRotateToInterfaceOrientation(orientation, 0.3);
        viewer->view()->setFrame(QRectF(QPointF(0, 0), size));
        viewer->willAnimateRotationToInterfaceOrientation(orientation, 0.3);
        viewer->didRotateFromInterfaceOrientation(orientation == 3 ? 1 : 3);
        EXPECT_EQ(viewer->orientation(), orientation);
        // The page at index 2 starts two page widths along, measured in the new width. On a 480
        // wide view that is 960; an offset kept from the upright layout would show the wrong
        // place.
        EXPECT_NEAR(viewer->pagingView()->contentOffset().x(), viewer->pagingView()->bounds().width() * 2, 0.5);
        EXPECT_EQ(viewer->titleText(), "3/5");
        EXPECT_DOUBLE_EQ(viewer->toolbar()->frame().height(), barHeight);
        EXPECT_NEAR(viewer->toolbar()->frame().bottom(), size.height(), 0.5);
        EXPECT_DOUBLE_EQ(page->zoomScale(), 2.0);
        EXPECT_NEAR(page->pointToCenterAfterRotation().x(), centre.x(), 1.0);
        EXPECT_NEAR(page->pointToCenterAfterRotation().y(), centre.y(), 1.0);
    }
    fnd::Scheduler::instance().useRealClock();
}

// The same bytes are saved twice and must get two paths. What is written must equal the input byte
// for byte, so the picture is not encoded again on the way, and bytes that are no picture give a
// blank path instead of a file.
TEST_F(ZoneTest, SavingAPhotoWritesANewPicture) {
    const QString folder = sv::test::tempDir() + QStringLiteral("/Pictures");
    SavedPhotosAlbum::setFolder(folder);
    const QByteArray png = pngOf(picture(Qt::yellow));
    const QString a = SavedPhotosAlbum::writePNG(png);
    const QString b = SavedPhotosAlbum::writePNG(png);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b) << "a second save never overwrites the first";
    EXPECT_TRUE(SavedPhotosAlbum::writePNG("not a picture").isEmpty());
    QFile f(a);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png);
}

TEST_F(ZoneTest, AlbumPairsTakeTheShorterListAndUrlPairsHaveNoIds) {
    // Three entries go in: a proper pair, a plain string and an empty array. Only the first has
    // the shape of a pair, so the count is 1. Such a pair knows addresses alone, hence the blank
    // photo id.
    const auto album = PhotoAlbum::fromUrlPairs(fnd::Value::array({fnd::Value::array({fnd::Value(QString("b1")), fnd::Value(QString("s1"))}),
                                                                   fnd::Value(QString("junk")), fnd::Value::array({})}));
    ASSERT_EQ(album->count(), 1);
    EXPECT_TRUE(album->pairs.front().big.pid().isEmpty());
    auto *grid = PhotoViewController::fromSetup(fnd::Value{{"titleName", QString("1张")}, {"imagesArray", fnd::Value::array({fnd::Value::array({fnd::Value(QString("b1")), fnd::Value(QString("s1"))})})}});
    show(grid);
    // Deletion is allowed here on purpose, so the refusal below can come only from the pair having
    // no id to send to the server.
    grid->setIsMe(true);
    grid->deleteImageAtIndex(0);
    EXPECT_FALSE(grid->isDeleting()) << "an address-only pair is never deleted";
    EXPECT_EQ(grid->numberOfPhotos(), 1);
}

// The road a person takes: the own zone uploads three photos through the picker, changes the head
// image and the background, opens the album, pages it and deletes a photo; then another user's
// zone, opened as a people row opens it, is followed, black-listed and reported. Every step is a
// tap on the screen (sheets are answered by their buttons); pictures of each stop are kept.
// The own zone's bar: the money button shows the balance the server gives. Its tiles: the gift
// list opens without likes, and a room made from the room tile is entered.
TEST_F(ZoneTest, TheOwnZonesMoneyButtonGiftsTileAndNewRoom) {
    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    show(zone);
    // The button's title has two blanks before the number. The balance comes by its own request,
    // apart from the profile, so the title is waited for.
    ASSERT_TRUE(waitUntil([&] { return zone->moneyBtn->titleForState(ui::ControlStateNormal) == "  100"; }));
    EXPECT_GE(count("content.live.getbalance"), 1);
    EXPECT_EQ(zone->account()->balance(), 100);
    EXPECT_FALSE(zone->moneyBtn->currentImage().isNull());
    EXPECT_FALSE(zone->moneyBtn->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !zone->account()->isInFlight(); }));
    // A later profile reply (a pull to refresh) carries no balance: the one shown stays.
    zone->refresh();
    // The reply to the refresh updates the same account object. A field it does not carry must be
    // left alone, so the balance still reads 100 once the request is over.
    ASSERT_TRUE(waitUntil([&] { return !zone->account()->isInFlight(); }));
    EXPECT_EQ(zone->account()->balance(), 100);

    // In another user's zone a zero count stops a tile with a toast. The gift tile is different:
    // with no likes at all it must still open its list, here for user 42.
    zone->account()->setLikedCount(QStringLiteral("0"));
    KBaseViewController::lastPushed = nullptr;
    zone->asyncVLikeMe->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(KBaseViewController::lastPushed);
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "GiftViewController");
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenSetup().QVMStringForKey("giftUserId"), "42");
    nav->popToViewController(zone, false);

    // No room yet: the room form makes one on the server; its 立即进入, tapped with nothing
    // changed, enters the new room (the server answers that nothing changed).
    ScreenFactory::registerScreen<ManageRoomViewController>();   // the real form, not a stand-in
    // The zone's account and the session's account are separate objects, so both get a blank room.
    // If either still knew a room, the tile might enter that one instead of opening the form.
    zone->account()->setRoom(RequestObj::makeShared<Room>());
    Session::sharedSession()->account()->setRoom(RequestObj::makeShared<Room>());
    zone->asyRoom->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Held in a QPointer because the form may be deleted once the new room is entered; the waits
    // below test it before use.
    QPointer<ManageRoomViewController> form = qobject_cast<ManageRoomViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(form);
    (void)form->view();
    ui::View::flushLayouts();
    // The room's fields are written by the parse worker: read them only once its request is over.
    ASSERT_TRUE(waitUntil([&] { return form && form->room() && !form->room()->isInFlight() && !form->room()->rid.isEmpty(); }));
    const QString rid = form->room()->rid;
    EXPECT_EQ(form->confirmButton()->titleForState(ui::ControlStateNormal), "立即进入");
    // The form is still in lastPushed and older toasts are still in the list. Clearing both ties
    // what follows to this one tap: a push means the room was entered, and the "nothing changed"
    // text must not have been shown for it.
    KBaseViewController::lastPushed = nullptr;
    toasts.clear();
    uitest::tapView(form->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return KBaseViewController::lastPushed; }));
    auto *entered = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    EXPECT_EQ(entered->screenClassName(), "VideoLivingViewController");
    EXPECT_EQ(entered->screenSetup().value("videoRoom").QVMStringForKey("rid"), rid);
    // The zone's own account has to learn the new room's id without a reload, since the tile uses
    // it on the next tap.
    EXPECT_EQ(zone->account()->room()->rid, rid);
    EXPECT_FALSE(toasts.contains("房间信息没有修改")) << toasts.join('|').toStdString();

    // Back in the zone, the room tile is the new room with its cover, as the lobby lists it.
    nav->popToViewController(zone, false);
    // After this refresh the room comes from the profile reply, which is where the cover address
    // is expected. The tile must then load exactly that address.
    zone->refresh();
    ASSERT_TRUE(waitUntil([&] { return !zone->account()->isInFlight(); }));
    ui::View::flushLayouts();
    const auto room = zone->account()->room();
    ASSERT_TRUE(room);
    EXPECT_EQ(room->rid, rid);
    EXPECT_EQ(zone->labelRoom->text(), "我的现场");
    EXPECT_FALSE(room->imgpathNormal.isEmpty()) << "the profile gives the room its cover";
    EXPECT_EQ(zone->asyRoom->url(), room->imgpathNormal);
    savePng("zone_my_room_tile");

    // A room the profile gives no cover keeps the room picture, not the default face a load
    // without an address would show.
    UIAsyncImageView blank(zone->asyRoom->frame());
    blank.setImageLoadStype(1024);
    blank.LoadImage(QString());
    auto coverless = RequestObj::makeShared<Room>();
    coverless->rid = rid;
    // The account now holds a room with an id but no cover. The id alone must keep the caption at
    // "my room", and the tile must fall back to a room picture.
    zone->account()->setRoom(coverless);
    zone->reDraw(zone->account());
    EXPECT_EQ(zone->labelRoom->text(), "我的现场");
    EXPECT_FALSE(zone->asyRoom->image().isNull());
    EXPECT_NE(zone->asyRoom->image().qimage(), blank.image().qimage()) << "the tile shows the default face";
}

// A verified person's zone, as the server describes him: the verification text and badge show,
// and without a signature the text rises no higher than the level row allows.
TEST_F(ZoneTest, AVerifiedPersonsZoneShowsTheVerifiedHeaderWholeWithoutASignature) {
    for (const char *uid : {"10", "11"}) {
        SCOPED_TRACE(uid);
        UserDetailViewController *zone = openZone(QString::fromLatin1(uid));
        ASSERT_TRUE(zone);
        ASSERT_TRUE(waitUntil([&] { return count("content.user.info") >= 1 && zone->account() && !zone->account()->isInFlight() &&
                                           !zone->account()->nickName().isEmpty(); }));
        ui::View::flushLayouts();
        ASSERT_FALSE(zone->account()->auth().isEmpty()) << "the seeded owner is verified";
        EXPECT_FALSE(zone->authView->isHidden());
        EXPECT_FALSE(zone->authImageView->isHidden());
        EXPECT_EQ(zone->authTextLabel->text(), zone->account()->auth());
        // The top of the text block depends on what is shown: the signature strip if it is
        // visible, otherwise the verification text. Nothing of the level row, nor the follow
        // button beside it, may reach below that line; half a point is allowed for rounding.
        const double blockTop = zone->signatureView->isHidden() ? zone->authView->y() : zone->signatureView->y();
        for (ui::View *level : std::initializer_list<ui::View *>{zone->asyncVLevelImage, zone->levelNumber, zone->levelName,
                                                                 zone->authImageView, zone->focusButton})
            EXPECT_LE(level->frame().bottom(), blockTop + 0.5) << "the verification text covers the level row";
        EXPECT_LE(zone->likeListenView->frame().bottom(), zone->headerPager->height());
        savePng(QStringLiteral("zone_verified_%1").arg(QString::fromLatin1(uid)));
        nav->popToRootViewControllerAnimated(false);
    }
}

// The header of a verified user: the verification text below the signature with its badge after
// the level name, the like and listen counts below it as wide as their texts; the big head card
// with the gender sign and the star sign; the own zone's caption over the posts opens the own
// post list.
TEST_F(ZoneTest, TheHeaderPlacesVerificationCountsAndTheHeadCardShowsGenderAndSign) {
    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    show(zone);
    ASSERT_TRUE(waitUntil([&] { return count("content.user.info") >= 1 && !zone->account()->isInFlight(); }));
    // This is the zone's own account object, not a copy. Setting fields on it and calling reDraw()
    // shows a profile the seeded data does not have, with no request made.
    auto a = zone->account();
    a->setAuth(QStringLiteral("认证歌手，唱片公司签约艺人，曾获多项音乐大奖，长期活跃于各地演出舞台"));
    a->setLikedCount(QStringLiteral("1234"));
    a->setListenedCount(QStringLiteral("5"));
    a->setGender(1);
    a->setBirthday(QStringLiteral("1990-03-05"));
    zone->reDraw(a);
    EXPECT_FALSE(zone->authView->isHidden());
    EXPECT_FALSE(zone->authImageView->isHidden());
    // 16 is the height to beat: a text that wraps must make the block taller, and what lies below
    // has to move down with it.
    EXPECT_GT(zone->authView->height(), 16) << "a long text grows the block";
    EXPECT_GE(zone->authView->y(), zone->signatureView->frame().bottom());
    EXPECT_GE(zone->authImageView->x(), zone->levelName->frame().right());
    // The counts are placed from whatever ends above them, 2 points further down. Here that is the
    // verification text; once it is cleared, the same distance is measured from the signature
    // strip.
    EXPECT_NEAR(zone->likeListenView->y(), zone->authView->frame().bottom() + 2, 0.5);
    EXPECT_EQ(zone->labelFavouriteCount->text(), "1234");
    // "5" needs less room than "1234", so the labels must differ in width. The listen icon comes
    // after the like count and depends on how wide that one is.
    EXPECT_LT(zone->labelListenCount->width(), zone->labelFavouriteCount->width());
    EXPECT_GT(zone->imageViewListen->x(), zone->labelFavouriteCount->frame().right());
    if (!a->level().isEmpty()) {
        EXPECT_NEAR(zone->levelName->x() - zone->levelNumber->frame().right(), 4, 0.5);
    }
    savePng("zone_verified_header");
    a->setAuth(QString());
    zone->reDraw(a);
    EXPECT_TRUE(zone->authView->isHidden());
    EXPECT_TRUE(zone->authImageView->isHidden());
    EXPECT_NEAR(zone->likeListenView->y(), zone->signatureView->frame().bottom() + 2, 0.5);

    zone->showInfoImage();
    ASSERT_TRUE(zone->headInfoCard());
    QStringList texts;
    QString gender;
    // Goes through the card's whole view tree and collects the label texts and the name of the
    // gender picture, so the checks do not depend on how the card nests its parts. It is a
    // std::function because a lambda has no name of its own to call itself by.
    std::function<void(ui::View *)> walk = [&](ui::View *v) {
        if (auto *l = qobject_cast<ui::Label *>(v))
            texts << l->text();
        if (auto *i = qobject_cast<ui::ImageView *>(v); i && i->image().name().startsWith("userzone_"))
            gender = i->image().name();
        for (ui::View *c : v->subviews())
            walk(c);
    };
    walk(zone->headInfoCard());
    // Gender 1 gives the male sign. The birthday 1990-03-05 is shown without its year, followed by
    // its star sign: 5 March falls in Pisces.
    EXPECT_EQ(gender, "userzone_male");
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("03月05日  双鱼座  "))) << texts.join('|').toStdString();
    savePng("zone_head_card");
    zone->onHeadViewButtonClicked();

    KBaseViewController::lastPushed = nullptr;
    ASSERT_TRUE(zone->postsCaption());
    zone->postsCaption()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(KBaseViewController::lastPushed);
    EXPECT_EQ(qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data())->screenClassName(), "WeiboTableViewController");
    EXPECT_EQ(KBaseViewController::lastPushed->title(), ZoneText::localized("Posted Message"));
}

// What a user writes about themselves, through the server as the profile editor sends it.
void modifyProfileAs(const QString &uid, const fnd::Value &fields) {
    // Signs in as the user whose profile is to change, because the request is made with the
    // session's identity and token. A second account object sends the fields, so the zone opened
    // later has to get them from the server.
    sv::test::setSessionUser(uid, QStringLiteral("tok") + uid);
    auto me = RequestObj::makeShared<Account>();
    me->setUid(uid);
    me->setVerification(QStringLiteral("tok") + uid);
    me->allocContext(Session::sharedSession());
    me->modifyProfile(Session::sharedSession(), fields);
    ASSERT_TRUE(waitUntil([&] { return !me->isInFlight(); }));
    // Status 3 is what a finished change must report here; for any other status the error code is
    // printed. Being an ASSERT in a helper, it ends the helper and not the test that called it.
    ASSERT_EQ(me->context()->status(), 3) << me->error().code();
    // Leaves user 42 signed in, as SetUp did, whoever the change was made for. A test that wants
    // another viewer has to sign him in after this call.
    sv::test::setSessionUser(QStringLiteral("42"), QStringLiteral("tok42"), QStringLiteral("歌手"));
}

// The header's text block stays whole and inside the header whatever its texts: the name over the
// level row, the level row over the signature strip (which grows upwards), the verification
// text below it and the like and listen counts above the header's bottom.
TEST_F(ZoneTest, ALongSignatureAndAWrappedVerificationLeaveTheLevelRowAndTheCountsWhole) {
    // The phrase has 27 characters, and eight of them make 216, which is under the cut at 280, so
    // the whole text is sent. It fills several lines of the strip and makes it grow.
    const QString longSignature = QStringLiteral("每天都在练歌，喜欢民谣和老歌，欢迎来我的房间一起合唱，").repeated(8).left(280);
    modifyProfileAs(QStringLiteral("42"), fnd::Value{{"signature", longSignature}});
    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    show(zone);
    // Waiting for the label to show the full text proves more than a finished request: the server
    // has kept the signature and given it back whole.
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnearestWeibo->text() == longSignature && !zone->account()->isInFlight(); }));
    auto a = zone->account();
    const QString longAuth = QStringLiteral("认证歌手，唱片公司签约艺人，曾获多项音乐大奖，长期活跃于各地演出舞台，").repeated(3);
    const double headerBottom = zone->headerPager->height();
    // The y in the header above which nothing can be seen at rest. As the strip grows upwards it
    // pushes the level row and the name ahead of it, and the name must not be pushed beyond this
    // line.
    const double shownTop = headerBottom - UserDetailViewController::kBandTop;
    // One combination of texts. The signature flag is true unless a case says otherwise, and its
    // name ends in an underscore because signed is a reserved word in C++.
    struct Case {
        const char *name;
        bool longSignature, verified, signed_ = true;
    };
    for (const Case &c : {Case{"short", false, false}, Case{"long signature", true, false}, Case{"long verification", false, true},
                          Case{"both long", true, true}, Case{"long verification, no signature", false, true, false}}) {
        a->setSignature(!c.signed_ ? QString() : c.longSignature ? longSignature : QStringLiteral("你好"));
        a->setDefaultSign(QString());
        a->setAuth(c.verified ? longAuth : QString());
        // reDraw() fills in the texts and updateView() then draws the zone again from its account.
        // The frames are read after both and after a layout flush, so an arrangement that only the
        // first call gets right would not pass.
        zone->reDraw(a);
        zone->updateView();
        ui::View::flushLayouts();
        const QRectF name = zone->labelUserDetailViewnameLabel->frame();
        // The block's first shown part: the signature strip, or without one the verification text.
        const QRectF signature = c.signed_ ? zone->signatureView->frame() : zone->authView->frame();
        const QRectF likeListen = zone->likeListenView->frame();
        EXPECT_EQ(zone->signatureView->isHidden(), !c.signed_) << c.name;
        for (ui::View *level : std::initializer_list<ui::View *>{zone->asyncVLevelImage, zone->levelNumber, zone->levelName,
                                                                 zone->authImageView}) {
            // The level row is squeezed between two limits: its parts must end above the text
            // block and start below the name. The block rises as the signature grows, so with a
            // long one this is where parts would first overlap.
            EXPECT_LE(level->frame().bottom(), signature.top()) << c.name << ": the block covers the level row";
            EXPECT_GE(level->frame().top(), name.bottom()) << c.name;
        }
        EXPECT_LE(zone->focusButton->frame().bottom(), signature.top()) << c.name;
        EXPECT_GE(name.top(), shownTop) << c.name << ": the name rose out of sight";
        if (c.verified) {
            // Without a signature the variable already holds the verification text's own frame,
            // and no block can start below its own bottom. The comparison therefore makes sense
            // only when the strip is shown.
            if (c.signed_) {
                EXPECT_GE(zone->authView->y(), signature.bottom()) << c.name;
            }
            EXPECT_GE(likeListen.top(), zone->authView->frame().bottom()) << c.name;
            EXPECT_GT(zone->authView->height(), 16) << c.name << ": a wrapped text grows its block";
        } else {
            EXPECT_GE(likeListen.top(), signature.bottom()) << c.name;
        }
        EXPECT_LE(likeListen.bottom(), headerBottom) << c.name << ": the counts are cut by the header's bottom";
        // The name is a plain character pointer, so it is wrapped first: comparing two pointers
        // with == would compare addresses and not the text.
        if (QByteArray(c.name) == "both long")
            savePng("zone_long_signature_and_verification");
        if (!c.signed_)
            savePng("zone_long_verification_no_signature");
    }
}

// The big head card grows for a name wider than its line and a signature of many lines: nothing
// is cut and the level stays below the signature, inside the card and the screen.
TEST_F(ZoneTest, TheHeadCardGrowsForALongNameAndSignature) {
    const QString longName = QStringLiteral("一个名字非常非常长的歌手朋友们好");
    const QString longSignature = QStringLiteral("唱歌是我的快乐，").repeated(20);
    modifyProfileAs(QStringLiteral("42"), fnd::Value{{"nickname", longName}, {"signature", longSignature}});
    // Seen by someone else, whose tap on the head opens the card.
    sv::test::setSessionUser(QStringLiteral("43"), QStringLiteral("tok43"));
    // User 42's zone is now looked at by user 43. That makes it another person's zone, where a tap
    // on the head opens the card; in the own zone the same tap offers to change the picture.
    UserDetailViewController *zone = openZone(QStringLiteral("42"));
    ASSERT_TRUE(zone);
    ASSERT_TRUE(waitUntil([&] { return zone->labelUserDetailViewnameLabel->text() == longName; }));
    uitest::tapView(zone->userDetailHeadView);
    ASSERT_TRUE(zone->headInfoCard());
    ui::View *back = zone->headInfoCard()->subviews().value(0);
    ASSERT_TRUE(back);
    ui::Label *name = nullptr, *sign = nullptr, *level = nullptr;
    // Finds the three labels by what they say: the exact name, the exact signature, and the level
    // by its unit "级". This keeps the test free of the card's structure, and the ASSERT after it
    // catches a label that was not found.
    std::function<void(ui::View *)> walk = [&](ui::View *v) {
        if (auto *l = qobject_cast<ui::Label *>(v)) {
            if (l->text() == longName)
                name = l;
            else if (l->text() == longSignature)
                sign = l;
            else if (l->text().contains(QStringLiteral("级")))
                level = l;
        }
        for (ui::View *c : v->subviews())
            walk(c);
    };
    walk(back);
    ASSERT_TRUE(name && sign && level);
    const QFont nameFont = name->font().qfont(), signFont = sign->font().qfont();
    EXPECT_LE(name->width(), 218);
    // Measures how tall the name would be when wrapped to the label's own width and font, in a box
    // of 2000 points that does not limit it. The label must be at least that high, give or take
    // half a point, or a line would be lost. The signature is measured in the same way.
    EXPECT_GE(name->height() + 0.5, QFontMetricsF(nameFont).boundingRect(QRectF(0, 0, name->width(), 2000), Qt::TextWordWrap, longName).height())
        << "the name is cut";
    EXPECT_GE(sign->height() + 0.5, QFontMetricsF(signFont).boundingRect(QRectF(0, 0, sign->width(), 2000), Qt::TextWordWrap, longSignature).height())
        << "the signature is cut";
    EXPECT_GT(back->height(), 300);
    // The signature may sit inside another view of the card, so its bounds are converted to the
    // card's coordinates before the level's position is compared with them.
    const QRectF signInBack = sign->convertRectToView(sign->bounds(), back);
    EXPECT_GE(level->y(), signInBack.bottom());
    EXPECT_LE(level->frame().bottom(), back->height());
    EXPECT_GE(back->y(), 0);
    EXPECT_LE(back->frame().bottom(), zone->view()->height());
    savePng("zone_head_card_long");
}

// A tile of the arranging grid opens its screen zooming in over a darkening overlay; the
// screen's launcher button zooms it out while the overlay clears, and the grid's screen is told
// it shows again.
TEST_F(ZoneTest, TheLauncherZoomsATilesScreenInAndOutAndTheGridShowsAgain) {
    // Counts how often the grid is told that it will appear, and passes the call on so the real
    // behaviour is kept. The difference from a count taken before the tile opens is what gets
    // checked.
    struct Launcher : MyPivotLauncherViewController {
        void viewWillAppear(bool animated) override {
            MyPivotLauncherViewController::viewWillAppear(animated);
            ++appeared;
        }
        int appeared = 0;
    };
    auto *launcher = show(new Launcher);
    // Work the grid has queued while appearing runs now, before its pages are replaced by the
    // single tile of this test.
    fnd::drainMainQueue();
    auto *item = new MyPivotLauncherItem(QStringLiteral("找朋友"), QString(), QStringLiteral("FindFriendViewController"), false);
    item->setTag(MyPivotLauncherItem::kTagBase);
    launcher->launcherView()->setPages({{item}});
    ui::View::flushLayouts();
    const int appearedBefore = launcher->appeared;
    // Switched after the grid is up, so only the zoom itself runs in real time. With instant
    // animations the small and half-way states checked below would never be seen.
    ui::View::setAnimationsInstant(false);
    uitest::tapView(item);
    ui::ViewController *opened = launcher->launcherNavigationController();
    ASSERT_TRUE(opened);
    EXPECT_EQ(launcher->presentedViewController(), opened);
    ui::View *overlay = launcher->overlay();
    ASSERT_TRUE(overlay);
    // The overlay is removed when the zoom out ends, and the plain pointer is of no use from then
    // on. This one turns null, which is what the last wait looks for.
    const QPointer<ui::View> overlayAlive(overlay);
    EXPECT_DOUBLE_EQ(overlay->alpha(), MyPivotLauncherViewController::kOverlayAlpha);
    // While the zoom in runs, the presentation transform tells how the view is drawn at this
    // moment, and it starts near scale 0. The end is reached when it equals the identity
    // transform.
    EXPECT_LT(opened->view()->presentationTransform().m11(), 0.05) << "the screen grows out of nothing";
    ASSERT_TRUE(waitUntil([&] { return opened->view()->presentationTransform() == QTransform(); }));

    launcher->closeView();
    EXPECT_DOUBLE_EQ(overlay->alpha(), 0.0) << "the overlay clears";
    // Here the transform that has been set is read, not the one being drawn: the animation's
    // target is in place at once, although the screen is still presented and shrinking.
    EXPECT_LT(opened->view()->transform().m11(), 0.05) << "the screen zooms out";
    EXPECT_EQ(launcher->presentedViewController(), opened) << "until the zoom ends";
    ASSERT_TRUE(waitUntil([&] { return !launcher->presentedViewController() && !overlayAlive; }));
    // The difference must be exactly 1: none would mean that the grid was never told, and two that
    // both the zoom's end and the dismissal had told it.
    EXPECT_EQ(launcher->appeared, appearedBefore + 1) << "told once that it shows again";
    ui::View::setAnimationsInstant(true);
}

// Checks that the pieces tested one by one above also work in sequence, with the state carried
// over: the photos uploaded first are the ones paged and deleted later, and the tab bar must be
// back before the next zone is opened.
TEST_F(ZoneTest, ARoadThroughBothZones) {
    const QString shots = sv::test::artifactDir() + QStringLiteral("/social/road");
    QDir().mkpath(shots);
    auto shot = [&](const QString &name) {
        ui::View::flushLayouts();
        EXPECT_TRUE(ui::Screenshot::save(window, shots + "/" + name + ".png")) << name.toStdString();
    };
    int picked = 0;
    const QString pictures = sv::test::tempDir();
    ImagePicker::resetForTests();
    // Stands in for the file dialog: each time a picture is asked for, it saves a new one under a
    // fresh name and hands its path back at once. It is used five times here, for three photos,
    // the face and the background, so the five colours do not repeat.
    ImagePicker::setChooser([&](ImagePicker *, std::function<void(const QString &)> done) {
        const QColor colours[] = {QColor(200, 80, 80), QColor(80, 160, 90), QColor(70, 110, 200), QColor(220, 170, 60), QColor(120, 80, 170)};
        const QString path = pictures + QStringLiteral("/picked%1.png").arg(picked);
        picture(colours[picked % 5], 480, 360).save(path);
        ++picked;
        done(path);
    });

    auto *zone = qobject_cast<MyZoneViewController *>(root->getUserDetailController(fnd::Value{{"uid", QString("42")}}));
    ASSERT_TRUE(zone);
    show(zone);
    ASSERT_TRUE(waitUntil([&] { return count("content.album.user_album") == 1 && !zone->account()->isInFlight(); }));
    shot("01_own_zone");

    for (int i = 0; i < 3; ++i) {
        uitest::tapView(zone->photosButton);
        ASSERT_TRUE(tapSheet(0, 0)) << "the photo-source sheet";
        // The count must have reached this round's number and the account must be idle before the
        // next picture is chosen, so that the uploads never overlap.
        ASSERT_TRUE(waitUntil([&] { return zone->photos() && zone->photos()->count() == i + 1 && !zone->account()->isInFlight(); }));
    }
    EXPECT_EQ(zone->photoCountLabel->text(), "相片 3");
    uitest::tapView(zone->userDetailHeadView);
    ASSERT_TRUE(tapSheet(UserDetailViewController::kPhotoSheetTag, 0));
    ASSERT_TRUE(waitUntil([&] { return !profileNotes.isEmpty() && !zone->account()->isInFlight(); }));
    // The background has no button tapped here; its handler is called directly and then answered
    // through the same kind of photo source sheet, tag 0.
    zone->onBackgroundImageControlClicked();
    ASSERT_TRUE(tapSheet(0, 0));
    ASSERT_TRUE(waitUntil([&] { return !zone->account()->homeimage().isEmpty() && !zone->account()->isInFlight(); }));
    shot("02_own_zone_after_uploads");

    // The album: page from the first photo to the last, delete the last.
    uitest::tapView(zone->asyncVPhotoes);
    auto *album = qobject_cast<PhotoViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(album);
    EXPECT_EQ(zone->appearance(), ui::ViewController::Disappeared) << "the album covers the zone";
    ASSERT_TRUE(waitUntil([&] { return album->isViewLoaded() && album->thumbsView(); }));
    // Three placed thumbs are not enough: they show a placeholder until their pictures have been
    // loaded. The wait goes on until each thumb has a real one, or the saved picture would show
    // waiting squares.
    ASSERT_TRUE(waitUntil([&] {
        const auto thumbs = album->thumbsView()->placedThumbs();
        return thumbs.size() == 3 && std::all_of(thumbs.begin(), thumbs.end(), [](JQThumbView *t) { return !t->thumbImage().isPlaceholder() && !t->thumbImage().isNull(); });
    }));
    shot("03_album_grid");
    JQThumbView *first = nullptr;
    for (JQThumbView *t : album->thumbsView()->placedThumbs())
        if (t->tag() == 0)
            first = t;
    ASSERT_TRUE(first);
    uitest::tapView(first);
    JQPhotoScrollViewController *viewer = album->newController();
    ASSERT_TRUE(viewer);
    // The list was uploaded newest first, but the title only speaks of positions: the thumb with
    // tag 0 opens as "1/3", and two taps on the next button lead to "3/3".
    ASSERT_TRUE(waitUntil([&] { return viewer->isViewLoaded() && viewer->titleText() == "1/3"; }));
    uitest::tapView(viewer->nextButton());
    uitest::tapView(viewer->nextButton());
    EXPECT_EQ(viewer->titleText(), "3/3");
    ASSERT_TRUE(waitUntil([&] { return !viewer->loadedPages().isEmpty() && !viewer->loadedPages().back()->underlyingImage().isNull(); }));
    shot("04_viewer_last");
    uitest::tapView(viewer->trashButton());
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    alerts.front()->dismissWithClickedButtonIndex(0, false);
    // The last of three was on show, so after the deletion the viewer must step back to the second
    // of two. The title changes only once the deletion has gone through, which makes it a good
    // thing to wait for.
    ASSERT_TRUE(waitUntil([&] { return viewer->titleText() == "2/2"; }));
    EXPECT_EQ(zone->photos()->count(), 2);
    shot("05_viewer_after_delete");
    EXPECT_TRUE(tabBarHidden.value(tabBarHidden.size() - 1)) << "the album hides the tab bar";
    album->doneButtonPressed();
    // The default of true stands for "still hidden", so a list without entries would keep the wait
    // going instead of ending it too early.
    ASSERT_TRUE(waitUntil([&] { return !tabBarHidden.value(tabBarHidden.size() - 1, true); })) << "closing the album brings the zone's tab bar back";
    EXPECT_EQ(zone->appearance(), ui::ViewController::Appeared);
    // Coming back to the zone may load things again. The list must not return to the three photos
    // it had before the album was opened.
    EXPECT_EQ(zone->photos()->count(), 2) << "appearing again keeps the album as the deletion left it";
    fnd::drainMainQueue();

    // Another user's zone, as a fans list row opens it.
    zone->pushUserZoneViewWithUid(QStringLiteral("7"));
    auto *other = qobject_cast<UserDetailViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(other);
    ASSERT_TRUE(waitUntil([&] { return other->isViewLoaded() && other->labelUserDetailViewnameLabel->text() == "合唱者"
                                       && other->relation() && !other->relation()->isInFlight(); }));
    uitest::tapView(other->focusButton);
    ASSERT_TRUE(waitUntil([&] { return other->isFollowed(); }));
    shot("06_other_followed");
    other->onNewsButtonClick(other->moreButton);
    ASSERT_TRUE(tapSheet(UserDetailViewController::kMoreSheetTag, 1));
    // The user is both followed and then black-listed here, and the report after it must still go
    // through; being on the list does not close the "more" sheet's other entries.
    ASSERT_TRUE(waitUntil([&] { return !other->blackList()->isInFlight() && other->blackList()->inMyBlackList; }));
    shot("07_other_black_listed");
    other->onNewsButtonClick(other->moreButton);
    ASSERT_TRUE(tapSheet(UserDetailViewController::kMoreSheetTag, 0));
    ASSERT_TRUE(tapSheet(UserDetailViewController::kReportSheetTag, 0));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains("谢谢您提供的举报信息，我们会尽快处理"); }));
    uitest::tapView(other->asyncVPhotoes);
    EXPECT_EQ(toasts.value(toasts.size() - 1), ZoneText::localized("User Not Have Photos"));
    shot("08_other_reported");
    // The chooser holds references to this function's local variables, so it must be dropped
    // before the function returns.
    ImagePicker::resetForTests();
}

}  // namespace
