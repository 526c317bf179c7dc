// Rooms, room lists, the signalling address and boards with room blocks against the devserver.

#include "BaseAPI.h"
#include "LiveServer.h"
#include "ModelTestEnv.h"
#include "Room.h"
#include "RoomList.h"
#include "Session.h"
#include "SquareV3.h"

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

// Drives the room models through env in three steps: script a reply, run the call, then inspect
// the parsed fields and the recorded request. Room is checked for which of several keys wins, for
// what an edit sends and for how it is cached and copied. RoomList is checked for the paging state
// it carries from one reply to the next request, and for its use as a block inside a SquareV3
// board. A run is expected to end in 3 for an accepted reply and in 4 for an error.
struct RoomTest : ::testing::Test {
    ModelTestEnv env;
};

TEST_F(RoomTest, RecordFallbacksAndVideoPrivilege) {
    // This record has neither "roomname" nor "type", so name and roomtype fall back to "name" and
    // "roomtype". For the owner, "full" is preferred to "nickname".
    env.reply("content.live.getrid", R"({"result":{"rid":"12","name":"N","roomtype":"show","allowvideo":"1",
        "allowmic":"2","needpwd":"0","usercount":"33","owner":{"uid":"9","nickname":"n","full":"Full","gender":"2"}}})");
    Room room;
    ASSERT_EQ(env.run(room, [&] { room.getRoomId(); }), 3);
    EXPECT_EQ(room.rid, "12");
    EXPECT_EQ(room.name, "N");
    EXPECT_EQ(room.roomtype, "show");
    EXPECT_TRUE(room.isShowRoom());
    EXPECT_TRUE(room.allowVideo);
    EXPECT_TRUE(room.canVideo);
    EXPECT_EQ(room.allowMic, 2);
    EXPECT_EQ(room.userCount, 33);
    ASSERT_TRUE(room.ownerUser);
    EXPECT_EQ(room.ownerUser->name, "Full");
    EXPECT_EQ(room.ownerUser->gender, 2);
    EXPECT_FALSE(env.last("content.live.getrid").formValue("__API__[app_key]").isNull());

    // Now both spellings are present, and the values reading "ignored" mark the losers: "roomname"
    // beats "name", and "type" beats "roomtype".
    env.reply("content.live.myroom", R"({"result":{"room":{"rid":"13","roomname":"R","name":"ignored","type":"match",
        "roomtype":"ignored","allowvideo":"1","privilege":{"videoenable":{"allow":false,"msg":"no video"},
        "show":{"allow":"1","msg":"m"},"match":{"allow":"0"}}}}})");
    ASSERT_EQ(env.run(room, [&] { room.getMyRoomInfo(); }), 3);
    EXPECT_EQ(room.name, "R");
    EXPECT_EQ(room.roomtype, "match");
    // The privilege block overrules the room's own setting: allowvideo is "1", but videoenable
    // denies it, so allowVideo turns false. canVideo stays true, so the two fields cannot stand in
    // for each other. "allow" is accepted both as a JSON boolean and as the text "1" or "0".
    EXPECT_FALSE(room.allowVideo);
    EXPECT_TRUE(room.canVideo);
    EXPECT_EQ(room.videoMsg, "no video");
    EXPECT_TRUE(room.canShow);
    EXPECT_FALSE(room.canMatch);
}

TEST_F(RoomTest, EditWithoutRidSendsNoParametersOfItsOwn) {
    env.reply("content.live.edit", R"({"result":{}})");
    Room room;
    room.name = "x";
    // Without a rid the call still goes out and ends in 3, yet the name "x" is not sent. A result
    // of 3 alone does not prove that settings were transmitted.
    ASSERT_EQ(env.run(room, [&] { room.editRoomInfo(); }), 3);
    const auto req = env.last("content.live.edit");
    EXPECT_TRUE(req.queryValue("roomname").isNull());
    EXPECT_TRUE(req.queryValue("needpwd").isNull());
    EXPECT_TRUE(req.form.isEmpty());
    EXPECT_TRUE(req.files.isEmpty());
}

