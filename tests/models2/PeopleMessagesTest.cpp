// People lists, follow relations, the black list and private messages against the devserver.

#include "BlackList.h"
#include "Files.h"
#include "ModelTestEnv.h"
#include "PrivateMessageList.h"
#include "Session.h"
#include "SongContext.h"
#include "Account.h"
#include "UserList.h"
#include "UserRelation.h"

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

// Drives the people list, relation, black list and message models through requests to a loopback
// server, and checks both what was sent and what the model kept. A test sets a canned reply for an
// API key, runs one model call to its end, then reads the recorded request back by the same key.
// Status 3 is the good end and 4 the failed one, so that number is asserted before the model's
// fields are read. The fixture builds a new server for each test, so replies and recorded requests
// do not carry over.
struct PeopleTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(PeopleTest, FansWithoutUserIdAskTheCurrentUser) {
    env.reply("content.user.fans", R"({"result":{"total":3,"page":1,"page_count":2,"page_next":2,"limit":20,
        "users":[{"uid":"5","nickname":"a"},{"uid":"6"}],"extension":[{"follow_count":"7"}]}})");
    ModelTestEnv::setUser("42");
    UserList list;
    // The type picks the API key: 0 asks for fans, 1 for followed users, 2 for hot people and 3
    // for a search.
    list.type = 0;
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    auto req = env.last("content.user.fans");
    EXPECT_EQ(req.queryValue("uid"), "42");
    EXPECT_EQ(req.queryValue("page"), "1");
    // No reply has brought a limit yet, so the list asks for its starting size of 21. Once a limit
    // of 20 was read, a refresh asks for 20, as the paging test below shows.
    EXPECT_EQ(req.queryValue("count"), "21");
    EXPECT_EQ(req.queryValue("code"), "fans");
    ASSERT_EQ(list.userList.size(), 2u);
    EXPECT_EQ(list.userList[0]->uid(), "5");
    EXPECT_EQ(list.userList[0]->nickName(), "a");
    EXPECT_EQ(list.userList[0]->followCount(), "7");   // extension merged
    // Extension entries carry no uid and are matched by position. The reply has two users and one
    // entry, so the second user keeps an empty follow count.
    EXPECT_TRUE(list.userList[1]->followCount().isEmpty());
    EXPECT_EQ(list.limit, 20);
    // Page 1 of a page_count of 2 leaves one page to ask for.
    EXPECT_TRUE(list.hasMoreData());

    // A user_id set on the list wins over the logged-in user, who is still "42" here.
    list.user_id = "9";
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    EXPECT_EQ(env.last("content.user.fans").queryValue("uid"), "9");
}

// The page number is taken over from a good reply, not when the request goes out. Traced: page 1
// is loaded, page 2 is asked and fails, page stays 1, page 2 is asked again and only then page
// becomes 2.
TEST_F(PeopleTest, NextPageMovesOnlyOnSuccessAndStopsOnTheLastPage) {
    env.reply("content.user.follow", R"({"result":{"page":1,"page_count":2,"page_next":2,"limit":20,"users":[{"uid":"1"}]}})");
    UserList list;
    list.type = 1;
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    // Replaces the reply set above for the same key, so the next request fails at the HTTP level.
    env.replyRaw("content.user.follow", 500, "down");
    ASSERT_EQ(env.run(list, [&] { list.gotoNextPage(); }), 4);
    EXPECT_EQ(env.last("content.user.follow").queryValue("page"), "2");
    EXPECT_EQ(list.page, 1);   // the failed page is asked again, not skipped
    // A reply without "limit" keeps the page size; without "page" the asked page counts.
    env.reply("content.user.follow", R"({"result":{"page_count":2,"users":[{"uid":"2"}]}})");
    ASSERT_EQ(env.run(list, [&] { list.gotoNextPage(); }), 3);
    EXPECT_EQ(env.last("content.user.follow").queryValue("page"), "2");
    EXPECT_EQ(list.page, 2);
    EXPECT_EQ(list.limit, 20);
    EXPECT_FALSE(list.hasMoreData());
    // On the last page nothing is sent.
    EXPECT_TRUE(env.sendsNothing(list, [&] { EXPECT_TRUE(list.gotoNextPage()); }));
    // Only gotoNextPage is held back on the last page; a refresh is still sent. Its count is now
    // the limit of 20 learned from the first reply.
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    EXPECT_EQ(env.last("content.user.follow").queryValue("count"), "20");
}

