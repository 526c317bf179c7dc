// The API server and the room signalling server together, as two people in a room meet them: a
// gift bought over HTTP reaches everybody in the room in the shape the app reads, and the room
// names people and songs as the API server holds them.

#include "ApiStateFixture.h"
#include "DevDatabase.h"
#include "LiveSignalRoutes.h"
#include "LiveTicket.h"
#include "SigPeer.h"
#include "SigServer.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <thread>
#include <vector>

namespace sv::dev::test {
namespace {

class RoomGiftSignalTest : public ApiStateFixture {
protected:
    static inline const QString kApiSig = QStringLiteral("api-server-only");
    void SetUp() override {
        ApiStateFixture::SetUp();
        // As the run script starts them: the API server's commands carry a signature of their own.
        sig.setApiSig(kApiSig);
        ASSERT_TRUE(sig.start());
        installLiveSignalRoutes(*server, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig(), kApiSig);
    }
    static QJsonObject json(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }
    QString nickname(const char *uid) {
        return call(std::string("/api/content/user/info?uid=") + uid).value("result").toObject().value("nickname").toString();
    }
    // Songs of the library (at most `count`, each another): their ids and names.
    QList<std::pair<QString, QString>> songs(int count) {
        QList<std::pair<QString, QString>> found;
        sv::test::forEachJsonValue(call("/api/content/hot/banzou?rn=10"), [&](const QJsonValue &v) {
            const QJsonObject o = v.toObject();
            const QString bzid = o.value("bzid").toString();
            if (found.size() < count && !bzid.isEmpty() && !o.value("name").toString().isEmpty() &&
                std::none_of(found.begin(), found.end(), [&](const auto &f) { return f.first == bzid; }))
                found.append({bzid, o.value("name").toString()});
        });
        return found;
    }
    std::pair<QString, QString> aSong() { return songs(1).value(0); }
    // A library song, once the API server has met the signalling server (it hands out its
    // address then); nothing before.
    std::pair<QString, QString> aSongOnTheLinkedServers() {
        if (call("/api/content/live/sigserver").value("result").toObject().value("addr").toString().isEmpty())
            return {};
        return aSong();
    }

    sv::sig::SigServer sig{sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath())};
};

TEST_F(RoomGiftSignalTest, AGiftBoughtInTheRoomReachesTheSingerAndEveryListenerByTheirNames) {
    const QString buyer = nickname(kMe), singerName = nickname("10");
    ASSERT_FALSE(buyer.isEmpty());
    ASSERT_FALSE(singerName.isEmpty());
    SigPeer singer, listener;
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "10", "1001"));
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), kMe, "1001"));

    const QJsonObject bought = call("/api/content/live/buygift", "touid=10&gid=2&giftcount=1&rid=1001&mesg=" +
                                                                    QUrl::toPercentEncoding(QStringLiteral("唱得好")).toStdString());
    ASSERT_FALSE(bought.contains("error")) << QJsonDocument(bought).toJson().toStdString();
    for (SigPeer *peer : {&singer, &listener}) {
        const QJsonObject gift = json(peer->waitForPush(QStringLiteral("gift")));
        ASSERT_FALSE(gift.isEmpty());
        EXPECT_EQ(gift.value("error").toInt(-1), 0);
        EXPECT_EQ(gift.value("gid").toString(), "2");
        EXPECT_EQ(gift.value("uid").toString(), kMe);
        EXPECT_EQ(gift.value("from").toObject().value("uid").toString(), kMe);
        EXPECT_EQ(gift.value("from").toObject().value("name").toString(), buyer) << "not \"user42\"";
        EXPECT_EQ(gift.value("to").toObject().value("uid").toString(), "10");
        EXPECT_EQ(gift.value("to").toObject().value("name").toString(), singerName);
        EXPECT_EQ(gift.value("text").toString(), QStringLiteral("唱得好"));
        EXPECT_EQ(gift.value("content").toString(), "10") << "掌声 costs 10 coins";
    }

    // A purchase refused (too few coins) tells the room nothing; a gift to a room nobody knows
    // is still bought.
    EXPECT_EQ(call("/api/content/live/buygift", "touid=10&gid=4&rid=1001").value("code").toInt(), 621);
    ASSERT_FALSE(call("/api/content/live/buygift", "touid=10&gid=1&rid=1001").contains("error"));
    EXPECT_EQ(json(singer.waitForPush(QStringLiteral("gift"))).value("gid").toString(), "1");
    EXPECT_FALSE(call("/api/content/live/buygift", "touid=10&gid=1&rid=999999").contains("error"));
}

