// Taking the mic: queueing with a song, the confirmation count-down, the media announcement that
// starts the turn, the song's end and the watchdog, against the in-process signalling server.

#include "RoomTestEnv.h"
#include "SigPeer.h"

#include "AlertView.h"
#include "Application.h"
#include "RoomChatInput.h"
#include "TextView.h"
#include "UiTestSupport.h"
#include "UserHeadViewController.h"
// The sheet view of the UI layer (the model has a class of the same name).
#include "../../src/platform/ui/ActionSheet.h"
#include "Button.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "Image.h"
#include "Label.h"
#include "LiveCountDownView.h"
#include "LyricScrollView.h"
#include "NavigationController.h"
#include "RoomLyricView.h"
#include "RoomSingingView.h"
#include "RoomTonePanel.h"
#include "RoomUserBar.h"
#include "NotificationCenter.h"
#include "Screenshot.h"
#include "Slider.h"
#include "Window.h"
#include "Session.h"
#include "SocketUser.h"
#include "Song.h"
#include "SongQueue.h"
#include "VideoLivingViewController.h"
#include "iVelum.h"
#include "ChatTableView.h"
#include "RunProgram.h"
#include "SVSocketMessage.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <cstdlib>

using namespace roomtest;

namespace {

class RoomMicTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        DeviceInformation::setCoreCountOverride(4);
    }
    void TearDown() override {
        DeviceInformation::setCoreCountOverride(0);
        RoomTest::TearDown();
    }
    static std::shared_ptr<Song> downloaded(const QString &bzid) {
        auto song = RequestObj::makeShared<Song>();
        song->setBzid(bzid);
        song->setName(QStringLiteral("Song ") + bzid);
        song->setTimeInfo(QStringLiteral("225000"));
        return song;
    }
    // The network the room will read ("netWork": 0 none, 1 cellular, 2 Wi-Fi) and whether video
    // may use cellular; set once the servers run (their start makes a fresh session).
    void setNetwork(int network, bool video3G) {
        if (!started_)
            startServers();
        Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), network);
        Session::sharedSession()->setCacheMemValue(QStringLiteral("showVideo3G"), video3G);
    }
    // The room's kind in the fixture ("user", "show").
    void setRoomType(const QString &type) {
        QJsonArray rooms = fixture_.value("rooms").toArray();
        QJsonObject first = rooms[0].toObject();
        first["type"] = type;
        rooms[0] = first;
        fixture_["rooms"] = rooms;
    }
    // Queues with the song (a video room asks audio or video first: 0 video, 1 audio).
    static void queue(VideoLivingViewController *room, const std::shared_ptr<Song> &song, int choice = 1) {
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
        if (!room->videoRoom()->isShowRoom() && room->hasVideoPermisson()) {
            // The video / audio sheet: the user's tap answers it.
            const auto sheets = ui::ActionSheet::visibleSheets();
            ASSERT_EQ(sheets.size(), 1);
            sheets.first()->dismissWithClickedButtonIndex(choice, false);
        }
    }
    // The server's "openmic" came and the count-down panel opened (0.1 s later on the room's clock).
    bool waitCountDown(VideoLivingViewController *room) {
        return waitFor([&] {
            if (room->countDownView())
                return true;
            steps(0.05);
            return false;
        }) && room->countDownNumber() == 15;
    }
    // Joined as 12 on Wi-Fi and singing a video turn, started with a click on the count-down's
    // video button; null when the turn did not start.
    VideoLivingViewController *singingVideo() {
        setNetwork(2, false);
        VideoLivingViewController *room = joined(QStringLiteral("12"));
        if (!room)
            return nullptr;
        auto song = downloaded(QStringLiteral("73"));
        SongQueue::shared().addDownloadSong(song);
        queue(room, song, 0);
        if (!waitCountDown(room))
            return nullptr;
        uitest::tapView(room->countDownView()->buttonWithTag(2));
        return waitFor([&] { return room->mode() == 0 && room->isVideoNow(); }) ? room : nullptr;
    }
    // What `v` looks like on the window now.
    QImage picture(const ui::View *v) const { return nav_.window->renderImage(2.0).copy(pixelsOf(v)); }
    static bool near(const QColor &a, const QColor &b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // Queued with an audio song and given the mic: the count-down runs.
    void queueAndGetTheMic(VideoLivingViewController *room, const QString &bzid = QStringLiteral("77")) {
        queue(room, downloaded(bzid));
        ASSERT_TRUE(waitCountDown(room));
    }
};

