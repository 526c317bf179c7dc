// The older one-page view of a post against the local API server: the shown work of a repost,
// the chorus guide and sing button of invitations and choruses, a deleted chorus partner, likes
// remembered on this device (also after a restart), a failed like putting its count back, the
// bubble hiding itself after 6 s, following oneself, and the time text. PNGs go to
// build/test-artifacts/plaza.

#include "ApiTestSupport.h"
#include "Button.h"
#include "Dispatch.h"
#include "Files.h"
#include "FileDownloadManager.h"
#include "ItemDownloads.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "Slider.h"
#include "Song.h"
#include "SongQueue.h"
#include "TextView.h"
#include "NotificationCenter.h"
#include "KPlayer.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "MoviePlayer.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "PlazaTestEnv.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "ImageView.h"
#include "Application.h"
#include "Value.h"
#include "View.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV2.h"
#include "iVelum.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <functional>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Shared by likes(), which counts the requests, and by the test that makes the server refuse them.
const QString kLikePath = QStringLiteral("/api/content/weibo/like");

// The posts are built in memory by post() and handed to the screen, so a test decides exactly
// which fields are known and which the screen has to ask for. Tests that need several screens pair
// each open() with a close().
class OlderPostDetailTest : public pt::ScreenTest {
protected:
    OlderPostDetailTest()
        : pt::ScreenTest({QStringLiteral("content.weibo.like"), QStringLiteral("content.user.relationship"),
                          QStringLiteral("content.user.follownew"), QStringLiteral("content.url.song"),
                          QStringLiteral("content.common.banzou_detail"), QStringLiteral("content.album.user_album"),
                          QStringLiteral("content.weibo.new_forward"), QStringLiteral("content.user.info")}) {}
    // The player and the song queue are shared by the whole process and would carry over into the
    // next test, where KPlayer::exists() is taken as a sign that the new screen started one. They
    // are reset before the base takes down what it set up.
    void TearDown() override {
        KPlayer::resetForTests();
        SongQueue::shared().resetForTests();
        pt::ScreenTest::TearDown();
    }

    // Tests lean on these defaults: 3 likes become 4 after a tap, author 77 is the user who cannot
    // follow himself, and 501 turns up in the work's address. The fan count and the bzid are left
    // unset; tests about them set their own.
    static std::shared_ptr<WeiBo> post(const QString &tid, const QString &uid = QStringLiteral("77")) {
        auto w = RequestObj::makeShared<WeiBo>();
        w->setTid(tid);
        w->setUid(uid);
        w->setFcid(QStringLiteral("501"));   // a work the server holds
        w->setNickname(QStringLiteral("歌手") + uid);
        w->setSong_name(QStringLiteral("月亮代表我的心"));
        w->setSong_singer(QStringLiteral("邓丽君"));
        w->setReal_content(QStringLiteral("作品 %1").arg(tid));
        w->setLikedCount(QStringLiteral("3"));
        w->setReplys(QStringLiteral("2"));
        w->setAddtime(QStringLiteral("1369060200"));
        w->setListenedCount(QStringLiteral("10"));
        w->setGender(2);
        return w;
    }
    // The post is set before the push, because the screen starts loading and playing its work as
    // it appears. The drain runs what that put on the main queue.
    WeiboDetailViewControllerV2 *open(std::shared_ptr<WeiBo> w) {
        auto *screen = qobject_cast<WeiboDetailViewControllerV2 *>(ScreenFactory::create(QStringLiteral("WeiboDetailViewControllerV2")));
        EXPECT_TRUE(screen);
        screen->setWeibo(std::move(w));
        nav_.nav->pushViewController(screen, false);
        fnd::drainMainQueue();
        return screen;
    }
    // Runs the pending deletions at once, so the screen is really gone when this returns, and
    // drops the shared notice so that its text cannot satisfy a check on the next screen.
    void close() {
        nav_.nav->popToRootViewControllerAnimated(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        iVelum::resetShared();
    }
    // Sends the control's action directly, with no touch involved, and so takes only a Control.
    // Labels, the lyric view and the guide are tapped through uitest::tapView() instead.
    static void tap(ui::Control *c) { c->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }
    // Empty when no notice exists, which lets a wait use isEmpty() for "nothing said yet".
    static QString toast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }
    int likes() const { return int(sv::test::requestsTo(*server_, kLikePath).size()); }
    // True at once when no like is running. It tells neither that a request was sent nor that it
    // succeeded; callers check likes() and the count for that.
    bool waitLiked(WeiboDetailViewControllerV2 *s) {
        return sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !s->isLiking();
        }, 20);
    }
};

// The bundle picture stretched under a view's content (empty when none or a missing picture).
static QString backgroundOf(ui::View *view) {
    // An image view without an image is passed over, but a placeholder ends the search with an
    // empty string. A picture missing from the bundle therefore fails the name check instead of
    // matching by its name.
    for (ui::View *v : view->subviews())
        if (auto *picture = qobject_cast<ui::ImageView *>(v); picture && !picture->image().isNull())
            return picture->image().isPlaceholder() ? QString() : picture->image().name();
    return {};
}