TEST_F(PeopleTest, SearchWithoutNicknameSendsOnlyModAndCode) {
    env.reply("content.user.search", R"({"result":{}})");
    UserList list;
    list.type = 3;
    // An empty result object is still a good reply, so the status is 3 and not 4.
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    const auto req = env.last("content.user.search");
    EXPECT_EQ(req.queryValue("mod"), "user");
    EXPECT_EQ(req.queryValue("code"), "search");
    // A null QString is also empty, but an empty one need not be null, so isNull is the stricter
    // check for a parameter that was left out.
    EXPECT_TRUE(req.queryValue("nickname").isNull());
    EXPECT_TRUE(req.queryValue("count").isNull());
    EXPECT_TRUE(req.queryValue("page").isNull());
}

TEST_F(PeopleTest, HotPeopleKeepsHeaderAndWritesTheTopUsersFile) {
    env.reply("content.hot.people", R"({"head":{"title":"Hot","items":[{"url":"x","data_type":2}]},
        "result":{"page":1,"page_count":1,"users":[{"uid":"3"}]}})");
    UserList list;
    list.type = 2;
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    // This list sends its type as a form field, while the fans, follow and search lists above are
    // checked through the query.
    EXPECT_EQ(env.last("content.hot.people").formValue("type"), "people");
    EXPECT_EQ(list.title, "Hot");
    EXPECT_EQ(list.items.size(), 1u);
    // The text is searched without a space after the colon, so the file has to hold compact JSON;
    // an indented writer would break this check.
    EXPECT_TRUE(fnd::files::readAll(UserList::topUsersFile()).contains("\"uid\":\"3\""));
    // The copy comes back as a bare pointer that the caller owns, hence the delete at the end of
    // the test.
    UserList *copy = list.copy();
    ASSERT_EQ(copy->userList.size(), 1u);
    EXPECT_EQ(copy->userList[0]->uid(), "3");
    // Copying must not move the users out of the source list, so both lists are read afterwards.
    EXPECT_EQ(list.userList[0]->uid(), "3");
    EXPECT_EQ(copy->title, "Hot");
    delete copy;
}

TEST_F(PeopleTest, ErrorReplyFailsAndLeavesThePageEmpty) {
    env.reply("content.user.fans", R"({"error":"e","code":"101","errmsg":"bad uid"})");
    UserList list;
    list.type = 0;
    // Puts one account in first. Without it the empty list at the end would prove nothing, since a
    // new list may be empty anyway.
    list.fillWithArray({RequestObj::makeShared<Account>()});
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 4);
    // The reply gives the code as the text "101"; the model's error holds it as a number.
    EXPECT_EQ(list.error().code(), 101);
    EXPECT_TRUE(list.userList.empty());
}

TEST_F(PeopleTest, UnknownKindSendsNothing) {
    UserList list;
    // The type is left as constructed, and for that value refresh has no request to send.
    EXPECT_TRUE(env.sendsNothing(list, [&] { list.refresh(); }));
}

TEST_F(PeopleTest, FollowChangesOnlyOnTheConfirmationText) {
    UserRelation rel;
    env.reply("content.user.follownew", R"({"result":"follownew is ok"})");
    ASSERT_EQ(env.run(rel, [&] { rel.followSomeOne(nullptr, "8"); }), 3);
    EXPECT_TRUE(rel.follow);
    const auto req = env.last("content.user.follownew");
    EXPECT_EQ(req.formValue("code"), "follownew");
    EXPECT_EQ(req.formValue("uid"), "8");
    env.reply("content.user.followdel", R"({"result":"something else"})");
    // The request itself succeeds, so the status is 3, but the text is not the expected
    // confirmation and follow keeps its old value. Callers therefore have to read the flag and not
    // just the status.
    ASSERT_EQ(env.run(rel, [&] { rel.unfollowSomeOne(nullptr, "8"); }), 3);
    EXPECT_TRUE(rel.follow);
    env.reply("content.user.followdel", R"({"result":"followdel is ok"})");
    ASSERT_EQ(env.run(rel, [&] { rel.unfollowSomeOne(nullptr, "8"); }), 3);
    EXPECT_FALSE(rel.follow);
}