// My turn comes while I look at an album opened from a user's card, or while I type: the
// count-down must be what I see, so the album closes and the keyboard goes.
TEST_F(RoomMicTest, MyTurnClosesTheCardsAlbumOverTheCountDown) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // The album's list as the server sends it (its pictures are not what counts here).
    api_->setJson(QStringLiteral("/api/content/album/user_album"),
                  R"({"result":{"images":[{"url":"http://127.0.0.1:9/b.jpg","pid":"1"}],"simages":[{"url":"http://127.0.0.1:9/s.jpg","pid":"1"}]}})");
    room->showHeadView(QStringLiteral("13"));
    QPointer<UserHeadViewController> card = room->userHeadVC();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] { return card->button(UserHeadViewController::Photos)->isEnabled(); }));
    uitest::tapView(card->button(UserHeadViewController::Photos));
    ASSERT_TRUE(waitFor([&] { return room->presentedViewController() != nullptr; }));

    queueAndGetTheMic(room);
    EXPECT_EQ(room->presentedViewController(), nullptr);
    EXPECT_TRUE(waitFor([&] { return room->countDownView()->isShowing(); }));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_mic_countdown_over_album.png")));

    // The card went with the album: once I sing, my own buttons take my taps.
    uitest::tapView(room->countDownView()->buttonWithTag(1));
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0; }));
    EXPECT_FALSE(card->isViewLoaded() && card->view()->superview());
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_mic_singing_after_card.png")));
    uitest::tapView(room->singingView()->button(RoomSingingView::kSongRequest));
    EXPECT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
}

// A second song asked for from my own turn's song button: the server refuses it, and the room
// says why although the mic queue panel, which tells its own requests' answers, is not open.
TEST_F(RoomMicTest, ASongAskedForDuringMyTurnIsRefusedWithItsReason) {
    VideoLivingViewController *room = singingVideo();
    ASSERT_NE(room, nullptr);
    uitest::tapView(room->singingView()->button(RoomSingingView::kSongRequest));
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
    tips_.clear();
    auto song = downloaded(QStringLiteral("74"));
    SongQueue::shared().addDownloadSong(song);
    queue(room, song, 0);   // the song's row, then 视频直播
    ASSERT_TRUE(waitFor([&] { return linesOf("reqmic").size() == 2; }));
    EXPECT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("唱完才能点歌")); })) << tips_.join(u'|').toStdString();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_mic_second_song_refused.png")));
}

// Queued from the mic queue panel with nobody before me: the count-down opens at once, and the
// word that the queueing worked does not lie over its seconds.
TEST_F(RoomMicTest, TheQueuedWordLeavesTheCountDownsSecondsClear) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    uitest::tapView(room->bottomButton(3));
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
    // Another word is up in the middle of the screen when the count-down opens.
    iVelum::makeText(QStringLiteral("网络连接不太稳定"))->show();
    queue(room, downloaded(QStringLiteral("77")));
    ASSERT_TRUE(waitCountDown(room));
    ASSERT_TRUE(waitFor([] { return toastBox(QStringLiteral("排麦成功")) != nullptr; }));
    ui::Label *seconds = nullptr;
    std::function<void(ui::View *)> find = [&](ui::View *v) {
        for (ui::View *part : v->subviews()) {
            if (auto *label = qobject_cast<ui::Label *>(part); label && label->text() == room->countDownView()->secondsText())
                seconds = label;
            find(part);
        }
    };
    find(room->countDownView());
    ASSERT_NE(seconds, nullptr);
    for (const QString &word : {QStringLiteral("排麦成功"), QStringLiteral("网络连接不太稳定")}) {
        SCOPED_TRACE(word.toStdString());
        ui::View *said = toastBox(word);
        ASSERT_NE(said, nullptr);
        const QRectF toast = said->convertRectToView(said->bounds(), nullptr);
        EXPECT_FALSE(toast.intersects(seconds->convertRectToView(seconds->bounds(), nullptr)));
        EXPECT_FALSE(toast.intersects(room->countDownView()->buttonWithTag(1)->convertRectToView(
            room->countDownView()->buttonWithTag(1)->bounds(), nullptr)));
    }
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_mic_queued_word_and_countdown.png")));
}