// The guide and the chorus button appear for a repost of an invitation and for a finished chorus;
// a solo has neither.
TEST_F(OlderPostDetailTest, InvitationsAndChorusesShowTheGuideAndTheChorusButton) {
    struct Case {
        const char *name;
        bool repostOfInvitation, chorus;
        QString takes, guide, button, label;
    };
    // A count of "0" selects another sentence instead of being printed as a number.
    const Case cases[] = {
        {"repost of an invitation, 12 takes", true, false, "12", "还有12人合唱过", "wbdetail_hechang", "要合唱"},
        {"repost of an invitation, no takes", true, false, "0", "还没有人合唱过，你来试试吧!", "wbdetail_hechang", "要合唱"},
        {"a chorus", false, true, "3", "还有3人合唱过", "wbdetail_hechang", "要合唱"},
        {"a solo", false, false, "", "", "wbdetail_woyaochang", "我要唱"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto given = post(QStringLiteral("1"));
        // The post expected on screen: the given one, unless it is a repost, in which case the
        // invitation inside it is shown.
        std::shared_ptr<WeiBo> work = given;
        if (c.repostOfInvitation) {
            work = post(QStringLiteral("2"));
            work->setIsInvited(true);
            work->setHcCount(c.takes);
            work->setReal_content(QStringLiteral("来和我合唱吧"));
            // A repost is given by three fields together: its type, the id of the original and the
            // original itself. The id has to match the tid of the post passed to setReplyTo().
            given->setType(1);
            given->setTotid(QStringLiteral("2"));
            given->setReplyTo(work);
        } else if (c.chorus) {
            // The number of takes sits on the partner's post, while the shown work stays the given
            // one. The guide's "3" thus shows that the count is read from the partner.
            auto partner = post(QStringLiteral("3"), QStringLiteral("88"));
            partner->setHcCount(c.takes);
            given->setCombinedBy(partner);
        }
        WeiboDetailViewControllerV2 *s = open(given);
        // Compares addresses, so an equal copy would not do.
        EXPECT_EQ(s->work(), work);
        EXPECT_EQ(s->wLabel()->text(), work->real_content());
        EXPECT_EQ(s->hcGuideBGView()->isHidden(), c.guide.isEmpty());
        if (!c.guide.isEmpty()) {
            EXPECT_EQ(s->hcGuideLabel()->text(), c.guide);
            EXPECT_EQ(backgroundOf(s->hcGuideBGView()), "wbdetail_hcbg");
        }
        EXPECT_EQ(backgroundOf(s->bubble()), "wbdetail_m_bg");
        // True for the chorus as well, not just for the invitation: it goes along with the guide
        // being shown.
        EXPECT_EQ(s->isInvite(), !c.guide.isEmpty());
        EXPECT_EQ(s->tryButton()->imageForState(ui::ControlStateNormal).name(), c.button);
        EXPECT_EQ(s->downloadPercent()->text(), c.label);
        // One PNG is enough; the first case has both the guide and a count.
        if (c.repostOfInvitation && c.takes == QLatin1String("12"))
            ui::Screenshot::save(nav_.window, png(QStringLiteral("older_post_detail.png")));
        close();
    }
}

TEST_F(OlderPostDetailTest, DeletedChorusPartnerAnswersTheSingButton) {
    auto given = post(QStringLiteral("1"));
    given->setCombinedBy(RequestObj::makeShared<WeiBo>());   // the partner's post is gone: no id
    WeiboDetailViewControllerV2 *s = open(given);
    EXPECT_TRUE(s->isDeleted());
    tap(s->tryButton());
    EXPECT_EQ(toast(), QStringLiteral("该合唱邀请已被删除！"));
    // The pressed picture is set for the normal state, so the button looks pressed without being
    // held down.
    EXPECT_EQ(s->tryButton()->imageForState(ui::ControlStateNormal).name(), QStringLiteral("wbdetail_hechang_pressed"));
}

// A like is kept in two steps: the count rises at the tap, and the work is remembered on the
// device. Later taps are then answered with a notice alone, here first on the same screen and then
// on a new one.
TEST_F(OlderPostDetailTest, LikedWorksAnswerWithoutRequestAlsoAfterARestart) {
    sv::test::loginAs(QStringLiteral("5"));
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("10")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    // 3 + 1, read before the main queue has run again, so the server's answer cannot be the source
    // of the number.
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("4"));   // shown at once
    ASSERT_TRUE(waitLiked(s));
    EXPECT_EQ(likes(), 1);
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("4"));
    // No waitLiked() here: a refused tap starts no request, and likes() below must stay at 1.
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    fnd::drainMainQueue();
    EXPECT_EQ(toast(), QStringLiteral("您已经喜欢过了"));
    EXPECT_EQ(likes(), 1);
    close();
    // A new screen reads the likes from the device's file.
    s = open(post(QStringLiteral("10")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    fnd::drainMainQueue();
    EXPECT_EQ(toast(), QStringLiteral("您已经喜欢过了"));
    EXPECT_EQ(likes(), 1);
    // The new post object starts at 3 again, and the refused tap adds nothing to it.
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("3"));
}

