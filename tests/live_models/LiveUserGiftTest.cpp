// Room users and lists, gifts, purchases, orders, discount lines and the gift display rule.

#include "AlixPayOrderSonvela.h"
#include "AlixPayOrderSonvelaList.h"
#include "BaseAPI.h"
#include "Files.h"
#include "TestSupport.h"

#include <QFileInfo>
#include "CheapIcon.h"
#include "Account.h"
#include "Gift.h"
#include "GiftList.h"
#include "GiftShowRule.h"
#include "IAPProduct.h"
#include "IAPProductList.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "ModelTestEnv.h"
#include "RadioRequestObj.h"
#include "Room.h"
#include "Session.h"
#include "SVSocketMessage.h"
#include "VideoLivingSession.h"

#include <gtest/gtest.h>

using sv::test::ModelTestEnv;

namespace {

// Runs live-room models against scripted server replies and checks both directions of the
// exchange. A test registers a JSON body with env.reply() under an API method name, lets env.run()
// start the call on a model, and then reads the parsed fields and, through env.last(), the request
// that went out. The reply has to be registered before the run, and it stays in place until
// replaced. env.run() is expected to give 3 for an accepted reply and 4 for one carrying an error.
// The fixture gives each test its own env, but Session::sharedSession() and the static
// VideoLivingSession functions reach state beyond a single model.
struct LiveTest : ::testing::Test {
    ModelTestEnv env;
};

// Flattens the list to uids in list order, so one comparison covers membership, order and
// duplicates together. Entries are dereferenced without a check and must not be null.
QStringList uids(const LiverUserList &list) {
    QStringList out;
    for (const auto &u : list.userList)
        out << u->uid;
    return out;
}

TEST_F(LiveTest, AudienceMergeOnTheFirstPage) {
    // Uid 2 is present three times: as owner, as admin and as plain user. The merge goes family
    // owner, owner, admins, users and keeps the first occurrence, so 1, 2, (3, 2), (4, 2, 5)
    // becomes 1, 2, 3, 4, 5.
    env.reply("content.live.getusers", R"({"result":{"page":0,
        "family_owner":{"uid":"1","name":"fo"},"owner":{"uid":"2","level":"9","levelname":"King"},
        "admins":[{"uid":"3"},{"uid":"2"}],
        "users":{"page":0,"page_count":5,"users":[{"uid":"4"},{"uid":"2"},{"uid":"5","nickname":"n"}]}}})");
    LiverUserList list;
    list.apiType = 1;
    list.rid = "77";
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    EXPECT_EQ(uids(list), (QStringList{"1", "2", "3", "4", "5"}));
    // Both kinds of owner carry the admin flag, while an entry from "admins" carries deputyAdmin.
    // Uid 2 keeps its owner role although it is named in "admins" as well.
    EXPECT_TRUE(list.userList[0]->admin);
    EXPECT_TRUE(list.userList[1]->admin);
    EXPECT_TRUE(list.userList[2]->deputyAdmin);
    ASSERT_EQ(list.deputyAdminUserList.size(), 1u);   // the owner is not a deputy again
    EXPECT_EQ(list.ownerLevel, "9");
    EXPECT_EQ(list.ownerLevelName, "King");
    // The reply has no page_next, so the value comes from the inner page number: page 0 leads to
    // 1. The later reply with page 5 of page_count 5 leaves 5, not 6, and that ends the paging.
    EXPECT_EQ(list.page_next, 1);
    auto req = env.last("content.live.getusers");
    EXPECT_EQ(req.queryValue("count"), "500");
    EXPECT_EQ(req.queryValue("rid"), "77");
    // A first-page request leaves "page" out altogether; queryValue() gives a null string for a
    // missing parameter, which differs from an empty one.
    EXPECT_TRUE(req.queryValue("page").isNull());

    // A face is built from the uid when the record has none.
    EXPECT_TRUE(list.userList[3]->face.contains("uid=4")) << list.userList[3]->face.toStdString();
    EXPECT_TRUE(list.userList[3]->levelImageUrl.contains("size=s"));
    EXPECT_EQ(list.userList[4]->name, "n");

    env.reply("content.live.getusers", R"({"result":{"owner":{"uid":"2","level":"10"},"admins":[{"uid":"8"}],
        "users":{"page":5,"page_count":5,"users":[{"uid":"6"}]}}})");
    // The request asks for page 1 because that was the stored page_next. The page 5 in the reply
    // matters only for what comes after it.
    ASSERT_EQ(env.run(list, [&] { list.gotoNextPage(); }), 3);
    EXPECT_EQ(env.last("content.live.getusers").queryValue("page"), "1");
    // A later page replaces userList instead of extending it: the five users of the first page are
    // gone. The owner record is still read for its level, which moves from 9 to 10, although the
    // owner is not put in the list.
    EXPECT_EQ(uids(list), QStringList{"6"});   // no owners, no deputies on later pages
    EXPECT_EQ(list.ownerLevel, "10");
    EXPECT_EQ(list.page_next, 5);
    EXPECT_FALSE(list.hasMoreData());
}

