// The room's clock and its connection: song time, the singer's heartbeats, a lost signalling
// connection and its reconnect, leaving the foreground while singing, the song a turn names.

#include "RoomTestEnv.h"

#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "GiftBannerQueue.h"
#include "GiftList.h"
#include "GiftShowRule.h"
#include "LiveUser.h"
#include "PhotoList.h"
#include "RoomGiftCatalogue.h"
#include "RoomGiftStage.h"
#include "Dispatch.h"
#include "ForgedSignallingServer.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "RoomLyricView.h"
#include "LiveMicSong.h"
#include "NotificationCenter.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketUser.h"
#include "Song.h"
#include "LiveRoomPasswords.h"
#include "LiveTicket.h"
#include "Screenshot.h"
#include "SigPeer.h"
#include "UiTestSupport.h"
#include "VideoLivingViewController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace roomtest;

namespace {

class RoomTimersTest : public RoomTest {
protected:
    // Queues for the mic and announces the media: the turn is mine and the room timer runs.
    void takeTheMic(VideoLivingViewController *room) {
        SocketClient::sendReqmicMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("77"), QStringLiteral("77"),
                                        QStringLiteral("Song"), QStringLiteral("Singer"), QStringLiteral("225000"), QStringLiteral("audio"));
        ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == "12"; }));
        SocketClient::sendAudionMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("wifi"));
        ASSERT_TRUE(waitFor([&] { return room->isTimerRunning(); }));
    }
    // Member 13 takes the mic for an audio turn of 225 s on stream a900, and announces his media.
    static void audioTurnOfMember13(VideoLivingViewController *room) {
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":0,"mid":"900","mt":"audio",)"
                                 R"("up":{"uid":"13","name":"peer","mid":"900","mt":"audio"},)"
                                 R"("rtmp":{"urls":[{"a":"rtmp://h/live/a900"}]},"banzou":{"bzid":"5","bztime":"225000"}})"));
    room->doSocketMessage(decode(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"13","mt":"audio",)"
                                 R"("banzou":{"bzid":"5","name":"Song","bztime":"225000"}})"));
    }
};

TEST_F(RoomTimersTest, TimeTexts) {
    EXPECT_EQ(VideoLivingViewController::timeText(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(VideoLivingViewController::timeText(225), QStringLiteral("03:45"));
    EXPECT_EQ(VideoLivingViewController::timeText(-4), QStringLiteral("00:00"));
}

TEST_F(RoomTimersTest, OnlyTheSingerSendsHeartbeats) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    room->startTimer();   // a listener's clock: no heartbeat
    steps(10.0);
    EXPECT_TRUE(linesOf("heartbeat").isEmpty());

    takeTheMic(room);
    for (int beats = 1; beats <= 3; ++beats) {
        steps(10.0);
        ASSERT_TRUE(waitFor([&] { return linesOf("heartbeat").size() == beats; })) << beats;
    }
    EXPECT_EQ(lastArg("heartbeat", QStringLiteral("uid")), "12");

    // Leaving the foreground while singing gives the mic back (action 1).
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("UIApplicationDidEnterBackgroundNotification"));
    ASSERT_TRUE(waitFor([&] { return linesOf("cancelmic").size() == 1; }));
    EXPECT_EQ(lastArg("cancelmic", QStringLiteral("action")), "1");
}

TEST_F(RoomTimersTest, AListenerSeesTheSongTimeLeft) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // A new singer with his stream, then his media: 225000 ms of song, just started.
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":0,"mid":"900","mt":"audio",)"
                                 R"("up":{"uid":"13","name":"peer","mid":"900","mt":"audio"},)"
                                 R"("rtmp":{"urls":[{"a":"rtmp://h/live/a900"}]},"banzou":{"bzid":"5","bztime":"225000"}})"));
    media_->plans.clear();
    room->doSocketMessage(decode(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"13","mt":"audio",)"
                                 R"("banzou":{"bzid":"5","name":"Song","bztime":"225000"}})"));
    ASSERT_TRUE(room->isTimerRunning());
    // The listener plays the singer's stream.
    ASSERT_EQ(media_->plans.size(), 1u);
    EXPECT_EQ(media_->plans.back().mode, 1);
    EXPECT_EQ(media_->plans.back().audioName, QStringLiteral("a900"));
    steps(1.0);
    EXPECT_EQ(room->songTimeLabel()->text(), QStringLiteral("03:44"));
    steps(300.0);
    EXPECT_EQ(room->songTimeLabel()->text(), QStringLiteral("00:00"));
}