TEST_F(RoomTest, EditSendsSettingsWelcomeAndCover) {
    env.reply("content.live.edit", R"({"result":{"rid":"5","roomname":"New"}})");
    Room room;
    room.rid = "5";
    room.name = "New";
    room.needPwd = true;
    room.canVideo = true;
    room.talkFreq = "3";
    room.welcome = "hi";
    // The cover is held as raw bytes until the next edit, which uploads it as the file part
    // "img_path" under the fixed name file.png.
    room.setData(QByteArray("PNGDATA"));
    ASSERT_EQ(env.run(room, [&] { room.editRoomInfo(); }), 3);
    const auto req = env.last("content.live.edit");
    EXPECT_EQ(req.queryValue("rid"), "5");
    EXPECT_EQ(req.queryValue("roomname"), "New");
    EXPECT_EQ(req.queryValue("needpwd"), "1");
    // allowmic goes out as "1" although this test does not set it, and needpwd is sent without a
    // "password" because none was given. The settings travel in the query, the welcome text in the
    // form.
    EXPECT_EQ(req.queryValue("allowmic"), "1");
    EXPECT_EQ(req.queryValue("allowvideo"), "1");
    EXPECT_EQ(req.queryValue("talk_freq"), "3");
    EXPECT_TRUE(req.queryValue("password").isNull());
    EXPECT_EQ(req.formValue("welcome"), "hi");
    const auto *file = req.file("img_path");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "file.png");
    EXPECT_EQ(file->readBytes(), QByteArray("PNGDATA"));
    // A successful edit empties the stored bytes, so a following edit does not upload the same
    // picture again.
    EXPECT_TRUE(room.data().isEmpty());
}