TEST_F(PeopleTest, RelationQueryReadsSourceAndSkipsSelf) {
    ModelTestEnv::setUser("42");
    UserRelation rel;
    // The target is the logged-in user, so no request is made and the status stays 0, neither done
    // nor failed.
    EXPECT_TRUE(env.sendsNothing(rel, [&] { rel.getRelationShipWithMe(nullptr, "42"); }));
    EXPECT_EQ(rel.context()->status(), 0);
    env.reply("content.user.relationship", R"({"result":{"source":{"following":true,"followed_by":"0"}}})");
    ASSERT_EQ(env.run(rel, [&] { rel.getRelationShipWithMe(nullptr, "7"); }), 3);
    EXPECT_TRUE(rel.follow);
    // The two flags arrive in different forms, a JSON true and the text "0", and both have to be
    // read as booleans.
    EXPECT_FALSE(rel.followBy);
    EXPECT_EQ(env.last("content.user.relationship").formValue("source_id"), "42");
    EXPECT_EQ(env.last("content.user.relationship").formValue("target_id"), "7");
}

TEST_F(PeopleTest, BlackListAnswersInAnyCase) {
    struct Case { const char *key, *reply; bool before, after; };
    // Each row gives the key, the reply, the flag before and the flag after. A check with an
    // unknown answer such as "yes" keeps the flag, which is why that reply is listed with both
    // starting values. In the last row a delete that is not confirmed ends with the flag true even
    // though it started false.
    const Case cases[] = {
        {"content.user.blacklistcheck", R"({"result":"TRUE"})", false, true},
        {"content.user.blacklistcheck", R"({"result":"yes"})", false, false},
        {"content.user.blacklistcheck", R"({"result":"yes"})", true, true},
        {"content.user.blacklistcheck", R"({"result":"0"})", true, false},
        {"content.user.blacklistcheck", R"({"result":true})", false, true},
        {"content.user.blacklistadd", R"({"result":"ok"})", false, true},
        {"content.user.blacklistadd", R"({"result":"no"})", false, false},
        {"content.user.blacklistdel", R"({"result":"Ok"})", true, false},
        {"content.user.blacklistdel", R"({"result":"fail"})", false, true},
    };
    for (const Case &c : cases) {
        BlackList b;
        b.inMyBlackList = c.before;
        env.reply(c.key, c.reply);
        const QString key = QString::fromLatin1(c.key);
        ASSERT_EQ(env.run(b, [&] {
            // The end of the key picks the method, so a row with a new kind of key needs its own
            // branch here, or it would run the delete.
            if (key.endsWith("check"))
                b.checkUserRelationBlackLists("12");
            else if (key.endsWith("add"))
                b.addUserToBlackList("12");
            else
                b.delUserFromBlackList("12");
        }), 3);
        // The key and reply are added to the failure text because all rows share this line. EXPECT
        // lets the remaining rows run after a wrong flag, while the ASSERT above ends the test.
        EXPECT_EQ(b.inMyBlackList.load(), c.after) << c.key << " " << c.reply;
        EXPECT_EQ(env.last(key).queryValue("uid"), "12");
    }
}

// Has the same setup as PeopleTest; the separate name groups the message tests so that they can be
// run on their own.
struct MessagesTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(MessagesTest, ConversationListReadsEntriesAndSendsNoTouser) {
    // Holds both shapes an entry can have: one wrapped in "msg" with its newcount beside it, and
    // one with the message fields directly in the entry.
    env.reply("content.pm.getmessagelist", R"({"count":1,"total":5,"msgs":[
        {"newcount":"3","msg":{"id":"120","from":"5","from_nickname":"n","from_full":"Full","message":"hi","isread":"1"}},
        {"id":"100","from":"6","message":"plain"}]})");
    PrivateMessageList list;
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    const auto req = env.last("content.pm.getmessagelist");
    // Without a toUid the list asks for the conversations and sends no partner; with one, as in
    // the next test, it uses another key and sends touser.
    EXPECT_TRUE(req.queryValue("touser").isNull());
    EXPECT_TRUE(req.queryValue("minid").isNull());
    EXPECT_EQ(req.queryValue("count"), "20");
    ASSERT_EQ(list.messages.size(), 2u);
    EXPECT_EQ(list.messages[0].newCount, 3);
    EXPECT_EQ(list.messages[0].message, "hi");
    // When both names are present, from_full is taken before from_nickname.
    EXPECT_EQ(list.messages[0].fromNickname, "Full");
    EXPECT_TRUE(list.messages[0].isRead);
    EXPECT_EQ(list.messages[1].message, "plain");
    EXPECT_TRUE(list.messages[1].toNickname.isNull());   // missing keys leave the field none
    // The reply has a count of 1 and a total of 5, and total_new comes from the total.
    EXPECT_EQ(list.total_new, 5);
}