TEST_F(OlderPostDetailTest, FailedLikePutsTheCountBackAndAllowsAnotherTry) {
    sv::test::loginAs(QStringLiteral("5"));
    // Stands in front of the server's usual answer until the route is removed further down, after
    // which likes succeed again.
    server_->setJson(kLikePath, R"({"error":"busy","code":500,"errmsg":"busy"})");
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("11")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("4"));
    ASSERT_TRUE(waitLiked(s));
    // From 4 back to the 3 the post came with.
    EXPECT_EQ(s->favoriteCount()->text(), QStringLiteral("3"));
    EXPECT_EQ(toast(), QStringLiteral("操作失败"));
    // Not remembered as liked: the next tap asks again.
    server_->removeRoute(QStringLiteral("*"), kLikePath);
    // Removes the failure notice, so the last check reads what the second tap says.
    iVelum::resetShared();
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    ASSERT_TRUE(waitLiked(s));
    EXPECT_EQ(likes(), 2);
    EXPECT_NE(toast(), QStringLiteral("您已经喜欢过了"));
}

// The advances of 5.9 s and 0.2 s lie on either side of the six-second limit: still shown at 5.9,
// gone at 6.1.
TEST_F(OlderPostDetailTest, BubbleHidesAfterSixSecondsOrAtOnceWithItsButton) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("12")));
    EXPECT_TRUE(s->isBubbleShown());
    fnd::Scheduler::instance().advance(5.9);
    fnd::drainMainQueue();
    EXPECT_TRUE(s->isBubbleShown());
    fnd::Scheduler::instance().advance(0.2);
    fnd::drainMainQueue();
    EXPECT_FALSE(s->isBubbleShown());
    s->showWeibo();
    s->adjustWeiboFrame(*s->work());
    EXPECT_TRUE(s->isBubbleShown());
    s->hideWeibo();
    EXPECT_FALSE(s->isBubbleShown());
    // Seven seconds pass the six-second mark of the showing that hideWeibo() ended early. If that
    // leftover hide switched the bubble over instead of hiding it, it would reappear here.
    fnd::Scheduler::instance().advance(7);   // the outdated hide does not show it again
    fnd::drainMainQueue();
    EXPECT_FALSE(s->isBubbleShown());
}

TEST_F(OlderPostDetailTest, FollowingOneselfOrAnonymouslyIsRefused) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("13")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Follow));
    // Read without a wait, since the refusal comes from the screen itself and not from the server.
    EXPECT_EQ(toast(), QStringLiteral("匿名用户不能操作"));
    close();
    // The same id post() gives the author, which makes this user the author of the post.
    sv::test::loginAs(QStringLiteral("77"));
    s = open(post(QStringLiteral("13")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Follow));
    EXPECT_EQ(toast(), QStringLiteral("您不能关注自己"));
    EXPECT_FALSE(s->isFollowed());
}

TEST_F(OlderPostDetailTest, AppearingPlaysTheWorkThroughTheSharedPlayer) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("20")));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return KPlayer::exists() && KPlayer::defaultPlayer()->player();
    }, 20));
    // The work's address is built from the post's fcid, 501 by default.
    EXPECT_TRUE(s->workURL().contains(QStringLiteral("fcid=501"))) << s->workURL().toStdString();
    // The shared player must have been given the address this screen reports, not one left over
    // from elsewhere.
    EXPECT_EQ(KPlayer::defaultPlayer()->player()->contentURL(), s->workURL());
    EXPECT_EQ(s->playButton()->titleForState(ui::ControlStateNormal), QStringLiteral("暂停"));
    // The tick runs on the test clock; whatever the player knows by then, the text keeps its form.
    fnd::Scheduler::instance().advance(0.35);
    fnd::drainMainQueue();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d/\\d\\d:\\d\\d$")).match(s->leftTimeLabel()->text()).hasMatch())
        << s->leftTimeLabel()->text().toStdString();
}

