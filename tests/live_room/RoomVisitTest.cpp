// What a visit to a room asks of the servers and shows with their answers: the gift catalogue
// from the first moment, the gift rule again at each appearance, the network's word on video,
// the singer's album behind an audio turn, a family application counted on the menu, and my own
// entry from another device refreshing my avatar.

#include "RoomTestEnv.h"
#include "SigPeer.h"

#include "Account.h"
// The sheet view of the UI layer (the model has a class of the same name).
#include "../../src/platform/ui/ActionSheet.h"
#include "ApiTestSupport.h"
#include "ChatTableView.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "Image.h"
#include "KBaseViewController.h"
#include "NavigationController.h"
#include "Notification.h"
#include "PhotoSlideshow.h"
#include "Room.h"
#include "RoomLyricView.h"
#include "SVSocketMessage.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "Session.h"
#include "SocketUser.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "AlertView.h"
#include "VideoLivingViewController.h"
#include "Button.h"
#include "GiftAnimationView.h"
#include "GiftBannerQueue.h"
#include "GiftShowRule.h"
#include "LiveTicket.h"
#include "RoomGiftStage.h"
#include "RoomLyricView.h"
#include "CLyricParser.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "Song.h"
#include "SongQueue.h"
#include "UiTestSupport.h"

#include <QElapsedTimer>
#include <QImage>
#include <QUrl>
#include <QUrlQuery>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>

using namespace roomtest;

namespace {

class RoomVisitTest : public RoomTest {
protected:
    void TearDown() override {
        DeviceInformation::setCoreCountOverride(0);
        RoomTest::TearDown();
    }
    static QStringList texts(const ChatTableView *list) {
        QStringList out;
        for (const auto &l : list->chatArray())
            out << l->text;
        return out;
    }
    // The API server keeps its state (accounts, albums) in a folder of this test.
    void statefulServers() {
        startServers();
        ASSERT_TRUE(api_->setDataDir(sv::test::tempDir() + QStringLiteral("/visitstate")));
    }
    // I (12) listen in room 1001 while 13 (`singer`) sings an audio turn there; null when that
    // fails (the test failed).
    VideoLivingViewController *listenToAnAudioTurn(SigPeer &singer, QString *mid = nullptr) {
        statefulServers();
        VideoLivingViewController *room = joined(QStringLiteral("12"));
        singsAudio(singer, QStringLiteral("13"), mid);
        const bool heard = room && waitFor([&] {
            return room->onMicUser() && room->onMicUser()->uid == QLatin1String("13") && room->mediaType() == 2;
        });
        EXPECT_TRUE(heard);
        return heard ? room : nullptr;
    }
    // As listenToAnAudioTurn, once the singer's album shows behind his turn: two pictures, loaded.
    VideoLivingViewController *seeTheAlbumOfAnAudioTurn(SigPeer &singer, QString *mid) {
        VideoLivingViewController *room = listenToAnAudioTurn(singer, mid);
        const bool shown = room && waitFor([&] {
            const auto views = room->photoShow()->imageViews();
            return views.size() == 2 && std::all_of(views.begin(), views.end(), [](UIAsyncImageView *v) {
                       return !v->image().isNull() && !v->image().isPlaceholder();
                   });
        });
        EXPECT_TRUE(shown) << (room ? room->photoShow()->imageViews().size() : 0) << " pictures";
        return shown ? room : nullptr;
    }
    // Another user comes into room 1001, takes the mic with an audio song and announces it.
    void singsAudio(SigPeer &peer, const QString &uid, QString *mid = nullptr) {
        ASSERT_TRUE(peer.enter(sig_->port(), sig_->livesig(), uid, QStringLiteral("1001")));
        const QString given = peer.takeMic(QStringLiteral("1001"), "bzid=20001&cdata=1&media=audio").value("mid").toString();
        ASSERT_FALSE(given.isEmpty());
        if (mid)
            *mid = given;
        ASSERT_FALSE(peer.command(QStringLiteral("cmd=media&uid=%1&room=1001&media=audio&network=wifi").arg(uid).toUtf8()).isEmpty());
    }
};

}  // namespace

