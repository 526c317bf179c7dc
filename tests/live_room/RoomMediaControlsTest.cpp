// What the room asks of its media beyond connecting: a listener's video switch, the engine's
// status (the room and lyric clocks), and the singer's tone panel reaching the engine and keeping
// its values over a reconnection.

#include "RoomTestEnv.h"

#include "AlertView.h"
#include "Button.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "LyricScrollView.h"
#include "NotificationCenter.h"
#include "RoomLyricView.h"
#include "RoomTonePanel.h"
#include "RoomUserBar.h"
#include "Screenshot.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "UiTestSupport.h"
#include "UserDefaults.h"
#include "VideoLivingViewController.h"
#include "Window.h"

#include <thread>

using namespace roomtest;

namespace {

class RoomMediaControlsTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        DeviceInformation::setCoreCountOverride(4);
    }
    void TearDown() override {
        DeviceInformation::setCoreCountOverride(0);
        RoomTest::TearDown();
    }
    // Member 13 sings a video turn whose audio and video share one application.
    static void videoTurn(VideoLivingViewController *room) {
        room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":0,"mid":"900","mt":"video",)"
                                     R"("up":{"uid":"13","name":"peer","mid":"900","mt":"video"},)"
                                     R"("rtmp":{"urls":[{"a":"rtmp://h/live/a900","v":"rtmp://h/live/v900"}]},)"
                                     R"("banzou":{"bzid":"5","bztime":"225000"}})"));
        room->doSocketMessage(decode(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"13","mt":"video",)"
                                     R"("banzou":{"bzid":"5","name":"Song","bztime":"225000"}})"));
    }
    static void tapVideoButton(VideoLivingViewController *room) {
        room->userBar()->videoOffButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    // The last value the media's bus was given ("" when none).
    QString lastVolume(int bus) const {
        const QString prefix = QStringLiteral("setVolume %1 ").arg(bus);
        for (auto it = media_->calls.crbegin(); it != media_->calls.crend(); ++it)
            if (it->startsWith(prefix))
                return it->mid(prefix.size());
        return {};
    }
};

TEST_F(RoomMediaControlsTest, AListenerSwitchesTheSingersVideoOffAndOn) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    videoTurn(room);
    ASSERT_FALSE(media_->plans.empty());
    EXPECT_EQ(media_->plans.back().connectionStatus, 1);
    ui::Button *button = room->userBar()->videoOffButton();

    media_->calls.clear();
    tapVideoButton(room);   // off: the video stream and the display stop, the sound goes on
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("closeVideoStream"))) << media_->calls.join(", ").toStdString();
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("stopCamera")));
    EXPECT_FALSE(media_->calls.contains(QStringLiteral("connect")));
    EXPECT_FALSE(room->isVideoNow());
    EXPECT_EQ(room->mediaType(), 2);

    media_->calls.clear();
    tapVideoButton(room);   // on: the stream is made again on the standing connection
    EXPECT_EQ(media_->calls, QStringList({QStringLiteral("createVideoStream"), QStringLiteral("startCamera 1 front")}));
    EXPECT_TRUE(room->isVideoNow());
    EXPECT_EQ(room->mediaType(), 1);
    // The button waits for the stream.
    EXPECT_FALSE(button->isEnabled());
    ASSERT_NE(media_->last, nullptr);
    media_->last->fireVideoStreamCreated();
    fnd::drainMainQueue();
    EXPECT_TRUE(button->isEnabled());

    // No connection for the video stream: the room connects again, with video this time.
    tapVideoButton(room);
    media_->videoStreamMade = false;
    media_->plans.clear();
    tapVideoButton(room);
    ASSERT_EQ(media_->plans.size(), 1u);
    EXPECT_EQ(media_->plans.back().connectionStatus, 1);
    EXPECT_EQ(media_->plans.back().videoName, QStringLiteral("v900"));
}

