// The finished match turns the signalling server program keeps for the API server: bounded in
// bytes whoever floods them, handed over in bounded pieces, and kept over a restart without the
// end of a turn writing out what already waits.

#include "ServerProgram.h"
#include "SigPeer.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace turnstest {
namespace {

const QString kKey = QStringLiteral("ticket-key-of-the-turns-test");
const QString kApiSig = QStringLiteral("link-key-of-the-turns-test");
QStringList keys() { return {QStringLiteral("SV_LIVESIG=") + kKey, QStringLiteral("SV_APISIG=") + kApiSig}; }
QJsonObject json(const QByteArray &line) { return QJsonDocument::fromJson(line).object(); }

// What the server's pieces may hold (its bound, and the answer's own few fields).
constexpr qint64 kPieceBytes = 256 * 1024 + 512;

// A finished turn of room 1005 as a former run of the server kept it.
QJsonObject turn(const QString &id, const QString &uid, const QString &songname) {
    return QJsonObject{{"turn", id},    {"rid", "1005"},      {"uid", uid},         {"name", QStringLiteral("歌手%1").arg(uid)},
                       {"gender", "1"}, {"level", "1"},       {"bzid", "77"},       {"songname", songname},
                       {"bztime", ""},  {"sung", "60000"},    {"score", "23"},      {"giftcount", "0"},
                       {"giftvalue", "0"}};
}

class MatchTurnsTest : public ::testing::Test {
protected:
    QString data = sv::test::tempDir() + QStringLiteral("/sig");
    QString file() const { return data + QStringLiteral("/turns.json"); }
    // turns.json as a former run left it.
    void seed(const QJsonArray &turns) {
        QDir().mkpath(data);
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"turns", turns}}).toJson(QJsonDocument::Compact));
    }
    bool start() { return sig.start(SV_SIGSERVER_BINARY, keys(), {"--port", "0", "--data", data}); }
    QByteArray api(const QByteArray &line) {
        SigPeer link;
        return link.open(sig.port()) ? link.apiCommand(kApiSig, line) : QByteArray();
    }
    // Takes every waiting turn as the API server does, piece after piece (each stored before the
    // next ask); the turns, and the pieces' sizes.
    QJsonArray takeAll(QList<qint64> *pieces) {
        QJsonArray all;
        for (int ask = 0; ask < 100; ++ask) {
            const QByteArray line = api("cmd=taketurns");
            const QJsonObject result = json(line).value("result").toObject();
            const QJsonArray turns = result.value("turns").toArray();
            if (turns.isEmpty())
                break;
            pieces->append(line.size());
            QStringList ids;
            for (const QJsonValue &t : turns) {
                all.append(t);
                ids << t.toObject().value("turn").toString();
            }
            EXPECT_EQ(json(api("cmd=storedturns&turns=" + ids.join(u',').toUtf8())).value("error").toInt(-1), 0);
            if (!result.value("more").toBool())
                break;
        }
        return all;
    }
    static QByteArray contents(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ServerProgram sig;
};

// One account's turns, with song names as long as a former run let a line name them, fill far
// more than the bound: its own oldest go, said in the log, the other account's turn stays, and
// all that waits is handed over in pieces the API server's line reader holds.
TEST_F(MatchTurnsTest, OneAccountsTurnsPushOnlyItsOwnOutAndAllComeInBoundedPieces) {
    QJsonArray turns{turn(QStringLiteral("former.1"), QStringLiteral("10"), QStringLiteral("麦田边"))};
    for (int i = 2; i <= 40; ++i)
        turns.append(turn(QStringLiteral("former.%1").arg(i), QStringLiteral("13"), QString(60 * 1024, u'n')));
    seed(turns);
    ASSERT_TRUE(start());
    EXPECT_TRUE(sig.waitForLog("match turns of account 13 are dropped")) << sig.log().constData();

    QList<qint64> pieces;
    const QJsonArray taken = takeAll(&pieces);
    qint64 bytes = 0;
    QSet<QString> ids;
    for (const QJsonValue &t : taken) {
        bytes += QJsonDocument(t.toObject()).toJson(QJsonDocument::Compact).size();
        ids.insert(t.toObject().value("turn").toString());
    }
    EXPECT_TRUE(ids.contains(QStringLiteral("former.1"))) << "the other account's turn stayed";
    EXPECT_TRUE(ids.contains(QStringLiteral("former.40"))) << "the newest stayed";
    EXPECT_LE(bytes, 1024 * 1024);
    EXPECT_GT(bytes, 768 * 1024) << "the bound, not far less, is kept";
    EXPECT_GE(pieces.size(), 4);
    for (const qint64 piece : pieces)
        EXPECT_LE(piece, kPieceBytes);
    EXPECT_TRUE(json(api("cmd=taketurns")).value("result").toObject().value("turns").toArray().isEmpty()) << "none wait";
}

// A turn that ends, and turns the API server says it stored, change one line of a journal beside
// turns.json, which holds what waited at the start; a restart takes back exactly what waits, and
// both files are their owner's alone.
TEST_F(MatchTurnsTest, ATurnsEndLeavesWhatWaitsUnwrittenAndARestartKeepsIt) {
    QJsonArray turns;
    for (int i = 1; i <= 200; ++i)
        turns.append(turn(QStringLiteral("former.%1").arg(i), QStringLiteral("13"), QString(2000, u'n')));
    seed(turns);
    ASSERT_TRUE(start());
    const QByteArray atStart = contents(file());
    ASSERT_FALSE(atStart.isEmpty());

    SigPeer singer;
    ASSERT_TRUE(singer.enter(sig.port(), kKey, QStringLiteral("12"), QStringLiteral("1005")));
    const QJsonObject queued = singer.takeMic(QStringLiteral("1005"), "bzid=77&name=%E9%BA%A6%E7%94%B0%E8%BE%B9");
    ASSERT_FALSE(queued.isEmpty());
    ASSERT_EQ(json(singer.command("cmd=media&room=1005&media=audio")).value("error").toInt(-1), 0);
    ASSERT_EQ(json(singer.command("cmd=cancelmic&room=1005&action=7&mid=" + queued.value("mid").toString().toUtf8())).value("error").toInt(-1), 0);
    ASSERT_EQ(json(api("cmd=storedturns&turns=former.1,former.2,former.3")).value("error").toInt(-1), 0);
    EXPECT_TRUE(contents(file()) == atStart) << "what waited is not written again";
    for (const QString &path : {file(), file() + QStringLiteral(".journal")}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path.toStdString();
    }

    sig.stop();
    ASSERT_TRUE(start());
    QList<qint64> pieces;
    const QJsonArray taken = takeAll(&pieces);
    ASSERT_EQ(taken.size(), 200 - 3 + 1);
    QSet<QString> ids;
    for (const QJsonValue &t : taken)
        ids.insert(t.toObject().value("turn").toString());
    EXPECT_FALSE(ids.contains(QStringLiteral("former.2"))) << "stored, so gone";
    EXPECT_TRUE(ids.contains(QStringLiteral("former.4")));
    EXPECT_EQ(taken.last().toObject().value("uid").toString(), "12") << "the turn just sung, newest";
    EXPECT_EQ(taken.last().toObject().value("songname").toString(), QStringLiteral("麦田边"));
}

}  // namespace
}  // namespace turnstest