TEST_F(OlderPostDetailTest, TheSingButtonDownloadsTheAccompanimentThenOpensTheRecordRoom) {
    // The server's accompaniment, with the size of its file so the download can be checked.
    const qint64 size = QFileInfo(sv::test::sourceDir() + QStringLiteral("/tools/devserver/fixtures/static/banzou/123.mp3")).size();
    // QFileInfo reports 0 for a file that does not exist, so a missing fixture stops the test here
    // instead of showing up later as a failed download.
    ASSERT_GT(size, 0);
    server_->setJson(QStringLiteral("/api/content/common/banzou_detail"),
                     QStringLiteral(R"({"result":{"bzid":"123","name":"月亮代表我的心","singer":"邓丽君","type":"mp3",)"
                                    R"("path":"%1/static/banzou/123.mp3","size":"%2","hash":"b123"}})")
                         .arg(server_->baseUrl())
                         .arg(size)
                         .toUtf8());
    auto solo = post(QStringLiteral("30"));
    // Names the accompaniment to sing to, which post() leaves unset.
    solo->setBzid(QStringLiteral("123"));
    WeiboDetailViewControllerV2 *s = open(solo);
    // The tap has to wait for the part's path. Without it the button answers with the failure
    // notice checked in the next test.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return s->singPart() && !s->singPart()->path().isEmpty();
    }, 20));
    EXPECT_EQ(s->downloadPercent()->text(), QStringLiteral("我要唱"));
    tap(s->tryButton());
    EXPECT_EQ(toast(), QStringLiteral("已加入下载列表"));
    // The button is off while the download runs, so its coming back on is what the wait below
    // takes as the end.
    EXPECT_FALSE(s->tryButton()->isEnabled());
    EXPECT_TRUE(s->downloadPercent()->text().startsWith(QStringLiteral("缓冲..")));
    // Drops the "added to the list" notice, so that the text checked after the download must be a
    // new one.
    iVelum::resetShared();
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return s->tryButton()->isEnabled();
    }, 30));
    EXPECT_EQ(s->downloadPercent()->text(), QStringLiteral("独唱"));
    EXPECT_EQ(toast(), QStringLiteral("歌曲下载完毕"));
    EXPECT_TRUE(s->isBubbleShown());

    // Downloaded: the sing button opens the older record room with a copy of the part.
    KBaseViewController::lastPushed = nullptr;
    // The same button as before: with the part on the device, a tap leads to the recording screen
    // instead of starting a download.
    tap(s->tryButton());
    auto *room = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->screenClassName(), QStringLiteral("RecordRoomViewController"));
    const fnd::Value song = room->screenSetup().value("song");
    // The bzid of the accompaniment travels as the song's uid.
    EXPECT_EQ(song.QVMStringForKey("uid"), QStringLiteral("123"));
    EXPECT_FALSE(song.QVMStringForKey("fileURL").isEmpty());
    close();

    // A new screen finds the part downloaded and says so at once.
    s = open(solo);
    // Not the label seen right after the download: a screen that finds the file already there says
    // "去唱", while the one that fetched it says "独唱".
    EXPECT_EQ(s->downloadPercent()->text(), QStringLiteral("去唱"));
    EXPECT_TRUE(s->tryButton()->isEnabled());
}

TEST_F(OlderPostDetailTest, ASingPartWithoutAnAddressIsAskedAgain) {
    // The accompaniment's detail fails: its address stays unknown.
    auto count = std::make_shared<std::atomic<int>>(0);
    // The handler holds its own share of the counter, so the counter lives as long as the route
    // does. It is atomic because the handler can run on another thread than the test.
    server_->setRoute(QStringLiteral("*"), QStringLiteral("/api/content/common/banzou_detail"), [count](const sv::dev::DevServer::Request &) {
        ++*count;
        sv::dev::DevServer::Reply r;
        r.body = R"({"error":"busy","code":500,"errmsg":"busy"})";
        return r;
    });
    auto solo = post(QStringLiteral("31"));
    solo->setBzid(QStringLiteral("123"));
    WeiboDetailViewControllerV2 *s = open(solo);
    const auto asked = [count] { return count->load(); };
    // Opening the screen asks for the detail by itself, before any tap.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return asked() >= 1;
    }, 20));
    // Read just before the tap, so that the request waited for below is one more than the screen
    // made on its own.
    const auto before = asked();
    tap(s->tryButton());
    EXPECT_EQ(toast(), QStringLiteral("下载失败，请重试！"));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return asked() > before;
    }, 20));
}

// Player events are posted by hand to the notification centre, so the screen's reaction can be
// checked without waiting for a real work to play to its end.
TEST_F(OlderPostDetailTest, ThePlayerEndSetsTheSliderAndTimeAndAPlayStartsAgain) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("32")));
    auto &centre = fnd::NotificationCenter::defaultCenter();
    centre.post(QString::fromLatin1(media::MoviePlayer::kDurationAvailableNotification), nullptr);
    // The slider can be moved once the duration is known and is locked again when the playback
    // ends.
    EXPECT_TRUE(s->playerSlider()->isEnabled());
    centre.post(QString::fromLatin1(media::MoviePlayer::kPlaybackDidFinishNotification), nullptr);
    EXPECT_TRUE(s->isPlayFinished());
    EXPECT_FALSE(s->playerSlider()->isEnabled());
    // The end is shown in two ways that differ: the slider stands at its maximum while the time on
    // the left goes back to zero.
    EXPECT_EQ(s->playerSlider()->value(), s->playerSlider()->maximumValue());
    EXPECT_EQ(s->leftTimeLabel()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(s->playButton()->imageForState(ui::ControlStateNormal).name(), QStringLiteral("play"));
    // The notices above needed no player, but the tap on play is made once the shared one exists.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return KPlayer::exists() && KPlayer::defaultPlayer()->player();
    }, 20));
    tap(s->playButton());
    EXPECT_FALSE(s->isPlayFinished());
    // A closed screen hears nothing more.
    close();
    // Nothing is checked afterwards: the test fails by crashing if the destroyed screen were still
    // registered and got the call.
    centre.post(QString::fromLatin1(media::MoviePlayer::kPlaybackDidFinishNotification), nullptr);
}