// The first room after start: the catalogue comes from the bundle at once, so a gift that
// arrives before the server's catalogue shows its name.
TEST_F(RoomVisitTest, AGiftArrivingBeforeTheServersCatalogueShowsItsName) {
    startServers();
    {
        // The server's catalogue does not come while the test runs.
        sv::dev::DevServer::Reply held;
        held.status = 503;
        held.body = "{}";
        held.delayMs = 60000;   // answered only when the server stops
        for (const char *method : {"GET", "POST"})
            api_->setRoute(QString::fromLatin1(method), sv::test::apiPath(QStringLiteral("content.live.giftlist")),
                           [held](const sv::dev::DevServer::Request &) { return held; });
    }
    loginAs(QStringLiteral("13"));
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_NE(room, nullptr);
    // Before any answer: the bundle's catalogue.
    const fnd::Value known = Session::sharedSession()->cacheMemValue(QStringLiteral("gift_dict"));
    EXPECT_EQ(known.dictionaryForKey(QStringLiteral("2")).QVMStringForKey(QStringLiteral("name")), QStringLiteral("掌声"));
    ASSERT_TRUE(waitJoined(room));

    sig_->push(QStringLiteral("changemic"),
               QJsonObject{{"up", QJsonObject{{"uid", "12"}, {"name", "听众甲"}, {"gender", "1"}, {"media", "audio"}}},
                           {"banzou", QJsonObject{{"bzid", "20001"}, {"name", "月亮代表我的心"}, {"bztime", "225000"}}},
                           {"action", "0"}});
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String("12"); }));
    sig_->push(QStringLiteral("gift"), QJsonObject{{"from", QJsonObject{{"uid", "11"}, {"name", "Owner Two"}}},
                                                   {"to", QJsonObject{{"uid", "12"}, {"name", "听众甲"}}},
                                                   {"gid", "2"}, {"content", "10"}});
    ASSERT_TRUE(waitFor([&] {
        return std::any_of(room->publicChatTableView()->chatArray().begin(), room->publicChatTableView()->chatArray().end(),
                           [](const auto &l) { return l->gid == QLatin1String("2"); });
    }));
    EXPECT_TRUE(texts(room->publicChatTableView()).contains(QStringLiteral("送给 听众甲 一个掌声")))
        << texts(room->publicChatTableView()).join(u'|').toStdString();
}

// The gift display rule is asked again whenever the room shows again, not only at entry.
TEST_F(RoomVisitTest, TheGiftRuleIsAskedAgainAtEachAppearance) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    const QString rule = sv::test::apiPath(QStringLiteral("content.live.roomparam"));
    ASSERT_TRUE(waitFor([&] { return requestsTo(rule) == 1; }));
    common::pushView(room, new KBaseViewController);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
    nav_.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() == room; }));
    EXPECT_TRUE(waitFor([&] { return requestsTo(rule) == 2; })) << requestsTo(rule);
}

