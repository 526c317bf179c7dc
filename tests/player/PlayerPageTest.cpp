// The player page against the devserver: a work opened by id plays through the shared player
// with its title, counts and lyrics; a video work plays in the preview; the ticks feed the lyrics,
// the slider and the slideshow; load and playback states; the pager fades; the empty state; the
// album; a failed detail request; and a counts reply that arrives for a work no longer shown.
// PNGs of the audio and the video work go to build/test-artifacts.

#include "ActivityIndicatorView.h"
#include "Button.h"
#include "DevServer.h"
#include "ImageView.h"
#include "KPlayer.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "MoviePlayer.h"
#include "NotificationCenter.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerScreenEnv.h"
#include "PlayerViewController.h"
#include "ScrollView.h"
#include "Scheduler.h"
#include "Screenshot.h"
#include "Slider.h"
#include "TestSupport.h"
#include "TestPicture.h"
#include "Transition.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV3.h"
#include "Window.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QPointer>
#include <QImage>

#include <atomic>
#include <cmath>
#include <memory>

using sv::test::waitUntil;

namespace {

class PlayerPageTest : public pt::PlayerScreenTest {
protected:
    media::MoviePlayer *mp() const { return KPlayer::defaultPlayer()->player(); }
    QString png(const QColor &colour) {
        const QByteArray bytes = sv::test::pngOf(colour, 16);
        const QString path = QStringLiteral("/pic/%1.png").arg(colour.name().mid(1));
        server->setRaw(path, 200, bytes, "image/png");
        return server->baseUrl() + path;
    }
};

TEST_F(PlayerPageTest, AWorkOpenedByIdPlaysFromTheServerWithItsTitleCountsAndLyrics) {
    ASSERT_TRUE(open(fnd::Value{{"tid", QString("1001")}}));
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return PlayItems::weibo(p->playItem()) != nullptr; }));
    EXPECT_EQ(PlayItems::weibo(p->playItem())->tid(), "1001");
    EXPECT_EQ(PlayList::defaultPlayList()->count(), 1);   // the opened work alone
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStatePlaying; }));
    EXPECT_EQ(container->titleLabel2()->text(), "月亮代表我的心");
    EXPECT_EQ(container->titleLabel()->text(), "歌手");
    ASSERT_TRUE(waitUntil([&] { return p->favNumberLabel()->text() == "3"; }));
    EXPECT_EQ(p->commentNumberLabel()->text(), "1");
    EXPECT_EQ(p->downloadPercent()->text(), "我要唱");
    EXPECT_FALSE(p->videoPreviewView()->isVisible());
    EXPECT_EQ(p->playOrPauseButton()->currentImage().name(), "player_pause");

    // A source change for the item that already plays does not start it again.
    ASSERT_TRUE(waitUntil([&] { return mp()->currentPlaybackTime() > 0.3; }));
    const double before = mp()->currentPlaybackTime();
    const QString content = mp()->contentURL();
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("kplayer_source_changed"));
    EXPECT_EQ(mp()->contentURL(), content);
    EXPECT_GE(mp()->currentPlaybackTime(), before);

    // A tick: the lyric position in whole milliseconds, the labels in minutes and seconds.
    mp()->pause();
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStatePaused; }));
    const double t = mp()->currentPlaybackTime();
    p->onTimerUpdate(nullptr);
    EXPECT_EQ(p->lyricView()->schedule(), int(std::trunc(t * 1000)));
    EXPECT_EQ(p->songTimeLabel()->text(), PlayerViewController::timeText(int(t)));
    EXPECT_EQ(p->songRestTimeLabel()->text(), "00:03");
    EXPECT_NEAR(p->processSlider()->value(), t / mp()->duration(), 1e-6);
    ui::Screenshot::save(window, pt::artifact("player_page_audio.png"));

    // The title bar is light: the song name and the performers read in dark ink on it.
    const QImage shot(pt::artifact("player_page_audio.png"));
    ASSERT_FALSE(shot.isNull());
    for (ui::Label *label : {container->titleLabel2(), container->titleLabel()}) {
        const QRectF area = label->convertRectToView(label->bounds(), nullptr);
        int dark = 0, light = 0;
        for (int y = int(area.top() * 2); y < int(area.bottom() * 2); ++y)
            for (int x = int(area.left() * 2); x < int(area.right() * 2); ++x) {
                const int v = QColor(shot.pixel(x, y)).value();
                dark += v < 150;
                light += v > 200;
            }
        EXPECT_GT(dark, 40) << label->text().toStdString();
        EXPECT_GT(light, dark) << label->text().toStdString();   // on the bar's light ground
    }
}