// The server's gateway gives up on the work as the page opens: the buffering note goes, and a
// tap on play asks the server for the work again and plays it, the server being back.
TEST_F(OlderPostDetailTest, AWorkWhoseLoadFailedPlaysFromThePlayButtonOnceTheServerIsBack) {
    const QString song = QStringLiteral("/api/content/url/song");
    // Answers with an HTML page instead of JSON, as a gateway in front of the server does.
    server_->setRoute("GET", song, [](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply gaveUp;
        gaveUp.status = 504;
        gaveUp.contentType = "text/html";
        gaveUp.body = "<html>504 Gateway Time-out</html>";
        return gaveUp;
    });
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("34")));
    // A failed load ends in the same state as a finished playback, which is why the play picture
    // returns and a tap can start anew.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return s->isPlayFinished();
    }, 20));
    EXPECT_TRUE(s->busyLabel()->isHidden()) << "still buffering a work that failed to load";
    EXPECT_EQ(s->playButton()->imageForState(ui::ControlStateNormal).name(), QStringLiteral("play"));

    server_->removeRoute("GET", song);   // the server answers again
    // Counted after the route is back and before the tap, so that only a request made from here on
    // ends the wait.
    const auto asked = sv::test::requestsTo(*server_, song).size();
    uitest::tapView(s->playButton());
    // Checked right after the tap, before the main queue runs, so the note must come from the tap
    // itself.
    EXPECT_FALSE(s->busyLabel()->isHidden()) << "no note while the work is asked for again";
    ASSERT_TRUE(sv::test::waitUntil([&] { return sv::test::requestsTo(*server_, song).size() > asked; }, 20))
        << "play sent no new request";
    media::MoviePlayer *player = KPlayer::defaultPlayer()->player();
    // Both conditions are needed: the player may be told to play before it has enough data.
    // loadState() is a set of bits, hence the mask.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return player->playbackState() == media::MoviePlayer::kStatePlaying &&
               (player->loadState() & media::MoviePlayer::kLoadPlayable) != 0;
    }, 20));
    EXPECT_TRUE(s->busyLabel()->isHidden());
    EXPECT_EQ(s->playButton()->titleForState(ui::ControlStateNormal), QStringLiteral("暂停"));
}

TEST_F(OlderPostDetailTest, TheAlbumFeedsTheSlideshowAndThePhotoBrowser) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("33"), QStringLiteral("4040")));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return !sv::test::requestsTo(*server_, QStringLiteral("/api/content/album/user_album")).empty();
    }, 20));
    fnd::Scheduler::instance().advance(0.1);
    fnd::drainMainQueue();
    // The server's own answer decides whether this author has pictures; the "empty" notice is
    // expected when there are none.
    if (s->numberOfPhotosInPhotoBrowser() == 0) {
        s->openAlbum();
        EXPECT_EQ(toast(), QStringLiteral("相册为空"));
    }
    close();

    const QString base = server_->baseUrl();
    // arg() puts the server's address into all three links at once, as they share the marker %1.
    server_->setJson(QStringLiteral("/api/content/album/user_album"),
                     QStringLiteral(R"({"result":{"images":[{"url":"%1/static/images/a1.jpg","pid":"1"},{"url":"%1/static/images/a2.jpg","pid":"2"},{"url":"%1/static/images/a3.jpg","pid":"3"}]}})")
                         .arg(base)
                         .toUtf8());
    s = open(post(QStringLiteral("34"), QStringLiteral("4041")));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return s->numberOfPhotosInPhotoBrowser() == 3;
    }, 20));
    EXPECT_EQ(s->slideshow()->photos().size(), 3);
    // Two image views serve any change between two pictures, so their number stays below that of
    // the three photos.
    EXPECT_EQ(s->slideshow()->imageViews().size(), 2);
    // Valid indexes here are 0 to 2. The first one past the end and a negative one both give an
    // empty answer instead of reading outside the list.
    EXPECT_TRUE(s->photoAtIndex(3).isEmpty());
    EXPECT_TRUE(s->photoAtIndex(-1).isEmpty());
    // Every 50th tick of 0.1 s the slideshow steps.
    const int steps = s->slideshow()->steps();
    // Fifty ticks of 0.1 s make 5.0 s; the extra 0.05 passes the 50th tick without reaching the
    // 51st.
    fnd::Scheduler::instance().advance(5.05);
    EXPECT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return s->slideshow()->steps() > steps;   // once the next picture has loaded
    }, 20));
    KBaseViewController::lastPushed = nullptr;
    s->openAlbum();
    auto *browser = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->screenClassName(), QStringLiteral("QNPhotoBrowser"));
    EXPECT_EQ(browser->screenSetup().value("photos").count(), 3);
}