// A listener's lyric stands where the singer's sound is, not where the wall clock says: sound that
// waits (a slow stream) holds the lyric. In a show room the turn's clock may have started before
// the song: a new accompaniment 10 s in, a minute after the turn began, places the lyric 50 s back.
TEST_F(RoomTimersTest, AListenersLyricFollowsTheSoundItHears) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    audioTurnOfMember13(room);
    auto schedule = [&] { return room->lyricView()->lyricScrollView()->schedule(); };
    media_->currentTime = 0;
    steps(5.0);
    EXPECT_EQ(schedule(), 0) << "no sound yet: the lyric waits";
    media_->currentTime = 3.25;
    steps(1.0);
    EXPECT_EQ(schedule(), 3250);

    room->doSocketMessage(decode(R"({"cmd":"server","type":"roomupdate","propertys":[{"key":"type","new":"show"}]})"));
    steps(54.0);   // a minute into the turn
    room->doSocketMessage(decode(R"({"cmd":"banzou","type":"banzou","flag":"broadcast","uid":"13","escaped":"10000",)"
                                 R"("banzou":{"bzid":"6","name":"Next","bztime":"200000"}})"));
    media_->currentTime = 75;
    steps(1.0);
    EXPECT_EQ(schedule(), 25000);
}

// Leaving drops what the room still waits for: the singer's photos, the song's score, the gift
// catalogue and the gift rule (the server holds each answer back here).
TEST_F(RoomTimersTest, LeavingDropsTheRoomsRequestsUnderWay) {
    startServers();
    for (const char *key : {"content.album.user_album", "content.live.songscore", "content.live.giftlist", "content.live.roomparam"})
        api_->setRoute(QStringLiteral("*"), sv::test::apiPath(QLatin1String(key)), [](const sv::dev::DevServer::Request &) {
            sv::dev::DevServer::Reply held;
            held.body = R"({"result":{}})";
            held.delayMs = 60000;
            return held;
        });
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    audioTurnOfMember13(room);
    room->getRoomScoreInfo(QStringLiteral("13"));
    const std::vector<std::pair<const char *, std::function<const RequestObj *()>>> requests = {
        {"photos", [&] { return room->anchorPhotoList(); }},
        {"score", [&] { return room->roomScore(); }},
        {"catalogue", [&] { return room->giftStage()->catalogue()->glist(); }},
        {"rule", [&] { return room->giftStage()->queue()->ruleRequest(); }},
    };
    for (const auto &[name, request] : requests)
        ASSERT_TRUE(waitFor([&] { return request() && request()->isStarted(); })) << name;
    room->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ui::AlertView *ask = alertWith(QStringLiteral("确认离开房间吗"));
    ASSERT_NE(ask, nullptr);
    ask->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(room->isLeaveRoom());
    for (const auto &[name, request] : requests)
        EXPECT_FALSE(request()->isStarted()) << name;
}

TEST_F(RoomTimersTest, LostSignallingAsksToReconnectAndRejoins) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    // The room's face asks for its own pictures and catalogue at entry: only address asks count.
    auto addressAsked = [&] { return requestsTo(QStringLiteral("/api/content/live/sigserver")); };
    const int addressAsks = addressAsked();
    const int joins = linesOf("join").size();
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    EXPECT_FALSE(room->isSocketConnect());
    EXPECT_TRUE(media_->calls.contains(QStringLiteral("shutDown 3")));

    alertWith(QStringLiteral("断开连接了, 是否要重连"))->dismissWithClickedButtonIndex(0, false);
    ASSERT_TRUE(waitFor([&] { return linesOf("join").size() == joins + 1 && room->isSocketConnect(); }));
    EXPECT_EQ(addressAsked(), addressAsks + 1);   // asked again, never the last one reused

    // Lost again, and this time the user gives up: the room is left.
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    alertWith(QStringLiteral("断开连接了, 是否要重连"))->dismissWithClickedButtonIndex(1, false);
    EXPECT_TRUE(waitFor([] { return !VideoLivingViewController::isRunning(); }));
}