TEST_F(RoomTest, FamilyRelationTexts) {
    Room room;
    room.fid = "8";
    struct Case { const char *relation; int before, after; };
    // Each known word starts from a value other than its result, so the change is visible: "no"
    // goes from 2 to 0, for example. "unknown" starts and ends at 2, which shows that an unmapped
    // word leaves the type alone.
    const Case cases[] = {{"member", 0, 2}, {"hasfamily", 0, 3}, {"apply", 0, 1}, {"no", 2, 0}, {"unknown", 2, 2}};
    for (const Case &c : cases) {
        // The same room serves all cases, so the type is reset each time; otherwise a case would
        // start from the result of the one before.
        room.familyRelationType = c.before;
        env.reply("content.family.relation_family", QByteArray(R"({"result":{"relation":")") + c.relation + R"("}})");
        ASSERT_EQ(env.run(room, [&] { room.getFamilyRelationWithUid("1"); }), 3);
        EXPECT_EQ(room.familyRelationType, c.after) << c.relation;
    }
    // The family id comes from room.fid, not from the argument, so it has to be set before any of
    // these family calls.
    EXPECT_EQ(env.last("content.family.relation_family").queryValue("fid"), "8");
    env.reply("content.family.apply_count", R"({"result":{"applyCount":"4"}})");
    ASSERT_EQ(env.run(room, [&] { room.getFamilyApplyCount(); }), 3);
    EXPECT_EQ(room.familyApplyCount, 4);
    env.reply("content.family.add_member", R"({"result":"ok"})");
    ASSERT_EQ(env.run(room, [&] { room.addFamilyMember("77"); }), 3);
    EXPECT_EQ(env.last("content.family.add_member").queryValue("touid"), "77");
    EXPECT_EQ(env.last("content.family.add_member").queryValue("fid"), "8");
}

TEST_F(RoomTest, StaticAddressesAndKick) {
    Room room;
    room.rid = "5";
    room.owner = "9";
    // The address takes its uid from owner and its rid from the room; no reply is scripted because
    // the string is built locally.
    const QString url = room.getRoomWebViewUrl();
    EXPECT_TRUE(url.contains("uid=9")) << url.toStdString();
    EXPECT_TRUE(url.contains("rid=5"));
    env.reply("content.live.kickuser", R"({"result":"ok"})");
    fnd::Value cmd = fnd::Value::dictionary();
    cmd.set("cmd", "kick");
    cmd.set("touid", "3");
    // Only chosen keys of the command reach the server: "cmd" and "touid" are passed on, and this
    // extra one is dropped.
    cmd.set("other", "x");
    ASSERT_EQ(env.run(room, [&] { room.kickUserFromRoom(cmd); }), 3);
    const auto req = env.last("content.live.kickuser");
    EXPECT_EQ(req.queryValue("cmd"), "kick");
    EXPECT_EQ(req.queryValue("touid"), "3");
    EXPECT_TRUE(req.queryValue("other").isNull());
}

TEST_F(RoomTest, CacheFormAndCopy) {
    Room room;
    room.rid = "5";
    room.name = "n";
    room.fid = "2";
    room.ownerUser = std::make_shared<SocketUser>();
    room.ownerUser->level = "7";
    Room back;
    back.fromDict(room.toDict());
    EXPECT_EQ(back.rid, "5");
    EXPECT_EQ(back.ownerUser->level, "7");
    EXPECT_TRUE(back.fid.isEmpty());   // the family id is not part of the cache form
    // Unlike the trip through toDict() and fromDict(), copy() keeps fid, and with it the answer of
    // isFamilyRoom(). The returned object belongs to the caller.
    std::unique_ptr<Room> c(room.copy());
    EXPECT_EQ(c->fid, "2");
    EXPECT_TRUE(c->isFamilyRoom());
    // uid() of a room gives its rid, not the uid of its owner.
    EXPECT_EQ(room.uid(), "5");
}

TEST_F(RoomTest, RoomListCountAndPaging) {
    env.reply("content.live.hotroom", R"({"result":{"rooms":[{"rid":"1","roomname":"a"},{"rid":"2"}],
        "page":1,"page_next":2,"page_count":3,"count":2}})");
    RoomList list;
    // A limit of 0 means that no page size was chosen, and the request then asks for 21 rooms. A
    // value set by the caller, such as the 30 further down, is sent as it is.
    list.limit = 0;
    ASSERT_EQ(env.run(list, [&] { list.getRoomHotRefresh(); }), 3);
    auto req = env.last("content.live.hotroom");
    EXPECT_EQ(req.queryValue("count"), "21");
    EXPECT_EQ(req.queryValue("page"), "1");
    ASSERT_EQ(list.roomList.size(), 2u);
    EXPECT_EQ(list.roomList[0]->name, "a");
    EXPECT_EQ(list.page_next, 2);
    EXPECT_TRUE(list.hasMoreData());
    list.limit = 30;
    ASSERT_EQ(env.run(list, [&] { list.getRoomHotMore(); }), 3);
    req = env.last("content.live.hotroom");
    EXPECT_EQ(req.queryValue("count"), "30");
    EXPECT_EQ(req.queryValue("page"), "2");
    // A page without "limit" keeps the page size the server gave last.
    env.reply("content.live.hotroom", R"({"result":{"rooms":[{"rid":"3"}],"page":2,"page_next":3,"page_count":3,"limit":25}})");
    // The 25 in this reply replaces the caller's 30. The next reply names no limit, so the size
    // stays 25 and does not fall back to 30 or 21.
    ASSERT_EQ(env.run(list, [&] { list.getRoomHotMore(); }), 3);
    env.reply("content.live.hotroom", R"({"result":{"rooms":[{"rid":"4"}],"page":3,"page_next":3,"page_count":3}})");
    ASSERT_EQ(env.run(list, [&] { list.getRoomHotMore(); }), 3);
    EXPECT_EQ(list.limit, 25);
    // This run is made for its request: it shows that the remembered 25 is what goes out as
    // "count", not merely what the field holds.
    ASSERT_EQ(env.run(list, [&] { list.getRoomHotMore(); }), 3);
    EXPECT_EQ(env.last("content.live.hotroom").queryValue("count"), "25");

    env.reply("content.live.searchroom", R"({"result":{"rooms":[]}})");
    list.searchText = "abc";
    ASSERT_EQ(env.run(list, [&] { list.getRoomSearchRefresh(); }), 3);
    req = env.last("content.live.searchroom");
    EXPECT_EQ(req.queryValue("keywords"), "abc");
    EXPECT_TRUE(req.form.isEmpty());
}