TEST_F(OlderPostDetailTest, TheForwardBoxSendsAForwardOfTheWork) {
    sv::test::loginAs(QStringLiteral("5"));
    struct Case {
        const char *tid, *toast;
    };
    for (const Case &c : {Case{"1001", "发布成功"}, Case{"99999", "发布失败"}}) {   // a post the server holds; one it does not
        SCOPED_TRACE(c.tid);
        // The wait below ends on any notice, so the one from the previous round has to go first.
        iVelum::resetShared();
        WeiboDetailViewControllerV2 *s = open(post(QString::fromLatin1(c.tid)));
        // The resting place of the box. Since y grows downwards, a smaller value means that it has
        // come up, and the last check wants it back here after success and failure alike.
        const double below = s->postView()->y();
        s->showPostView(true);
        fnd::drainMainQueue();
        EXPECT_LT(s->postView()->y(), below);
        s->textView()->setText(QStringLiteral("好听"));
        const auto sent = sv::test::requestsTo(*server_, QStringLiteral("/api/content/weibo/new_forward")).size();
        // A bare button with the right tag is enough, because the handler goes by the tag and not
        // by which button sent it.
        ui::Button send;
        send.setTag(WeiboDetailViewControllerV2::PostViewSend);
        s->onPostViewButtonClick(&send);
        // The request alone would be seen before its answer is handled, so the wait also asks for
        // the notice.
        ASSERT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return sv::test::requestsTo(*server_, QStringLiteral("/api/content/weibo/new_forward")).size() > sent && !toast().isEmpty();
        }, 20));
        EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(s->postView()->y(), below);
        close();
    }
}

TEST_F(OlderPostDetailTest, AnAuthorWithoutAFanCountIsAskedAndAFollowCountsThere) {
    sv::test::loginAs(QStringLiteral("5"));
    const QString info = QStringLiteral("/api/content/user/info");
    // A post that carries the count shows it and asks nobody.
    auto counted = post(QStringLiteral("40"), QStringLiteral("7"));
    counted->setFansCount(QStringLiteral("9"));
    WeiboDetailViewControllerV2 *s = open(counted);
    EXPECT_EQ(s->focusCount()->text(), QStringLiteral("9"));
    close();
    EXPECT_TRUE(sv::test::requestsTo(*server_, info).empty());

    // The label stays empty until the server's answer arrives, so a text in it marks the answer.
    // The screen is a parameter because the test uses this on two screens in turn.
    const auto fansShown = [&](WeiboDetailViewControllerV2 *screen) {
        EXPECT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !screen->focusCount()->text().isEmpty();
        }, 20));
        return screen->focusCount()->text();
    };
    s = open(post(QStringLiteral("41"), QStringLiteral("7")));
    const QString before = fansShown(s);
    const auto asked = sv::test::lastRequestTo(*server_, info);
    // The uid is accepted from either place: a null query value means it was not in the address,
    // and the form is read instead.
    EXPECT_EQ(asked.queryValue(QStringLiteral("uid")).isNull() ? asked.formValue(QStringLiteral("uid")) : asked.queryValue(QStringLiteral("uid")),
              QStringLiteral("7"));
    bool ok = false;
    // The ok flag matters: toInt() gives 0 for text that is not a number, and the sum at the end
    // would then be compared with a wrong start.
    const int fans = before.toInt(&ok);
    ASSERT_TRUE(ok) << before.toStdString();
    // Follow: the follow picture plays on the app's clock.
    ASSERT_FALSE(s->isFollowed());
    tap(s->bottomButton(WeiboDetailViewControllerV2::Follow));
    ASSERT_TRUE(s->focusAnimation());
    EXPECT_EQ(s->animationType(), WeiboDetailViewControllerV2::FollowAnimation);
    // Right after the tap the view already reads the values of the first step, grown and at 0.1
    // alpha. The equal centres show that it grows evenly around its middle.
    EXPECT_EQ(s->focusAnimation()->frame().size(), WeiboDetailViewControllerV2::animationGrown());
    EXPECT_EQ(s->focusAnimation()->frame().center(), WeiboDetailViewControllerV2::animationStart().center());
    EXPECT_DOUBLE_EQ(s->focusAnimation()->alpha(), 0.1);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return s->isFollowed();
    }, 20));
    // One second ends the first step and sets the second, with alpha 0 but the view still there.
    // The next second ends that too, and the view is removed.
    fnd::Scheduler::instance().advance(1.0);
    fnd::drainMainQueue();
    ASSERT_TRUE(s->focusAnimation());
    EXPECT_DOUBLE_EQ(s->focusAnimation()->alpha(), 0.0);
    fnd::Scheduler::instance().advance(1.0);
    fnd::drainMainQueue();
    EXPECT_FALSE(s->focusAnimation());
    close();

    // The server counted the follow: the next visit shows one fan more.
    s = open(post(QStringLiteral("42"), QStringLiteral("7")));
    // A new post by the same author without a count, so the number comes from the server: one
    // above what it gave before the follow.
    EXPECT_EQ(fansShown(s), QString::number(fans + 1));
}