TEST_F(RoomMicTest, MyTurnTakesTheKeyboardAwayFromTheChat) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    uitest::tapView(room->bottomButton(1));
    ASSERT_NE(room->inputView(), nullptr);
    ASSERT_TRUE(ui::Application::sharedApplication()->isKeyboardOnScreen());
    queueAndGetTheMic(room);
    EXPECT_FALSE(ui::Application::sharedApplication()->isKeyboardOnScreen());
    EXPECT_FALSE(room->inputView() && room->inputView()->textView()->isFirstResponder());
}

TEST_F(RoomMicTest, TheCountDownGivesTheTurnBackOnceWhenItRunsOut) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queueAndGetTheMic(room);
    EXPECT_EQ(room->countDownView()->titleText(), QStringLiteral("演唱确认"));
    EXPECT_EQ(room->countDownView()->secondsText(), QStringLiteral("(15s后自动放弃)"));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_mic_countdown.png")));
    // The listening media stopped before the turn (level 2).
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("shutDown 2")));
    steps(1.0);
    EXPECT_EQ(room->countDownView()->secondsText(), QStringLiteral("(14s后自动放弃)"));
    for (int i = 0; i < 16; ++i)
        steps(1.0);
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "1");
    EXPECT_EQ(room->countDownView(), nullptr);
    EXPECT_EQ(room->countDownNumber(), 15);
    steps(5.0);
    EXPECT_EQ(linesOf("cancelmic").size(), 1);
}

struct MediaCase {
    const char *name;
    int choice;         // 0 video, 1 audio
    int network;        // "netWork": 0 none, 1 cellular, 2 Wi-Fi
    bool video3G;       // "showVideo3G"
    const char *media, *word;
};

void PrintTo(const MediaCase &c, std::ostream *os) { *os << c.name; }

class RoomMicMediaTest : public RoomMicTest, public ::testing::WithParamInterface<MediaCase> {};

TEST_P(RoomMicMediaTest, ConfirmingAnnouncesTheMediaAndTheAckStartsSinging) {
    const MediaCase &c = GetParam();
    setNetwork(c.network, c.video3G);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->netStatus(), c.network);
    auto song = downloaded(QStringLiteral("71"));
    SongQueue::shared().addDownloadSong(song);   // the turn's song is found among my downloads
    queue(room, song, c.choice);
    ASSERT_TRUE(waitCountDown(room));
    media_->calls.clear();
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return linesOf("media").size() == 1; }));
    EXPECT_EQ(lastArg("media", QStringLiteral("media")), QString::fromLatin1(c.media));
    EXPECT_EQ(lastArg("media", QStringLiteral("network")), QString::fromLatin1(c.word));
    // The acknowledgement: the room sings, the engine takes the song and publishes.
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isTimerRunning(); }));
    const QStringList &calls = media_->calls;
    EXPECT_TRUE(calls.contains(QStringLiteral("setEngineMode -2 0"))) << calls.join(", ").toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("attachSong 71"))) << calls.join(", ").toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("startEngine -2 0"))) << calls.join(", ").toStdString();
    ASSERT_FALSE(media_->plans.empty());
    EXPECT_EQ(media_->plans.back().mode, 0);
    EXPECT_EQ(calls.contains(QStringLiteral("startCamera 0 front")), QLatin1String(c.media) == QLatin1String("video"));
    EXPECT_EQ(room->isVideoNow(), QLatin1String(c.media) == QLatin1String("video"));
    // The camera's stills go to the API's host, with the room's text.
    const QString imageSend = QStringLiteral("imageSend 127.0.0.1 %1 rid=1001&uid=12&nickname=").arg(api_->port());
    EXPECT_EQ(!calls.filter(imageSend).isEmpty(), QLatin1String(c.media) == QLatin1String("video")) << calls.join(", ").toStdString();
    // The accompaniment ends: back to listening first, then the mic goes back with action 7.
    media_->calls.clear();
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_music_end"));
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "7");
    EXPECT_EQ(room->mode(), 1);
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("shutDown 2")));
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("setEngineMode -2 1")));
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
}

