// Own rooms, families and allow-mic white lists kept by the local API state: made at the first
// ask, changed only by their owners, unchanged edits refused with 622, bad values refused, all
// of it read back after a restart.

#include "ApiStateFixture.h"

namespace {

// Checks over HTTP the rules for owning and editing rooms, families and white lists, then restarts
// the server to see that the accepted changes were stored. Calls without a duid act for the
// fixture's own account, while registerUser makes other accounts whose duid, put into a query,
// makes the call theirs. Outcomes are compared as numeric codes, with 0 for an accepted call. The
// case tables run in order against one server, so a later row can depend on what an earlier one
// stored or failed to store.
class RoomAdminStateTest : public sv::dev::test::ApiStateFixture {
protected:
    // The name serves as duid, username and nickname, so a later "duid=" plus that name acts as
    // this user. It is put into the request unencoded and has to be plain letters and digits.
    // Returns the new uid.
    QString registerUser(const std::string &name) {
        const QJsonObject r = call("/api/content/common/register?duid=" + name,
                                   "username=" + name + "&password=pw&nickname=" + name);
        EXPECT_FALSE(r.contains("error")) << name;
        return r.value("result").toString();
    }
    // Takes the code as a number or as a string. A reply without one gives 0, which is how success
    // reads in these tests.
    static int code(const QJsonObject &reply) { return reply.value("code").toVariant().toInt(); }
};

TEST_F(RoomAdminStateTest, OwnRoomIsMadeOnceEditedByItsOwnerAndKept) {
    const QJsonObject first = call("/api/content/live/getrid").value("result").toObject();
    const std::string rid = first.value("rid").toString().toStdString();
    ASSERT_FALSE(rid.empty());
    // A second ask has to name the same room, not make another.
    EXPECT_EQ(call("/api/content/live/getrid").value("result").toObject().value("rid").toString().toStdString(), rid);

    // The name's limit is tried from both sides: 21 letters are refused and 20 are stored. The
    // last row repeats two values of the row before it, so it gets 622 only because that row was
    // stored.
    struct Case {
        std::string query;
        int code;   // 0: stored
    } cases[] = {
        {"roomname=" + std::string(21, 'a'), 115},
        {"roomname=", 115},
        {"talk_freq=-3", 115},
        {"talk_freq=abc", 115},
        {"allowmic=7", 115},
        {"password=12a", 115},
        {"rid=999999&roomname=x", 103},
        {"roomname=" + std::string(20, 'a') + "&talk_freq=5&allowmic=2&type=user&needpwd=1&password=123", 0},
        {"roomname=" + std::string(20, 'a') + "&talk_freq=5", 622},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // rfind with position 0 matches at the start alone, so the row with its own rid keeps it
        // and the others get the real one: "talk_freq=-3" is sent as "rid=<rid>&talk_freq=-3".
        const std::string query = c.query.rfind("rid=", 0) == 0 ? c.query : "rid=" + rid + "&" + c.query;
        const QJsonObject reply = call("/api/content/live/edit?" + query);
        EXPECT_EQ(code(reply), c.code);
    }
    // Someone else's edit is refused.
    registerUser("bella");
    // The room exists and the name is a good one, so being someone else's is what gets this edit
    // refused.
    EXPECT_EQ(code(call("/api/content/live/edit?duid=bella&rid=" + rid + "&roomname=mine")), 506);

    restartServer();
    const QJsonObject kept = call("/api/content/live/getrid").value("result").toObject();
    // Also shows that neither the refused "x" nor bella's "mine" replaced the stored name.
    EXPECT_EQ(kept.value("roomname").toString(), QString(20, u'a'));
    EXPECT_EQ(kept.value("talk_freq").toString(), "5");
    EXPECT_EQ(kept.value("allowmic").toString(), "2");
    EXPECT_EQ(kept.value("needpwd").toString(), "1");
    EXPECT_EQ(kept.value("password").toString(), "123");
}

TEST_F(RoomAdminStateTest, FamiliesAreMadeChangedAndDissolvedByTheirOwners) {
    // The four refused rows must leave no family behind, or the fifth would be answered with 631
    // instead of 0. The sixth has a free, valid name and is refused because the account now has a
    // family.
    struct Case {
        std::string form;
        int code;
    } cases[] = {
        {"family_name=&roomname=r", 115},
        {"family_name=%E6%AD%8C+%E5%8F%8B&roomname=r", 115},   // "歌 友"
        {"family_name=a!&roomname=r", 115},
        {"family_name=ok_1&roomname=", 115},
        {"family_name=ok_1&roomname=r&qqgroup=12345", 0},
        {"family_name=ok_2&roomname=r", 631},   // one family each
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(code(call("/api/content/family/add_family?" + c.form)), c.code);
    }
    const QJsonObject family = call("/api/content/family/get_family").value("result").toObject();
    const std::string fid = family.value("fid").toString().toStdString();
    ASSERT_FALSE(fid.empty());
    EXPECT_EQ(family.value("family_name").toString(), "ok_1");
    // No fid is given, so the edit applies to the caller's own family. The same group number
    // changes nothing and gets 622; a new one is stored by the next call.
    EXPECT_EQ(code(call("/api/content/family/edit_family?qqgroup=12345")), 622);
    EXPECT_EQ(code(call("/api/content/family/edit_family?qqgroup=54321&level_restrict=10")), 0);
    registerUser("rival");
    // The rival has no family yet, so the refusal is about the taken name, 632, and not about a
    // second family, 631.
    EXPECT_EQ(code(call("/api/content/family/add_family?duid=rival&family_name=ok_1&roomname=r")), 632);
    EXPECT_EQ(code(call("/api/content/family/del_family?duid=rival&fid=" + fid)), 506);

    restartServer();
    const QJsonObject kept = call("/api/content/family/get_family?fid=" + fid).value("result").toObject();
    EXPECT_EQ(kept.value("qqgroup").toString(), "54321");
    EXPECT_EQ(kept.value("level_restrict").toString(), "10");
    EXPECT_EQ(code(call("/api/content/family/del_family?fid=" + fid)), 0);
    // The id just dissolved is answered like one that never existed.
    EXPECT_EQ(code(call("/api/content/family/get_family?fid=" + fid)), 103);
    // Dissolved, the name and the owner are free again.
    EXPECT_EQ(code(call("/api/content/family/add_family?family_name=ok_1&roomname=r")), 0);
}

TEST_F(RoomAdminStateTest, WhiteListsPageAndOnlyTheOwnerChangesThem) {
    const std::string rid = call("/api/content/live/getrid").value("result").toObject().value("rid").toString().toStdString();
    // Kept in the order of registration, which is also the order of adding; the paging check below
    // relies on it.
    QStringList uids;
    for (const char *name : {"u1", "u2", "u3"})
        uids << registerUser(name);
    for (const QString &uid : uids)
        EXPECT_EQ(code(call("/api/content/live/addtowhitelist?rid=" + rid + "&uid=" + uid.toStdString())), 0);
    EXPECT_EQ(code(call("/api/content/live/addtowhitelist?rid=" + rid + "&uid=999999")), 103);
    // u1 is on the list himself, but that gives him no right to change it.
    EXPECT_EQ(code(call("/api/content/live/addtowhitelist?duid=u1&rid=" + rid + "&uid=" + uids[1].toStdString())), 506);

    // With three entries and two to a page, page 2 holds 3 - 2 = 1, the last one added, while the
    // total still counts all three.
    const QJsonObject page2 = call("/api/content/live/whitelist?rid=" + rid + "&count=2&page=2").value("result").toObject();
    EXPECT_EQ(page2.value("total").toVariant().toInt(), 3);
    ASSERT_EQ(page2.value("users").toArray().size(), 1);
    EXPECT_EQ(page2.value("users").toArray().at(0).toObject().value("uid").toString(), uids[2]);
    // Page 0 is no error and skips nobody: without a count, all three come back.
    EXPECT_EQ(call("/api/content/live/whitelist?rid=" + rid + "&page=0").value("result").toObject().value("users").toArray().size(), 3);

    // Removed before the restart, so the checks after it show that the removal was stored as well
    // as the additions.
    EXPECT_EQ(code(call("/api/content/live/delfromwhitelist?rid=" + rid + "&uid=" + uids[0].toStdString())), 0);
    restartServer();
    EXPECT_EQ(call("/api/content/live/checkinwhitelist?rid=" + rid + "&uid=" + uids[0].toStdString()).value("result").toString(), "0");
    EXPECT_EQ(call("/api/content/live/checkinwhitelist?rid=" + rid + "&uid=" + uids[1].toStdString()).value("result").toString(), "1");
}

}  // namespace