// The video switch reads as what plays, as a switch does: not struck through while the singer's
// video plays, struck through once a tap stopped it, plain again once a tap started it.
TEST_F(RoomMediaControlsTest, TheVideoSwitchShowsWhetherTheVideoPlays) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    videoTurn(room);
    ui::Button *button = room->userBar()->videoOffButton();
    ASSERT_TRUE(room->isVideoNow());
    ASSERT_FALSE(button->isHidden());
    // A red stroke along the picture's falling diagonal.
    auto struck = [&] {
        const QImage picture = nav_.window->renderImage(2.0).copy(pixelsOf(button));
        int red = 0;
        for (int i = 0; i <= 8; ++i) {
            const double t = 0.3 + 0.05 * i;
            const QColor c = picture.pixelColor(int(t * picture.width()), int(t * picture.height()));
            red += c.red() > c.green() + 80 && c.red() > c.blue() + 80 ? 1 : 0;
        }
        return red >= 4;
    };
    EXPECT_FALSE(struck()) << "the playing video's switch reads as off";
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_video_switch_on.png")));

    uitest::tapView(button);
    fnd::drainMainQueue();
    ASSERT_FALSE(room->isVideoNow());
    EXPECT_TRUE(struck()) << "the stopped video's switch reads as on";
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_video_switch_off.png")));

    uitest::tapView(button);
    fnd::drainMainQueue();
    ASSERT_TRUE(room->isVideoNow());
    ASSERT_NE(media_->last, nullptr);
    media_->last->fireVideoStreamCreated();
    fnd::drainMainQueue();
    EXPECT_FALSE(struck());
}

TEST_F(RoomMediaControlsTest, AListenersLiveVideoClosesInTheBackgroundAndADeadVideoConnectionIsNoticed) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    videoTurn(room);
    ASSERT_TRUE(room->isVideoNow());
    ASSERT_EQ(room->mediaType(), 1);
    ASSERT_EQ(media_->plans.back().connectionStatus, 1);

    // The video's own connection dies: the watchdog connects again.
    media_->backupConnected = false;
    const size_t plans = media_->plans.size();
    steps(5.0);
    EXPECT_EQ(media_->plans.size(), plans + 1);
    media_->backupConnected = true;

    // Nobody sees the pictures in the background: the video stream and the display stop.
    media_->calls.clear();
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationDidEnterBackgroundNotification"));
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("closeVideoStream"))) << media_->calls.join(", ").toStdString();
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("stopCamera")));
}

TEST_F(RoomMediaControlsTest, BetweenTurnsTheVideoAreaSaysWhatItWaitsForAndKeepsNoFrozenPicture) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_NE(media_->last, nullptr);
    ui::View *pictures = media_->last->videoView();
    videoTurn(room);
    EXPECT_FALSE(pictures->isHidden());
    EXPECT_EQ(room->loadingText(), QString());

    // The video turn ends and the next singer is coming: no last frame, a word instead.
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":7,"mid":"901","mt":"audio",)"
                                 R"("down":{"uid":"13","name":"peer"},"up":{"uid":"14","name":"next","mid":"901","mt":"audio"},)"
                                 R"("rtmp":{"urls":[{"a":"rtmp://h/live/a901"}]},"banzou":{"bzid":"6","bztime":"200000"}})"));
    EXPECT_TRUE(pictures->isHidden());
    EXPECT_EQ(room->loadingText(), QStringLiteral("等待表演者"));
    // His count-down: the listening engine finds no sound and says it buffers, then that some
    // came (the last turn's tail). Nobody sings yet: the word stays.
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffering"), nullptr, fnd::Value(2)); }).join();
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffer_recieved")); }).join();
    fnd::drainMainQueue();
    EXPECT_EQ(room->loadingText(), QStringLiteral("等待表演者"));
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffering"), nullptr, fnd::Value(2)); }).join();
    fnd::drainMainQueue();
    EXPECT_EQ(room->loadingText(), QStringLiteral("等待表演者"));
    room->doSocketMessage(decode(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"14","mt":"audio",)"
                                 R"("banzou":{"bzid":"6","name":"Next","bztime":"200000"}})"));
    EXPECT_EQ(room->loadingText(), QString());

    // The engine buffers the sound (it says so from its own thread).
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffering"), nullptr, fnd::Value(2)); }).join();
    EXPECT_TRUE(waitFor([&] { return room->loadingText() == QStringLiteral("加载中..."); }));
    std::thread([] { fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_buffer_recieved")); }).join();
    EXPECT_TRUE(waitFor([&] { return room->loadingText().isEmpty(); }));

    // The mic comes to me after a video turn: no frozen last picture behind my count-down.
    videoTurn(room);
    EXPECT_FALSE(pictures->isHidden());
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":7,"mid":"902","mt":"audio",)"
                                 R"("down":{"uid":"13","name":"peer"},"up":{"uid":"12","name":"me","mid":"902","mt":"audio"},)"
                                 R"("banzou":{"bzid":"6","bztime":"200000"}})"));
    EXPECT_TRUE(pictures->isHidden());

    // Nobody sings any more: nothing to wait for.
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":7,"down":{"uid":"14","name":"next"}})"));
    EXPECT_EQ(room->loadingText(), QString());
    EXPECT_TRUE(pictures->isHidden());
    EXPECT_FALSE(room->userBar()->isHidden());
}