// The cursors are named after the parameters they fill, not after their size. With ids 120, 110
// and 100, minId is the newest, 120, and a refresh sends it as minid; maxId is the oldest, 100,
// and the next page sends it as maxid.
TEST_F(MessagesTest, CursorsMoveByRefreshAndOlderPage) {
    env.reply("content.pm.getmessage", R"({"total":30,"msgs":[{"id":"120"},{"id":"110"},{"id":"100"}]})");
    PrivateMessageList list;
    list.toUid = "5";
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    EXPECT_EQ(list.minId, "120");
    EXPECT_EQ(list.maxId, "100");
    EXPECT_EQ(list.total, 30);
    // Three of 30 messages are loaded, so older ones remain.
    EXPECT_TRUE(list.hasMoreData());
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    auto req = env.last("content.pm.getmessage");
    EXPECT_EQ(req.queryValue("minid"), "120");
    EXPECT_EQ(req.queryValue("touser"), "5");
    env.reply("content.pm.getmessage", R"({"total":30,"msgs":[{"id":"90"},{"id":"80"}]})");
    ASSERT_EQ(env.run(list, [&] { list.gotoNextPage(); }), 3);
    req = env.last("content.pm.getmessage");
    EXPECT_EQ(req.queryValue("maxid"), "100");
    // Only one cursor goes out per request: asking for older messages must leave minid out.
    EXPECT_TRUE(req.queryValue("minid").isNull());
    EXPECT_EQ(list.maxId, "80");
    // An empty page keeps both cursors.
    env.reply("content.pm.getmessage", R"({"msgs":[]})");
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    EXPECT_EQ(list.minId, "120");
    EXPECT_EQ(list.maxId, "80");
}

TEST_F(MessagesTest, SendAndDeleteParameters) {
    env.reply("content.pm.add", R"({"msgs":[{"id":"130","message":"yo"}]})");
    env.reply("content.pm.delete", R"({"result":"ok"})");
    PrivateMessageList list;
    list.toUid = "5";
    ASSERT_EQ(env.run(list, [&] { list.send(PrivateMessage::messageWithText("yo")); }), 3);
    auto req = env.last("content.pm.add");
    EXPECT_EQ(req.queryValue("code"), "add");
    EXPECT_EQ(req.queryValue("text"), "yo");
    EXPECT_EQ(req.queryValue("type"), "text");
    // The reply to a send carries the stored message, and its id becomes the newest cursor, so a
    // later refresh starts after the message just sent.
    EXPECT_EQ(list.minId, "130");
    std::vector<PrivateMessage> del(3);
    del[0].messageId = "10";
    del[1].messageId = "11";
    del[2].messageId = "12";
    ASSERT_EQ(env.run(list, [&] { list.remove(del); }), 3);
    req = env.last("content.pm.delete");
    // The ids are joined with single spaces, in the order of the vector, into one parameter.
    EXPECT_EQ(req.queryValue("mids"), "10 11 12");
    EXPECT_EQ(req.queryValue("code"), "delete");
    EXPECT_EQ(list.result, "ok");
}

TEST_F(MessagesTest, ErrorReplyEmptiesMessages) {
    env.reply("content.pm.getmessagelist", R"({"error":"e","code":"112","errmsg":"no receiver"})");
    PrivateMessageList list;
    // Starts with two entries so that the empty list at the end must come from the failed reply.
    list.messages.resize(2);
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 4);
    EXPECT_TRUE(list.messages.empty());
    EXPECT_EQ(list.error().code(), 112);
}

TEST(PrivateMessageCache, RoundTripAndDefaults) {
    PrivateMessage m;
    // A message built by the plain constructor has placeholder sender texts, while one made by
    // messageWithText leaves them null, as checked below.
    EXPECT_EQ(m.fromNickname, "Unknown");
    EXPECT_TRUE(m.fromFace.endsWith("/quon/images/no.gif"));
    PrivateMessage t = PrivateMessage::messageWithText("x");
    EXPECT_TRUE(t.fromNickname.isNull());
    PrivateMessageList a;
    a.toUid = "7";
    m.messageId = "5";
    m.newCount = 2;
    a.fillWithArray({m});
    EXPECT_EQ(a.minId, "5");
    EXPECT_EQ(a.total, 21);
    PrivateMessageList b;
    // Passes the list through its dictionary form into a fresh object; the new count and the
    // cursor must both survive.
    b.fromDict(a.toDict());
    ASSERT_EQ(b.messages.size(), 1u);
    EXPECT_EQ(b.messages[0].newCount, 2);
    EXPECT_EQ(b.minId, "5");
    EXPECT_EQ(a.uid(), "7");
}

}  // namespace
