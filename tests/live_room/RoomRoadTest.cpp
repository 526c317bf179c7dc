// The room's media for real through nginx-rtmp: a singer's turn publishes the engine's mix and the
// test camera, which ffprobe reads back from the server; a listener's room plays a stream that
// ffmpeg publishes and its engine and picture view receive it.

#include "RoomTestEnv.h"

#include "AlertView.h"
#include "Button.h"
#include "ChatTableView.h"
#include "DareVizozu.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "LiveCountDownView.h"
#include "LiveRoomRtmpMedia.h"
#include "LiveStubCaptureView.h"
#include "NginxServer.h"
#include "NotificationCenter.h"
#include "PlayerTestSupport.h"
#include "RoomLyricView.h"
#include "LyricScrollView.h"
#include "Label.h"
#include "RoomUserBar.h"
#include "SigPeer.h"
#include "SVSocketMessage.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "Song.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "VideoLivingViewController.h"

#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace roomtest;

namespace {

class RoomRoadTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        std::string error;
        if (!nginx_.Start(error))
            GTEST_SKIP() << error;
        setenv("SV_CAMERA", "synthetic", 1);
        DeviceInformation::setCoreCountOverride(4);
        LiveRoomRtmpMedia::install();
        dir_ = sv::test::tempDir().toStdString();
        startServers();
        sig_->setRtmpBase(QString::fromStdString(nginx_.Url("/live")));
        Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), 2);
    }
    void TearDown() override {
        for (pid_t pid : publishers_)
            stopPublishing(pid);
        RoomTest::TearDown();
        DeviceInformation::setCoreCountOverride(0);
        unsetenv("SV_CAMERA");
        nginx_.Stop();
    }
    LiveRoomRtmpMedia *mediaOf(VideoLivingViewController *room) { return dynamic_cast<LiveRoomRtmpMedia *>(room->media()); }
    static std::string probe(const std::string &url) {
        return RunCapture("timeout 90 ffprobe -v error -rw_timeout 60000000 -analyzeduration 15000000 -probesize 100000000 "
                          "-show_entries stream=codec_name,sample_rate,channels,width,height -of compact '" + url + "' 2>&1");
    }
    // A listening room (member 12) and the turn of member 13 with the stream(s) `mid` names: ffmpeg
    // publishes a tone on /live/a<mid> and, for a video turn, a test pattern on /live/v<mid>.
    struct Listener {
        VideoLivingViewController *room = nullptr;
        LiveRoomRtmpMedia *media = nullptr;
    };
    // Member 12's room, listening on the file-backed sound device.
    VideoLivingViewController *listeningRoom() {
        playertest::installFileDevice("", dir_ + "/heard.wav", 1.0);
        return joined(QStringLiteral("12"));
    }
    // ffmpeg publishes a tone on /live/a<mid> and a test pattern, on /live/v<mid> for a video
    // turn and with the tone otherwise; its pid (0 when it did not start), ended with the test.
    pid_t publish(const std::string &mid, bool video) {
        const std::string audioUrl = nginx_.Url("/live/a" + mid), videoUrl = nginx_.Url("/live/v" + mid);
        std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-re", "-f", "lavfi", "-i",
                                         "sine=frequency=1000:sample_rate=44100", "-f", "lavfi", "-i",
                                         "testsrc=size=320x240:rate=20", "-t", "60"};
        const std::vector<std::string> audio = {"-ac", "2", "-c:a", "aac"};
        const std::vector<std::string> pictures = {"-c:v", "libx264", "-preset", "ultrafast", "-g", "20"};
        auto add = [&argv](std::initializer_list<std::vector<std::string>> parts) {
            for (const auto &part : parts)
                argv.insert(argv.end(), part.begin(), part.end());
        };
        if (video)   // the sound and the pictures on streams of their own
            add({{"-map", "0:a"}, audio, {"-f", "flv", audioUrl, "-map", "1:v"}, pictures, {"-f", "flv", videoUrl}});
        else         // one stream carries both
            add({audio, pictures, {"-f", "flv", audioUrl}});
        const pid_t pid = Spawn(argv);
        if (pid <= 0)
            return 0;
        publishers_.push_back(pid);
        return pid;
    }
    void stopPublishing(pid_t pid) {
        const auto at = std::find(publishers_.begin(), publishers_.end(), pid);
        if (at == publishers_.end())
            return;
        publishers_.erase(at);
        kill(pid, SIGTERM);
        WaitChild(pid, 10);
    }
    // `singer` (member `uid`, entered in room 1001) queues a song of 225 s and gets the mic; the
    // room hears it. The turn's mid ("" when a step failed).
    std::string takesTheMic(VideoLivingViewController *room, SigPeer &singer, const QString &uid, bool video) {
        const std::string mid = singer.takeMic(QStringLiteral("1001"), QByteArray("bzid=5&name=Five&bztime=225000&media=") + (video ? "video" : "audio"))
                                    .value("mid").toString().toStdString();
        if (mid.empty() || !waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == uid; }))
            return {};
        return mid;
    }
    // The singer announces his media: the room starts the turn's clock and plays.
    bool announces(SigPeer &singer, const QString &uid, bool video) {
        return !singer.command(QStringLiteral("cmd=media&uid=%1&room=1001&media=%2").arg(uid, video ? "video" : "audio").toUtf8()).isEmpty();
    }
    // The singer's sound goes to nginx and he announces his media: the song starts.
    bool sings(SigPeer &singer, const QString &uid, const std::string &mid, bool video) {
        return publish(mid, video) > 0 && announces(singer, uid, video);
    }
    // Member 12's room once its listening engine runs (from the join on); null when it does not.
    VideoLivingViewController *engineListening() {
        VideoLivingViewController *room = listeningRoom();
        if (!room || !waitFor([&] { return mediaOf(room) && mediaOf(room)->engine() && mediaOf(room)->engine()->isPlaying(); }))
            return nullptr;
        return room;
    }
    Listener listen(const std::string &mid, bool video) {
        Listener l;
        l.room = listeningRoom();
        if (!l.room || publish(mid, video) <= 0)
            return l;
        const std::string audioUrl = nginx_.Url("/live/a" + mid), videoUrl = nginx_.Url("/live/v" + mid);
        const QString m = QString::fromStdString(mid), mt = video ? QStringLiteral("video") : QStringLiteral("audio");
        // The server hands the mic to member 13 with the turn's streams, then 13 announces the media.
        l.room->doSocketMessage(decode(QStringLiteral(R"({"cmd":"server","type":"changemic","action":0,"mid":"%1","mt":"%2",)"
                                                      R"("up":{"uid":"13","name":"peer","mid":"%1","mt":"%2"},)"
                                                      R"("rtmp":{"urls":[{"a":"%3","v":"%4"}]},"banzou":{"bzid":"5","bztime":"225000"}})")
                                           .arg(m, mt, QString::fromStdString(audioUrl),
                                                QString::fromStdString(video ? videoUrl : audioUrl))
                                           .toUtf8()));
        l.room->doSocketMessage(decode(QStringLiteral(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"13","mt":"%1",)"
                                                      R"("banzou":{"bzid":"5","name":"Song","bztime":"225000"}})")
                                           .arg(mt)
                                           .toUtf8()));
        if (waitFor([&] { return mediaOf(l.room) != nullptr; }))
            l.media = mediaOf(l.room);
        return l;
    }
    // The room queues for the mic with a downloaded song of the tone in acc.wav (`choice`: 0
    // video, 1 audio); true once the server gave the mic and the count-down opened.
    bool countsDownWith(VideoLivingViewController *room, const QString &bzid, int choice) {
        auto song = RequestObj::makeShared<Song>();
        song->setBzid(bzid);
        song->setName(QStringLiteral("Tone"));
        song->setFileURL(QUrl::fromLocalFile(QString::fromStdString(dir_ + "/acc.wav")));
        SongQueue::shared().addDownloadSong(song);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
        room->reqMicChoice(choice);
        return waitFor([&] {
            if (room->countDownView())
                return true;
            steps(0.05);
            return false;
        });
    }
    NginxServer nginx_;
    std::string dir_;
    std::vector<pid_t> publishers_;
};