TEST_F(PlayerPageTest, AVideoWorkByItsContentPlaysInThePreviewAndSharesWithTheVideoScene) {
    serveMedia("clip.mp4", "video/mp4");
    auto video = post("2001", "601", "视频歌手");
    video->setContent(QStringLiteral("name=甜蜜蜜&fcid=601&media=v"));
    ASSERT_FALSE(video->isVideo());
    makeCurrent(video);
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    EXPECT_TRUE(p->isVideoWeibo());
    EXPECT_FALSE(p->videoPreviewView()->isHidden());
    EXPECT_EQ(KPlayer::defaultPlayer()->view()->superview(), p->videoPreviewView());
    EXPECT_EQ(mp()->controlStyle(), media::MoviePlayer::kControlNone);
    ASSERT_TRUE(waitUntil([&] { return mp()->framesShown() > 3; }));
    EXPECT_EQ(p->photoList(), nullptr);   // no album for a video work
    ui::Screenshot::save(window, pt::artifact("player_page_video.png"));

    // Plain audio (neither the flag nor "media=v"): no preview.
    auto audio = post("2002", "602");
    audio->setContent(QStringLiteral("name=x&fcid=602"));
    makeCurrent(audio);
    p->readCurrentPlay();
    EXPECT_FALSE(p->isVideoWeibo());
    EXPECT_TRUE(p->videoPreviewView()->isHidden());
}

TEST_F(PlayerPageTest, LoadAndPlaybackStatesDriveTheButtonSpinnerAndCover) {
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    p->playerIndicatorView()->setHidden(true);
    p->applyLoadState(media::MoviePlayer::kLoadStalled | media::MoviePlayer::kLoadPlayable);
    EXPECT_FALSE(p->playOrPauseButton()->isEnabled());
    // The spinner shows only once the first fade of the symbols has ended.
    EXPECT_EQ(p->playerIndicatorView()->isHidden(), !p->animationFinished());
    EXPECT_FALSE(p->isHidenSignView());
    EXPECT_EQ(p->playOrPauseButton()->currentImage().name(), "player_play");

    p->videoBackgroundView()->setAlpha(1);
    p->applyLoadState(media::MoviePlayer::kLoadPlayable);
    EXPECT_TRUE(p->playOrPauseButton()->isEnabled());
    EXPECT_TRUE(p->playerIndicatorView()->isHidden());
    EXPECT_TRUE(p->isHidenSignView());
    EXPECT_DOUBLE_EQ(p->videoBackgroundView()->alpha(), 0.0);

    p->applyPlaybackState(media::MoviePlayer::kStatePlaying);
    EXPECT_TRUE(p->isTimerRunning());
    EXPECT_EQ(p->playOrPauseButton()->currentImage().name(), "player_pause");
    p->applyPlaybackState(media::MoviePlayer::kStatePaused);
    EXPECT_FALSE(p->isTimerRunning());
    p->processSlider()->setValue(0.5);
    p->applyPlaybackState(media::MoviePlayer::kStateStopped);
    EXPECT_DOUBLE_EQ(p->processSlider()->value(), 0.0);
    EXPECT_EQ(p->songTimeLabel()->text(), "00:00");
    EXPECT_DOUBLE_EQ(p->videoBackgroundView()->alpha(), 1.0);
}