TEST_F(OlderPostDetailTest, ALikePlaysItsPictureAndARepeatedTapRestartsNone) {
    sv::test::loginAs(QStringLiteral("5"));
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("43")));
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    // A QPointer turns null when the view is deleted, so the checks after the animation can use it
    // without touching freed memory.
    QPointer<ui::View> picture = s->focusAnimation();
    ASSERT_TRUE(picture);
    EXPECT_EQ(s->animationType(), WeiboDetailViewControllerV2::LikeAnimation);
    EXPECT_EQ(qobject_cast<ui::ImageView *>(picture.data())->image().name(), QStringLiteral("wbdetail_like_animation"));
    // A refused second like leaves the running picture alone.
    tap(s->bottomButton(WeiboDetailViewControllerV2::Like));
    // The same view as before, so the second tap neither replaced nor restarted it.
    EXPECT_EQ(s->focusAnimation(), picture.data());
    for (int step = 0; step < 2; ++step) {   // grown, then faded
        fnd::Scheduler::instance().advance(WeiboDetailViewControllerV2::kAnimationStepSeconds);
        fnd::drainMainQueue();
    }
    EXPECT_FALSE(s->focusAnimation());
    // Either outcome will do: the view is deleted, or it still exists but hangs in no parent.
    EXPECT_TRUE(!picture || !picture->superview());
    // A screen closed mid-animation leaves nothing behind to run.
    ASSERT_TRUE(waitLiked(s));
    close();
    fnd::Scheduler::instance().advance(3.0);
    fnd::drainMainQueue();
}

TEST_F(OlderPostDetailTest, TheKeyboardInsetsTheForwardTextAndTheGuideListsTheChorusTakes) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("44")));
    auto &centre = fnd::NotificationCenter::defaultCenter();
    fnd::Value shown = fnd::Value::dictionary();
    // The keyboard's end frame in a 568 pt high window: 352 + 216 = 568. The text must be inset by
    // its height, 216, and not by its top edge.
    shown.set(QString::fromLatin1(ui::kKeyboardFrameEndKey), ui::valueFromRect(QRectF(0, 352, 320, 216)));
    centre.post(QString::fromLatin1(ui::kKeyboardDidShowNotification), nullptr, shown);
    EXPECT_DOUBLE_EQ(s->textBottomInset(), 216);
    // The player's observation going off (the screen hidden) keeps the keyboard's.
    s->enablePlayerObserver(false);
    // The inset can return to zero only if the screen still hears keyboard notices after its
    // player observation was switched off.
    centre.post(QString::fromLatin1(ui::kKeyboardWillHideNotification), nullptr, fnd::Value::dictionary());
    EXPECT_DOUBLE_EQ(s->textBottomInset(), 0);
    close();

    auto given = post(QStringLiteral("45"));
    auto invitation = post(QStringLiteral("46"));
    invitation->setIsInvited(true);
    invitation->setFcid(QStringLiteral("777"));
    invitation->setHcCount(QStringLiteral("12"));
    given->setType(1);
    given->setTotid(QStringLiteral("46"));
    given->setReplyTo(invitation);
    s = open(given);
    ASSERT_FALSE(s->hcGuideBGView()->isHidden());
    KBaseViewController::lastPushed = nullptr;
    // The guide is a plain view and not a button, so it needs a real tap on the view instead of
    // tap().
    uitest::tapView(s->hcGuideBGView());
    auto *takes = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(takes);
    EXPECT_EQ(takes->title(), QStringLiteral("合唱列表"));
    EXPECT_TRUE(s->isBubbleShown());   // the guide inside the bubble takes its own tap
}