TEST_F(RoomGiftSignalTest, TheRoomNamesTheSingerAndHisSongAsTheApiServerHoldsThem) {
    const auto [bzid, song] = aSong();
    ASSERT_FALSE(bzid.isEmpty());
    const QString me = nickname(kMe);
    // Asking for the signalling server's address is how the app enters a room.
    ASSERT_FALSE(call("/api/content/live/sigserver").value("result").toObject().value("addr").toString().isEmpty());
    SigPeer listener, singer;
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), "12", "1001"));
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), kMe, "1001"));
    // A song of the library is asked for by its id alone.
    const QJsonObject mine = singer.takeMic(QStringLiteral("1001"), "bzid=" + bzid.toUtf8() + "&cdata=7&media=audio");
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_EQ(mine.value("banzou").toObject().value("name").toString(), song);

    const QJsonObject queued = json(listener.waitForBroadcast(QStringLiteral("reqmic")));
    EXPECT_EQ(queued.value("user").toObject().value("name").toString(), me) << "what reads \"%1点播了%2\"";
    EXPECT_EQ(queued.value("banzou").toObject().value("name").toString(), song);
    EXPECT_EQ(queued.value("banzou").toObject().value("bzid").toString(), bzid);
    EXPECT_GT(queued.value("banzou").toObject().value("bztime").toString().toLongLong(), 0) << "the song's length";
    const QJsonObject turn = json(listener.waitForPush(QStringLiteral("changemic")));
    EXPECT_EQ(turn.value("up").toObject().value("name").toString(), me);
    EXPECT_EQ(turn.value("banzou").toObject().value("name").toString(), song);
}