INSTANTIATE_TEST_SUITE_P(Turns, RoomMicMediaTest,
                         ::testing::Values(MediaCase{"AudioOnWifi", 1, 2, false, "audio", "wifi"},
                                           MediaCase{"VideoOnWifi", 0, 2, false, "video", "wifi"},
                                           MediaCase{"VideoOnCellularWith3G", 0, 1, true, "video", "cellular"},
                                           MediaCase{"NoNetworkReported", 1, 0, false, "audio", "wifi"}),
                         [](const ::testing::TestParamInfo<MediaCase> &i) { return std::string(i.param.name); });

TEST_F(RoomMicTest, TheSingingViewCarriesTheTurnsButtons) {
    setNetwork(2, false);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    auto song = downloaded(QStringLiteral("73"));
    song->setLyrcPath(api_->baseUrl() + QStringLiteral("/static/lyric73.lrc"));
    api_->setRaw(QStringLiteral("/static/lyric73.lrc"), 200, "[00:00.50]第一句在左边\n[00:03.00]第二句在右边\n", "text/plain; charset=utf-8");
    SongQueue::shared().addDownloadSong(song);
    queue(room, song, 0);
    ASSERT_TRUE(waitCountDown(room));
    room->countDownView()->buttonWithTag(2)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isVideoNow(); }));

    // My own bar instead of the room's bars, which a tap on the video area does not bring back.
    RoomSingingView *bar = room->singingView();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_TRUE(room->titleView()->isHidden());
    EXPECT_TRUE(room->userBar()->isHidden());
    EXPECT_TRUE(room->tagIconView()->isHidden());
    room->handleTap();
    EXPECT_TRUE(room->titleView()->isHidden());
    ASSERT_TRUE(waitFor([&] { return room->lyricView()->lyricStatus() == 1; }));
    steps(1.0);
    EXPECT_EQ(bar->timeLabel()->text(), room->songTimeLabel()->text());
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_singing_view.png")));
    // My lyric comes from my song's own file, highlighted as my own.
    EXPECT_EQ(room->lyricView()->lyricScrollView()->type(), 2);
    EXPECT_TRUE(waitFor([&] {
        for (const auto &r : api_->requests())
            if (r.path == QLatin1String("/static/lyric73.lrc"))
                return true;
        return false;
    }));

    auto tap = [&](int tag) { bar->button(tag)->sendActionsForControlEvents(ui::ControlEventTouchUpInside); };
    tap(RoomSingingView::kTone);
    EXPECT_TRUE(room->tonePanel()->isToneViewHasShown());
    tap(RoomSingingView::kTone);
    EXPECT_FALSE(room->tonePanel()->isToneViewHasShown());

    // The camera turns, and its button rests 2 s on the room's clock.
    ASSERT_FALSE(bar->button(RoomSingingView::kCameraSwitch)->isHidden());
    media_->calls.clear();
    tap(RoomSingingView::kCameraSwitch);
    EXPECT_EQ(media_->calls.filter(QStringLiteral("startCamera")), QStringList({QStringLiteral("startCamera 0 back")}));
    EXPECT_FALSE(bar->button(RoomSingingView::kCameraSwitch)->isEnabled());
    tap(RoomSingingView::kCameraSwitch);
    EXPECT_EQ(media_->calls.filter(QStringLiteral("startCamera")).size(), 1);
    steps(1.9);
    EXPECT_FALSE(bar->button(RoomSingingView::kCameraSwitch)->isEnabled());
    steps(0.2);
    EXPECT_TRUE(bar->button(RoomSingingView::kCameraSwitch)->isEnabled());
    tap(RoomSingingView::kCameraSwitch);
    EXPECT_EQ(media_->calls.filter(QStringLiteral("startCamera")).last(), QStringLiteral("startCamera 0 front"));

    // The song request panel opens over the room.
    tap(RoomSingingView::kSongRequest);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
    EXPECT_STREQ(nav_.nav->topViewController()->metaObject()->className(), "VideoDiangeViewController");
    nav_.nav->popViewControllerAnimated(false);
    fnd::drainMainQueue();

    // Leaving the mic asks first; "确定" gives the turn back and the room's bars return.
    tap(RoomSingingView::kLeaveMic);
    ui::AlertView *ask = alertWith(QStringLiteral("确定下麦吗"));
    ASSERT_NE(ask, nullptr);
    ask->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "1");
    EXPECT_EQ(room->mode(), 1);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(room->titleView()->isHidden());
    EXPECT_FALSE(room->userBar()->isHidden());
}

