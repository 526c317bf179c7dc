// A match room with both local servers, as its people meet it: a turn sung there ends with its
// score on the mic-change line, the singer's score panel shows the turn just sung with his place,
// 榜 opens the room's ranking with it, and 榜 never covers the lyric's lines.

#include "RoomTestEnv.h"

#include "Button.h"
#include "ChatTableView.h"
#include "Image.h"
#include "Label.h"
#include "LiveRoomRankCellView.h"
#include "LiveRoomRankViewController.h"
#include "LiverUserList.h"
#include "LiveCountDownView.h"
#include "LyricScrollView.h"
#include "LyricSplitedLine.h"
#include "ModelSupport.h"
#include "NotificationCenter.h"
#include "RoomLyricView.h"
#include "Song.h"
#include "SongQueue.h"
#include "NavigationController.h"
#include "RoomUserBar.h"
#include "SVSocketMessage.h"
#include "ScoreShowView.h"
#include "Screenshot.h"
#include "SigPeer.h"
#include "TableView.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UiTestSupport.h"
#include "VideoLivingViewController.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

using namespace roomtest;

class RoomMatchTest : public RoomTest {
protected:
    // The signalling server's library, as the API server tells it: two 60-second songs, 旧吉他 (11)
    // and 麦田边 (12). A turn is scored against the library's length of its song.
    void tellTheLibrary() {
        SigPeer link;
        ASSERT_TRUE(link.open(sig_->port()));
        const QByteArray songs = QJsonDocument(QJsonObject{
            {"11", QJsonObject{{"name", QStringLiteral("旧吉他")}, {"singer", QStringLiteral("木子")}, {"bztime", "60000"}}},
            {"12", QJsonObject{{"name", QStringLiteral("麦田边")}, {"singer", QStringLiteral("木子")}, {"bztime", "60000"}}},
        }).toJson(QJsonDocument::Compact);
        ASSERT_EQ(QJsonDocument::fromJson(link.apiCommand(sig_->livesig(), "cmd=putsongs&songs=" + QUrl::toPercentEncoding(QString::fromUtf8(songs))))
                      .object().value("error").toInt(-1), 0);
    }
    // `singer` (logged in as `uid` in room 1005) sings `seconds` of library song `bzid` and ends his
    // turn himself (完成了演唱).
    void singsATurn(SigPeer &singer, const QString &uid, const char *bzid, double seconds) {
        const QByteArray mid = singer.takeMic(QStringLiteral("1005"), "bzid=" + QByteArray(bzid)).value("mid").toString().toUtf8();
        ASSERT_FALSE(mid.isEmpty());
        ASSERT_FALSE(singer.command("cmd=media&uid=" + uid.toUtf8() + "&room=1005&media=audio").isEmpty());
        sig_->advanceClock(seconds);
        ASSERT_FALSE(singer.command("cmd=cancelmic&uid=" + uid.toUtf8() + "&room=1005&mid=" + mid + "&action=7").isEmpty());
    }
    // Where the lyric's lines are drawn now, on the window.
    static QList<QRectF> drawnLines(RoomLyricView *lyrics) {
        QList<QRectF> out;
        LyricScrollView *view = lyrics->lyricScrollView();
        for (const auto &item : view->drawPlan().lines) {
            const LyricSplitedLine &line = *view->lyricLines()[std::size_t(item.line)];
            out << view->convertRectToView(line.lyricLineDrawingRect(0, item.base, item.align), nullptr);
        }
        return out;
    }
    // The view and every view it lies in are shown.
    static bool onScreen(const ui::View *v) {
        for (; v; v = v->superview())
            if (v->isHidden() || v->alpha() <= 0.01)
                return false;
        return true;
    }
    // No line the lyric draws lies under 榜 or under the video switch, whichever shows.
    static void expectLinesClear(VideoLivingViewController *room) {
        ui::View::flushLayouts();
        const QList<QRectF> lines = drawnLines(room->lyricView());
        ASSERT_EQ(lines.size(), 2) << "both lines of the song are drawn";
        for (const ui::View *over : {static_cast<const ui::View *>(room->matchRankButton()),
                                     static_cast<const ui::View *>(room->userBar()->videoOffButton())}) {
            if (!onScreen(over))
                continue;
            const QRectF spot = over->convertRectToView(over->bounds(), nullptr);
            for (const QRectF &line : lines)
                EXPECT_FALSE(line.intersects(spot)) << "a line at y " << line.top() << "-" << line.bottom() << ", x " << line.left()
                                                    << "-" << line.right() << " under a button at y " << spot.top() << "-"
                                                    << spot.bottom();
        }
    }
    // Asks for the mic with song 73 (its lyric served by the API server) as the song list does, and
    // waits for my turn's count-down (演唱确认).
    bool queueForTheCountDown(VideoLivingViewController *room, const QByteArray &lyric) {
        auto song = RequestObj::makeShared<Song>();
        song->setBzid(QStringLiteral("73"));
        song->setName(QStringLiteral("Song 73"));
        song->setTimeInfo(QStringLiteral("225000"));
        song->setLyrcPath(api_->baseUrl() + QStringLiteral("/static/lyric73.lrc"));
        api_->setRaw(QStringLiteral("/static/lyric73.lrc"), 200, lyric, "text/plain; charset=utf-8");
        SongQueue::shared().addDownloadSong(song);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_reqmic"), song.get());
        return waitFor([&] {
            if (room->countDownView())
                return true;
            steps(0.05);
            return false;
        });
    }
    static bool listed(VideoLivingViewController *room, const QString &text) {
        for (const auto &line : room->publicChatTableView()->chatArray())
            if (line->text == text)
                return true;
        return false;
    }
};