// A queue-mode room asks its rule again when it shows again, and the server is slow to answer:
// the rule known stays in force meanwhile. A gift to the singer at or above the price limit goes
// to the banner queue, not to the pop-up animation; one under it is only listed; the next singer
// empties the queue.
TEST_F(RoomVisitTest, TheKnownGiftRuleHoldsWhileTheRoomAsksItAgain) {
    startServers();
    std::atomic<int> asked{0};
    api_->setRoute(QStringLiteral("*"), sv::test::apiPath(QStringLiteral("content.live.roomparam")),
                   [&asked](const sv::dev::DevServer::Request &) {
                       sv::dev::DevServer::Reply reply;
                       reply.body = R"({"result":{"gift":{"mode":"1","time":"3","minmoney":"5"},"freegift_freq":"60"}})";
                       if (asked.fetch_add(1) > 0)
                           reply.delayMs = 60000;   // the second answer comes only when the server stops
                       return reply;
                   });
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    RoomGiftStage *stage = room->giftStage();
    GiftBannerQueue *queue = stage->queue();
    ASSERT_TRUE(waitFor([&] { return queue->isQueueMode() && queue->ruleRequest() && !queue->ruleRequest()->isStarted(); }));
    auto changeMic = [&](const char *uid) {
        sig_->push(QStringLiteral("changemic"),
                   QJsonObject{{"up", QJsonObject{{"uid", uid}, {"name", "歌手"}, {"gender", "1"}, {"media", "audio"}}},
                               {"banzou", QJsonObject{{"bzid", "20001"}, {"name", "月亮代表我的心"}, {"bztime", "225000"}}},
                               {"action", "0"}});
        return waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String(uid); });
    };
    ASSERT_TRUE(changeMic("13"));
    // The room shows again: the rule is asked, and its answer is held.
    common::pushView(room, new KBaseViewController);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() != room; }));
    nav_.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return asked.load() == 2 && queue->ruleRequest()->isStarted(); }));

    const std::size_t lines = room->publicChatTableView()->chatArray().size();
    auto give = [&](const char *gid) {
        sig_->push(QStringLiteral("gift"), QJsonObject{{"from", QJsonObject{{"uid", "11"}, {"name", "Owner Two"}}},
                                                       {"to", QJsonObject{{"uid", "13"}, {"name", "歌手"}}},
                                                       {"gid", gid}, {"content", "10"}});
    };
    give("2");   // 10, at the limit: the banner loop starts with it
    give("2");   // waits for the next round
    give("3");   // 1, under the limit: listed only
    ASSERT_TRUE(waitFor([&] { return room->publicChatTableView()->chatArray().size() >= lines + 3; }));
    EXPECT_TRUE(queue->isQueueMode());
    EXPECT_TRUE(queue->giftShow);
    EXPECT_EQ(queue->queueLength(), 1);
    EXPECT_TRUE(stage->animationView()->cheapArray().empty() && stage->animationView()->expensiveArray().empty())
        << "nothing pops up in a queue-mode room";
    ASSERT_TRUE(changeMic("14"));
    EXPECT_EQ(queue->queueLength(), 0) << "the next singer's turn starts with an empty queue";
}

struct LateJoinCase {
    const char *name;
    const char *rid;
    bool show;                 // the singer picks his song on the mic, 4 s after his media
    qint64 leftMs;             // of the song, 10 s after the media
    const char *labelAfter1s;  // the room's clock one tick after the join
    int lyricMs;               // where the lyric stands while the singer's sound is 10 s in
};

void PrintTo(const LateJoinCase &c, std::ostream *os) { *os << c.name; }

class RoomLateJoinTest : public RoomVisitTest, public ::testing::WithParamInterface<LateJoinCase> {};

// Somebody who enters during a turn sees the clock and the lyric of those present, who started
// both at the singer's media: the singer's 30 s count-down before it counts in neither, and in a
// show room, whose clock shows the show's time, the song the singer picked later starts where it
// did for them.
TEST_P(RoomLateJoinTest, ALateJoinerSeesTheClockAndLyricOfThosePresent) {
    const LateJoinCase &c = GetParam();
    startServers();
    const QString rid = QString::fromLatin1(c.rid);
    {
        SigPeer api;
        ASSERT_TRUE(api.open(sig_->port()));
        const QByteArray songs = QUrl::toPercentEncoding(QStringLiteral(R"({"20011":{"name":"麦田边","singer":"木子","bztime":"180000"}})"));
        ASSERT_EQ(QJsonDocument::fromJson(api.apiCommand(sig_->livesig(), "cmd=putsongs&songs=" + songs))
                      .object().value("error").toInt(-1),
                  0);
    }
    sig_->freezeClock();
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), rid));
    const QString mid =
        singer.takeMic(rid, c.show ? "bzid=&cdata=&media=audio" : "bzid=20001&bztime=225000&media=audio").value("mid").toString();
    ASSERT_FALSE(mid.isEmpty());
    sig_->advanceClock(30);
    ASSERT_FALSE(singer.command("cmd=media&uid=13&room=" + rid.toUtf8() + "&media=audio&network=wifi").isEmpty());
    sig_->advanceClock(4);
    if (c.show) {
        ASSERT_FALSE(singer.command("cmd=banzou&uid=13&room=2001&bzid=20011&mid=" + mid.toUtf8()).isEmpty());
    }
    sig_->advanceClock(6);

    media_->currentTime = 10.0;   // the singer's sound, as its packets tell
    VideoLivingViewController *room = joined(QStringLiteral("12"), rid);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->onMicUser() && room->onMicUser()->uid == QLatin1String("13"));
    EXPECT_EQ(VideoLivingViewController::nowMs() - room->onMicUserEscapeTime(), 10000) << "the show started at the media";
    EXPECT_EQ(room->onMicUserLeftTime(), double(c.leftMs));
    steps(1.0);
    EXPECT_EQ(room->songTimeLabel()->text(), QString::fromLatin1(c.labelAfter1s));
    EXPECT_EQ(room->lyricView()->lyricScrollView()->schedule(), c.lyricMs);
}