TEST_F(OlderPostDetailTest, TheSliderDrawsBothTrackHalvesAcrossTheTrackHeight) {
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("52")));
    ui::Slider *slider = s->playerSlider();
    // Puts the knob in the middle, so that 0.15 of the width lies in the played part and 0.85 in
    // the rest, both well away from the knob.
    slider->setValue(0.5);
    // At two pixels a point, a bar of 3 pt covers about 6 rows around the middle. The rows from -2
    // to 1 must therefore be filled, while the one at -6, which is 3 pt up, must be clear.
    const QImage img = slider->snapshot(2).qimage();
    ASSERT_FALSE(img.isNull());
    const int mid = img.height() / 2;
    // The played half left of the knob and the rest right of it, each a bar about 3 pt high.
    for (const double at : {0.15, 0.85}) {
        SCOPED_TRACE(at);
        const int x = int(img.width() * at);
        for (const int dy : {-2, 0, 1})
            EXPECT_GT(img.pixelColor(x, mid + dy).alpha(), 60) << "row " << mid + dy;
        EXPECT_EQ(img.pixelColor(x, mid - 6).alpha(), 0);   // and no taller
    }
    EXPECT_GT(img.pixelColor(int(img.width() * 0.15), mid).red(), 150);   // the played half is pink
}

TEST_F(OlderPostDetailTest, GenderMarkAfterTheName) {
    const struct {
        int gender;
        const char *image;   // null: no mark
    } cases[] = {{1, "wbdetail_male"}, {2, "wbdetail_female"}, {0, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gender);
        auto w = post(QStringLiteral("50"));
        w->setGender(c.gender);
        WeiboDetailViewControllerV2 *s = open(w);
        ui::ImageView *mark = s->genderImageView();
        ASSERT_TRUE(mark);
        // A gender of 0 leaves the mark hidden, while 1 and 2 choose the picture.
        EXPECT_EQ(mark->isHidden(), !c.image);
        if (c.image) {
            EXPECT_EQ(mark->image().name(), QLatin1String(c.image));
            // A missing file could still report the wanted name, so the picture is also required
            // to be a real one.
            EXPECT_FALSE(mark->image().isPlaceholder());
        }
        // Right of the name's text, never over it.
        EXPECT_GT(mark->x(), 62);
        // Together with the line above this keeps x over 62 and at most 246.
        EXPECT_LE(mark->x(), 62 + 180 + 4);
        close();
    }
}

TEST_F(OlderPostDetailTest, TapsOnTheBubbleLyricsOrBackgroundHideTheBubbleAndHomeAndAlbumButtonsWork) {
    // An album known to be empty fixes what the album button must answer at the end of the test.
    server_->setJson(QStringLiteral("/api/content/album/user_album"), QByteArray(R"({"result":{"images":[]}})"));
    WeiboDetailViewControllerV2 *s = open(post(QStringLiteral("51")));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return !sv::test::requestsTo(*server_, QStringLiteral("/api/content/album/user_album")).empty();
    }, 20));
    // A point in the window rather than a view, because this tap has to fall on the background
    // between other things.
    const QPointF backgroundPoint(160, 24);   // between the home and album buttons, above all else
    const std::pair<const char *, std::function<void()>> taps[] = {
        {"bubble", [&] { uitest::tapView(s->wLabel()); }},
        {"lyrics", [&] { uitest::tapView(s->lyricView()); }},
        {"background", [&] { uitest::tap(nav_.window, backgroundPoint); }},
    };
    for (const auto &[where, tapIt] : taps) {
        SCOPED_TRACE(where);
        // Each round needs the bubble back, since the round before it ended with the bubble
        // hidden.
        s->showWeibo();
        ASSERT_TRUE(s->isBubbleShown());
        tapIt();
        EXPECT_FALSE(s->isBubbleShown());
        tapIt();   // a tap with the bubble gone leaves it gone
        EXPECT_FALSE(s->isBubbleShown());
    }

    // An album that answered empty: the button says so and opens nothing.
    KBaseViewController::lastPushed = nullptr;
    uitest::tapView(s->albumButton());
    EXPECT_EQ(toast(), QStringLiteral("相册为空"));
    // Still null since the reset above, so the tap pushed no screen.
    EXPECT_FALSE(KBaseViewController::lastPushed);

    uitest::tapView(s->homeButton());
    // Polls for the root screen, as the return to it need not be complete when the tap ends.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return nav_.nav->topViewController() == nav_.root;
    }, 20));
}

// A plain TEST without the fixture: timeText() is static and needs neither a screen nor the
// server.
TEST(OlderPostDetailTimeText, MinutesAndSecondsOfPositionAndDuration) {
    struct Case {
        double position, duration;
        const char *text;
    };
    // 65.7 s gives 01:05, as the fraction is cut off and not rounded, and 245 s is 4 x 60 + 5. A
    // negative position counts as zero. There is no hour field, so 3600 s reads 60:00.
    for (const Case &c : {Case{0, 0, "00:00/00:00"}, Case{65.7, 245, "01:05/04:05"}, Case{-3, 3600, "00:00/60:00"}})
        EXPECT_EQ(WeiboDetailViewControllerV2::timeText(c.position, c.duration), QString::fromLatin1(c.text)) << c.text;
}

}  // namespace