// 榜 stands on the user bar's right end. The bars slide away 5 s after the join, so a person often
// clicks it after that: it stays where it is drawn and a click there opens the ranking, before the
// slide and after it.
TEST_F(RoomMatchTest, TheRankingButtonOpensTheRankingBeforeAndAfterTheBarsSlideAway) {
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1005"));
    ASSERT_NE(room, nullptr);
    // Where 榜 is drawn at the join: 16 pt left of the bar's right end and 22 pt below its top.
    RoomUserBar *bar = room->userBar();
    ui::View::flushLayouts();
    const QPointF spot = bar->convertPointToView(QPointF(bar->bounds().width() - 24, 22), nullptr);
    const auto drawnThere = [&] {
        ui::View::flushLayouts();
        // Its rose background near its corner (its white title is in the middle).
        const QColor c = nav_.window->renderImage(2.0).pixelColor(((spot - QPointF(13, 13)) * 2).toPoint());
        return c.red() > 150 && c.green() < 120 && c.blue() < 140;
    };
    ASSERT_TRUE(drawnThere());
    for (const bool slidAway : {false, true}) {
        SCOPED_TRACE(slidAway ? "after the bars slid away" : "right after the join");
        if (slidAway) {
            steps(6.0);
            ASSERT_TRUE(room->titleHasHidden());
        }
        EXPECT_TRUE(drawnThere());
        uitest::tap(nav_.window, spot);
        ASSERT_TRUE(waitFor([&] { return qobject_cast<LiveRoomRankViewController *>(nav_.nav->topViewController()) != nullptr; }));
        nav_.nav->popViewControllerAnimated(false);
        ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() == room; }));
    }
}