struct UnplayableCase {
    const char *name;
    int network;         // "netWork": 1 cellular, 2 Wi-Fi
    int videoModel;      // "VideoModel": 0 Wi-Fi only, 1 always, 2 never
};

void PrintTo(const UnplayableCase &c, std::ostream *os) { *os << c.name; }

class RoomUnplayableVideoTest : public RoomMediaControlsTest, public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(RoomUnplayableVideoTest, AVideoShowThisListenerCannotPlayIsHeardWithTheSingersPhotos) {
    const UnplayableCase &c = GetParam();
    startServers();
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), c.network);
    Session::sharedSession()->setCacheMemValue(QStringLiteral("showVideo3G"), false);
    fnd::UserDefaults::standard().setObject(fnd::Value(c.videoModel), QStringLiteral("VideoModel"));
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    auto albumAsks = [&] { return requestsTo(QStringLiteral("/api/content/album/user_album")); };
    const int before = albumAsks();
    videoTurn(room);
    EXPECT_EQ(room->mediaType(), 2);
    EXPECT_FALSE(room->isVideoNow());
    ASSERT_FALSE(media_->plans.empty());
    EXPECT_EQ(media_->plans.back().connectionStatus, 0);
    // The video switch shows what plays: no video.
    EXPECT_EQ(room->userBar()->videoOffButton()->imageForState(ui::ControlStateNormal).name(), QStringLiteral("VideoRoom_openVideo"));
    EXPECT_TRUE(waitFor([&] { return albumAsks() > before; }));
    fnd::UserDefaults::standard().removeObject(QStringLiteral("VideoModel"));
}

INSTANTIATE_TEST_SUITE_P(Listeners, RoomUnplayableVideoTest,
                         ::testing::Values(UnplayableCase{"CellularWithout3G", 1, 1}, UnplayableCase{"VideoSwitchedOff", 2, 2}),
                         [](const ::testing::TestParamInfo<UnplayableCase> &i) { return std::string(i.param.name); });

TEST_F(RoomMediaControlsTest, AfterMyTurnOtherSingersPlayAtFullVolume) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    room->tonePanel()->OnSliderChange(0, 0.4f);
    SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("77"), QStringLiteral("77"),
                                    QStringLiteral("Song"), QStringLiteral("Singer"), QStringLiteral("225000"), QStringLiteral("audio"));
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == "12"; }));
    SocketClient::sendAudionMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("wifi"));
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isTimerRunning(); }));
    ASSERT_EQ(lastVolume(0), "0.40");
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_music_end"));
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
    videoTurn(room);
    EXPECT_EQ(lastVolume(0), "1.00");
    EXPECT_EQ(lastVolume(1), "1.00");
}

struct RefusalCase {
    const char *name;
    int cores, network;   // "netWork": 1 cellular, 2 Wi-Fi
    const char *tip;
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class RoomVideoRefusalTest : public RoomMediaControlsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RoomVideoRefusalTest, TheVideoSwitchSaysWhyItCannot) {
    const RefusalCase &c = GetParam();
    DeviceInformation::setCoreCountOverride(c.cores);
    startServers();
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), c.network);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_EQ(room->netStatus(), c.network);
    videoTurn(room);
    const bool wasNow = room->isVideoNow();
    media_->calls.clear();
    tapVideoButton(room);
    EXPECT_TRUE(tips_.contains(QString::fromUtf8(c.tip))) << tips_.join(", ").toStdString();
    EXPECT_EQ(room->isVideoNow(), wasNow);
    EXPECT_TRUE(media_->calls.isEmpty()) << media_->calls.join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, RoomVideoRefusalTest,
                         ::testing::Values(RefusalCase{"OneCore", 1, 2, "该机型暂不支持视频，敬请期待"},
                                           RefusalCase{"CellularWithout3G", 4, 1, "3G下不能进行视频直播"}),
                         [](const ::testing::TestParamInfo<RefusalCase> &i) { return std::string(i.param.name); });