INSTANTIATE_TEST_SUITE_P(RoomKinds, RoomLateJoinTest,
                         ::testing::Values(LateJoinCase{"UserRoom", "1001", false, 215000, "03:34", 10000},
                                           LateJoinCase{"ShowRoom", "2001", true, 174000, "00:11", 6000},
                                           LateJoinCase{"MatchRoom", "1005", false, 215000, "03:34", 10000}),
                         [](const ::testing::TestParamInfo<LateJoinCase> &i) { return std::string(i.param.name); });

// A show room's singer takes the mic without a song, then picks 麦田边: a listener present and one
// who comes later both show its words, none before he picks it, and none once it ends.
TEST_F(RoomVisitTest, AShowRoomsListenersSeeTheWordsOfTheSongTheSingerPicked) {
    statefulServers();
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("2001"));
    ASSERT_NE(room, nullptr);
    // The library's songs, as the API server told the signalling server when the room asked it.
    QString bzid;
    for (const QByteArray &line : linesOf("putsongs")) {
        const QJsonObject songs = QJsonDocument::fromJson(QUrlQuery(QString::fromUtf8(line)).queryItemValue(QStringLiteral("songs"), QUrl::FullyDecoded).toUtf8()).object();
        for (auto it = songs.begin(); it != songs.end(); ++it)
            if (it.value().toObject().value("name").toString() == QStringLiteral("麦田边"))
                bzid = it.key();
    }
    ASSERT_FALSE(bzid.isEmpty());
    RoomLyricView *lyrics = room->lyricView();
    auto title = [&] {
        const CLyricParser *parser = lyrics->lyricScrollView()->lyricParser();
        return lyrics->lyricStatus() == 1 && parser ? QString::fromStdString(parser->info.title) : QString();
    };

    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("2001")));
    const QString mid = singer.takeMic(QStringLiteral("2001"), "bzid=&cdata=&media=audio").value("mid").toString();
    ASSERT_FALSE(mid.isEmpty());
    ASSERT_FALSE(singer.command("cmd=media&uid=13&room=2001&media=audio&network=wifi").isEmpty());
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String("13") && room->isTimerRunning(); }));
    steps(1.0);
    EXPECT_NE(lyrics->lyricStatus(), 1) << "no song yet, no words: " << title().toStdString();
    const QUrl lyricUrl(ModelSupport::staticURL(QStringLiteral("content.url.lyric"), fnd::Value{{"bzid", "1"}}));
    for (const auto &r : sv::test::requestsTo(*api_, lyricUrl.path()))
        EXPECT_FALSE(r.queryValue(QStringLiteral("bzid")).isEmpty()) << "a lyric asked for no song";

    ASSERT_FALSE(singer.command("cmd=banzou&uid=13&room=2001&bzid=" + bzid.toUtf8() + "&mid=" + mid.toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return title() == QStringLiteral("麦田边"); })) << title().toStdString();
    EXPECT_EQ(room->onMicUser()->banzou->name, QStringLiteral("麦田边"));

    // Somebody who comes later.
    room->cancelPerformAndLeave();
    ASSERT_TRUE(waitFor([&] { return !VideoLivingViewController::isRunning(); }));
    room = joined(QStringLiteral("14"), QStringLiteral("2001"));
    ASSERT_NE(room, nullptr);
    lyrics = room->lyricView();
    ASSERT_TRUE(waitFor([&] { return title() == QStringLiteral("麦田边"); })) << title().toStdString();

    // The song ends; the singer stays without one.
    ASSERT_FALSE(singer.command("cmd=banzou&uid=13&room=2001&bzid=0&mid=" + mid.toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return lyrics->lyricStatus() == RoomLyricView::kNoLyric; })) << title().toStdString();
}

struct NetworkWordCase {
    const char *name;
    bool cameraGranted;
    int cores;
    bool told;
};

void PrintTo(const NetworkWordCase &c, std::ostream *os) { *os << c.name; }

class RoomNetworkWordTest : public RoomVisitTest, public ::testing::WithParamInterface<NetworkWordCase> {};