TEST_F(RoomMatchTest, ATurnIsScoredOnTheLineInThePanelAndInTheRanking) {
    startServers();
    ASSERT_TRUE(api_->setDataDir(sv::test::tempDir()));
    sig_->freezeClock();
    tellTheLibrary();
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1005"));
    ASSERT_NE(room, nullptr);

    // 听众乙 (13) sings half his song: 45 points, on everybody's line.
    SigPeer other;
    ASSERT_TRUE(other.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1005")));
    singsATurn(other, QStringLiteral("13"), "11", 30);
    ASSERT_TRUE(waitFor([&] { return listed(room, QStringLiteral("听众乙完成了演唱, 得分45")); }));
    EXPECT_EQ(room->scoreView(), nullptr) << "his panel is his own";

    // My own turn (sung from another connection of mine): the whole of 麦田边, 90 points, my best.
    SigPeer mine;
    ASSERT_TRUE(mine.enter(sig_->port(), sig_->livesig(), QStringLiteral("12"), QStringLiteral("1005")));
    singsATurn(mine, QStringLiteral("12"), "12", 60);
    ASSERT_TRUE(waitFor([&] { return room->scoreView() != nullptr; }));
    ScoreShowView *panel = room->scoreView();
    EXPECT_EQ(panel->songNameLabel()->text(), QStringLiteral("麦田边"));
    EXPECT_EQ(panel->scoreLabel()->text(), QStringLiteral("90"));
    EXPECT_EQ(panel->giftNumberLabel()->text(), QStringLiteral("0个"));
    // 96, 95, 93 and 91 are ahead of 90.
    EXPECT_EQ(panel->rankLabel()->text(), QStringLiteral("第5名"));
    // The face is round: its corners show the panel's white.
    ui::View::flushLayouts();
    const QImage shot = nav_.window->renderImage(2.0);
    const QRect face = pixelsOf(panel->headImageView());
    EXPECT_EQ(shot.pixelColor(face.topLeft() + QPoint(3, 3)), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(face.center()), QColor(Qt::white));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("match_score_panel.png")));
    uitest::tapView(panel->button(ScoreShowView::kClose));
    ASSERT_TRUE(waitFor([&] { return room->scoreView() == nullptr; }));

    // 榜, above the user bar's right end, opens the ranking: my best and place.
    uitest::tapView(room->matchRankButton());
    auto *ranking = qobject_cast<LiveRoomRankViewController *>(nav_.nav->topViewController());
    ASSERT_NE(ranking, nullptr);
    ASSERT_TRUE(waitFor([&] { return ranking->roomRankList() && !ranking->roomRankList()->isStarted() && ranking->roomRankList()->rankUser; }));
    ranking->viewForHeaderInSection(ranking->roomRankTableView(), 0);
    EXPECT_EQ(ranking->rankNumber()->text(), QStringLiteral("第5名"));
    EXPECT_EQ(ranking->scoreHeader()->text(), QStringLiteral("最高得分：90"));
    auto *fifth = dynamic_cast<LiveRoomRankCellView *>(
        ranking->cellForRowAtIndexPath(ranking->roomRankTableView(), ui::IndexPath::make(4, 0)));
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(fifth->rankCellScore()->text(), QStringLiteral("最高得分: 90"));
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("match_ranking.png")));
}

