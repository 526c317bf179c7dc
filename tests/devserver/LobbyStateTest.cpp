// The lobby's lists from the local server's state: hot rooms by audience, paged in the order of
// a device's first page, the followed rooms from the caller's follows, each owner's room in his
// account, and the families (the rooms
// file's family room and the families made here): the caller's family, the hot ones, the family
// search and the member list. Every listed room id is one the signalling server serves.

#include "ApiStateFixture.h"
#include "LiveSignalRoutes.h"
#include "SigPeer.h"
#include "SigServer.h"


#include <QFile>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>

namespace sv::dev::test {
namespace {

class LobbyStateTest : public ApiStateFixture {
protected:
    static QStringList ids(const QJsonArray &items, const char *key = "rid") {
        QStringList out;
        for (const QJsonValue &v : items)
            out << v.toObject().value(QLatin1String(key)).toString();
        return out;
    }
    QStringList rooms(const std::string &path) { return ids(call(path).value("result").toObject().value("rooms").toArray()); }
    QJsonObject result(const std::string &path) { return call(path).value("result").toObject(); }
    // The seeded account logs in from device `duid`: the server takes the device's calls for his.
    bool as(const std::string &user, const std::string &duid) {
        return !sv::test::loginFromDevice(server->port(), QString::fromStdString(user), QString::fromStdString(duid)).isEmpty();
    }
};

TEST_F(LobbyStateTest, HotRoomsComeFullestFirst) {
    EXPECT_EQ(rooms("/api/content/live/hotroom"), (QStringList{"1001", "1005", "2001", "1002", "1006", "1003"}));
    EXPECT_EQ(result("/api/content/live/hotroom").value("rooms").toArray().at(0).toObject().value("usercount").toString(), "36");
    // Bad paging values fall back to the defaults rather than failing.
    for (const char *query : {"count=abc&page=-3", "count=-1&page=1000000000000", "count=1000000000000"})
        EXPECT_FALSE(call(std::string("/api/content/live/hotroom?") + query).contains("error")) << query;
}

// Someone enters a room while a device pages through the hot rooms: every room comes once, in
// the order the device's first page had; its next first page takes the order afresh.
TEST_F(LobbyStateTest, HotRoomPagesKeepTheFirstPagesOrderWhilePeopleEnterRooms) {
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    ASSERT_TRUE(sig.start());
    sv::dev::installLiveSignalRoutes(*server, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig());
    const std::string hot = "/api/content/live/hotroom?count=2&duid=phone-a&page=";
    QStringList seen = rooms(hot + "1");
    EXPECT_EQ(seen, (QStringList{"1001", "1002"}));   // nobody anywhere: the file's order
    SigPeer listener;
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), "13", "2001"));
    // Another device's first page now puts the full room first; this device's order holds.
    EXPECT_EQ(rooms("/api/content/live/hotroom?count=2&duid=phone-b&page=1"), (QStringList{"2001", "1001"}));
    seen << rooms(hot + "2") << rooms(hot + "3");
    EXPECT_EQ(seen, (QStringList{"1001", "1002", "1003", "1005", "2001", "1006"}));
    EXPECT_EQ(result(hot + "3").value("page_count").toString(), "3");
    EXPECT_EQ(rooms(hot + "1"), (QStringList{"2001", "1001"}));
}

TEST_F(LobbyStateTest, FollowedRoomsAreTheRoomsOfFollowedOwners) {
    EXPECT_TRUE(rooms("/api/content/live/followroom").isEmpty());
    ASSERT_FALSE(call("/api/content/user/follownew?uid=10").contains("error"));
    // Owner 10's rooms (his family's among them); his closed room stays out.
    EXPECT_EQ(rooms("/api/content/live/followroom"), (QStringList{"1001", "1003", "1006"}));
    ASSERT_FALSE(call("/api/content/user/follownew?uid=1001").contains("error"));
    EXPECT_EQ(rooms("/api/content/live/followroom"), (QStringList{"1001", "1003", "2001", "1006"}));
    EXPECT_EQ(rooms("/api/content/live/followroom?count=1&page=2"), (QStringList{"1003"}));
    ASSERT_FALSE(call("/api/content/user/followdel?uid=10").contains("error"));
    EXPECT_EQ(rooms("/api/content/live/followroom"), (QStringList{"2001"}));
}