// A match room's turn is scored as it ends: 90 points for the whole song by the part sung (its
// length the library's), a point for each 10 coins of gifts its singer got meanwhile. Everybody
// reads the score on the turn change; the API server answers the turn just sung and ranks the
// singer by his best. Turns of other rooms are not scored.
TEST_F(RoomGiftSignalTest, AMatchTurnIsScoredWithItsSongAndGiftsAndRanked) {
    const QList<std::pair<QString, QString>> library = songs(2);
    ASSERT_EQ(library.size(), 2);
    // Asking for the signalling server's address tells it the library's songs.
    ASSERT_FALSE(call("/api/content/live/sigserver").value("result").toObject().value("addr").toString().isEmpty());
    sig.freezeClock();
    SigPeer singer, listener;
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "13", "1005"));
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), kMe, "1005"));
    // 13 sings `part` of library song `bzid` in room `rid`; `gifts` of 掌声 (10 coins) are bought
    // for him meanwhile. Who came down, as the listener reads the turn change.
    auto turn = [&](const char *rid, const QString &bzid, double part, int gifts) {
        const QJsonObject opened = singer.takeMic(QLatin1String(rid), "bzid=" + bzid.toUtf8());
        EXPECT_FALSE(opened.isEmpty());
        const double length = opened.value("banzou").toObject().value("bztime").toString().toDouble() / 1000;
        EXPECT_GT(length, 0) << "the library's length";
        EXPECT_EQ(json(singer.command("cmd=media&room=" + QByteArray(rid) + "&media=audio")).value("error").toInt(-1), 0);
        sig.advanceClock(length * part);
        if (gifts > 0) {
            EXPECT_FALSE(call("/api/content/live/buygift", "touid=13&gid=2&giftcount=" + std::to_string(gifts) + "&rid=" + rid).contains("error"));
            EXPECT_FALSE(listener.waitForPush(QStringLiteral("gift")).isEmpty());
        }
        EXPECT_EQ(json(singer.command("cmd=cancelmic&room=" + QByteArray(rid) + "&mid=" + opened.value("mid").toString().toUtf8() +
                                      "&action=7")).value("error").toInt(-1), 0);
        for (QJsonObject change; !(change = json(listener.waitForPush(QStringLiteral("changemic")))).isEmpty();)
            if (change.contains("down"))
                return change.value("down").toObject();
        return QJsonObject();
    };
    auto score = [&](const char *rid) { return call(std::string("/api/content/live/songscore?uid=13&rid=") + rid).value("result").toObject(); };
    auto ranking = [&] { return call("/api/content/live/roomrank?uid=13&rid=1005").value("result").toObject(); };

    // Half the song with 30 coins of gifts: 45 + 3.
    EXPECT_EQ(turn("1005", library[0].first, 0.5, 3).value("msg").toString(), QStringLiteral("得分48"));
    QJsonObject mine = score("1005");
    EXPECT_EQ(mine.value("songname").toString(), library[0].second);
    EXPECT_EQ(mine.value("score").toString(), "48");
    EXPECT_EQ(mine.value("giftcount").toString(), "3");
    EXPECT_EQ(mine.value("giftvalue").toString(), "30");
    EXPECT_EQ(mine.value("highscore").toString(), "48");
    const int firstPlace = mine.value("rank").toString().toInt();
    EXPECT_GT(firstPlace, 0) << "ranked";
    EXPECT_EQ(mine.value("rank_str").toString(), QStringLiteral("第%1名").arg(firstPlace));
    EXPECT_EQ(ranking().value("user").toObject().value("rank").toString().toInt(), firstPlace);

    // The whole song (and longer) without gifts: 90, his best now, a better place; the latest turn
    // is this one.
    EXPECT_EQ(turn("1005", library[1].first, 1.2, 0).value("msg").toString(), QStringLiteral("得分90"));
    mine = score("1005");
    EXPECT_EQ(mine.value("songname").toString(), library[1].second);
    EXPECT_EQ(mine.value("score").toString(), "90");
    EXPECT_EQ(mine.value("giftcount").toString(), "0");
    EXPECT_EQ(mine.value("highscore").toString(), "90");
    EXPECT_LT(mine.value("rank").toString().toInt(), firstPlace);
    bool listed = false;
    for (const QJsonValue &u : ranking().value("top").toArray())
        listed = listed || (u.toObject().value("uid").toString() == "13" && u.toObject().value("highscore").toString() == "90");
    EXPECT_TRUE(listed) << "among the room's best";

    // A user room's turn carries no score and leaves no record.
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "13", "1001"));
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), kMe, "1001"));
    const QJsonObject down = turn("1001", library[0].first, 0.5, 0);
    EXPECT_EQ(down.value("uid").toString(), "13");
    EXPECT_FALSE(down.contains("msg"));
    EXPECT_EQ(score("1001").value("rank").toString(), "-1");
}