// A video show joined over a network that may not carry video: a device that could show it is
// told why only sound plays, whether or not the camera may be used; a device that can show no
// video at all is not.
TEST_P(RoomNetworkWordTest, AVideoShowOnACellularNetworkIsExplainedByTheDevicesVideo) {
    const NetworkWordCase &c = GetParam();
    DeviceInformation::setCoreCountOverride(c.cores);
    startServers();
    Session::sharedSession()->setCacheMemValue(QStringLiteral("netWork"), 1);
    Session::sharedSession()->setCacheMemValue(QStringLiteral("showVideo3G"), false);
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1001")));
    ASSERT_FALSE(singer.takeMic(QStringLiteral("1001"), "bzid=20001&cdata=1&media=video").isEmpty());
    DeviceAccess::setGranted(c.cameraGranted);
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(room->onMicUser() && room->onMicUser()->isVideo());
    EXPECT_EQ(room->mediaType(), 2);
    EXPECT_EQ(tips_.contains(QStringLiteral("在2G/3G网络环境下，暂不支持视频功能")), c.told) << tips_.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Devices, RoomNetworkWordTest,
                         ::testing::Values(NetworkWordCase{"CameraRefused", false, 4, true},
                                           NetworkWordCase{"CameraGranted", true, 4, true},
                                           NetworkWordCase{"OneCore", true, 1, false}),
                         [](const ::testing::TestParamInfo<NetworkWordCase> &i) { return std::string(i.param.name); });

// An audio turn shows the singer's album from the API server behind the lyric; a singer with an
// empty album leaves the plain video area.
TEST_F(RoomVisitTest, AnAudioTurnShowsTheSingersAlbumOrThePlainAreaWithoutOne) {
    SigPeer singer;
    QString mid;
    VideoLivingViewController *room = seeTheAlbumOfAnAudioTurn(singer, &mid);
    ASSERT_NE(room, nullptr);
    PhotoSlideshow *show = room->photoShow();
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_audio_turn_photos.png")));
    ASSERT_FALSE(singer.command(QStringLiteral("cmd=cancelmic&uid=13&room=1001&mid=%1&touid=13&action=1").arg(mid).toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
    const QString album = sv::test::apiPath(QStringLiteral("content.album.user_album"));
    const int asked = requestsTo(album);
    SigPeer newcomer;
    singsAudio(newcomer, QStringLiteral("42"));
    ASSERT_TRUE(waitFor([&] { return room->onMicUser() && room->onMicUser()->uid == QLatin1String("42"); }));
    // The empty album's answer handled, not only asked for.
    ASSERT_TRUE(waitFor([&] {
        return requestsTo(album) > asked && room->anchorPhotoList() && !room->anchorPhotoList()->isStarted();
    }));
    steps(0.5);
    EXPECT_TRUE(show->imageViews().isEmpty());
}

// The mic comes to me after a singer whose album showed behind his audio turn: by the time my
// count-down shows, his pictures are gone from behind it.
TEST_F(RoomVisitTest, TheLastSingersAlbumIsGoneBeforeMyCountDownShows) {
    SigPeer singer;
    QString mid;
    VideoLivingViewController *room = seeTheAlbumOfAnAudioTurn(singer, &mid);
    ASSERT_NE(room, nullptr);
    // I queue with an audio song while he sings.
    auto song = RequestObj::makeShared<Song>();
    song->setBzid(QStringLiteral("77"));
    song->setName(QStringLiteral("Song 77"));
    song->setTimeInfo(QStringLiteral("225000"));
    SongQueue::shared().addDownloadSong(song);
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
    if (const auto sheets = ui::ActionSheet::visibleSheets(); !sheets.isEmpty())
        uitest::tapView(sheets.first()->buttonAtIndex(1));   // 音频
    ASSERT_TRUE(waitFor([&] { return lastArg("reqmic", QStringLiteral("uid")) == QLatin1String("12"); }));
    // He ends his turn: the mic is mine.
    ASSERT_FALSE(singer.command(QStringLiteral("cmd=cancelmic&uid=13&room=1001&mid=%1&action=7").arg(mid).toUtf8()).isEmpty());
    ASSERT_TRUE(waitFor([&] {
        if (room->countDownView())
            return true;
        steps(0.05);
        return false;
    }));
    const PhotoSlideshow *show = room->photoShow();
    EXPECT_TRUE(show->imageViews().isEmpty()) << show->imageViews().size() << " of his pictures behind my count-down";
    EXPECT_TRUE(show->photos().isEmpty());
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_countdown_after_album.png")));
    // Nothing of his album comes back while my count-down runs.
    steps(2.0);
    EXPECT_TRUE(show->imageViews().isEmpty());
}

// 重连 into a room whose turn ended while the connection was gone: the stage shows the room as it
// is, nobody singing, and not the last turn's lyric and singer's album under 当前没有人在表演.
TEST_F(RoomVisitTest, ARejoinWhereNobodySingsLeavesNothingOfTheLastTurn) {
    auto singer = std::make_unique<SigPeer>();
    VideoLivingViewController *room = listenToAnAudioTurn(*singer);
    ASSERT_NE(room, nullptr);
    RoomLyricView *lyrics = room->lyricView();
    ASSERT_TRUE(waitFor([&] {
        return room->isTimerRunning() && lyrics->lyricStatus() != RoomLyricView::kLoading && !room->photoShow()->photos().isEmpty();
    })) << lyrics->lyricStatus();
    ASSERT_TRUE(loseSignalling(QStringLiteral("12")));
    singer.reset();   // the singer goes while we are away, and his turn with him
    ui::AlertView *ask = alertWith(QStringLiteral("断开连接了, 是否要重连"));
    ASSERT_NE(ask, nullptr);
    ask->buttonAtIndex(0)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(waitJoined(room));
    steps(1.0);
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("room_rejoined_nobody_sings.png")));
    EXPECT_FALSE(room->onMicUser() && !room->onMicUser()->uid.isEmpty());
    EXPECT_EQ(lyrics->lyricStatus(), RoomLyricView::kLoading) << "the last song's lyric";
    EXPECT_TRUE(room->photoShow()->photos().isEmpty()) << "the last singer's album";
    EXPECT_TRUE(room->photoShow()->imageViews().isEmpty());
}