// The home page's "singing live" row: the people the caller follows who are live, each with the
// room he is in and its audience as the tile shows it ("room" → "usercount").
TEST_F(LobbyStateTest, FollowPlayListsTheFollowedPeopleWhoAreLiveWithTheirRoomsAudience) {
    auto live = [this] {
        QStringList out;
        for (const QJsonValue &v : result("/api/content/live/followplay").value("sv_users").toArray()) {
            const QJsonObject u = v.toObject(), room = u.value("room").toObject();
            out << u.value("uid").toString() + "@" + room.value("rid").toString() + ":" + room.value("usercount").toString();
            EXPECT_EQ(u.value("rid").toString(), room.value("rid").toString());
            EXPECT_FALSE(u.value("nickname").toString().isEmpty());
        }
        return out;
    };
    EXPECT_TRUE(live().isEmpty()) << "nobody followed: nobody listed (not the fixture's people)";
    for (const char *uid : {"10", "11", "1001"})
        ASSERT_FALSE(call(std::string("/api/content/user/follownew?uid=") + uid).contains("error")) << uid;
    // Without a signalling server the followed owners stand in their first rooms, with the file's audience.
    EXPECT_EQ(live(), (QStringList{"10@1001:36", "11@1002:8", "1001@2001:12"}));

    // With one, only who is in a room now, in that room, with the room's live count.
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    ASSERT_TRUE(sig.start());
    sv::dev::installLiveSignalRoutes(*server, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig());
    EXPECT_TRUE(live().isEmpty()) << "followed owners who are in no room are not live";
    SigPeer owner, listener, other;
    ASSERT_TRUE(owner.enter(sig.port(), sig.livesig(), "11", "1005"));
    ASSERT_TRUE(listener.enter(sig.port(), sig.livesig(), "13", "1005"));
    ASSERT_TRUE(other.enter(sig.port(), sig.livesig(), "10", "1001"));
    EXPECT_EQ(live(), (QStringList{"10@1001:1", "11@1005:2"}));
    const QJsonObject first = result("/api/content/live/followplay?count=1&page=2");
    EXPECT_EQ(first.value("total").toString(), "2");
    ASSERT_EQ(first.value("sv_users").toArray().size(), 1);
    EXPECT_EQ(first.value("sv_users").toArray().at(0).toObject().value("uid").toString(), "11");
}