// A page opened on a work the player had already loaded hears no load event: it reads what the
// player has loaded, so a work that plays to its end shows the play symbol without a spinner, and a
// loaded work started from the page drops its cover and shows no spinner while it plays.
TEST_F(PlayerPageTest, APageOpenedOnALoadedWorkStopsSpinningAndShowsThePictureWhenItPlays) {
    makeCurrent(post("1", "11"));
    KPlayer::defaultPlayer()->play();
    ASSERT_TRUE(waitUntil([&] {
        return mp()->playbackState() == media::MoviePlayer::kStatePlaying &&
               (mp()->loadState() & media::MoviePlayer::kLoadPlaythroughOK) != 0;
    }));
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStateStopped; }));
    ASSERT_TRUE(waitUntil([&] { return p->animationFinished(); }));   // the symbols' fade after the stop
    EXPECT_TRUE(p->playerIndicatorView()->isHidden()) << "spinning over a work that played to its end";
    EXPECT_EQ(p->playOrPauseButton()->currentImage().name(), "player_play");
    nav->popViewControllerAnimated(false);
    QCoreApplication::processEvents();

    // A loaded work that is not playing when the page opens. Every load starts its work when the
    // news of its duration is told, so the load is stopped after that news: a tap that came before
    // or after that start would otherwise pause it or play it.
    auto durationTold = std::make_shared<bool>(false);
    auto &nc = fnd::NotificationCenter::defaultCenter();
    const auto token = nc.addObserver(nullptr, QString::fromLatin1(media::MoviePlayer::kDurationAvailableNotification),
                                      [durationTold](const fnd::Notification &) { *durationTold = true; });
    KPlayer::defaultPlayer()->stall();
    ASSERT_TRUE(waitUntil([&] { return *durationTold && (mp()->loadState() & media::MoviePlayer::kLoadPlayable) != 0; }));
    nc.removeObserver(token);
    mp()->stop();
    ASSERT_EQ(mp()->playbackState(), media::MoviePlayer::kStateStopped);
    ASSERT_TRUE(open());
    p = page();
    ASSERT_TRUE(waitUntil([&] { return p->animationFinished(); }));
    EXPECT_TRUE(p->playerIndicatorView()->isHidden()) << "spinning over a loaded work";
    uitest::tapView(p->screenPlayImage());   // the play symbol over the cover
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStatePlaying; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->playerIndicatorView()->isHidden()) << "spinning while the work plays";
    EXPECT_DOUBLE_EQ(p->videoBackgroundView()->alpha(), 0.0) << "the cover stays over the playing work";
}

// A work that played to its end with no page open (started by a media key, say): the page that
// opens on it shows the play symbol over the cover (it offers play whenever nothing plays), and a
// tap on it plays the work again from its start.
TEST_F(PlayerPageTest, AWorkThatPlayedToItsEndIsOfferedAgainAndPlaysFromItsStart) {
    makeCurrent(post("1", "11"));
    KPlayer::defaultPlayer()->play();
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStatePlaying; }));
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStateStopped; }));

    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return p->animationFinished(); }));
    EXPECT_EQ(mp()->playbackState(), media::MoviePlayer::kStateStopped);
    EXPECT_DOUBLE_EQ(p->screenPlayImage()->alpha(), 1.0) << "nothing plays and no play symbol is offered";
    EXPECT_DOUBLE_EQ(p->screenPauseImage()->alpha(), 0.0);
    ui::Screenshot::save(window, pt::artifact("player_offers_play_after_the_end.png"));
    uitest::tapView(p->screenPlayImage());
    ASSERT_TRUE(waitUntil([&] { return mp()->playbackState() == media::MoviePlayer::kStatePlaying; }));
    EXPECT_LT(mp()->currentPlaybackTime(), mp()->duration() / 2);
    EXPECT_DOUBLE_EQ(p->screenPlayImage()->alpha(), 0.0);
}