// Another user's program listens on the room server's port while it is down. The room is told
// the room server is unavailable, and offers to connect again as when the connection fails: it
// never goes there with its ticket or the room's password. Once the room server is back, 重连
// asks again and joins.
TEST_F(RoomTimersTest, AnUnprovenRoomServerIsUnavailableAndTheRoomOffersToReconnect) {
    startServers();
    const int port = sig_->port();
    sig_->stop();
    auto squatter = std::make_unique<ForgedSignallingServer>();
    ASSERT_TRUE(squatter->start(port));
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1002"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(waitFor([&] {
        steps(0.25);
        return alertWith(QStringLiteral("断开连接了, 是否要重连")) != nullptr;
    })) << tips_.join(u',').toStdString();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_server_unavailable.png")));
    EXPECT_FALSE(squatter->heard().contains("cmd=login")) << squatter->heard().left(300).constData();
    EXPECT_FALSE(squatter->heard().contains("livesig=")) << "no ticket reached it";

    squatter.reset();
    ASSERT_TRUE(sig_->start(port));
    const int joins = int(linesOf("join").size());
    uitest::tapView(alertWith(QStringLiteral("断开连接了, 是否要重连"))->buttonAtIndex(0));
    ASSERT_TRUE(waitFor([&] { return int(linesOf("join").size()) > joins; }));
}