// A person has one gender wherever he shows: the rooms file's owners, the room lists, the
// followed-live list and his own room all say what his profile (the user table) says, also after
// he changes it.
TEST_F(LobbyStateTest, EveryRoomOwnersGenderIsTheUserTables) {
    QFile file(sv::sig::SigServer::defaultFixturePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject people = fixture.value("users").toObject();
    auto genderOf = [this](const QString &uid) {
        return result("/api/content/user/info?uid=" + uid.toStdString()).value("gender").toString();
    };
    QStringList owners;
    for (const QJsonValue &room : fixture.value("rooms").toArray()) {
        const QString uid = room.toObject().value("owner").toObject().value("uid").toString();
        SCOPED_TRACE(uid.toStdString());
        ASSERT_FALSE(genderOf(uid).isEmpty()) << "every owner is a user";
        EXPECT_EQ(people.value(uid).toObject().value("gender").toString(), genderOf(uid)) << "the rooms file's people";
        if (!owners.contains(uid))
            owners << uid;
    }
    const QJsonArray listed = result("/api/content/live/hotroom?count=100").value("rooms").toArray();
    ASSERT_FALSE(listed.isEmpty());
    for (const QJsonValue &room : listed) {
        const QJsonObject owner = room.toObject().value("owner").toObject();
        EXPECT_EQ(owner.value("gender").toString(), genderOf(owner.value("uid").toString())) << room.toObject().value("rid").toString().toStdString();
    }
    for (const QString &uid : owners)
        ASSERT_FALSE(call("/api/content/user/follownew?uid=" + uid.toStdString()).contains("error")) << uid.toStdString();
    const QJsonArray live = result("/api/content/live/followplay?count=100").value("sv_users").toArray();
    ASSERT_EQ(live.size(), owners.size());
    for (const QJsonValue &v : live) {
        const QJsonObject u = v.toObject();
        const QString gender = genderOf(u.value("uid").toString());
        EXPECT_EQ(u.value("gender").toString(), gender) << u.value("uid").toString().toStdString();
        EXPECT_EQ(u.value("room").toObject().value("owner").toObject().value("gender").toString(), gender);
    }

    // The caller's own room follows his profile change.
    ASSERT_FALSE(result("/api/content/live/getrid").value("rid").toString().isEmpty());
    for (const char *gender : {"2", "1"}) {
        ASSERT_FALSE(call(std::string("/api/content/user/modify?gender=") + gender).contains("error"));
        ASSERT_EQ(genderOf(kMe), gender);
        const QJsonObject own = result("/api/content/live/getrid");
        EXPECT_EQ(own.value("owner").toObject().value("gender").toString(), gender) << QJsonDocument(own).toJson().toStdString();
    }
}

// An owner's level is his account's wherever his rooms show: every room of his in the lists, in
// the followed-live list and in his own zone carry the level and level name his profile has
// (the rooms file names 10 at Lv5 on one room and nothing on two others).
TEST_F(LobbyStateTest, EveryRoomOwnersLevelIsHisAccounts) {
    auto profileOf = [this](const QString &uid) { return result("/api/content/user/info?uid=" + uid.toStdString()); };
    auto expectAccounts = [&](const QJsonObject &owner, const std::string &where) {
        const QJsonObject profile = profileOf(owner.value("uid").toString());
        ASSERT_FALSE(profile.value("level").toVariant().toString().isEmpty()) << where;
        EXPECT_EQ(owner.value("level").toVariant().toString(), profile.value("level").toVariant().toString()) << where;
        EXPECT_EQ(owner.value("levelname").toString(), profile.value("levelname").toString()) << where;
    };
    QSet<QString> owners;
    QHash<QString, QSet<QString>> levelsOf;
    for (const QJsonValue &room : result("/api/content/live/hotroom?count=100").value("rooms").toArray()) {
        const QJsonObject owner = room.toObject().value("owner").toObject();
        const QString uid = owner.value("uid").toString();
        expectAccounts(owner, "room " + room.toObject().value("rid").toString().toStdString());
        owners.insert(uid);
        levelsOf[uid].insert(owner.value("level").toVariant().toString());
    }
    EXPECT_EQ(levelsOf.value("10").size(), 1) << "one level on all of 10's rooms";
    for (const QString &uid : owners)
        ASSERT_FALSE(call("/api/content/user/follownew?uid=" + uid.toStdString()).contains("error")) << uid.toStdString();
    for (const QJsonValue &v : result("/api/content/live/followplay?count=100").value("sv_users").toArray())
        expectAccounts(v.toObject().value("room").toObject().value("owner").toObject(), "followed live " + v.toObject().value("uid").toString().toStdString());
    expectAccounts(result("/api/content/user/info?uid=10").value("room").toObject().value("owner").toObject(), "10's zone");
}

// A person is verified or not alike wherever he shows: the owner of a room in the lists, a row of
// a people list, his profile and his posts. The seeded people have both kinds.
TEST_F(LobbyStateTest, EveryOnesVerificationIsTheSameInRoomsListsAndProfiles) {
    auto authOf = [this](const QString &uid) {
        const QJsonObject profile = result("/api/content/user/info?uid=" + uid.toStdString());
        EXPECT_EQ(profile.value("uid").toString(), uid);
        return profile.value("auth").toString();
    };
    EXPECT_EQ(authOf("10"), "认证歌手");
    EXPECT_TRUE(authOf(kMe).isEmpty());
    EXPECT_TRUE(authOf("1001").isEmpty());
    QSet<QString> verified, plain;
    auto check = [&](const QJsonObject &user, const QString &where) {
        const QString uid = user.value("uid").toString();
        const QString auth = user.value("auth").toString();
        EXPECT_EQ(auth, authOf(uid)) << where.toStdString() << " " << uid.toStdString();
        (auth.isEmpty() ? plain : verified).insert(uid);
    };
    for (const QJsonValue &room : result("/api/content/live/hotroom?count=100").value("rooms").toArray())
        check(room.toObject().value("owner").toObject(), "hot rooms");
    EXPECT_TRUE(verified.contains("10")) << "a verified owner's rooms carry his verification";
    EXPECT_TRUE(plain.contains("1001")) << "a plain owner's rooms carry none (not the fixture's first owner's)";
    for (const char *uid : {"10", "1001"})
        ASSERT_FALSE(call(std::string("/api/content/user/follownew?uid=") + uid).contains("error"));
    for (const QJsonValue &u : result("/api/content/user/follow?uid=" + std::string(kMe)).value("users").toArray())
        check(u.toObject(), "follows");
    for (const QJsonValue &u : result("/api/content/live/followplay").value("sv_users").toArray()) {
        check(u.toObject(), "live people");
        check(u.toObject().value("room").toObject().value("owner").toObject(), "live people's rooms");
    }
    for (const QJsonValue &u : result("/api/content/hot/people").value("users").toArray())
        check(u.toObject(), "popular singers");
}

TEST_F(LobbyStateTest, EveryAccountCarriesItsOwnersRoom) {
    EXPECT_FALSE(result("/api/content/user/info").contains("room"));
    const QString rid = result("/api/content/live/getrid").value("rid").toString();
    ASSERT_FALSE(rid.isEmpty());
    EXPECT_EQ(result("/api/content/user/info").value("room").toObject().value("rid").toString(), rid);
    // With the cover the lobby lists it with, which his zone's room tile shows.
    QString listedCover;
    for (const QJsonValue &room : result("/api/content/live/hotroom?count=100").value("rooms").toArray())
        if (room.toObject().value("rid").toString() == rid)
            listedCover = room.toObject().value("img_path_m").toString();
    ASSERT_FALSE(listedCover.isEmpty());
    EXPECT_EQ(result("/api/content/user/info").value("room").toObject().value("img_path_m").toString(), listedCover);
    EXPECT_EQ(result(std::string("/api/content/user/info?uid=") + kMe).value("room").toObject().value("rid").toString(), rid);
    // Another user's account carries his room, not the caller's: anyone's zone shows its owner's room.
    const QJsonObject other = result("/api/content/user/info?uid=10").value("room").toObject();
    EXPECT_EQ(other.value("rid").toString(), "1001");
    EXPECT_EQ(other.value("owner").toObject().value("uid").toString(), "10");
    EXPECT_FALSE(other.value("img_path_m").toString().isEmpty());
}

TEST_F(LobbyStateTest, FamiliesAreTheFilesFamilyRoomAndTheOnesMadeHere) {
    const QJsonObject first = result("/api/content/family/my_family");
    const QJsonObject mine = first.value("my_family").toObject();
    EXPECT_FALSE(mine.contains("family"));
    EXPECT_EQ(mine.value("allow").toString(), "0");   // the default account is below level 25
    const QJsonArray hot = first.value("hot_family").toObject().value("families").toObject().value("family").toArray();
    ASSERT_EQ(ids(hot), (QStringList{"2001", "1006"}));   // the fullest first
    EXPECT_EQ(hot.at(0).toObject().value("fid").toString(), "301");
    EXPECT_EQ(hot.at(0).toObject().value("family_name").toString(), QStringLiteral("歌友会"));
    EXPECT_EQ(hot.at(0).toObject().value("population").toString(), "3");
    EXPECT_EQ(hot.at(0).toObject().value("owner").toObject().value("nickname").toString(), "Ada");
    // (LibraryTest checks every listed room, 2001 among them, is one the signalling server serves.)

    ASSERT_FALSE(call("/api/content/family/add_family?family_name=myfam&roomname=home").contains("error"));
    const QJsonObject after = result("/api/content/family/my_family");
    EXPECT_EQ(after.value("my_family").toObject().value("family").toObject().value("family_name").toString(), "myfam");
    EXPECT_EQ(after.value("my_family").toObject().value("allow").toString(), "0");
    const QJsonArray both = after.value("hot_family").toObject().value("families").toObject().value("family").toArray();
    EXPECT_EQ(ids(both, "family_name"), (QStringList{QStringLiteral("歌友会"), QStringLiteral("小林家族"), "myfam"}));
    EXPECT_EQ(ids(result("/api/content/family/my_family?count=1&page=3").value("hot_family").toObject()
                      .value("families").toObject().value("family").toArray(), "family_name"),
              QStringList{"myfam"});

    const struct {
        const char *words;
        QStringList found;
    } searches[] = {{"301", {"2001"}}, {"2001", {"2001"}}, {"%E6%AD%8C%E5%8F%8B", {"2001"}}, {"%E5%A4%9C%E5%90%AC", {"2001"}},
                    {"nothing", {}}};
    for (const auto &s : searches) {
        SCOPED_TRACE(s.words);
        EXPECT_EQ(ids(result(std::string("/api/content/family/search_family?keywords=") + s.words).value("family").toArray()), s.found);
    }
}

TEST_F(LobbyStateTest, FamilyMembersPage) {
    // The owner is the list's own record; the rows are the other members, pages counted from 0.
    const QJsonObject members = result("/api/content/family/list_member?fid=301");
    EXPECT_EQ(ids(members.value("users").toObject().value("users").toArray(), "uid"), (QStringList{"12", "13"}));
    EXPECT_EQ(members.value("owner").toObject().value("uid").toString(), "1001");
    EXPECT_EQ(members.value("owner").toObject().value("rid").toString(), "2001");
    EXPECT_EQ(ids(result("/api/content/family/list_member?fid=301&count=1&page=1").value("users").toObject().value("users").toArray(), "uid"),
              QStringList{"13"});
    // By the family's room as well; an unknown family has nobody in it.
    EXPECT_EQ(ids(result("/api/content/family/list_member?rid=2001").value("users").toObject().value("users").toArray(), "uid").size(), 2);
    for (const char *query : {"fid=999", "rid=1001", ""}) {
        SCOPED_TRACE(query);
        const QJsonObject reply = call(std::string("/api/content/family/list_member?") + query);
        EXPECT_FALSE(reply.contains("error"));
        EXPECT_TRUE(reply.value("result").toObject().value("users").toObject().value("users").toArray().isEmpty());
    }
}

// A family room's deputy admin (the rooms file's "admins") may expel an ordinary member, not the
// owner; a plain member may expel nobody.
TEST_F(LobbyStateTest, ADeputyExpelsOrdinaryMembersOnly) {
    auto members = [this] {
        return ids(result("/api/content/family/list_member?fid=501").value("users").toObject().value("users").toArray(), "uid");
    };
    // 13 applies to family 501 and its owner (10) takes him in; 12 is the deputy.
    ASSERT_TRUE(as("user13", "d13"));
    ASSERT_FALSE(call("/api/content/family/add_apply?fid=501&duid=d13").contains("error"));
    ASSERT_TRUE(as("user10", "d10"));
    ASSERT_FALSE(call("/api/content/family/add_member?fid=501&touid=13&duid=d10").contains("error"));
    ASSERT_TRUE(members().contains("13"));
    ASSERT_TRUE(as("user12", "d12"));
    EXPECT_TRUE(call("/api/content/family/del_member?fid=501&touid=10&duid=d12").contains("error"));
    EXPECT_TRUE(call("/api/content/family/del_member?fid=501&touid=13&duid=d13x").contains("error"));   // the default caller
    // A plain member expels nobody; the deputy expels the plain member.
    EXPECT_TRUE(call("/api/content/family/del_member?fid=501&touid=12&duid=d13").contains("error"));
    EXPECT_FALSE(call("/api/content/family/del_member?fid=501&touid=13&duid=d12").contains("error"));
    EXPECT_FALSE(members().contains("13"));
}

// Each caller learns his tie to family 501 (owner 10, member 12; 13 belongs to family 301): the
// owner and a member are members, one who applied waits, a member of another family has one,
// anybody else has none. A member who leaves has none again; the owner cannot leave.
TEST_F(LobbyStateTest, AFamilyTellsEachCallerHisTieAndAMemberLeaves) {
    auto tie = [this](const std::string &duid) {
        return result("/api/content/family/relation_family?fid=501&duid=" + duid).value("relation").toString();
    };
    for (const char *uid : {"10", "11", "12", "13"})
        ASSERT_TRUE(as(std::string("user") + uid, std::string("d") + uid)) << uid;
    const struct {
        const char *duid, *relation;
    } cases[] = {{"d10", "member"}, {"d12", "member"}, {"d13", "hasfamily"}, {"d11", "no"}};
    for (const auto &c : cases)
        EXPECT_EQ(tie(c.duid), c.relation) << c.duid;

    ASSERT_FALSE(call("/api/content/family/add_apply?fid=501&duid=d11").contains("error"));
    EXPECT_EQ(tie("d11"), "apply");
    ASSERT_FALSE(call("/api/content/family/add_member?fid=501&touid=11&duid=d10").contains("error"));
    EXPECT_EQ(tie("d11"), "member");
    EXPECT_FALSE(call("/api/content/family/quit_family?fid=501&duid=d11").contains("error"));
    EXPECT_EQ(tie("d11"), "no");
    EXPECT_FALSE(ids(result("/api/content/family/list_member?fid=501").value("users").toObject().value("users").toArray(), "uid").contains("11"));
    EXPECT_TRUE(call("/api/content/family/quit_family?fid=501&duid=d11").contains("error")) << "no longer a member";
    EXPECT_TRUE(call("/api/content/family/quit_family?fid=501&duid=d10").contains("error")) << "the owner dissolves instead";
    EXPECT_EQ(tie("d10"), "member");
}

}  // namespace
}  // namespace sv::dev::test