// A hand-made client names the song's length in its request: the score counts the length the
// library gives the song, and a song the library does not know is scored for the time actually
// sung (against four minutes), never as sung whole.
TEST_F(RoomGiftSignalTest, ATurnScoresTheTimeSungNotTheLengthTheClientNames) {
    const auto [bzid, name] = aSongOnTheLinkedServers();
    ASSERT_FALSE(bzid.isEmpty());
    sig.freezeClock();
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "13", "1005"));
    const struct {
        const char *what;
        QString bzid;
        double seconds;
        const char *score;
    } cases[] = {
        {"a song of its own, 0.3 s long by its word, sung 0.3 s", QStringLiteral("999001"), 0.3, "得分0"},
        {"a song the library does not know, sung two minutes", QStringLiteral("999002"), 120, "得分45"},
        {"a library song claimed 0.3 s long, sung 0.3 s", bzid, 0.3, "得分0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray mid = singer.takeMic(QStringLiteral("1005"), "bzid=" + c.bzid.toUtf8() + "&name=mine&singer=me&bztime=300")
                                   .value("mid").toString().toUtf8();
        ASSERT_FALSE(mid.isEmpty());
        ASSERT_EQ(json(singer.command("cmd=media&room=1005&media=audio")).value("error").toInt(-1), 0);
        sig.advanceClock(c.seconds);
        ASSERT_EQ(json(singer.command("cmd=cancelmic&room=1005&action=7&mid=" + mid)).value("error").toInt(-1), 0);
        QJsonObject down;
        for (QJsonObject change; down.isEmpty() && !(change = json(singer.waitForPush(QStringLiteral("changemic")))).isEmpty();)
            down = change.value("down").toObject();
        EXPECT_EQ(down.value("msg").toString(), QString::fromUtf8(c.score));
        EXPECT_EQ(call("/api/content/live/songscore?uid=13&rid=1005").value("result").toObject().value("score").toString(),
                  QString::fromUtf8(c.score).mid(2));
    }
}

// The API server's ask for the finished turns goes unanswered (the answer is lost on its way):
// the turn stays with the signalling server and is stored at the next ask, once, however often
// it is told before the signalling server hears it was stored.
TEST_F(RoomGiftSignalTest, ATurnWhoseAskWentUnansweredIsStoredAtTheNextAsk) {
    sig.freezeClock();
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "13", "1005"));
    const QByteArray mid = singer.takeMic(QStringLiteral("1005"), "bzid=999003&name=%E9%BA%A6%E7%94%B0%E8%BE%B9").value("mid").toString().toUtf8();
    ASSERT_FALSE(mid.isEmpty());
    ASSERT_EQ(json(singer.command("cmd=media&room=1005&media=audio")).value("error").toInt(-1), 0);
    sig.advanceClock(240);
    ASSERT_EQ(json(singer.command("cmd=cancelmic&room=1005&action=7&mid=" + mid)).value("error").toInt(-1), 0);
    // 13's score as the API server answers it: a reply about him, never an error.
    auto score = [&] {
        const QJsonObject reply = call("/api/content/live/songscore?uid=13&rid=1005");
        EXPECT_EQ(reply.value("result").toObject().value("uid").toString(), "13") << QJsonDocument(reply).toJson().toStdString();
        return reply.value("result").toObject();
    };

    sig.withholdAck(QStringLiteral("taketurns"));
    const QJsonObject before = score();
    EXPECT_EQ(before.value("songname").toString(), QString()) << "not taken";
    EXPECT_EQ(before.value("rank").toString(), "-1") << "not ranked";
    sig.withholdAck(QStringLiteral("taketurns"), false);
    // Stored, but the signalling server does not hear it: it tells the turn again.
    sig.withholdAck(QStringLiteral("storedturns"));
    EXPECT_EQ(score().value("songname").toString(), QStringLiteral("麦田边"));
    sig.withholdAck(QStringLiteral("storedturns"), false);
    const QJsonObject mine = score();
    EXPECT_EQ(mine.value("songname").toString(), QStringLiteral("麦田边"));
    EXPECT_EQ(mine.value("score").toString(), "90");
    DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(server->state()->databasePath(), &error)) << error.toStdString();
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM match_turns WHERE rid = 1005 AND uid = 13").toInt(), 1) << "stored once";
}