TEST_F(RoomRoadTest, ASingersVideoTurnPublishesTheMixAndTheCamera) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time encoders, not run under ThreadSanitizer";
#endif
    playertest::writeTone(dir_ + "/acc.wav", 120.0, 440, 0.2);   // outlasts the probes
    playertest::installFileDevice("", dir_ + "/speaker.wav", 1.0);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(countsDownWith(room, QStringLiteral("301"), 0));   // video
    const QString mid = room->onMicUser()->mid;
    // A player first: nginx holds it until the stream is published, so it sees its start.
    std::string audioProbe;
    std::atomic<bool> probed{false};
    std::thread audio([&] {
        audioProbe = probe(nginx_.Url("/live/a" + mid.toStdString()));
        probed = true;
    });
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && mediaOf(room); }));
    LiveRoomRtmpMedia *media = mediaOf(room);
    // The engine took the singer's mode: a listening engine would make no mix to publish.
    EXPECT_TRUE(media->engine() && media->engine()->mode() == 0);
    // A video turn: the camera runs, and both streams publish (the mix on key 0, the camera on 16).
    EXPECT_TRUE(room->isVideoNow());
    ASSERT_NE(media->captureView(), nullptr);
    EXPECT_TRUE(media->captureView()->isCapturing());
    EXPECT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->publishStarts() >= 2;
    }, 60));
    sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        QCoreApplication::processEvents();
        return probed.load();
    }, 120);
    audio.join();
    EXPECT_NE(audioProbe.find("codec_name=aac|sample_rate=24000|channels=2"), std::string::npos) << audioProbe;
    // The camera's stream on its own: a player joining now waits at most for the next key frame.
    std::string videoProbe;
    probed = false;
    std::thread video([&] {
        videoProbe = probe(nginx_.Url("/live/v" + mid.toStdString()));
        probed = true;
    });
    sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        QCoreApplication::processEvents();
        return probed.load();
    }, 120);
    video.join();
    EXPECT_NE(videoProbe.find("codec_name=h264|width=320|height=240"), std::string::npos) << videoProbe;
    EXPECT_EQ(room->mode(), 0);
    // The mic goes back: the room listens again and publishes nothing.
    room->cancelMicWithAction(1);
    EXPECT_EQ(room->mode(), 1);
    EXPECT_FALSE(media->isConnected(false));
}