// The camera switch rests 2 s after a tap, and looks it: a person sees it takes no tap then.
TEST_F(RoomMicTest, TheRestingCameraSwitchLooksDisabled) {
    VideoLivingViewController *room = singingVideo();
    ASSERT_NE(room, nullptr);
    ui::Button *camera = room->singingView()->button(RoomSingingView::kCameraSwitch);
    ASSERT_FALSE(camera->isHidden());
    const QImage ready = picture(camera);
    uitest::tapView(camera);
    ASSERT_FALSE(camera->isEnabled());
    EXPECT_NE(picture(camera), ready) << "a resting camera switch looks as if it took a tap";
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_camera_resting.png")));
    steps(2.1);
    ASSERT_TRUE(camera->isEnabled());
    EXPECT_EQ(picture(camera), ready);
}

// The tone panel opened with a click: each slider shows its track and its name, and the room's
// bottom bar does not show through the panel.
TEST_F(RoomMicTest, TheTonePanelsSlidersShowTheirTracksAndNamesOverNothingElse) {
    VideoLivingViewController *room = singingVideo();
    ASSERT_NE(room, nullptr);
    uitest::tapView(room->singingView()->button(RoomSingingView::kTone));
    RoomTonePanel *panel = room->tonePanel();
    ASSERT_TRUE(panel->isToneViewHasShown());
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_tone_panel.png")));
    const QImage shot = nav_.window->renderImage(2.0);
    const QRect panelPixels = pixelsOf(panel);
    ASSERT_TRUE(shot.rect().contains(panelPixels));
    const ui::Image track = ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_up"));
    const QColor trackColour = track.qimage().pixelColor(track.qimage().width() / 2, track.qimage().height() / 2);
    const QStringList names{QStringLiteral("伴奏"), QStringLiteral("人声")};
    for (int tag = 0; tag < 2; ++tag) {
        SCOPED_TRACE(tag);
        ui::Slider *slider = panel->slider(tag);
        ui::Label *name = panel->sliderName(tag);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), names[tag]);
        EXPECT_FALSE(name->isHidden());
        // The name is on its slider's row, to its left.
        const QRectF n = name->convertRectToView(name->bounds(), nullptr);
        const QRectF r = slider->convertRectToView(slider->bounds(), nullptr);
        EXPECT_LE(n.right(), r.left());
        EXPECT_TRUE(n.top() < r.center().y() && r.center().y() < n.bottom());
        // Both volumes are full: the track runs from the slider's left end to the thumb, a bar
        // of the track picture's colour a few pixels high.
        const QRect px = pixelsOf(slider);
        const int x = px.left() + int(slider->thumbRect().left());   // halfway to the thumb (2 pixels a point)
        int barRows = 0;
        for (int y = px.center().y() - 8; y <= px.center().y() + 8; ++y)
            barRows += near(shot.pixelColor(x, y), trackColour, 16) ? 1 : 0;
        EXPECT_GE(barRows, 6) << "no track to be seen";
    }
    // The panel's own ground is all that shows between its controls.
    QList<QRect> controls;
    for (const ui::View *v : panel->subviews())
        controls << pixelsOf(v).adjusted(-2, -2, 2, 2);
    const QColor ground = panel->backgroundColor();
    int through = 0;
    for (int y = panelPixels.top(); y <= panelPixels.bottom(); ++y)
        for (int x = panelPixels.left(); x <= panelPixels.right(); ++x) {
            const QPoint at(x, y);
            if (std::none_of(controls.begin(), controls.end(), [&](const QRect &c) { return c.contains(at); }))
                through += near(shot.pixelColor(at), ground, 2) ? 0 : 1;
        }
    EXPECT_EQ(through, 0) << "what lies under the panel shows through it";
}