TEST_F(LiveTest, MicQueueKeepsListOnEmptyReply) {
    env.reply("content.live.getmics", R"({"result":{"allowmic":"1","forbidreason":"",
        "users":[{"uid":"1","mid":"m1","banzou":{"bzid":"b","name":"song","bztime":"61.5"}}]}})");
    LiverUserList list;
    list.apiType = 0;
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    ASSERT_EQ(list.userList.size(), 1u);
    EXPECT_TRUE(list.allowMic);
    EXPECT_EQ(list.userList[0]->mid, "m1");
    ASSERT_TRUE(list.userList[0]->banzou);
    EXPECT_FLOAT_EQ(list.userList[0]->banzou->bztime, 61.5f);
    env.reply("content.live.getmics", R"({"result":{"allowmic":"0","forbidreason":"busy","users":[]}})");
    // Here the context is set up by hand and the method is called through doAPI(), so the second
    // reply is parsed into the same list without going through refresh().
    list.allocContext(Session::sharedSession());
    ASSERT_EQ(env.run(list, [&] { list.doAPI("content.live.getmics"); }), 3);
    // An empty "users" array leaves the former entry in place, while allowMic and forbidReason are
    // still taken from the same reply. The size of userList therefore does not tell whether the
    // server's queue is empty.
    EXPECT_EQ(list.userList.size(), 1u);
    EXPECT_EQ(list.forbidReason, "busy");
    EXPECT_FALSE(list.allowMic);
}

TEST_F(LiveTest, RankingAndFollowedSingers) {
    env.reply("content.live.roomrank", R"({"result":{"top":[{"uid":"1","score":"99","rank":"1"}],"user":{"uid":"2","rank":"12"}}})");
    LiverUserList list;
    // apiType picks the server method that refresh() calls, and one list object can be switched
    // between them: in this test 5 leads to roomrank, 3 to followplay and 7 to the family member
    // list.
    list.apiType = 5;
    list.uid = "2";
    list.rid = "3";
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    ASSERT_EQ(list.userList.size(), 1u);
    EXPECT_EQ(list.userList[0]->score, "99");
    // The reply's single "user" record goes to rankUser and stays out of userList, which holds
    // only the "top" entries. Its rank arrives as the text "12" and is stored as a number.
    ASSERT_TRUE(list.rankUser);
    EXPECT_EQ(list.rankUser->rank, 12);
    // Users come under "sv_users" here, each with a nested room. The size check of 1 also shows
    // that the ranking entry from the previous call was replaced.
    env.reply("content.live.followplay", R"({"result":{"sv_users":[{"uid":"4","room":{"rid":"40","roomname":"r"}}]}})");
    list.apiType = 3;
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    ASSERT_EQ(list.userList.size(), 1u);
    ASSERT_TRUE(list.userList[0]->room);
    EXPECT_EQ(list.userList[0]->room->name, "r");
    // Family lists need a family id; the audience list ignores one.
    list.apiType = 1;
    // With apiType 1 the overload taking a family id returns without a request. The same call with
    // the same "9" goes out once apiType is 7, and then the id travels as "fid".
    EXPECT_TRUE(env.sendsNothing(list, [&] { list.refresh(QStringLiteral("9")); }));
    env.reply("content.family.list_member", R"({"result":{"users":{"users":[]}}})");
    list.apiType = 7;
    ASSERT_EQ(env.run(list, [&] { list.refresh(QStringLiteral("9")); }), 3);
    EXPECT_EQ(env.last("content.family.list_member").queryValue("fid"), "9");
}