TEST_F(RoomTest, RoomListErrorAndMyFamily) {
    env.reply("content.live.followroom", R"({"error":"e","code":"506","errmsg":"no right"})");
    RoomList list;
    ASSERT_EQ(env.run(list, [&] { list.getRoomMyFollowRefresh(); }), 4);
    EXPECT_EQ(list.error().code(), 506);
    // Two blocks are parsed into one list object. The user's own family goes to myFamily and stays
    // out of roomList, which receives only the entries under "families"; page_next comes from that
    // nested level too.
    env.reply("content.family.my_family", R"({"result":{"my_family":{"title":"Mine","msg":"m","allow":"1",
        "family":{"rid":"4","fid":"40"}},"hot_family":{"title":"Hot","families":{"page":1,"page_next":2,
        "family":[{"rid":"5","fid":"50"}]}}}})");
    ASSERT_EQ(env.run(list, [&] { list.getMyFamilyInfoWithHotFamilys(true); }), 3);
    EXPECT_EQ(env.last("content.family.my_family").queryValue("hot"), "1");
    EXPECT_EQ(list.myFamilyTitle, "Mine");
    EXPECT_TRUE(list.allowCreateMyFamily);
    ASSERT_TRUE(list.myFamily);
    EXPECT_EQ(list.myFamily->fid, "40");
    EXPECT_EQ(list.otherFamilyTitle, "Hot");
    ASSERT_EQ(list.roomList.size(), 1u);
    EXPECT_EQ(list.roomList[0]->fid, "50");
    EXPECT_EQ(list.page_next, 2);
}

TEST_F(RoomTest, BoardRoomBlockAndSignallingAddress) {
    // The object is not used again; it is constructed for the side effect its name gives, which
    // has to happen before the board reply is parsed.
    RoomList registersTheBoardMaker;
    env.reply("content.category.aod_live", R"({"items":[{"type":"square_item","data_type":13,"title":"Rooms",
        "result":{"rooms":[{"rid":"1"}]}}]})");
    SquareV3 board;
    ASSERT_EQ(env.run(board, [&] { board.refreshLive(); }), 3);
    ASSERT_EQ(board.allItems.size(), 1u);
    EXPECT_EQ(board.allItems[0].type, 3);
    // The board holds its blocks through a general pointer. dynamic_cast gives null if the block
    // was built as another type, and the assertion then stops the test before the pointer is used.
    auto *rooms = dynamic_cast<RoomList *>(board.allItems[0].rrobj.get());
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(rooms->dataType, 13);
    ASSERT_EQ(rooms->roomList.size(), 1u);
    // The title is taken from the enclosing board item, since the block's own "result" has none.
    EXPECT_EQ(rooms->title, "Rooms");

    env.reply("content.live.sigserver", R"({"result":{"addr":"10.0.0.1","port":8000,"livesig":"abc"}})");
    LiveServer server;
    server.rid = "5";
    ASSERT_EQ(env.run(server, [&] { server.getLiveServerUrl(); }), 3);
    EXPECT_EQ(server.address, "10.0.0.1");
    // The port arrives as a JSON number and is kept as text.
    EXPECT_EQ(server.port, "8000");
    EXPECT_EQ(server.sig, "abc");
    EXPECT_EQ(env.last("content.live.sigserver").queryValue("rid"), "5");
}

}  // namespace