// A song from my downloads states no length: my turn's clock runs from its accompaniment file,
// or else until its lyric's last line ends.
TEST_F(RoomMicTest, MyTurnsClockComesFromTheSongsFileOrLyricWhenItStatesNoLength) {
    const QString dir = sv::test::tempDir();
    const QString audio = dir + QStringLiteral("/seven.mp3");
    ASSERT_EQ(sv::test::runProgram(QStringLiteral("ffmpeg"),
                                   {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                    "sine=frequency=440:sample_rate=22050:duration=7", "-c:a", "libmp3lame", "-b:a", "32k", audio}),
              0);
    const struct {
        const char *name;
        bool file, lyric;
        const char *label;   // one second into the turn
    } cases[] = {
        {"the accompaniment's length", true, false, "00:06"},
        {"the file before the lyric", true, true, "00:06"},
        {"the lyric's last line", false, true, "00:11"},
    };
    setNetwork(2, false);
    // The last word ends at 12.5 s.
    api_->setRaw(QStringLiteral("/static/twelve.lrcx"), 200, "[00:01.00]<0,500>第<500,500>一\n[00:11.00]<0,800>最<800,700>后\n",
                 "text/plain; charset=utf-8");
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    int turn = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto song = downloaded(QString::number(81 + turn));
        song->setTimeInfo(QString());
        if (c.file)
            song->setFileURL(QUrl::fromLocalFile(audio));
        if (c.lyric)
            song->setLyrcPath(api_->baseUrl() + QStringLiteral("/static/twelve.lrcx"));
        SongQueue::shared().addDownloadSong(song);
        queue(room, song, 1);
        ASSERT_TRUE(waitCountDown(room));
        room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isTimerRunning(); }));
        if (c.lyric) {
            ASSERT_TRUE(waitFor([&] { return room->lyricView()->lyricStatus() == 1; }));
        }
        steps(1.0);
        EXPECT_EQ(room->singingView()->timeLabel()->text(), QString::fromLatin1(c.label));
        // The turn ends; the next case queues again.
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_music_end"));
        ++turn;
        ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == turn && !room->onMicUser(); }));
    }
}

// Leaving the mic is told in the room's own words, to the singer and to those listening.
TEST_F(RoomMicTest, LeavingTheMicAddsTheEndOfSingingLine) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // The lines the public list draws (it redraws on its 1-second timer).
    auto lines = [&] {
        steps(0.5);
        ChatTableView *list = room->publicChatTableView();
        QStringList out;
        const auto &all = list->chatArray();
        for (int i = 0; i < list->numberOfRowsInSection(0) && i < int(all.size()); ++i)
            out << all[std::size_t(i)]->text;
        return out;
    };
    // Another singer's turn, which he gives back himself: I listen.
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    const QString mid = singer.takeMic(QStringLiteral("1001"), "bzid=5&name=Five").value("mid").toString();
    ASSERT_FALSE(mid.isEmpty());
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String("13"); }));
    ASSERT_FALSE(singer.command(QStringLiteral("cmd=cancelmic&uid=13&room=1001&mid=%1&touid=13&action=1").arg(mid).toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return lines().contains(QStringLiteral("听众乙结束了自己的演唱")); })) << lines().join(u'|').toStdString();
    // Each system line (his request too) has the system's face.
    int systemLines = 0;
    for (const auto &l : room->publicChatTableView()->chatArray())
        if (l->uid == QLatin1String(ChatTableView::kSystemUid)) {
            ++systemLines;
            EXPECT_EQ(l->face, SVSocketMessage().getSystemFace()) << l->text.toStdString();
        }
    EXPECT_EQ(systemLines, 2);

    // My own turn, left from the singing view.
    queueAndGetTheMic(room);
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isTimerRunning(); }));
    steps(1.0);
    EXPECT_FALSE(room->songTimeLabel()->text().isEmpty());
    room->singingView()->button(RoomSingingView::kLeaveMic)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ui::AlertView *ask = alertWith(QStringLiteral("确定下麦吗"));
    ASSERT_NE(ask, nullptr);
    ask->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return lines().contains(QStringLiteral("我结束了自己的演唱")); })) << lines().join(u'|').toStdString();
    // Nobody sings: no time of my turn is left standing in the title.
    steps(2.0);
    EXPECT_EQ(room->songTimeLabel()->text(), QString());
    // The others are told who came down.
    QString down;
    for (int i = 0; i < 4 && down.isEmpty(); ++i) {
        const QByteArray told = singer.waitForPush(QStringLiteral("changemic"));
        ASSERT_FALSE(told.isEmpty());
        down = QJsonDocument::fromJson(told).object().value("down").toObject().value("uid").toString();
        if (down == QLatin1String("13"))
            down.clear();   // his own turn's end, read before mine
    }
    EXPECT_EQ(down, QStringLiteral("12"));
}