TEST_F(LiveTest, WhiteListFlagsFromTheTopLevel) {
    LiveUser user;
    user.uid = "5";
    user.rid = "6";
    // For the white list calls "result" is itself the answer, not a dictionary with fields. True
    // sets isAllowed, "no" clears it, and a word that is neither leaves it as it was.
    env.reply("content.live.checkinwhitelist", R"({"result":true})");
    ASSERT_EQ(env.run(user, [&] { user.checkInWhiteList(); }), 3);
    EXPECT_TRUE(user.isAllowed);
    EXPECT_EQ(env.last("content.live.checkinwhitelist").queryValue("uid"), "5");
    env.reply("content.live.addtowhitelist", R"({"result":"no"})");
    ASSERT_EQ(env.run(user, [&] { user.addToWhitList(); }), 3);
    EXPECT_FALSE(user.isAllowed);
    env.reply("content.live.addtowhitelist", R"({"result":"maybe"})");
    // Set to true by hand because the "no" before it left false; without this line, an ignored
    // "maybe" would look the same as one read as a refusal.
    user.isAllowed = true;
    ASSERT_EQ(env.run(user, [&] { user.addToWhitList(); }), 3);
    EXPECT_TRUE(user.isAllowed);
    env.reply("content.room_admin.add_admin", R"({"result":{"touid":"8","nickname":"x"}})");
    ASSERT_EQ(env.run(user, [&] { user.AddDeputyAdmin("8"); }), 3);
    EXPECT_EQ(env.last("content.room_admin.add_admin").queryValue("touid"), "8");
    // The reply's "touid" overwrites the model's own uid, which was "5" until now. After
    // AddDeputyAdmin() the object describes the user who was added, so code that still needs the
    // former uid must keep it elsewhere.
    EXPECT_EQ(user.uid, "8");
    EXPECT_EQ(user.name, "x");
}

TEST_F(LiveTest, UserWithoutUidOrFace) {
    LiveUser u;
    // With no uid in the record there is nothing to build a face address from, so face stays empty
    // instead of holding an address with a blank uid. SVSocketMessage::getFace() is given the uid
    // directly and does build one.
    u.fillFromRecord("content.live.getusers", fnd::Value::fromJson(R"({"nickname":"a"})"));
    EXPECT_TRUE(u.face.isEmpty());
    SVSocketMessage msg;
    EXPECT_TRUE(msg.getFace("12").contains("uid=12"));
}