// 13 is offered the mic in the match room, is given a gift during the count-down, and gives the
// turn up (放弃) before he publishes: he never sang. The turn change carries no score, and the
// room's ranking neither lists him nor gives him a place.
TEST_F(RoomGiftSignalTest, ATurnGivenUpAtTheCountDownIsNeitherScoredNorRanked) {
    const auto [bzid, name] = aSongOnTheLinkedServers();
    ASSERT_FALSE(bzid.isEmpty());
    SigPeer singer, listener;
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "13", "1005"));
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), kMe, "1005"));
    const QJsonObject ack = singer.takeMic(QStringLiteral("1005"), "bzid=" + bzid.toUtf8());
    ASSERT_FALSE(ack.isEmpty());
    ASSERT_FALSE(call("/api/content/live/buygift", "touid=13&gid=2&giftcount=3&rid=1005").contains("error"));
    ASSERT_FALSE(listener.waitForPush(QStringLiteral("gift")).isEmpty());
    ASSERT_EQ(json(singer.command("cmd=cancelmic&room=1005&action=1&mid=" + ack.value("mid").toString().toUtf8())).value("error").toInt(-1), 0);
    QJsonObject down;
    for (QJsonObject change; down.isEmpty() && !(change = json(listener.waitForPush(QStringLiteral("changemic")))).isEmpty();)
        down = change.value("down").toObject();
    EXPECT_EQ(down.value("uid").toString(), "13");
    EXPECT_FALSE(down.contains("msg")) << "no score: " << down.value("msg").toString().toStdString();

    const QJsonObject mine = call("/api/content/live/songscore?uid=13&rid=1005").value("result").toObject();
    EXPECT_EQ(mine.value("rank").toString(), "-1");
    EXPECT_EQ(mine.value("songname").toString(), QString());
    const QJsonObject ranking = call("/api/content/live/roomrank?uid=13&rid=1005").value("result").toObject();
    EXPECT_EQ(ranking.value("user").toObject().value("rank_str").toString(), QStringLiteral("未上榜"));
    for (const QJsonValue &u : ranking.value("top").toArray())
        EXPECT_NE(u.toObject().value("uid").toString(), "13");
}

// One account queues turn after turn naming songs by names as long as a line may be, and sings
// each a moment: what waits for the API server stays small enough to be taken, so a member's
// turn sung after them is ranked, and what is stored of the names is bounded.
TEST_F(RoomGiftSignalTest, OneAccountsLongSongNamesLeaveAMembersTurnRanked) {
    const auto [bzid, name] = aSongOnTheLinkedServers();
    ASSERT_FALSE(bzid.isEmpty());
    sig.freezeClock();
    SigPeer flooder, member;
    ASSERT_TRUE(flooder.enter(sig.port(), sig.livesig(), "13", "1005"));
    const QByteArray longName(60 * 1024, 'n');
    for (int i = 0; i < 150; ++i) {
        const QJsonObject ack = flooder.takeMic(QStringLiteral("1005"), "bzid=" + QByteArray::number(990000 + i) + "&name=" + longName);
        ASSERT_FALSE(ack.isEmpty()) << i;
        ASSERT_EQ(json(flooder.command("cmd=media&room=1005&media=audio")).value("error").toInt(-1), 0);
        sig.advanceClock(1);
        ASSERT_EQ(json(flooder.command("cmd=cancelmic&room=1005&action=7&mid=" + ack.value("mid").toString().toUtf8())).value("error").toInt(-1), 0);
    }

    ASSERT_TRUE(member.enter(sig.port(), sig.livesig(), "12", "1005"));
    const QJsonObject ack = member.takeMic(QStringLiteral("1005"), "bzid=" + bzid.toUtf8());
    ASSERT_FALSE(ack.isEmpty());
    ASSERT_EQ(json(member.command("cmd=media&room=1005&media=audio")).value("error").toInt(-1), 0);
    sig.advanceClock(20);
    ASSERT_EQ(json(member.command("cmd=cancelmic&room=1005&action=7&mid=" + ack.value("mid").toString().toUtf8())).value("error").toInt(-1), 0);
    const QJsonObject mine = call("/api/content/live/songscore?uid=12&rid=1005").value("result").toObject();
    EXPECT_EQ(mine.value("songname").toString(), name) << "the member's turn just sung is stored";
    EXPECT_NE(mine.value("rank").toString(), "-1") << "ranked";

    DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(server->state()->databasePath(), &error)) << error.toStdString();
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM match_turns WHERE rid = 1005 AND uid = 13").toInt(), 150);
    EXPECT_LE(db.value("SELECT MAX(length(songname)) FROM match_turns WHERE uid = 13").toInt(), 255);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM match_turn_ids").toInt(), 0) << "the ids the signalling server let go are not kept";
    EXPECT_EQ(json(flooder.command("cmd=reqmic&room=1005&bzid=" + QByteArray(33, '7'))).value("error").toInt(-1), 502)
        << "no song's id is that long";
}