TEST_F(RoomMicTest, AVideoTurnOnCellularWithoutVideoThereAnnouncesAudio) {
    // Queued for video while video over cellular was allowed; the setting is off by the turn.
    setNetwork(1, true);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queue(room, downloaded(QStringLiteral("72")), 0);
    ASSERT_TRUE(waitCountDown(room));
    EXPECT_EQ(lastArg("reqmic", QStringLiteral("media")), "video");
    Session::sharedSession()->setCacheMemValue(QStringLiteral("showVideo3G"), false);
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return linesOf("media").size() == 1; }));
    EXPECT_EQ(lastArg("media", QStringLiteral("media")), "audio");
    EXPECT_EQ(lastArg("media", QStringLiteral("network")), "cellular");
}

TEST_F(RoomMicTest, GivingUpInTheCountDownAndAnAdminCutReturnToListening) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queueAndGetTheMic(room);
    // The give-up button waits 1.5 s before it takes taps.
    ui::Button *giveUp = room->countDownView()->buttonWithTag(3);
    EXPECT_FALSE(giveUp->isEnabled());
    steps(1.5);
    EXPECT_TRUE(giveUp->isEnabled());
    giveUp->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "1");
    EXPECT_EQ(room->countDownView(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));

    // Given the mic again, and the room's admin cuts the turn during the count-down: the panel
    // goes and nothing more is sent for the turn, however long the room waits.
    queueAndGetTheMic(room, QStringLiteral("78"));
    steps(2.0);
    const QString mid = room->onMicUser()->mid;
    SigPeer admin;
    ASSERT_TRUE(admin.enter(sig_->port(), sig_->livesig(), QStringLiteral("10"), QStringLiteral("1001")));
    ASSERT_FALSE(admin.command(QStringLiteral("cmd=cancelmic&uid=10&room=1001&mid=%1&touid=12&action=3").arg(mid).toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
    EXPECT_TRUE(waitFor([&] { return room->countDownView() == nullptr && room->countDownNumber() == 15; }));
    EXPECT_EQ(room->mode(), 1);
    steps(20.0);
    fnd::drainMainQueue();
    EXPECT_EQ(linesOf("cancelmic").size(), 2);   // the give-up and the admin's cut
    EXPECT_TRUE(linesOf("media").isEmpty());
}

// The singer opened "确定下麦吗" and the server ended the turn before he answered: the question
// goes with the turn it asked about, and nothing of it reaches the server.
TEST_F(RoomMicTest, TheLeaveTheMicQuestionGoesWhenItsTurnEndsWithoutIt) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queueAndGetTheMic(room);
    uitest::tapView(room->countDownView()->buttonWithTag(1));
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && !room->singingView()->isHidden(); }));
    uitest::tapView(room->singingView()->button(RoomSingingView::kLeaveMic));
    QPointer<ui::AlertView> ask = alertWith(QStringLiteral("确定下麦吗"));
    ASSERT_NE(ask, nullptr);

    const QString mid = room->onMicUser()->mid;
    SigPeer admin;
    ASSERT_TRUE(admin.enter(sig_->port(), sig_->livesig(), QStringLiteral("10"), QStringLiteral("1001")));
    ASSERT_FALSE(admin.command(QStringLiteral("cmd=cancelmic&uid=10&room=1001&mid=%1&touid=12&action=3").arg(mid).toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
    fnd::drainMainQueue();
    EXPECT_EQ(alertWith(QStringLiteral("确定下麦吗")), nullptr);
    EXPECT_TRUE(!ask || !ui::AlertView::visibleAlerts().contains(ask.data()));
    // Only the admin's cut was sent for the turn.
    const auto cuts = linesOf("cancelmic");
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_TRUE(cuts.first().contains("&uid=10&"));
}

TEST_F(RoomMicTest, GoingToTheBackgroundDuringTheCountDownGivesTheTurnBackOnceAndClosesIt) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queueAndGetTheMic(room);
    steps(2.0);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationDidEnterBackgroundNotification"));
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "1");
    EXPECT_TRUE(waitFor([&] { return room->countDownView() == nullptr; }));
    steps(20.0);
    fnd::drainMainQueue();
    EXPECT_EQ(linesOf("cancelmic").size(), 1);
    EXPECT_TRUE(linesOf("media").isEmpty());
}