// A work opened by its id (as from a list of works) and the server goes silent on its sound, its
// answer, when it comes, a failure: the page spins while it waits, then stops spinning and offers
// ▶, and a tap on ▶ asks the server for the work again and plays it, the server being back.
TEST_F(PlayerPageTest, AWorkWhoseLoadFailedStopsSpinningAndPlaysFromPlayOnceTheServerIsBack) {
    QFile tone(pt::mediaFixture("tone.m4a"));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray sound = tone.readAll();
    std::shared_ptr<pt::ReplyGate> silence = makeGate();
    auto asked = std::make_shared<std::atomic<int>>(0);   // for this work
    server->setRoute("GET", "/api/content/url/song", [silence, asked, sound](const sv::dev::DevServer::Request &r) {
        if (r.queryValue("fcid") != "501" || asked->fetch_add(1) > 0)
            return sv::dev::DevServer::fileReply(sound, "audio/mp4");
        silence->pass();
        sv::dev::DevServer::Reply gaveUp;   // what a gateway says of a server that did not answer
        gaveUp.status = 504;
        gaveUp.contentType = "text/html";
        gaveUp.body = "<html>504 Gateway Time-out</html>";
        return gaveUp;
    });
    fnd::Scheduler::instance().useTestClock();
    ASSERT_TRUE(open(fnd::Value{{"tid", QString("1001")}}));
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return silence->reached(); }));
    advance(1.5);
    EXPECT_FALSE(p->playerIndicatorView()->isHidden()) << "no spinner while the server is silent";

    silence->open();
    ASSERT_TRUE(waitUntil([&] { return toast() == "播放失败，请稍后再试"; }));
    advance(1.5);   // the symbols' fades
    EXPECT_TRUE(p->playerIndicatorView()->isHidden()) << "still spinning over a work that failed to load";
    EXPECT_DOUBLE_EQ(p->screenPlayImage()->alpha(), 1.0) << "play is not offered again";
    ui::Screenshot::save(window, pt::artifact("player_after_a_failed_load.png"));
    ASSERT_EQ(asked->load(), 1);

    uitest::tapView(p->screenPlayImage());
    EXPECT_FALSE(p->playerIndicatorView()->isHidden()) << "no spinner while the work is asked for again";
    ASSERT_TRUE(waitUntil([&] { return asked->load() > 1; })) << "play sent no new request";
    ASSERT_TRUE(waitUntil([&] {
        return mp()->playbackState() == media::MoviePlayer::kStatePlaying &&
               (mp()->loadState() & media::MoviePlayer::kLoadPlayable) != 0;
    }));
    EXPECT_TRUE(p->playerIndicatorView()->isHidden()) << "spinning over the work that plays";
    EXPECT_DOUBLE_EQ(p->screenPlayImage()->alpha(), 0.0);
}

TEST_F(PlayerPageTest, TicksWithoutATimeGiveLyricPositionZeroAndEveryFiftiethStepsTheSlideshow) {
    EXPECT_EQ(PlayerViewController::timeText(0), "00:00");
    EXPECT_EQ(PlayerViewController::timeText(59), "00:59");
    EXPECT_EQ(PlayerViewController::timeText(61), "01:01");
    EXPECT_EQ(PlayerViewController::timeText(3600), "60:00");

    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return p->photoHasLoad(); }));   // the fixture album, replaced below
    KPlayer::defaultPlayer()->stop();   // no content: the time is not a number
    p->closeTimer();
    p->songTimeLabel()->setText("keep");
    PhotoSlideshow *show = p->slideshow();
    show->loadPhotos({Photo(png(Qt::red), "1"), Photo(png(Qt::blue), "2")});
    ASSERT_EQ(show->imageViews().size(), 2);
    const int toNext = PlayerViewController::kSlideshowTicks - p->stage() % PlayerViewController::kSlideshowTicks;
    for (int i = 0; i < toNext - 1; ++i)
        p->onTimerUpdate(nullptr);
    EXPECT_EQ(p->lyricView()->schedule(), 0);
    EXPECT_EQ(p->songTimeLabel()->text(), "keep");   // no duration: labels stay
    const int transitions = show->layer()->transitionCount();
    p->onTimerUpdate(nullptr);
    EXPECT_EQ(show->layer()->transitionCount(), transitions + 1);
    EXPECT_DOUBLE_EQ(show->layer()->lastTransition().duration, 0.75);
    ASSERT_TRUE(waitUntil([&] { return show->steps() == 1; }));
    EXPECT_EQ(show->imageViews().last()->tag(), 1);   // the second photo comes to the front
    EXPECT_EQ(show->imageViews().first()->tag(), 0);  // and the first waits underneath

    // An album of one photo has one view and never steps.
    show->loadPhotos({Photo(png(Qt::green), "3")});
    EXPECT_EQ(show->imageViews().size(), 1);
    for (int i = 0; i < PlayerViewController::kSlideshowTicks; ++i)
        p->onTimerUpdate(nullptr);
    EXPECT_EQ(show->steps(), 1);

    // The tall window's reflection: below the cover, flipped, following the slideshow with the
    // mirrored transition (from the top becomes from below).
    ui::View *reflection = p->reflectionView();
    ASSERT_NE(reflection, nullptr);
    EXPECT_DOUBLE_EQ(reflection->y(), show->height());
    ASSERT_EQ(show->reflection()->transform(), QTransform::fromScale(1, -1));
    QList<UIAsyncImageView *> mirrored = show->reflectionViews();
    ASSERT_EQ(mirrored.size(), 2);
    show->loadPhotos({Photo(png(Qt::red), "1"), Photo(png(Qt::blue), "2")});
    EXPECT_EQ(show->reflectionViews()[1]->url(), show->photos()[0].url());
    auto draws = std::make_shared<QList<std::uint32_t>>(QList<std::uint32_t>{1, 2});   // push, from the top
    show->setRandom([draws] { return draws->isEmpty() ? 0u : draws->takeFirst(); });
    const QString bottomUrl = show->imageViews().first()->url();
    show->performTransition();
    EXPECT_EQ(show->layer()->lastTransition().subtype, ui::Transition::FromTop);
    EXPECT_EQ(show->reflection()->layer()->lastTransition().subtype, ui::Transition::FromBottom);
    EXPECT_EQ(show->reflectionViews().last()->url(), bottomUrl);   // the reflection's front
    show->clear();
    for (UIAsyncImageView *image : show->reflectionViews())
        EXPECT_TRUE(image->image().isNull());
}