TEST_F(LiveTest, GiftPurchaseRechargeAndRecords) {
    env.reply("content.live.buygift", R"({"result":{"balance":"88","gid":"3"}})");
    Gift gift;
    ASSERT_EQ(env.run(gift, [&] { gift.SendGiftToUid("7", "3", QString(), 2, "55"); }), 3);
    auto req = env.last("content.live.buygift");
    EXPECT_EQ(req.queryValue("touid"), "7");
    EXPECT_EQ(req.queryValue("giftcount"), "2");
    // The null message passed above drops "mesg" from the query entirely, whereas "bzid" is sent
    // as "0" and not left out.
    EXPECT_EQ(req.queryValue("bzid"), "0");
    EXPECT_TRUE(req.queryValue("mesg").isNull());
    EXPECT_EQ(gift.balance, 88);
    env.reply("content.live.buygift", R"({"error":"e","code":"621","errmsg":"too few coins"})");
    // The same Gift is reused after a success. A reply with "error" ends the run in 4, and the
    // text "621" from "code" is available as a number through error().
    ASSERT_EQ(env.run(gift, [&] { gift.SendGiftToUid("7", "3", "hi", 1, "55"); }), 4);
    EXPECT_EQ(gift.error().code(), 621);
    env.reply("content.gift.recharge", R"({"result":{"gid":"u1","balance":"100","name":"ignored"}})");
    ASSERT_EQ(env.run(gift, [&] { gift.SendGiftRechargeCount(50); }), 3);
    EXPECT_EQ(env.last("content.gift.recharge").queryValue("amount"), "50");
    EXPECT_TRUE(gift.giftcount.isNull());
    // In a recharge reply "gid" fills uidText, and "name" is not taken over. Parsing therefore
    // depends on the method that was called, since the same keys have another meaning for a gift
    // record.
    EXPECT_EQ(gift.uidText, "u1");
    EXPECT_EQ(gift.balance, 100);
    EXPECT_NE(gift.name, "ignored");
}

TEST_F(LiveTest, GiftListIdWindowKeptOnEmptyPage) {
    env.reply("content.live.recentgift", R"({"result":{"count":2,"total":30,"limit":20,
        "gifts":[{"id":"50","gid":"1","nickname":"a","full":"A","uid":"u5","gender":"1","userName":"un",
                  "face":"http://f/5.jpg","giftvalue":"12"},{"id":"41","gid":"2","nickname":"b"}]}})");
    GiftList list;
    ASSERT_EQ(env.run(list, [&] { list.getUserGiftList("9"); }), 3);
    EXPECT_EQ(env.last("content.live.recentgift").queryValue("uid"), "9");
    ASSERT_EQ(list.gifts.size(), 2u);
    // The giver's data lies flat in the gift record and is gathered into a separate Account.
    // "full" wins over "nickname", so the first giver is "A" and not "a"; the second record has no
    // "full" and falls back to "b".
    const Account &sender = *list.gifts[0]->account;
    EXPECT_EQ(sender.nickName(), "A");
    EXPECT_EQ(sender.uid(), "u5");
    EXPECT_EQ(sender.gender(), 1);
    EXPECT_EQ(sender.userName(), "un");
    EXPECT_EQ(sender.face(), "http://f/5.jpg");
    EXPECT_EQ(sender.giftvalue(), "12");
    EXPECT_EQ(list.gifts[1]->account->nickName(), "b");
    // copyGift() returns an object the caller owns, hence the unique_ptr. The account is
    // duplicated too: the pointers differ while the values agree, so a change to the copy's
    // account does not reach the original.
    std::unique_ptr<Gift> copy(list.gifts[0]->copyGift());
    EXPECT_NE(copy->account, list.gifts[0]->account);
    EXPECT_EQ(copy->account->face(), "http://f/5.jpg");
    EXPECT_EQ(copy->account->giftvalue(), "12");
    // The window runs from newest to oldest. id_min takes the first id, 50, and id_max takes the
    // last id less one, 41 - 1 = 40, so that the next request starts just below the gifts already
    // received.
    EXPECT_EQ(list.id_min, "50");
    EXPECT_EQ(list.id_max, "40");
    env.reply("content.live.recentgift", R"({"result":{"count":0,"gifts":[]}})");
    ASSERT_EQ(env.run(list, [&] { list.getUserGiftListMore("9"); }), 3);
    EXPECT_EQ(env.last("content.live.recentgift").queryValue("id_max"), "40");
    EXPECT_EQ(list.id_min, "50");
    EXPECT_EQ(list.id_max, "40");   // not "-1"
}