TEST_F(RoomMicTest, AShowRoomSingerChangesTheSongAndKeepsTheMic) {
    setRoomType(QStringLiteral("show"));
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queueAndGetTheMic(room);
    EXPECT_EQ(room->countDownView()->titleText(), QStringLiteral("上麦确认"));
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0; }));
    const int asked = int(linesOf("reqmic").size());

    auto next = downloaded(QStringLiteral("88"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), next.get());
    ASSERT_TRUE(waitFor([&] { return linesOf("banzou").size() == 1; }));
    EXPECT_EQ(lastArg("banzou", QStringLiteral("bzid")), "88");
    EXPECT_EQ(room->lyricView()->lyricScrollView()->type(), 2);
    EXPECT_EQ(lastArg("banzou", QStringLiteral("mid")), room->onMicUser()->mid);
    EXPECT_EQ(int(linesOf("reqmic").size()), asked);
    // The song's end keeps the singer on the mic without a song.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_music_end"));
    ASSERT_TRUE(waitFor([&] { return linesOf("banzou").size() == 2; }));
    EXPECT_EQ(lastArg("banzou", QStringLiteral("bzid")), "0");
    EXPECT_TRUE(linesOf("cancelmic").isEmpty());
    EXPECT_EQ(room->mode(), 0);
}

TEST_F(RoomMicTest, ADeviceLibrarySongQueuesInTheLongForm) {
    QTemporaryDir music;
    qputenv("SV_MUSIC_DIR", music.path().toUtf8());
    DeviceInformation::setCoreCountOverride(1);   // no video choice: the request goes at once
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    auto song = downloaded(QStringLiteral("-1"));
    song->setName(QStringLiteral("Mine"));
    song->setIpodSongURL(QUrl::fromLocalFile(music.filePath(QStringLiteral("a b.mp3"))));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
    ASSERT_TRUE(waitFor([&] { return linesOf("reqmic").size() == 1; }));
    EXPECT_EQ(lastArg("reqmic", QStringLiteral("singer")), QStringLiteral("手机伴奏"));
    EXPECT_EQ(lastArg("reqmic", QStringLiteral("name")), QStringLiteral("Mine"));
    EXPECT_EQ(lastArg("reqmic", QStringLiteral("bztime")), QStringLiteral("225000"));
    EXPECT_EQ(QUrl::fromPercentEncoding(lastArg("reqmic", QStringLiteral("cdata")).toUtf8()), song->ipodSongURL().toString());
    qunsetenv("SV_MUSIC_DIR");
}

TEST_F(RoomMicTest, TheVideoChoiceChecksPermissionsAndNetwork) {
    setNetwork(1, false);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    auto song = downloaded(QStringLiteral("77"));
    // The microphone refused: the alert names the microphone's setting; nothing is sent.
    DeviceAccess::setGranted(false);
    room->viewWillAppear(false);
    steps(0);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
    room->reqMicChoice(1);
    ui::AlertView *alert = alertWith(QStringLiteral("您没有授权访问麦克风，不能演唱。您可以在 设置➔隐私➔麦克风 里面修改访问权限。"));
    ASSERT_NE(alert, nullptr);
    alert->dismissWithClickedButtonIndex(0, false);
    DeviceAccess::setGranted(true);
    room->viewWillAppear(false);
    steps(0);
    // Video on cellular without "showVideo3G": the toast, nothing sent.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
    room->reqMicChoice(0);
    EXPECT_TRUE(tips_.contains(QStringLiteral("仅在Wifi环境下能排视频麦")));
    EXPECT_TRUE(linesOf("reqmic").isEmpty());
    // Audio is fine anywhere.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
    room->reqMicChoice(1);
    ASSERT_TRUE(waitFor([&] { return linesOf("reqmic").size() == 1; }));
    EXPECT_EQ(lastArg("reqmic", QStringLiteral("media")), "audio");
}

TEST_F(RoomMicTest, TheWatchdogTakesTheMicFromASingerWhoseStreamDied) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    queueAndGetTheMic(room);
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0; }));
    media_->connected = false;
    steps(5.0);
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "2");
    EXPECT_EQ(room->mode(), 1);
}

}  // namespace