TEST_F(PlayerPageTest, TheShuffleIsFisherYatesWithTheGivenRandomSource) {
    struct Case {
        QList<std::uint32_t> draws;
        QString expected;
    };
    const QList<Case> cases = {
        {{1, 0, 1}, "cdab"},   // i=3 swaps 1, i=2 swaps 0, i=1 keeps
        {{0, 0, 0}, "bcda"},
        {{3, 2, 1}, "abcd"},   // every draw picks i itself
        {{7, 5, 3}, "abcd"},   // taken modulo i + 1
    };
    for (const Case &c : cases) {
        QList<Photo> photos = {Photo("a", "a"), Photo("b", "b"), Photo("c", "c"), Photo("d", "d")};
        int next = 0;
        PhotoSlideshow::shuffle(photos, [&] { return c.draws.value(next++); });
        QString order;
        for (const Photo &ph : photos)
            order += ph.url();
        EXPECT_EQ(order, c.expected);
        EXPECT_EQ(next, 3);
    }
    QList<Photo> one = {Photo("a", "a")};
    PhotoSlideshow::shuffle(one, [] { return 0u; });
    EXPECT_EQ(one.size(), 1);
}

TEST_F(PlayerPageTest, ThePagerFadesTheSingerIntoTheLyrics) {
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    const double w = p->view()->width();
    struct Case {
        double x, lyric, backing, head;
    };
    for (const Case &c : {Case{0, 0, 0, 1}, Case{w / 2, 0.5, 0.35, 0.5}, Case{w, 1, 0.7, 0}, Case{w * 1.5, 1, 0.7, 0}}) {
        p->LyricsScrollView()->setContentOffset(QPointF(c.x, 0));
        p->scrollViewDidScroll(p->LyricsScrollView());
        EXPECT_NEAR(p->lyricView()->alpha(), c.lyric, 1e-9) << c.x;
        EXPECT_NEAR(p->lybackView()->alpha(), c.backing, 1e-9) << c.x;
        EXPECT_NEAR(p->headView()->alpha(), c.head, 1e-9) << c.x;
        EXPECT_NEAR(p->singerInfoView()->alpha(), c.head, 1e-9) << c.x;
    }
}

TEST_F(PlayerPageTest, AnEmptyPlayListShowsZerosAndDisablesEveryButton) {
    PlayList::defaultPlayList()->removeAllItem();
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    EXPECT_EQ(p->favNumberLabel()->text(), "0");
    EXPECT_EQ(p->commentNumberLabel()->text(), "0");
    EXPECT_EQ(p->forwardNumberLabel()->text(), "分享");
    EXPECT_EQ(p->songTimeLabel()->text(), "0:00");
    EXPECT_EQ(p->songRestTimeLabel()->text(), "0:00");
    for (ui::Button *b : {p->prevButton(), p->nextButton(), p->playOrPauseButton(), p->favButton(), p->commentButton(),
                          p->forwardButton(), p->tryButton()})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(p->processSlider()->isEnabled());
    EXPECT_TRUE(p->LyricsScrollView()->isHidden());
    EXPECT_TRUE(container->NoSongsLabel()->isVisible());
    // Nothing to act on: the like and the sing entry do nothing.
    p->onFavButtonClick();
    p->wantToSing();
    EXPECT_EQ(p->favNumberLabel()->text(), "0");
}