// A turn whose stream name nginx already has a publisher for (somebody else's stream under that
// name): nginx refuses the singer's publish and keeps the connection. The singer is not left
// singing to nobody: the room's watchdog sees the turn's stream fall, gives the mic back as a
// media failure and the line tells him his turn ended.
TEST_F(RoomRoadTest, APublishTheServerRefusesEndsTheTurnAndTellsTheSinger) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time encoders, not run under ThreadSanitizer";
#endif
    playertest::writeTone(dir_ + "/acc.wav", 60.0, 440, 0.2);
    playertest::installFileDevice("", dir_ + "/speaker.wav", 1.0);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(countsDownWith(room, QStringLiteral("302"), 1));   // audio
    const std::string mid = room->onMicUser()->mid.toStdString();
    // The name is taken: ffmpeg publishes on it, and a player sees it before the singer confirms.
    ASSERT_GT(publish(mid, false), 0);
    const std::string seen = RunCapture("timeout 60 ffprobe -v error -rw_timeout 30000000 -show_entries stream=codec_name -of compact '" +
                                        nginx_.Url("/live/a" + mid) + "' 2>&1");
    ASSERT_NE(seen.find("codec_name=aac"), std::string::npos) << seen;
    room->countDownView()->buttonWithTag(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && mediaOf(room); }));
    LiveRoomRtmpMedia *media = mediaOf(room);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->publishRefusals() >= 1;
    }, 60));
    EXPECT_EQ(media->publishStarts(), 0);
    // The watchdog's next look (every 5 s of the room's clock).
    ASSERT_TRUE(waitFor([&] {
        steps(1.0);
        return !linesOf("cancelmic").isEmpty();
    }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), QStringLiteral("2"));
    EXPECT_TRUE(waitFor([&] {
        for (const auto &line : room->publicChatTableView()->chatArray())
            if (line->text == QStringLiteral("网络不好，已结束你的演唱"))
                return true;
        return false;
    })) << [&] {
        QStringList texts;
        for (const auto &line : room->publicChatTableView()->chatArray())
            texts << line->text;
        return texts.join(u'|').toStdString();
    }();
    EXPECT_EQ(room->mode(), 1);
}

// A video turn that begins while the listener is in the room, as the servers run it: the singer
// queues on the signalling server, ffmpeg publishes his sound and pictures to nginx, he announces
// the media. The listener's engine, running since the join, goes on (a restart's stop would end
// the room's clock), so his title counts the turn down and his lyric follows the sound.
TEST_F(RoomRoadTest, AListenersClockAndLyricRunThroughAVideoTurnBegunWhileHeListens) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time decoders, not run under ThreadSanitizer";
#endif
    VideoLivingViewController *room = engineListening();
    ASSERT_NE(room, nullptr);
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    const std::string mid = takesTheMic(room, singer, QStringLiteral("13"), true);
    ASSERT_FALSE(mid.empty());
    ASSERT_TRUE(sings(singer, QStringLiteral("13"), mid, true));
    ASSERT_TRUE(waitFor([&] { return room->isVideoNow(); }));
    LiveRoomRtmpMedia *media = mediaOf(room);
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->engineStarts(), 1) << "the engine listening since the join is not started again";
    // The sound and the pictures play, and the engine has been hearing the sound.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->codecAttaches() >= 2 && media->currentTime() > 1.0;
    }, 60));
    fnd::drainMainQueue();
    EXPECT_TRUE(room->isTimerRunning());
    steps(1.0);
    EXPECT_FALSE(room->songTimeLabel()->text().isEmpty());
    EXPECT_EQ(room->userBar()->songTimeLabel()->text(), room->songTimeLabel()->text()) << "the singer's bar counts the turn too";
    const int first = room->lyricView()->lyricScrollView()->schedule();
    EXPECT_GT(first, 0);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->currentTime() * 1000 > first + 1000;
    }, 30));
    steps(1.0);
    EXPECT_GT(room->lyricView()->lyricScrollView()->schedule(), first) << "the lyric moves with the sound";
}