TEST_F(LiveTest, CatalogueSendsTagAndPageAndReadsAdNews) {
    env.reply("content.live.giftlist", R"({"result":{"tag":"t2","page":1,"page_next":1,"gifts":[{"gid":"1","price":"10"}],
        "ad_news":{"title":"ad","items":[{"url":"u","data_type":17}]}}})");
    GiftList list;
    list.rid = "5";
    ASSERT_EQ(env.run(list, [&] { list.getGiftList(); }), 3);
    // The second run is needed to see the stored state go out: the first reply supplies tag "t2"
    // and page_next 1, and only the following request can send them.
    ASSERT_EQ(env.run(list, [&] { list.getGiftList(); }), 3);
    const auto req = env.last("content.live.giftlist");
    EXPECT_EQ(req.queryValue("tag"), "t2");
    EXPECT_EQ(req.queryValue("rid"), "5");
    EXPECT_EQ(req.queryValue("page"), "1");
    ASSERT_TRUE(list.adNews);
    EXPECT_EQ(list.adNews->title, "ad");
    ASSERT_TRUE(list.getGiftById("1"));
    // Parsing the catalogue also writes the gifts, keyed by gid, to "gift_dict" in the session's
    // memory cache, so code without access to this list can look up a price.
    EXPECT_EQ(Session::sharedSession()->cacheMemValue("gift_dict").value("1").QVMStringForKey("price"), "10");
    std::unique_ptr<Gift> copy(list.gifts[0]->copyGift());
    EXPECT_EQ(copy->price, "10");
    EXPECT_EQ(copy->getGiftViewShowLocationType(), 3);
    GiftList cached;
    // The tag has to survive the dictionary form along with the gifts, because getGiftList() sends
    // it with the next request.
    cached.fromDict(list.toDict());
    ASSERT_EQ(cached.gifts.size(), 1u);
    EXPECT_EQ(cached.gifts[0]->price, "10");
    EXPECT_EQ(cached.tag(), "t2");
}

TEST_F(LiveTest, CatalogueDownloadsGiftSounds) {
    env.server().setRaw("/sounds/rose.mp3", 200, "ID3-sound", "audio/mpeg");
    const QByteArray url = (env.server().baseUrl() + "/sounds/rose.mp3").toUtf8();
    // Both gifts point to the same working address and differ only in "sound", so a missing path
    // for the second one can come only from its extension and not from a failed download.
    env.reply("content.live.giftlist", R"({"result":{"gifts":[{"gid":"1","sound":"mp3","soundpath":")" + url +
                                           R"("},{"gid":"2","sound":"../../x","soundpath":")" + url + R"("}]}})");
    GiftList list;
    ASSERT_EQ(env.run(list, [&] { list.getGiftList(); }), 3);
    ASSERT_EQ(list.gifts.size(), 2u);
    const Gift &rose = *list.gifts[0];
    // Sounds are fetched in the background after the list call has finished, so a result of 3 does
    // not mean that the file exists. The path starts with the sound directory only once the
    // download is stored, hence the wait before reading.
    ASSERT_TRUE(sv::test::waitUntil([&] { return rose.getSoundFilePath().startsWith(Gift::getSoundDirectory()); }));
    EXPECT_EQ(fnd::files::readAll(rose.getSoundFilePath()), QByteArray("ID3-sound"));
    EXPECT_TRUE(rose.getSoundFilePath().startsWith(Gift::getSoundDirectory()));
    // The plist maps a gid to the file's base name without the extension, which is why
    // completeBaseName() is compared and not the whole path.
    const fnd::Value old = fnd::Value::fromPlist(fnd::files::readAll(Gift::getSoundOldPlist()));
    EXPECT_EQ(old.QVMStringForKey("1"), QFileInfo(rose.getSoundFilePath()).completeBaseName());
    // An extension that is not a plain word never becomes part of a file name.
    EXPECT_TRUE(Gift::getSoundPath(*list.gifts[1]).isEmpty());
    EXPECT_TRUE(list.gifts[1]->getSoundFilePath().isEmpty());
    EXPECT_TRUE(sv::test::waitUntil([&] { return list.downloadQueue.empty(); }));   // finished downloads leave the queue
}