// A thousand turns wait with the signalling server (as a former run left them): one answer of
// the API server takes them all, a bounded piece at a time, and stores each once.
TEST_F(RoomGiftSignalTest, TurnsWaitingInNumberAreTakenInPiecesAndAllStored) {
    const QString file = sv::test::tempDir() + QStringLiteral("/turns.json");
    {
        QJsonArray turns;
        for (int i = 1; i <= 1000; ++i)
            turns.append(QJsonObject{{"turn", QStringLiteral("former.%1").arg(i)}, {"rid", "1005"}, {"uid", "13"}, {"name", "peer13"},
                                     {"gender", "1"}, {"level", "1"}, {"bzid", "990001"}, {"songname", QString(200, u'歌')},
                                     {"bztime", ""}, {"sung", "1000"}, {"score", "1"}, {"giftcount", "0"}, {"giftvalue", "0"}});
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"turns", turns}}).toJson(QJsonDocument::Compact));
    }
    ASSERT_TRUE(sig.setTurnsFile(file));
    ASSERT_EQ(call("/api/content/live/songscore?uid=13&rid=1005").value("result").toObject().value("songname").toString(), QString(200, u'歌'));
    int asks = 0;
    for (const auto &line : sig.lines())
        asks += line.text.startsWith("cmd=taketurns") ? 1 : 0;
    EXPECT_GE(asks, 3) << "in pieces";
    DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(server->state()->databasePath(), &error)) << error.toStdString();
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM match_turns WHERE rid = 1005 AND uid = 13").toInt(), 1000);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM match_turn_ids").toInt(), 0) << "the ids the signalling server let go are not kept";
    SigPeer link;
    ASSERT_TRUE(link.open(sig.port()));
    EXPECT_TRUE(json(link.apiCommand(kApiSig, "cmd=taketurns")).value("result").toObject().value("turns").toArray().isEmpty());
}

// Answers asked for at once share the takes of the waiting turns: each counts the turn sung
// before it was asked, and the turn is stored once.
TEST_F(RoomGiftSignalTest, AnswersAskedAtOnceEachCountTheTurnJustSung) {
    const auto [bzid, name] = aSongOnTheLinkedServers();
    ASSERT_FALSE(bzid.isEmpty());
    sig.freezeClock();
    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig.port(), sig.livesig(), "13", "1005"));
    const QJsonObject ack = singer.takeMic(QStringLiteral("1005"), "bzid=" + bzid.toUtf8());
    ASSERT_FALSE(ack.isEmpty());
    ASSERT_EQ(json(singer.command("cmd=media&room=1005&media=audio")).value("error").toInt(-1), 0);
    sig.advanceClock(10);
    ASSERT_EQ(json(singer.command("cmd=cancelmic&room=1005&action=7&mid=" + ack.value("mid").toString().toUtf8())).value("error").toInt(-1), 0);
    std::vector<std::thread> askers;
    std::vector<QJsonObject> answers(6);
    for (std::size_t i = 0; i < answers.size(); ++i)
        askers.emplace_back([&, i] {
            answers[i] = call(i % 2 ? "/api/content/live/songscore?uid=13&rid=1005" : "/api/content/live/roomrank?uid=13&rid=1005")
                             .value("result").toObject();
        });
    for (auto &t : askers)
        t.join();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(i);
        if (i % 2)
            EXPECT_EQ(answers[i].value("songname").toString(), name);
        else
            EXPECT_NE(answers[i].value("user").toObject().value("rank").toString(), "-1");
    }
    DevDatabase db;
    QString error;
    ASSERT_TRUE(db.open(server->state()->databasePath(), &error)) << error.toStdString();
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM match_turns WHERE rid = 1005 AND uid = 13").toInt(), 1);
}