// Two turns in a row, as the servers run them, heard by a listener whose engine goes on across
// them: the second song's lyric starts at its first line at the mic's passing and waits there,
// the title already counting, until the second singer's sound plays; then it follows that sound,
// not the first song's place.
TEST_F(RoomRoadTest, TheNextTurnsLyricStartsAtItsFirstLineAndWaitsForItsSound) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time decoders, not run under ThreadSanitizer";
#endif
    VideoLivingViewController *room = engineListening();
    ASSERT_NE(room, nullptr);
    LiveRoomRtmpMedia *media = mediaOf(room);
    auto schedule = [&] { return room->lyricView()->lyricScrollView()->schedule(); };
    SigPeer first, second;
    ASSERT_TRUE(first.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    ASSERT_TRUE(second.enter(sig_->port(), sig_->livesig(), QStringLiteral("14"), QStringLiteral("1001")));

    const std::string firstMid = takesTheMic(room, first, QStringLiteral("13"), false);
    ASSERT_FALSE(firstMid.empty());
    ASSERT_TRUE(sings(first, QStringLiteral("13"), firstMid, false));
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->currentTime() > 3.0;
    }, 60));
    steps(1.0);
    ASSERT_GT(schedule(), 2000) << "the first song's lyric follows its sound";

    // 14 queues while 13 sings; 13 finishes and the mic passes to 14.
    const QJsonObject queued = QJsonDocument::fromJson(
        second.command("cmd=reqmic&uid=14&room=1001&bzid=6&name=Six&bztime=200000&media=audio")).object();
    const std::string secondMid = queued.value("mid").toString().toStdString();
    ASSERT_FALSE(secondMid.empty());
    ASSERT_FALSE(first.command(QStringLiteral("cmd=cancelmic&uid=13&room=1001&mid=%1&touid=13&action=7")
                                   .arg(QString::fromStdString(firstMid)).toUtf8()).isEmpty());
    ASSERT_FALSE(second.waitForPush(QStringLiteral("openmic")).isEmpty());
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String("14"); }));
    EXPECT_EQ(schedule(), 0) << "the next song's lyric starts at its first line";
    steps(5.0);   // 14's count-down
    EXPECT_EQ(schedule(), 0);

    // 14 announces his turn before any sound of it reaches nginx: the title counts at once, the
    // lyric waits for his sound; then his sound comes.
    ASSERT_TRUE(announces(second, QStringLiteral("14"), false));
    ASSERT_TRUE(waitFor([&] { return room->isTimerRunning(); }));
    steps(1.0);
    EXPECT_FALSE(room->songTimeLabel()->text().isEmpty());
    EXPECT_EQ(schedule(), 0) << "no sound of the new turn yet: the lyric waits at its first line";
    EXPECT_EQ(media->engineStarts(), 1) << "the engine listening since the join goes on";
    ASSERT_GT(publish(secondMid, false), 0);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->currentTime() > 1.0;
    }, 60));
    steps(1.0);
    EXPECT_GT(schedule(), 0) << "the lyric follows the new sound";
    EXPECT_LE(schedule(), int(media->currentTime() * 1000) + 1) << "from the new sound's place";
}

// The link drops during the next singer's count-down, and he starts a video turn before the
// listener rejoins: once the turn's sound plays, nothing stays over his picture.
TEST_F(RoomRoadTest, AfterARejoinIntoAVideoTurnNothingWaitsOverThePicture) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time decoders, not run under ThreadSanitizer";
#endif
    VideoLivingViewController *room = listeningRoom();
    ASSERT_NE(room, nullptr);
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    const std::string mid = takesTheMic(room, singer, QStringLiteral("13"), true);
    ASSERT_FALSE(mid.empty());
    EXPECT_EQ(room->loadingText(), QStringLiteral("等待表演者"));
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    ASSERT_TRUE(sings(singer, QStringLiteral("13"), mid, true));
    ui::AlertView *ask = alertWith(QStringLiteral("断开连接了, 是否要重连"));
    ASSERT_NE(ask, nullptr);
    ask->dismissWithClickedButtonIndex(0, false);   // 重连
    ASSERT_TRUE(waitJoined(room));
    ASSERT_TRUE(waitFor([&] { return room->isVideoNow() && mediaOf(room) && mediaOf(room)->engine(); }));
    LiveRoomRtmpMedia *media = mediaOf(room);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->codecAttaches() >= 2 && media->currentTime() > 1.0;
    }, 60));
    fnd::drainMainQueue();
    EXPECT_EQ(room->loadingText(), QString()) << "the turn's sound plays";
}

