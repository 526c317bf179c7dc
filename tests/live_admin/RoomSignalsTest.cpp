// Rooms made and changed through the API reach the signalling server: joinable at once with
// their password, listed with their live audience, put back after that server restarts, and a
// dissolved family's room closed there with its users told.

#include "AdminFormSupport.h"
#include "LiveSignalRoutes.h"
#include "LiveTicket.h"
#include "SigPeer.h"
#include "SigServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

using namespace admintest;

class RoomSignalsTest : public FormTest {
protected:
    RoomSignalsTest()
        : FormTest({"content.live.getrid", "content.live.edit", "content.live.hotroom", "content.live.searchroom",
                    "content.family.add_family", "content.family.del_family", "content.family.my_family"}) {}

    static bool enters(const sv::sig::SigServer &sig, const QString &uid, const QString &rid, const QString &password = {}) {
        SigPeer peer;
        return peer.enter(sig.port(), sig.livesig(), uid, rid, password);
    }
    // The hot rooms' first page: rid -> "usercount".
    QHash<QString, QString> audiences() {
        QHash<QString, QString> out;
        for (const QJsonValue &room : call("/api/content/live/hotroom?count=50&page=1").value("result").toObject().value("rooms").toArray())
            out.insert(room.toObject().value("rid").toString(), room.toObject().value("usercount").toString());
        return out;
    }
    static std::string encoded(const QString &s) { return QUrl::toPercentEncoding(s).toStdString(); }
};

TEST_F(RoomSignalsTest, AMadeRoomIsJoinableWithItsPasswordAndListed) {
    sv::sig::SigServer *sig = linkSignals();
    ASSERT_NE(sig, nullptr);
    const QString rid = call("/api/content/live/getrid").value("result").toObject().value("rid").toString();
    ASSERT_FALSE(rid.isEmpty());
    EXPECT_TRUE(enters(*sig, "500", rid));
    EXPECT_TRUE(hotRooms().contains(rid));

    // A password switched on holds strangers out; the new name is what the room answers.
    const QJsonObject saved = call("/api/content/live/edit?rid=" + rid.toStdString() + "&roomname=" + encoded("新的房间") +
                                   "&needpwd=1&password=12.3");
    ASSERT_FALSE(saved.contains("error")) << QJsonDocument(saved).toJson().toStdString();
    EXPECT_FALSE(enters(*sig, "501", rid));
    EXPECT_FALSE(enters(*sig, "501", rid, "wrong"));
    SigPeer inside;
    ASSERT_TRUE(inside.enter(sig->port(), sig->livesig(), "502", rid, "12.3"));
    EXPECT_EQ(QJsonDocument::fromJson(inside.command("cmd=join&room=" + rid.toUtf8() + "&password=12.3&livesig=" +
                                                     QUrl::toPercentEncoding(sv::sig::LiveTicket::make(sig->livesig(), "502"))))
                  .object().value("room").toObject().value("name").toString(),
              QString::fromUtf8("新的房间"));
    EXPECT_EQ(call("/api/content/live/searchroom?keywords=" + encoded("新的房间")).value("result").toObject()
                  .value("rooms").toArray().at(0).toObject().value("rid").toString(), rid);

    // Switched off again: everybody enters, though the owner keeps the password.
    call("/api/content/live/edit?rid=" + rid.toStdString() + "&needpwd=0");
    EXPECT_TRUE(enters(*sig, "503", rid));
}

TEST_F(RoomSignalsTest, AudiencesAreTheUsersInTheRoomsNow) {
    sv::sig::SigServer *sig = linkSignals();
    ASSERT_NE(sig, nullptr);
    // The rooms file says 36 for 1001 and 3 for 1006: the live figures rule.
    SigPeer a, b;
    ASSERT_TRUE(a.enter(sig->port(), sig->livesig(), "601", "1006"));
    ASSERT_TRUE(b.enter(sig->port(), sig->livesig(), "602", "1006"));
    const QHash<QString, QString> seen = audiences();
    EXPECT_EQ(seen.value("1006"), "2");
    EXPECT_EQ(seen.value("1001"), "0");
    EXPECT_EQ(hotRooms().value(0), "1006");   // the fullest first

    // A family's room counts the same way in the hot families.
    const QJsonArray hot = call("/api/content/family/my_family?count=20&page=1").value("result").toObject()
                               .value("hot_family").toObject().value("families").toObject().value("family").toArray();
    ASSERT_FALSE(hot.isEmpty());
    EXPECT_EQ(hot.at(0).toObject().value("rid").toString(), "1006");
    EXPECT_EQ(hot.at(0).toObject().value("usercount").toString(), "2");
}

TEST_F(RoomSignalsTest, RoomsArePutBackAfterTheSignallingServerRestarts) {
    sv::sig::SigServer *sig = linkSignals();
    ASSERT_NE(sig, nullptr);
    const QString rid = call("/api/content/live/getrid").value("result").toObject().value("rid").toString();
    ASSERT_TRUE(enters(*sig, "700", rid));
    sig = linkSignals();   // a new server that knows only the rooms file
    ASSERT_NE(sig, nullptr);
    // Whichever comes first, the watch on the server's starts or counting the rooms for the
    // list, the room is there again without anybody making it anew.
    EXPECT_TRUE(hotRooms().contains(rid));
    EXPECT_TRUE(sv::test::waitUntil([&] { return enters(*sig, "702", rid); }));
}