TEST_F(RoomMediaControlsTest, TheEngineStatusDrivesTheRoomAndLyricClocks) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_NE(media_->last, nullptr);
    // A listener's engine recording starts no lyric timer: the room timer places the lyric.
    videoTurn(room);
    ASSERT_TRUE(room->isTimerRunning());
    media_->last->fireEngineStatus(2);
    fnd::drainMainQueue();
    EXPECT_FALSE(room->isLyricTimerRunning());

    // My turn: recording starts the lyric timer, which follows the player every 0.1 s.
    SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("77"), QStringLiteral("77"),
                                    QStringLiteral("Song"), QStringLiteral("Singer"), QStringLiteral("225000"), QStringLiteral("audio"));
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == "12"; }));
    SocketClient::sendAudionMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("wifi"));
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isTimerRunning(); }));
    media_->currentTime = 12.3456;
    media_->last->fireEngineStatus(2);
    fnd::drainMainQueue();
    EXPECT_TRUE(room->isLyricTimerRunning());
    steps(0.1);
    EXPECT_EQ(room->lyricView()->lyricScrollView()->schedule(), 12345);

    // Stopped: both clocks stop.
    media_->last->fireEngineStatus(3);
    fnd::drainMainQueue();
    EXPECT_FALSE(room->isLyricTimerRunning());
    EXPECT_FALSE(room->isTimerRunning());
}

TEST_F(RoomMediaControlsTest, MyTurnStartsWithTheMuteButtonOff) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // The panel left muted (a turn before), the accompaniment's slider at half.
    RoomTonePanel *panel = room->tonePanel();
    panel->OnSliderChange(0, 0.5f);
    panel->silenceButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(panel->silenceButton()->isSelected());
    ASSERT_EQ(lastVolume(0), "0.00");
    SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("77"), QStringLiteral("77"),
                                    QStringLiteral("Song"), QStringLiteral("Singer"), QStringLiteral("225000"), QStringLiteral("audio"));
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == "12"; }));
    SocketClient::sendAudionMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("wifi"));
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->isTimerRunning(); }));
    // Singing starts heard: the toggle is off and the buses are at the sliders' volumes.
    EXPECT_FALSE(panel->silenceButton()->isSelected());
    EXPECT_EQ(lastVolume(0), "0.50");
    EXPECT_EQ(lastVolume(1), "1.00");
}

TEST_F(RoomMediaControlsTest, TheTonePanelReachesTheMediaAndSurvivesAReconnection) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    RoomTonePanel *panel = room->tonePanel();
    // The media made at the join got the panel's tone: both buses full, the saved effect.
    EXPECT_EQ(lastVolume(0), "1.00");
    EXPECT_EQ(lastVolume(1), "1.00");
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("setBassLevel 0.20"))) << media_->calls.join(", ").toStdString();

    media_->calls.clear();
    panel->OnSliderChange(0, 0.4f);
    panel->effectButton(2)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(media_->calls, QStringList({QStringLiteral("setVolume 0 0.40"), QStringLiteral("enableEffect 1"),
                                          QStringLiteral("setEffectParam 0.50")}));
    panel->onButtonClick(3);   // mute
    EXPECT_EQ(lastVolume(0), "0.00");
    panel->onButtonClick(3);   // and back
    EXPECT_EQ(lastVolume(0), "0.40");
    panel->effectButton(4)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(media_->calls.last(), QStringLiteral("enableEffect 0"));

    // The signalling drops and the room rejoins: the engine keeps the singer's tone.
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    const int joins = linesOf("join").size();
    alertWith(QStringLiteral("断开连接了, 是否要重连"))->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return linesOf("join").size() == joins + 1 && room->isSocketConnect(); }));
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("shutDown 3")));
    EXPECT_EQ(lastVolume(0), "0.40");
    EXPECT_EQ(lastVolume(1), "1.00");
    EXPECT_EQ(panel->settings().m_effectIndex, 4);
    EXPECT_EQ(media_->calls.filter(QStringLiteral("enableEffect")).last(), QStringLiteral("enableEffect 0"));
}

}  // namespace