TEST_F(LiveTest, GiftShowRule) {
    GiftShowRule rule;
    rule.rid = "4";
    // A starting value other than 60 shows that the limit really comes from the reply. The empty
    // "gift" block beside it leaves ruleType at 0.
    rule.freeGiftLimit = 7;
    env.reply("content.live.roomparam", R"({"result":{"gift":{},"freegift_freq":"60"}})");
    ASSERT_EQ(env.run(rule, [&] { rule.getGiftShowRule(); }), 3);
    EXPECT_EQ(rule.freeGiftLimit, 60);
    EXPECT_EQ(rule.ruleType, 0);
    EXPECT_TRUE(env.last("content.live.roomparam").form.isEmpty());
    // An empty "freegift_freq" counts as not given, so the 60 from the previous reply stays, while
    // "mode", "time" and "minmoney" are converted from text to numbers.
    env.reply("content.live.roomparam", R"({"result":{"gift":{"mode":"1","time":"3","minmoney":"10"},"freegift_freq":""}})");
    ASSERT_EQ(env.run(rule, [&] { rule.getGiftShowRule(); }), 3);
    EXPECT_EQ(rule.ruleType, 1);
    EXPECT_FLOAT_EQ(rule.showTime, 3.f);
    EXPECT_EQ(rule.moneyLimit, 10);
    EXPECT_EQ(rule.freeGiftLimit, 60);
}

TEST(VideoLivingSessionTest, HiddenUsersAndFlags) {
    // These functions are static, so the first two checks depend on clearSession() not having been
    // called earlier in the process. Keys read false before it and true after it.
    EXPECT_FALSE(VideoLivingSession::showConfigRestrictKey(0));
    EXPECT_FALSE(VideoLivingSession::showConfigRestrictKey(1));
    VideoLivingSession::clearSession();
    EXPECT_TRUE(VideoLivingSession::showConfigRestrictKey(0));
    EXPECT_TRUE(VideoLivingSession::showConfigRestrictKey(1));
    VideoLivingSession::configRestrictKey(2, false);
    VideoLivingSession::configRestrictKey(1, false);
    EXPECT_TRUE(VideoLivingSession::showConfigRestrictKey(0));
    EXPECT_FALSE(VideoLivingSession::showConfigRestrictKey(1));
    VideoLivingSession::addForbiddenUser("5");
    // Adding "5" twice and removing it once leaves it allowed again, so entries are not counted.
    // Removing the unknown "6" in between has no effect on "5".
    VideoLivingSession::addForbiddenUser("5");
    VideoLivingSession::removeForbiddenUser("6");
    EXPECT_TRUE(VideoLivingSession::isForbidden("5"));
    VideoLivingSession::removeForbiddenUser("5");
    EXPECT_FALSE(VideoLivingSession::isForbidden("5"));
}

TEST_F(LiveTest, InAppProducts) {
    // productName is filled from the key "produtName", spelled exactly like this; the reply has no
    // other key holding "Coins".
    env.reply("content.live.iap_check", R"({"result":{"status":"2","productID":"p1","produtName":"Coins"}})");
    IAPProduct p;
    p.productSig = "s1";
    ASSERT_EQ(env.run(p, [&] { p.checkReceipt(); }), 3);
    EXPECT_EQ(p.productStatus, 2);
    EXPECT_EQ(p.productName, "Coins");
    EXPECT_EQ(env.last("content.live.iap_check").formValue("sid"), "s1");
    env.reply("content.live.iap_send", R"({"result":{"id":"sig9"}})");
    p.productReceipt = "RECEIPT";
    ASSERT_EQ(env.run(p, [&] { p.sendReceipt(); }), 3);
    // The id returned by sendReceipt() becomes productSig, the same field checkReceipt() sends as
    // "sid". A receipt is therefore sent first and checked afterwards with the value this call
    // stored.
    EXPECT_EQ(p.productSig, "sig9");
    EXPECT_EQ(env.last("content.live.iap_send").formValue("receipt-data"), "RECEIPT");

    IAPProductList list;
    env.reply("content.live.product", R"({"result":[{"productID":"a"},{"productID":"b"}]})");
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    ASSERT_EQ(list.products.size(), 2u);
    env.reply("content.live.product", R"({"result":[]})");
    ASSERT_EQ(env.run(list, [&] { list.refresh(); }), 3);
    // An empty product array keeps the two products loaded before, although the run still ends in
    // 3.
    EXPECT_EQ(list.products.size(), 2u);
}