// The album button on the cover: the camera glyph and the number of photos, or nothing at all
// for a work whose singer has none (never a bare count on the picture); a tap opens the album.
TEST_F(PlayerPageTest, TheAlbumButtonShowsItsGlyphAndCountOnlyWithPhotosAndATapOpensThem) {
    fnd::Scheduler::instance().useTestClock();
    reply("content.album.user_album",
          R"({"result":{"images":[{"url":"/a/1.jpg","pid":"1"},{"url":"/a/2.jpg","pid":"2"},{"url":"/a/3.jpg","pid":"3"}],
              "simages":[{"url":"/a/1s.jpg","pid":"1"},{"url":"/a/2s.jpg","pid":"2"},{"url":"/a/3s.jpg","pid":"3"}]}})");
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return p->photoHasLoad(); }));
    EXPECT_TRUE(p->albumButton()->isVisible());
    EXPECT_EQ(p->albumIcon()->image().name(), "player_album");
    EXPECT_FALSE(p->albumIcon()->image().isNull()) << "the album glyph is not among the pictures";
    EXPECT_EQ(p->photosNumberLabel()->text(), "3");
    EXPECT_LE(p->albumIcon()->frame().right(), p->photosNumberLabel()->frame().left()) << "the glyph covers the count";
    EXPECT_EQ(p->slideshow()->imageViews().size(), 2);
    EXPECT_EQ(p->slideshow()->photos().size(), 3);
    advance(3.0);   // the headset tip over the top of the page comes and goes
    ui::Screenshot::save(window, pt::artifact("player_album_button.png"));
    uitest::tapView(p->albumButton());
    ASSERT_TRUE(KBaseViewController::lastPushed);
    auto *viewer = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->screenClassName(), "PhotoViewController");
    EXPECT_EQ(viewer->screenSetup().value("titleName").toString(), "3张");
    EXPECT_EQ(viewer->screenSetup().value("imagesArray").count(), 3);

    // The next work's singer has no photos: no button, no count, on its cover.
    reply("content.album.user_album", R"({"result":{"images":[],"simages":[]}})");
    makeCurrent(post("2", "22"));
    p->readCurrentPlay();
    ASSERT_TRUE(p->photoList());
    ASSERT_TRUE(pt::requestEnded(*p->photoList()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(p->photoHasLoad());
    EXPECT_FALSE(p->albumButton()->isVisible()) << "the count of an empty album shows as " << p->photosNumberLabel()->text().toStdString();
    p->openAlbum();
    EXPECT_EQ(toast(), "相册为空");
}

TEST_F(PlayerPageTest, AFailedDetailRequestToastsAndKeepsPlayingTheListsItem) {
    replyError("content.weibo.show");
    makeCurrent(post("1", "11", "原来的歌手"));
    ASSERT_TRUE(open(fnd::Value{{"tid", QString("999")}}));
    ASSERT_TRUE(waitUntil([&] { return toast() == "Operatioin failed"; }));
    PlayerViewController *p = page();
    ASSERT_TRUE(PlayItems::weibo(p->playItem()));
    EXPECT_EQ(PlayItems::weibo(p->playItem())->tid(), "1");
    EXPECT_EQ(container->titleLabel()->text(), "原来的歌手");
}

TEST_F(PlayerPageTest, ADetailReplyForAWorkNoLongerPlayingLeavesTheListAlone) {
    std::shared_ptr<pt::ReplyGate> gate = makeGate();
    server->setRoute("*", "/api/content/weibo/show", [gate](const sv::dev::DevServer::Request &r) {
        const QString id = r.queryValue("id").isNull() ? r.formValue("id") : r.queryValue("id");
        sv::dev::DevServer::Reply out;
        if (id == "1001") {
            gate->pass();
            out.body = R"({"result":{"tid":"1001","uid":"42","nickname":"歌手","type":"first","content":"name=月亮代表我的心&bzid=123&fcid=501&real=x","replys":"9","liked_count":"9"}})";
        } else {
            out.body = R"({"result":{"tid":"2","liked_count":"5","replys":"4"}})";
        }
        return out;
    });
    ASSERT_TRUE(open(fnd::Value{{"tid", QString("1001")}}));
    PlayerViewController *p = page();
    ASSERT_TRUE(waitUntil([&] { return gate->reached(); }));
    ASSERT_TRUE(p->weiboAPI());
    QPointer<WeiBo> detail(p->weiboAPI());

    // The listener picks another work before the detail answers.
    makeCurrent(post("2", "22", "另一位"));
    p->readCurrentPlay();
    container->changePlayerTitle();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !detail || !detail->isStarted(); }));
    QCoreApplication::processEvents();
    const auto current = PlayItems::weibo(PlayList::defaultPlayList()->currentItem());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->tid(), "2");
    EXPECT_EQ(PlayItems::weibo(p->playItem())->tid(), "2");
    EXPECT_EQ(container->titleLabel()->text(), "另一位");
}