TEST_F(RoomSignalsTest, AFamilysRoomIsJoinableAndItsDissolutionPushed) {
    sv::sig::SigServer *sig = linkSignals();
    ASSERT_NE(sig, nullptr);
    const QJsonObject made = call("/api/content/family/add_family?family_name=" + encoded("歌友_01") + "&roomname=" +
                                  encoded("歌友的房间") + "&allowmic=1&needpwd=0")
                                 .value("result").toObject();
    const QString rid = made.value("rid").toString(), fid = made.value("fid").toString();
    ASSERT_GE(rid.toLongLong(), 60001) << QJsonDocument(made).toJson().toStdString();
    SigPeer member;
    ASSERT_TRUE(member.enter(sig->port(), sig->livesig(), "801", rid));
    EXPECT_EQ(QJsonDocument::fromJson(member.command("cmd=join&room=" + rid.toUtf8() + "&livesig=" +
                                                     QUrl::toPercentEncoding(sv::sig::LiveTicket::make(sig->livesig(), "801"))))
                  .object().value("room").toObject().value("fid").toString(),
              fid);
    EXPECT_TRUE(hotRooms().contains(rid));

    ASSERT_FALSE(call("/api/content/family/del_family?fid=" + fid.toStdString()).contains("error"));
    const QJsonObject push = QJsonDocument::fromJson(member.waitForPush("family_dissolve")).object();
    EXPECT_EQ(push.value("rid").toString(), rid);
    EXPECT_FALSE(enters(*sig, "802", rid));
    EXPECT_FALSE(hotRooms().contains(rid));
}

// A room edited while a restarted signalling server is being told the stored rooms keeps its
// edit there: the older record read for the restart is never told after the newer one.
TEST_F(RoomSignalsTest, ARoomEditedWhileARestartedServerIsToldTheRoomsKeepsItsEdit) {
    ASSERT_NE(linkSignals(), nullptr);
    // Two stored rooms, told in the order of their ids: the caller's own and his family's.
    const QString first = call("/api/content/live/getrid").value("result").toObject().value("rid").toString();
    const QString second = call("/api/content/family/add_family?family_name=" + encoded("歌友_02") + "&roomname=" +
                                encoded("旧名字") + "&allowmic=1&needpwd=0")
                               .value("result").toObject().value("rid").toString();
    ASSERT_LT(first.toLongLong(), second.toLongLong());
    // The new server takes each room slowly (its answers are withheld, so each waits its time).
    sv::sig::SigServer *sig = linkSignals([](sv::sig::SigServer &s) { s.withholdAck(QStringLiteral("putroom")); });
    ASSERT_NE(sig, nullptr);
    ASSERT_TRUE(sig->waitForLines(1, QStringLiteral("putroom"))) << "the restart's first room is being told";
    const QJsonObject saved = call("/api/content/family/edit_family?roomname=" + encoded("新名字"));
    ASSERT_FALSE(saved.contains("error")) << QJsonDocument(saved).toJson().toStdString();
    // The edit and the restart's two rooms have been told.
    ASSERT_TRUE(sig->waitForLines(3, QStringLiteral("putroom")));
    SigPeer member;
    ASSERT_TRUE(member.enter(sig->port(), sig->livesig(), "810", second));
    EXPECT_EQ(QJsonDocument::fromJson(member.command("cmd=join&room=" + second.toUtf8() + "&livesig=" +
                                                     QUrl::toPercentEncoding(sv::sig::LiveTicket::make(sig->livesig(), "810"))))
                  .object().value("room").toObject().value("name").toString(),
              QStringLiteral("新名字"));
}

TEST_F(RoomSignalsTest, RoomChangesTakeOnlyTheLiveSignature) {
    sv::sig::SigServer *sig = linkSignals();
    ASSERT_NE(sig, nullptr);
    SigPeer stranger;
    ASSERT_TRUE(stranger.enter(sig->port(), sig->livesig(), "900", "1001"));
    const struct {
        QByteArray line;
        bool proven;   // with the link key's proof, as the API server sends it
        int error;
    } cases[] = {
        {"cmd=putroom&room=1001&record=%7B%22name%22%3A%22x%22%2C%22owner%22%3A%7B%7D%7D&livesig=" +
             QUrl::toPercentEncoding(sig->livesig()), false, 500},
        {"cmd=dissolve&room=1001&proof=forged", false, 500},
        {"cmd=roomcounts&livesig=", false, 500},
        {"cmd=putroom&room=..%2F1&record=%7B%7D", true, 501},
        {"cmd=putroom&room=1001&record=not-json", true, 502},
        {"cmd=dissolve&room=99999", true, 501},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QJsonDocument::fromJson(c.proven ? stranger.apiCommand(sig->livesig(), c.line) : stranger.command(c.line))
                      .object().value("error").toInt(),
                  c.error)
            << c.line.data();
    EXPECT_TRUE(enters(*sig, "901", "1001"));   // still there, unchanged
}

}  // namespace