// The singer's sound starts later than the media time-out after the listener's play (nginx
// answers a play at once, published or not): the connection ends with its reason, the watchdog
// connects once again, and the listener then plays the sound and stays connected: no reconnect
// at every check once the sound flows.
TEST_F(RoomRoadTest, AListenerWhoseSingerStartsLateConnectsAgainOnceAndPlays) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time decoders, not run under ThreadSanitizer";
#endif
    VideoLivingViewController *room = listeningRoom();
    ASSERT_NE(room, nullptr);
    const std::string url = nginx_.Url("/live/a902");
    room->doSocketMessage(decode(QStringLiteral(R"({"cmd":"server","type":"changemic","action":0,"mid":"902","mt":"audio",)"
                                                R"("up":{"uid":"13","name":"peer","mid":"902","mt":"audio"},)"
                                                R"("rtmp":{"urls":[{"a":"%1"}]},"banzou":{"bzid":"5","bztime":"225000"}})")
                                     .arg(QString::fromStdString(url))
                                     .toUtf8()));
    room->doSocketMessage(decode(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"13","mt":"audio",)"
                                 R"("banzou":{"bzid":"5","name":"Song","bztime":"225000"}})"));
    LiveRoomRtmpMedia *media = mediaOf(room);
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(sv::test::waitUntil([&] { return media->isConnected(false); }, 30));
    // Nothing is published: the media time-out ends the connection.
    ASSERT_TRUE(sv::test::waitUntil([&] { return !media->isConnected(false); }, 60));
    const int connects = media->connects();
    steps(5.0);
    EXPECT_EQ(media->connects(), connects + 1) << "the watchdog connects again";
    ASSERT_GT(publish("902", false), 0);
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->codecAttaches() >= 1 && media->isConnected(false);
    }, 60));
    for (int check = 0; check < 3; ++check) {
        const double heard = media->currentTime();
        ASSERT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return media->currentTime() > heard + 1.0;
        }, 30)) << check;
        steps(5.0);
        EXPECT_TRUE(media->isConnected(false)) << check;
    }
    EXPECT_EQ(media->connects(), connects + 1) << "no reconnect while the sound flows";
}

TEST_F(RoomRoadTest, AListenerPlaysTheTurnAStreamCarries) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time decoders, not run under ThreadSanitizer";
#endif
    Listener listener = listen("900", false);
    ASSERT_NE(listener.media, nullptr);
    EXPECT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return listener.media->codecAttaches() >= 1 && listener.media->isConnected(false);
    }, 60));
}

TEST_F(RoomRoadTest, AListenerTurnsTheSingersVideoOffAndOnAgain) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "real-time decoders, not run under ThreadSanitizer";
#endif
    Listener listener = listen("901", true);
    ASSERT_NE(listener.media, nullptr);
    VideoLivingViewController *room = listener.room;
    LiveRoomRtmpMedia *media = listener.media;
    // Both streams' codec data came: the sound and the pictures play.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return media->codecAttaches() >= 2 && media->isConnected(true);
    }, 60));
    const int connects = media->connects();
    ui::Button *button = room->userBar()->videoOffButton();
    // Twice off and on, the second time without waiting between the taps: the video stream is
    // made again on the connection that stands, the room does not connect again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        room->closeVideoMode();   // off
        EXPECT_FALSE(room->isVideoNow());
        const int attaches = media->codecAttaches();
        if (round == 0) {
            ASSERT_TRUE(sv::test::waitUntil([&] { return media->videoClosings() > 0; }, 30));
        }
        room->closeVideoMode();   // on
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return button->isEnabled() && media->codecAttaches() > attaches;
        }, 60)) << "button " << button->isEnabled() << ", codec data " << media->codecAttaches() << " after " << attaches;
        EXPECT_TRUE(media->isConnected(false));
        EXPECT_TRUE(media->isConnected(true));
        EXPECT_TRUE(room->isVideoNow());
    }
    EXPECT_EQ(media->connects(), connects);
}

}  // namespace