// The lyric's second line ends against the screen's right edge, where 榜 stands: a listener sees
// both lines clear of it while the bars show and after they slid away, and so does the singer
// through his own turn, each driven through the signalling server.
TEST_F(RoomMatchTest, TheRankingButtonLeavesTheLyricsLinesClear) {
    startServers();
    const QByteArray lyric = "[00:01.00]左边的第一句歌词唱起来\n[00:04.00]右边第二句一直唱到最右边\n[00:07.00]第三句\n";
    const QUrl url(ModelSupport::staticURL(QStringLiteral("content.url.lyric"), fnd::Value{{"bzid", "9"}}));
    api_->setRaw(url.path(), 200, lyric, "text/plain; charset=utf-8");
    VideoLivingViewController *room = joined(QStringLiteral("12"), QStringLiteral("1005"));
    ASSERT_NE(room, nullptr);

    // 听众乙 (13) sings song 9.
    SigPeer other;
    ASSERT_TRUE(other.enter(sig_->port(), sig_->livesig(), QStringLiteral("13"), QStringLiteral("1005")));
    const QByteArray mid = other.takeMic(QStringLiteral("1005"), "bzid=9&name=x&bztime=60000").value("mid").toString().toUtf8();
    ASSERT_FALSE(mid.isEmpty());
    ASSERT_FALSE(other.command("cmd=media&uid=13&room=1005&media=audio").isEmpty());
    ASSERT_TRUE(waitFor([&] {
        return room->onMicUser() && room->onMicUser()->uid == "13" && room->isTimerRunning() && room->lyricView()->lyricStatus() == 1;
    }));
    media_->currentTime = 1.5;
    steps(1.0);
    {
        SCOPED_TRACE("a listener, the bars shown");
        ASSERT_TRUE(onScreen(room->matchRankButton()));
        expectLinesClear(room);
    }
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("match_listener_lyric.png")));
    steps(6.0);
    {
        SCOPED_TRACE("a listener, the bars slid away");
        ASSERT_TRUE(room->titleHasHidden());
        expectLinesClear(room);
    }

    // His turn ends; mine (from the song's own lyric file) comes, and I sing it.
    ASSERT_FALSE(other.command("cmd=cancelmic&uid=13&room=1005&mid=" + mid + "&action=7").isEmpty());
    ASSERT_TRUE(waitFor([&] { return !room->onMicUser(); }));
    ASSERT_TRUE(queueForTheCountDown(room, lyric));
    uitest::tapView(room->countDownView()->buttonWithTag(1));
    ASSERT_TRUE(waitFor([&] { return room->mode() == 0 && room->lyricView()->lyricStatus() == 1; }));
    media_->currentTime = 1.5;
    media_->last->fireEngineStatus(2);
    steps(0.5);
    {
        SCOPED_TRACE("the singer");
        expectLinesClear(room);
    }
    ui::Screenshot::save(nav_.window, artifact(QStringLiteral("match_singer_lyric.png")));
}

// My turn comes and I give it up (放弃) at its count-down, before singing a note: no score on the
// room's line, no score panel, and no place in the room's ranking.
TEST_F(RoomMatchTest, ATurnGivenUpAtTheCountDownHasNoScorePanelOrPlace) {
    startServers();
    ASSERT_TRUE(api_->setDataDir(sv::test::tempDir()));
    // 听众乙 (13) has never sung in this room.
    VideoLivingViewController *room = joined(QStringLiteral("13"), QStringLiteral("1005"));
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(queueForTheCountDown(room, "[00:01.00]第一句\n"));
    // 放弃 takes taps once the panel has stood a moment.
    steps(2.0);
    ui::Button *giveUp = room->countDownView()->buttonWithTag(3);
    ASSERT_NE(giveUp, nullptr);
    ASSERT_TRUE(giveUp->isEnabled());
    uitest::tapView(giveUp);
    const auto ended = [&] {
        for (const auto &line : room->publicChatTableView()->chatArray())
            if (line->text.contains(QStringLiteral("结束了自己的演唱")))
                return line->text;
        return QString();
    };
    ASSERT_TRUE(waitFor([&] { return !ended().isEmpty() && !room->onMicUser(); }));
    EXPECT_FALSE(ended().contains(QStringLiteral("得分"))) << ended().toStdString();

    // The ranking, opened from 榜: I have no place.
    uitest::tapView(room->matchRankButton());
    auto *ranking = qobject_cast<LiveRoomRankViewController *>(nav_.nav->topViewController());
    ASSERT_NE(ranking, nullptr);
    ASSERT_TRUE(waitFor([&] { return ranking->roomRankList() && !ranking->roomRankList()->isStarted() && ranking->roomRankList()->rankUser; }));
    ranking->viewForHeaderInSection(ranking->roomRankTableView(), 0);
    EXPECT_EQ(ranking->rankNumber()->text(), QStringLiteral("未上榜"));
    for (const auto &u : ranking->roomRankList()->userList)
        EXPECT_NE(u->uid, QStringLiteral("13"));
    nav_.nav->popViewControllerAnimated(false);
    ASSERT_TRUE(waitFor([&] { return nav_.nav->topViewController() == room; }));
    EXPECT_EQ(room->scoreView(), nullptr);
    EXPECT_EQ(requestsTo(QStringLiteral("/api/content/live/songscore")), 0) << "nothing asked for a panel";
}

}  // namespace