TEST_F(PlayerPageTest, ACountsReplyForAWorkNoLongerShownLeavesThePageAlone) {
    server->setRoute("*", "/api/content/weibo/show", [](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply out;
        const QString id = r.queryValue("id").isNull() ? r.formValue("id") : r.queryValue("id");
        if (id == "1") {
            out.delayMs = 600;   // the first work's counts arrive late
            out.body = R"({"result":{"tid":"1","liked_count":"77","replys":"70"}})";
        } else {
            out.body = R"({"result":{"tid":"2","liked_count":"5","replys":"4"}})";
        }
        return out;
    });
    makeCurrent(post("1", "11"));
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    auto second = post("2", "22");
    second->setLikedCount("0");
    makeCurrent(second);
    p->readCurrentPlay();
    ASSERT_TRUE(waitUntil([&] { return p->favNumberLabel()->text() == "5"; }));
    // Give the late reply for the first work time to arrive; it must change nothing.
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() > 1200; }, 5);
    EXPECT_EQ(p->favNumberLabel()->text(), "5");
    EXPECT_EQ(p->commentNumberLabel()->text(), "4");
}

}  // namespace

namespace {

TEST_F(PlayerPageTest, EnormousOrBrokenPostsLeaveThePageUsableAndSayWhatFailed) {
    server->removeRoute("GET", "/api/content/url/song");   // the work is gone from the server
    server->setRaw("/api/content/url/song", 404, R"({"error":"not found","code":404})", "application/json");
    QString photos = QStringLiteral(R"({"result":{"images":[)");
    for (int i = 0; i < 1000; ++i)
        photos += QStringLiteral(R"(%1{"url":"http://127.0.0.1:9/dead/%2.jpg","pid":"%2"})").arg(i ? "," : "").arg(i);
    photos += QStringLiteral(R"(],"simages":[]}})");
    reply("content.album.user_album", photos.toUtf8());
    auto huge = post("1", "11", QString(300, QChar(u'长')));
    huge->setReal_content(QString(100000, QChar(u'字')));
    huge->setLikedCount("not a number");
    makeCurrent(huge);
    ASSERT_TRUE(open());
    PlayerViewController *p = page();
    // The failure toast shows for a few seconds while the album loads: watch for both at once.
    bool failureShown = false;
    ASSERT_TRUE(waitUntil([&] {
        failureShown = failureShown || toast() == "播放失败，请稍后再试";
        return failureShown && p->photoHasLoad();
    }, 30)) << "toast seen: " << failureShown << ", last toast: " << toast().toStdString();
    EXPECT_EQ(p->photosNumberLabel()->text(), "1000");
    EXPECT_EQ(p->slideshow()->imageViews().size(), 2);   // two views, whatever the album's size
    EXPECT_LE(p->postTextLabel()->height(), 2000.0);
    EXPECT_LE(p->nicknameLabel()->frame().right(), p->genderImage()->x());
    EXPECT_LE(p->genderImage()->frame().right(), p->focusButton()->x());
    // Still usable: the like, the share menu and the pager answer.
    const int likes = p->favNumberLabel()->text().toInt();   // a text that is no number counts as 0
    p->onFavButtonClick();
    EXPECT_EQ(p->favNumberLabel()->text(), QString::number(likes + 1));
    p->showShareView();
    EXPECT_TRUE(p->menuBar());
    p->performTransition();
}

}  // namespace