// The send-gift grid and the chat's gift lines show each gift's own picture, and a gift the
// server has none of a wrapped box; the catalogue names the same pictures.
TEST_F(RoomGiftSignalTest, EveryGiftHasAPictureOfItsOwn) {
    httplib::Client c("127.0.0.1", server->port());
    auto picture = [&](const std::string &query) {
        const auto res = c.Get("/api/content/live/giftimg?" + query);
        EXPECT_TRUE(res && res->status == 200) << query;
        return res ? QImage::fromData(QByteArray::fromStdString(res->body)) : QImage();
    };
    const QImage face = [&] {
        const auto res = c.Get("/static/face42.jpg");
        return res ? QImage::fromData(QByteArray::fromStdString(res->body)) : QImage();
    }();
    QList<QImage> seen;
    for (const char *gid : {"1", "2", "3", "4", "5"}) {
        SCOPED_TRACE(gid);
        const QImage small = picture(std::string("size=s&gid=") + gid);
        ASSERT_FALSE(small.isNull());
        EXPECT_EQ(small, picture(std::string("size=b&gid=") + gid)) << "one picture a gift";
        EXPECT_NE(small.convertToFormat(QImage::Format_ARGB32), face.convertToFormat(QImage::Format_ARGB32));
        EXPECT_FALSE(seen.contains(small)) << "each gift its own";
        seen << small;
    }
    const QImage box = picture("size=s&gid=404");
    ASSERT_FALSE(box.isNull());
    EXPECT_FALSE(seen.contains(box));
    EXPECT_EQ(picture("size=s&gid=..%2F..%2Fface42"), box) << "an id is digits, never a path";

    for (const QJsonValue &g : call("/api/content/live/giftlist").value("result").toObject().value("gifts").toArray()) {
        const QString gid = g.toObject().value("gid").toString();
        EXPECT_TRUE(g.toObject().value("iconpath_s").toString().endsWith(QStringLiteral("/static/gifts/%1.png").arg(gid))) << gid.toStdString();
    }
}

// An app holds a live ticket (it logs in with it); that must not let it rename people,
// announce gifts nobody bought or read the room's people as the API server does.
TEST_F(RoomGiftSignalTest, OnlyTheApiServerNamesPeopleAndAnnouncesGifts) {
    SigPeer app;
    ASSERT_TRUE(app.enter(sig.port(), sig.livesig(), "12", "1001"));
    const QByteArray live = "&livesig=" + QUrl::toPercentEncoding(sv::sig::LiveTicket::make(sig.livesig(), "12"));
    const QByteArray record = QUrl::toPercentEncoding(QStringLiteral(R"({"uid":"13","name":"冒名"})"));
    for (const QByteArray &line : {"cmd=putuser&record=" + record + live, "cmd=roomgift&room=1001&uid=12&touid=13&gid=2" + live,
                                   "cmd=putsongs&songs=%7B%7D" + live, "cmd=getusers&room=1001" + live, "cmd=taketurns" + live,
                                   QByteArray("cmd=roomgift&room=1001&uid=12&touid=13&gid=2")}) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(json(app.command(line)).value("error").toInt(), 500);
    }
    const QJsonObject people = json(app.apiCommand(kApiSig, "cmd=getusers&room=1001"));
    EXPECT_EQ(people.value("error").toInt(-1), 0);
    EXPECT_EQ(people.value("result").toObject().value("users").toArray().at(0).toObject().value("name").toString(), QStringLiteral("听众甲"))
        << "nobody was renamed";
    // A malformed record from the API server itself is refused, not stored.
    EXPECT_EQ(json(app.apiCommand(kApiSig, "cmd=putuser&record=%7B%7D")).value("error").toInt(), 502);
}

}  // namespace
}  // namespace sv::dev::test