TEST_F(LiveTest, OrderErrorZeroIsSuccess) {
    AlixPayOrderSonvela order;
    BaseAPI *api = Session::sharedSession()->songAPI();
    // The reply goes straight to the parser, with no request involved. "error" is present but
    // holds "0", which must not count as a failure; "result" is then plain text and is stored
    // whole in order.
    api->parseRetDict("content.live.trade_pay", &order, fnd::Value::fromJson(R"({"error":"0","result":"signed"})"));
    EXPECT_FALSE(order.error());
    EXPECT_EQ(order.order, "signed");
    api->parseRetDict("content.live.trade_pay", &order, fnd::Value::fromJson(R"({"error":"1","code":"631","errmsg":"bad"})"));
    EXPECT_EQ(order.error().code(), 631);

    env.reply("content.live.trade_get_order_status", R"({"text":"done","result":{"status":"2","id":"o1","time":"1700000000","balance":"5"}})");
    order.payId = "o1";
    ASSERT_EQ(env.run(order, [&] { order.checkAlixPayOrderStatus(); }), 3);
    EXPECT_EQ(env.last("content.live.trade_get_order_status").queryValue("id"), "o1");
    EXPECT_EQ(order.status, 2);
    // "text" stands beside "result" and not inside it, so both levels of the reply are read for
    // one order.
    EXPECT_EQ(order.text, "done");
    EXPECT_EQ(order.time, 1700000000.0);
    env.reply("content.live.trade_pay", R"({"error":"1","code":"631","errmsg":"bad order"})");
    ASSERT_EQ(env.run(order, [&] { order.getAlixPayOrder(); }), 4);
}

TEST_F(LiveTest, OrderListsAndDiscountLines) {
    // All four replies can be registered at once because each belongs to a different method name;
    // a run picks up only the one for the method it calls.
    env.reply("content.live.trade_get_user_order", R"({"result":{"page":1,"page_next":2,"orders":[{"id":"o1","status":"2"}]}})");
    env.reply("content.live.trade_get_user_present", R"({"result":{"present":[{"gid":"3","giftname":"rose"}]}})");
    env.reply("content.live.trade_get_trade_money", R"({"result":[{"amount":"100","total_fee":"10","text":"10元"}]})");
    env.reply("content.live.activity", R"({"result":[{"title":"t","content":"c"}]})");
    AlixPayOrderSonvelaList list;
    ASSERT_EQ(env.run(list, [&] { list.getUserOrdersRefresh(); }), 3);
    EXPECT_EQ(env.last("content.live.trade_get_user_order").queryValue("page"), "1");
    ASSERT_EQ(list.orders.size(), 1u);
    EXPECT_EQ(list.orders[0]->payId, "o1");
    EXPECT_TRUE(list.hasMoreData());
    ASSERT_EQ(env.run(list, [&] { list.getUserPurchasesRefresh(); }), 3);
    ASSERT_EQ(list.presents.size(), 1u);
    EXPECT_EQ(list.presents[0].giftname, "rose");
    ASSERT_EQ(env.run(list, [&] { list.getTradeMoney(); }), 3);
    // getTradeMoney() stores its lines in orders, the same vector the user's orders were in. One
    // entry, not two, shows that the order "o1" was replaced.
    ASSERT_EQ(list.orders.size(), 1u);
    EXPECT_EQ(list.orders[0]->amount, "100");
    CheapIcon cheap;
    ASSERT_EQ(env.run(cheap, [&] { cheap.refresh(); }), 3);
    ASSERT_EQ(cheap.cheaperArray.size(), 1u);
    EXPECT_EQ(cheap.cheaperArray[0].content, "c");
}

}  // namespace