// The room server dies during a visit to a password room and another user's program takes its
// port. 重连 goes nowhere the API server cannot vouch for: the squatter hears no login, ticket or
// password, and the room offers to connect again. With the room server back, 重连 rejoins.
TEST_F(RoomTimersTest, ReconnectingAsksTheApiServerSoASquatterOnThePortHearsNothing) {
    startServers();
    loginAs(QStringLiteral("12"));
    const QString password = QStringLiteral("s3cret & more");
    LiveRoomPasswords::store(QStringLiteral("12"), QStringLiteral("1002"), password);
    VideoLivingViewController *room = open(QStringLiteral("1002"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(waitJoined(room)) << tips_.join(u',').toStdString();
    ASSERT_EQ(lastArg("join", QStringLiteral("password")), password);
    const int port = sig_->port();
    const int addressAsks = requestsTo(QStringLiteral("/api/content/live/sigserver"));

    sig_->stop();
    auto squatter = std::make_unique<ForgedSignallingServer>();
    ASSERT_TRUE(squatter->start(port));
    auto askedToReconnect = [&] {
        return waitFor([&] {
            steps(0.25);
            return alertWith(QStringLiteral("断开连接了, 是否要重连")) != nullptr;
        });
    };
    ASSERT_TRUE(askedToReconnect());
    EXPECT_FALSE(room->isSocketConnect());

    auto addressAsked = [&] { return requestsTo(QStringLiteral("/api/content/live/sigserver")); };
    uitest::tapView(alertWith(QStringLiteral("断开连接了, 是否要重连"))->buttonAtIndex(0));
    ASSERT_TRUE(waitFor([&] {
        steps(0.25);
        return addressAsked() > addressAsks || squatter->heard().contains("cmd=join");
    }));
    EXPECT_EQ(addressAsked(), addressAsks + 1) << "重连 asks the API server where the room server is";
    auto squatterHeardNothing = [&] {
        const QByteArray heard = squatter->heard();
        EXPECT_FALSE(heard.contains("cmd=login")) << heard.left(300).constData();
        EXPECT_FALSE(heard.contains("livesig=")) << "no ticket reached it";
        EXPECT_FALSE(heard.contains("s3cret")) << "nor the room's password";
    };
    squatterHeardNothing();
    ASSERT_TRUE(askedToReconnect()) << tips_.join(u',').toStdString();
    steps(1.0);
    squatterHeardNothing();
    EXPECT_FALSE(room->isSocketConnect());

    squatter.reset();
    ASSERT_TRUE(sig_->start(port));
    uitest::tapView(alertWith(QStringLiteral("断开连接了, 是否要重连"))->buttonAtIndex(0));
    ASSERT_TRUE(waitJoined(room)) << tips_.join(u',').toStdString();
    EXPECT_EQ(lastArg("join", QStringLiteral("password")), password);
}

// A connection the server cuts by a limit is told why, and the room says it. Ten minutes in no
// room (the server does not know the room asked for) is said in a toast, and the room offers to
// connect again; my account's newer logins elsewhere taking this one's place end the visit with
// that reason.
TEST_F(RoomTimersTest, AConnectionCutByALimitSaysWhy) {
    startServers();
    sig_->freezeClock();
    loginAs(QStringLiteral("12"));
    open(QStringLiteral("1999"));
    ASSERT_TRUE(waitFor([&] { return tips_.contains(QStringLiteral("该房间不存在")); }));
    steps(3.0);   // that toast has gone
    sig_->advanceClock(600);
    ASSERT_TRUE(waitFor([&] {
        steps(0.25);
        return alertWith(QStringLiteral("断开连接了, 是否要重连")) != nullptr;
    }));
    const QString silent = QStringLiteral("长时间没有进入房间，已断开连接");
    EXPECT_TRUE(tips_.contains(silent)) << tips_.join(u',').toStdString();
    EXPECT_NE(toastBox(silent), nullptr) << "still to be read over the question";
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_cut_silent_in_no_room.png")));
    uitest::tapView(alertWith(QStringLiteral("断开连接了, 是否要重连"))->buttonAtIndex(1));
    ASSERT_TRUE(waitFor([] { return !VideoLivingViewController::isRunning(); }));
    fnd::drainMainQueue();

    tips_.clear();
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_TRUE(room && waitJoined(room));
    std::vector<std::unique_ptr<SigPeer>> devices;
    for (int i = 1; i <= 8; ++i) {
        devices.push_back(std::make_unique<SigPeer>());
        const QString ticket = sv::sig::LiveTicket::make(sig_->livesig(), QStringLiteral("12"), QDateTime::currentSecsSinceEpoch() + 3600 + i);
        ASSERT_FALSE(devices.back()->connectAndLogin(sig_->port(), ticket, QStringLiteral("12")).isEmpty());
    }
    ASSERT_TRUE(waitFor([] { return !VideoLivingViewController::isRunning(); }));
    EXPECT_TRUE(tips_.contains(QStringLiteral("您的账号在其他设备登录了"))) << tips_.join(u',').toStdString();
    EXPECT_EQ(alertWith(QStringLiteral("断开连接了, 是否要重连")), nullptr);
}

TEST_F(RoomTimersTest, ANetworkChangeBeforeTheJoinAsksNothing) {
    loginAs(QStringLiteral("12"));
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_NE(room, nullptr);
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), 1);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_netWorkChanged"));
    EXPECT_EQ(room->netStatus(), 1);
    ASSERT_TRUE(waitJoined(room));
    EXPECT_EQ(alertWith(QStringLiteral("断开连接了, 是否要重连")), nullptr);
}

TEST_F(RoomTimersTest, ATurnOpensOnlyASongOfTheMusicFolder) {
    QTemporaryDir music, elsewhere;
    qputenv("SV_MUSIC_DIR", music.path().toUtf8());
    QFile inside(music.filePath(QStringLiteral("a.mp3"))), outside(elsewhere.filePath(QStringLiteral("b.mp3")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly) && outside.open(QIODevice::WriteOnly));
    inside.close();
    outside.close();
    const QString insideUrl = QUrl::fromLocalFile(inside.fileName()).toString();
    EXPECT_FALSE(LiveMicSong::musicFileFor(insideUrl).isEmpty());
    for (const QString &bad : {QUrl::fromLocalFile(outside.fileName()).toString(), music.path() + QStringLiteral("/../") +
                                   QFileInfo(elsewhere.path()).fileName() + QStringLiteral("/b.mp3"),
                               QStringLiteral("file:///etc/passwd"), QStringLiteral("ipod:/dev/zero"), QStringLiteral("http://h/a.mp3")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(LiveMicSong::fromOpenMic(bad), nullptr);
    }
    auto song = LiveMicSong::fromOpenMic(insideUrl);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->bzid(), "-1");
    EXPECT_EQ(LiveMicSong::fromOpenMic(QStringLiteral("424242")), nullptr);   // no such download
    qunsetenv("SV_MUSIC_DIR");
}

}  // namespace