// An application to the family of the room is counted on the room menu's badge of its admins.
TEST_F(RoomVisitTest, AFamilyApplicationRaisesTheMenusCount) {
    Notification::sharedNotification()->intNewApplyFamilyCount = 0;
    // 12 is a deputy admin of family 501, whose room is 1006.
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1006"));
    ASSERT_NE(room, nullptr);
    auto badge = [&] {
        const auto badges = badgeView::badgesOf(room->moreButton2());
        return badges.isEmpty() ? QString() : badges.last()->badgeString();
    };
    EXPECT_EQ(badge(), QString());
    for (const char *count : {"1", "2"}) {
        sig_->push(QStringLiteral("family"), QJsonObject{{"op", "apply"}, {"uid", "14"}, {"nickname", "申请人"}});
        EXPECT_TRUE(waitFor([&] { return badge() == QLatin1String(count); })) << badge().toStdString();
    }
    EXPECT_EQ(Notification::sharedNotification()->intNewApplyFamilyCount, 2);
    Notification::sharedNotification()->intNewApplyFamilyCount = 0;
}

// My account entering the room from another device: my avatar may have changed there, so the
// one this device keeps goes and loads again.
TEST_F(RoomVisitTest, MyOwnEntryFromAnotherDeviceDropsMyCachedAvatar) {
    startServers();
    loginAs(QStringLiteral("12"));
    const QString face = api_->baseUrl() + QStringLiteral("/static/faces/3.jpg");
    Session::sharedSession()->account()->setFace(face);
    QImage pixels(8, 8, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    UIAsyncImageView::storeImage(ui::Image(pixels), face, false);
    VideoLivingViewController *room = open(QStringLiteral("1001"));
    ASSERT_TRUE(room && waitJoined(room));
    ASSERT_TRUE(UIAsyncImageView::isCachedForURL(face, false));
    SigPeer otherDevice;
    ASSERT_TRUE(otherDevice.enter(sig_->port(), sig_->livesig(), QStringLiteral("12"), QStringLiteral("1001")));
    EXPECT_TRUE(waitFor([&] { return !UIAsyncImageView::isCachedForURL(face, false); }));
    // Not a line of its own: I am in the room already.
    EXPECT_FALSE(texts(room->publicChatTableView()).join(u'|').contains(QStringLiteral("进入了房间")));
}
