// Decoding room messages and building command texts.

#include "GiftShowRule.h"
#include "MediaParameter.h"
#include "ModelTestEnv.h"
#include "Room.h"
#include "SVSocketMessage.h"
#include "SocketBanzou.h"
#include "SocketClient.h"
#include "SocketDecodeContext.h"
#include "SocketOperation.h"
#include "SocketResult.h"
#include "SocketUser.h"
#include "SocketUserList.h"
#include "Value.h"
#include "ValueFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Each case starts with uid "12" signed in, so any line whose acting user has that uid takes the
// signed-in user's path and gets the nickname "我".
struct MessageTest : ::testing::Test {
    sv::test::ModelTestEnv env;
    MessageTest() { sv::test::ModelTestEnv::setUser(QStringLiteral("12"), QStringLiteral("me")); }
    // The dictionary check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value. A text that fails to parse is therefore still decoded, and the printed
    // JSON names the culprit.
    std::shared_ptr<SVSocketMessage> decode(const char *json) {
        const fnd::Value d = fnd::Value::fromJson(QByteArray(json));
        EXPECT_TRUE(d.isDictionary()) << json;
        auto m = std::make_shared<SVSocketMessage>();
        m->decoderResult(d, SocketDecodeContext::current());
        return m;
    }
};

TEST_F(MessageTest, TypesFlagsAndTheActingUser) {
    // The full type is a prefix chosen by cmd plus the bare type: "server" gives
    // kSVSocketServerSend, while "talk" gives kSVSocketClientSend.
    auto push = decode(R"({"cmd":"server","type":"openmic"})");
    EXPECT_EQ(push->fullType, "kSVSocketServerSendopenmic");
    auto ack = decode(R"({"cmd":"talk","type":"talk","flag":"ack","error":513,"max":"100"})");
    EXPECT_EQ(ack->fullType, "kSVSocketClientSendtalk");
    EXPECT_TRUE(ack->isAck());
    EXPECT_EQ(ack->errorCode, 513);
    EXPECT_EQ(ack->max, 100);

    // The uid arrives as the number 12 and still matches the signed-in "12". The match overrides
    // both "Somebody" and the user's own "Real", on the message and on its user object alike.
    auto own = decode(R"({"cmd":"join","type":"join","name":"Somebody","user":{"uid":12,"name":"Real","level":"3","auth":"v"}})");
    EXPECT_EQ(own->nickName, "我");
    EXPECT_EQ(own->uid, "12");
    EXPECT_EQ(own->level, "3");
    EXPECT_TRUE(own->isAuthAccount());
    EXPECT_TRUE(own->face.contains("uid=12"));
    EXPECT_EQ(own->sockerUser->name, "我");

    // Each row pits two sources of the nickname against each other: full beats nickname, name
    // beats nickname, and the user object's name beats the message's. A user object without a name
    // leaves the message's name in place.
    const struct {
        const char *json;
        const char *nick;
    } names[] = {
        {R"({"nickname":"n","full":"F"})", "F"},
        {R"({"name":"a","nickname":"n"})", "a"},
        {R"({"name":"a","user":{"uid":"5","name":"U"}})", "U"},
        {R"({"name":"a","user":{"uid":"5"}})", "a"},
    };
    for (const auto &c : names)
        EXPECT_EQ(decode(c.json)->nickName, QString::fromUtf8(c.nick)) << c.json;
    EXPECT_EQ(decode(R"({"message":"m"})")->text, "m");
    // With no uid there is nobody to show, so the face address stays empty.
    EXPECT_TRUE(decode(R"({})")->face.isEmpty());
}

TEST_F(MessageTest, MicTurnsAndMediaParameters) {
    // This rtmp object has urls but no prop, and that is the case in which the whole set of
    // default media parameters is filled in.
    auto defaults = decode(R"({"cmd":"server","type":"openmic","rtmp":{"urls":[{"a":"rtmp://h/a","v":"rtmp://h/v"}]}})");
    EXPECT_EQ(defaults->rtmpUrlAudio, "rtmp://h/a");
    EXPECT_EQ(defaults->rtmpUrlVideo, "rtmp://h/v");
    ASSERT_TRUE(defaults->mediaParameter);
    const MediaParameter &p = *defaults->mediaParameter;
    EXPECT_EQ(QStringList({p.widthNum, p.heightNum, p.baudrate, p.fps, p.quality}),
              QStringList({"320", "240", "240000", "20", "0"}));

    // Once prop is present the defaults no longer apply, not even for single fields: w and fps are
    // taken as text and the missing height stays null.
    auto partial = decode(R"({"rtmp":{"prop":{"w":640,"fps":"25"}}})");
    ASSERT_TRUE(partial->mediaParameter);
    EXPECT_EQ(partial->mediaParameter->widthNum, "640");
    EXPECT_TRUE(partial->mediaParameter->heightNum.isNull());

    // An empty object counts as no rtmp at all, just like text or an array, so the defaults above
    // are not made for it.
    for (const char *none : {R"({"rtmp":{}})", R"({"rtmp":"text"})", R"({"rtmp":[1]})"}) {
        auto m = decode(none);
        EXPECT_FALSE(m->mediaParameter) << none;
        EXPECT_TRUE(m->rtmpUrlAudio.isNull()) << none;
    }

    // The user going up is marked online although the line says nothing about it. The user coming
    // down has his score taken from msg, and action "7" lands in socketCancelType.
    auto change = decode(R"({"cmd":"server","type":"changemic","action":"7","up":{"uid":"3","banzou":{"bzid":"9","bztime":"201.5"}},
        "down":{"uid":"4","msg":"98"}})");
    ASSERT_TRUE(change->sockerUserUp && change->sockerUserDown);
    EXPECT_TRUE(change->sockerUserUp->isOnline);
    EXPECT_FLOAT_EQ(change->sockerUserUp->banzou->bztime, 201.5f);
    EXPECT_EQ(change->sockerUserDown->score, "98");
    EXPECT_EQ(change->socketCancelType, 7);
    EXPECT_FALSE(decode("{}")->sockerUserUp);
}

TEST_F(MessageTest, UsersRoomsAndGiftRules) {
    // The users key comes in two shapes: an object with total and page around an inner list, or
    // the bare list itself.
    auto page = decode(R"({"users":{"total":"40","page":"2","users":[{"uid":"1"},{"uid":"2"}]}})");
    EXPECT_EQ(page->socketResult()->userList->total, 40);
    EXPECT_EQ(page->socketResult()->userList->page, 2);
    EXPECT_EQ(page->socketResult()->userList->userList.size(), 2u);
    auto bare = decode(R"({"users":[{"uid":"1"},{"uid":"2"},{"uid":"3"}]})");
    // The total is only what the server states and is not counted from the list, so a bare list of
    // three users still reads 0.
    EXPECT_EQ(bare->socketResult()->userList->total, 0);
    EXPECT_EQ(bare->socketResult()->userList->userList.size(), 3u);
    EXPECT_TRUE(decode(R"({"users":"junk"})")->socketResult()->userList->userList.empty());

    // The room's owner is a nested user object, yet room->owner holds just his uid. Being the
    // owner also marks that user as admin and online, with neither key in the line.
    auto join = decode(R"({"cmd":"join","type":"join","flag":"ack","room":{"rid":"7","allowmic":"2","heartbeat":"15",
        "isonline":"1","admins":["4","5"],"owner":{"uid":"9","name":"O"},
        "anchor":{"uid":"3","mt":"video","banzou":{"bzid":"88","name":"Song","bztime":"180.25"}}}})");
    ASSERT_TRUE(join->socketResult()->hasRoom());
    auto room = join->socketResult()->room();
    // The text "2" is reduced to 1, so code reading this field from a socket message sees no finer
    // setting than on or off.
    EXPECT_EQ(room->allowMic, 1);   // a flag on the socket side
    EXPECT_EQ(room->heartBeatInterval, 15);
    EXPECT_EQ(room->owner, "9");
    ASSERT_TRUE(room->ownerSocketUser && room->anchorSocketUser);
    EXPECT_TRUE(room->ownerSocketUser->admin);
    EXPECT_TRUE(room->ownerSocketUser->isOnline);
    EXPECT_TRUE(room->anchorSocketUser->isVideo());
    // The line has no banzou of its own, so the message's banzou is the one found in the room's
    // anchor.
    EXPECT_EQ(join->socketBanzou()->bzid, "88");
    EXPECT_FLOAT_EQ(join->socketBanzou()->bztime, 180.25f);
    EXPECT_EQ(room->admins, (QStringList{"4", "5"}));
    EXPECT_FALSE(decode(R"({"cmd":"talk"})")->socketResult()->hasRoom());

    // The rule object carries two change flags, one for the free gift limit and one for the
    // display rule. A line that has only freegift_freq raises only the first, so the display
    // values are not to be applied.
    auto free = decode(R"({"cmd":"server","type":"roomparam","value":{"result":{"freegift_freq":"30"}}})");
    ASSERT_TRUE(free->giftShowRule);
    EXPECT_TRUE(free->giftShowRule->giftFreeRestrictChange);
    EXPECT_FALSE(free->giftShowRule->giftShowRestrictChange);
    EXPECT_EQ(free->giftShowRule->freeGiftLimit, 30);
    auto rule = decode(R"({"value":{"result":{"gift":{"mode":"1","time":"3","minmoney":"9.9"}}}})");
    ASSERT_TRUE(rule->giftShowRule);
    EXPECT_TRUE(rule->giftShowRule->giftShowRestrictChange) << "the room acts on a display rule only with this flag";
    EXPECT_FALSE(rule->giftShowRule->giftFreeRestrictChange);
    // The amount is cut to a whole number, not rounded: "9.9" becomes 9.
    EXPECT_EQ(rule->giftShowRule->moneyLimit, 9);
    EXPECT_EQ(rule->giftShowRule->ruleType, 1);
    EXPECT_FLOAT_EQ(rule->giftShowRule->showTime, 3.0f);
    // Both parts in one line share a single rule object with both flags raised, and neither part
    // overwrites the other.
    auto both = decode(R"({"value":{"result":{"gift":{"mode":"0","time":"2.5","minmoney":"1"},"freegift_freq":"15"}}})");
    ASSERT_TRUE(both->giftShowRule);
    EXPECT_TRUE(both->giftShowRule->giftShowRestrictChange && both->giftShowRule->giftFreeRestrictChange);
    EXPECT_FLOAT_EQ(both->giftShowRule->showTime, 2.5f);
    EXPECT_EQ(both->giftShowRule->freeGiftLimit, 15);
    // Present but empty parts count as absent, so no rule is made and the pointer itself tells
    // whether there is anything to act on.
    EXPECT_FALSE(decode(R"({"value":{"result":{"gift":{},"freegift_freq":""}}})")->giftShowRule);
    EXPECT_FALSE(decode(R"({"value":"x"})")->giftShowRule);
}

// Lines the server should not send but a peer may: absent keys, the wrong kinds of value, numbers
// past every range. Each field reads as the typed reads of a reply do, and nothing is made for an
// object that is not there.
TEST_F(MessageTest, OddLinesReadAsTheTypedReadsDo) {
    // Pointers to members let one loop check many fields. A key that is present wins even when its
    // value is odd: the number 5 in text beats message, and an empty full beats nickname.
    // Containers read as their printed description, and 18446744073709551615 keeps all its digits
    // because it is not forced through a signed number.
    const struct {
        const char *json;
        QString SVSocketMessage::*field;
        const char *want;
    } texts[] = {
        {R"({"text":5,"message":"m"})", &SVSocketMessage::text, "5"},
        {R"({"text":{"a":1}})", &SVSocketMessage::text, "{\n    a = 1;\n}"},
        {R"({"message":["x"]})", &SVSocketMessage::text, "(\n    x\n)"},
        {R"({"uid":true})", &SVSocketMessage::uid, "1"},
        {R"({"uid":12.5})", &SVSocketMessage::uid, "12.5"},
        {R"({"type":18446744073709551615})", &SVSocketMessage::type, "18446744073709551615"},
        {R"({"nickname":7,"full":""})", &SVSocketMessage::nickName, ""},
        {R"({"name":"n","user":"x"})", &SVSocketMessage::nickName, "n"},
        {R"({"name":"n","user":{"uid":"12"}})", &SVSocketMessage::nickName, "我"},
        {R"({"uid":"12","user":{"uid":"7","full":"F","name":"N"}})", &SVSocketMessage::nickName, "F"},
        {R"({"uid":"7","user":{"uid":7,"level":3,"auth":1}})", &SVSocketMessage::auth, "1"},
        {R"({"user":{"uid":7,"level":3}})", &SVSocketMessage::level, "3"},
        {R"({"mt":"video","escaped":0.25,"t_escaped":"x"})", &SVSocketMessage::escape, "0.25"},
        {R"({"family_name":"家","family_owner":9,"op":"add","result":{}})", &SVSocketMessage::familyOwner, "9"},
        {R"({})", &SVSocketMessage::flag, ""},
    };
    // The get() is needed because shared_ptr has no ->* operator. QString compares null and empty
    // as equal, so the rows that want "" do not tell an absent field from an empty one.
    for (const auto &c : texts)
        EXPECT_EQ(decode(c.json).get()->*c.field, QString::fromUtf8(c.want)) << c.json;

    // Texts are read up to the first character that does not fit, after leading spaces: "513abc"
    // gives 513 and "x1" gives 0. Numbers past the 64-bit range stop at its ends and are then
    // narrowed to int, which keeps the low 32 bits: the largest value becomes -1 and the smallest
    // becomes 0.
    const struct {
        const char *json;
        int SVSocketMessage::*field;
        int want;
    } numbers[] = {
        {R"({"error":"513abc"})", &SVSocketMessage::errorCode, 513},
        {R"({"error":"  -7"})", &SVSocketMessage::errorCode, -7},
        {R"({"error":"x1"})", &SVSocketMessage::errorCode, 0},
        {R"({"error":[1]})", &SVSocketMessage::errorCode, 0},
        {R"({"count":true})", &SVSocketMessage::count, 1},
        {R"({"count":2.9})", &SVSocketMessage::count, 2},
        {R"({"left":"99999999999999999999"})", &SVSocketMessage::left, int(std::numeric_limits<std::int64_t>::max())},
        {R"({"max":-9223372036854775808})", &SVSocketMessage::max, int(std::numeric_limits<std::int64_t>::min())},
        {R"({"gender":"2"})", &SVSocketMessage::gender, 2},
        {R"({"action":{"a":1}})", &SVSocketMessage::socketCancelType, 0},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(decode(c.json).get()->*c.field, c.want) << c.json;

    // Empty arrays, text, a number and null are all the wrong kind for a user, so each pointer
    // stays null and callers must test it before use.
    auto none = decode(R"({"from":[],"to":"x","up":7,"down":null,"user":[]})");
    EXPECT_FALSE(none->sockerUser || none->sockerUserFrom || none->sockerUserTo || none->sockerUserUp ||
                 none->sockerUserDown);
    EXPECT_TRUE(none->socketBanzou() && none->socketResult());   // the screens read these on every message

    // An empty object is still an object: "to" and "up" produce users with null fields, unlike the
    // empty arrays above. Flags take any nonzero number, so admin 2 is true, and gender "1x" reads
    // as 1.
    auto ends = decode(R"({"from":{"uid":3,"onmic":"1","admin":2,"gender":"1x","micorder":4},"to":{},"up":{}})");
    ASSERT_TRUE(ends->sockerUserFrom && ends->sockerUserTo && ends->sockerUserUp);
    EXPECT_EQ(ends->sockerUserFrom->uid, "3");
    EXPECT_TRUE(ends->sockerUserFrom->onmic);
    EXPECT_TRUE(ends->sockerUserFrom->admin);
    EXPECT_EQ(ends->sockerUserFrom->gender, 1);
    EXPECT_EQ(ends->sockerUserFrom->micorder, "4");
    EXPECT_TRUE(ends->sockerUserTo->uid.isNull());
    EXPECT_TRUE(ends->sockerUserUp->isOnline);
    // Even a user made from an empty object has a banzou, so code holding a user can read it
    // without a null test.
    ASSERT_TRUE(ends->sockerUserTo->banzou);

    // The acting user carries the message's accompaniment, not one of his own.
    auto singing = decode(R"({"user":{"uid":"5","banzou":{"bzid":"1"}},"banzou":{"bzid":"2","bztime":"1e3"}})");
    ASSERT_TRUE(singing->sockerUser);
    // This compares pointers, not contents: the user and the message hold the very same object, so
    // a change through one shows through the other. The bzid "1" inside the user is dropped in
    // favour of the message's "2".
    EXPECT_EQ(singing->sockerUser->banzou, singing->socketBanzou());
    EXPECT_EQ(singing->socketBanzou()->bzid, "2");
    EXPECT_FLOAT_EQ(singing->socketBanzou()->bztime, 1000.f);
}

// The parts most lines lack are made when first asked for: never null, the same object on every
// call, and asking does not make a room appear.
TEST_F(MessageTest, PartsMadeOnFirstUseStayTheSame) {
    // The room is asked for before anything else has been touched, then again after both parts
    // exist, to show that making them has no side effect on it.
    auto talk = decode(R"({"cmd":"talk","type":"talk","from":{"uid":"13"}})");
    EXPECT_FALSE(talk->hasRoom());
    const auto banzou = talk->socketBanzou();
    ASSERT_TRUE(banzou);
    EXPECT_TRUE(banzou->bzid.isNull());
    EXPECT_EQ(talk->socketBanzou(), banzou);
    const auto result = talk->socketResult();
    ASSERT_TRUE(result && result->userList);
    EXPECT_EQ(talk->socketResult(), result);
    EXPECT_FALSE(talk->hasRoom());
    EXPECT_FALSE(result->hasRoom());

    // A banzou read before and after the acting user shares: one object throughout.
    auto queued = decode(R"({"anchor":{"uid":"3","banzou":{"bzid":"4"}},"user":{"uid":"5"}})");
    // A top-level anchor is enough to give the message a room, even without a room key. The
    // anchor's bzid "4" becomes the message's, and the acting user, who brought none, shares it.
    ASSERT_TRUE(queued->sockerUser && queued->hasRoom());
    EXPECT_EQ(queued->sockerUser->banzou, queued->socketBanzou());
    EXPECT_EQ(queued->socketBanzou()->bzid, "4");
}

// Full types and face addresses are kept per thread in small tables: many kinds and users in turn
// (more than the tables hold, colliding) still read right, every time.
TEST_F(MessageTest, RepeatedTypesAndFacesReadRightThroughTheirCaches) {
    // One context serves all the face lookups, while each decode takes its own. The second round
    // asks again for entries that later ones may have pushed out.
    const SocketDecodeContext context = SocketDecodeContext::current();
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const QString type = QStringLiteral("t%1").arg(i);
            // The same type is decoded under both commands back to back, so a table that looked at
            // the type alone would return the server's full type for "talk".
            for (const char *cmd : {"server", "talk"}) {
                auto m = decode(QStringLiteral(R"({"cmd":"%1","type":"%2"})").arg(QLatin1String(cmd), type).toUtf8().constData());
                const QString want = (qstrcmp(cmd, "server") == 0 ? QStringLiteral("kSVSocketServerSend")
                                                                   : QStringLiteral("kSVSocketClientSend")) + type;
                ASSERT_EQ(m->fullType, want);
            }
            // Steps of 7 give 300 different uids, from 0 to 2093. The assertions are fatal so that
            // one broken entry does not print hundreds of failures.
            const QString uid = QString::number(i * 7);
            ASSERT_EQ(context.faceURL(uid), SocketUser::faceOf(uid)) << i;
        }
    }
    // Uids the encoder changes, next to ones it leaves as they are.
    for (const QString &uid : {QStringLiteral("a b"), QStringLiteral("中文"), QStringLiteral("x/y&z=1"),
                               QStringLiteral("-._~"), QStringLiteral("AZaz09"), QStringLiteral("%41")})
        EXPECT_EQ(context.faceURL(uid), SocketUser::faceOf(uid)) << uid.toStdString();
    EXPECT_TRUE(context.faceURL(QString()).isEmpty());
}

// Every field is found by its exact key, whatever else the object holds; near names do not match.
TEST(ValueFieldsRead, FindsExactlyTheFieldsAsked) {
    sv::test::ModelTestEnv env;
    // A slot number is the position in this list, so the numbers below depend on its order: 0 is
    // "a" and 9 is "A". Moving a name means renumbering each use.
    const ValueFields fields{"a", "ab", "b", "ba", "名字", "uid", "u1d", "level", "levelname", "A"};
    // The keys come in another order than the slots, with some nobody asked for, one of them
    // empty. "uidx" must not answer for "uid", nor "levelname" for "level", nor "a" for "A".
    const fnd::Value d = fnd::Value::fromJson(R"({"zz":5,"ab":"x","a":1,"名字":"n","levelname":"L","ba":2,"uidx":3,"":0})");
    const ValueFields::Read f = fields.read(d);
    const struct {
        int slot;
        const char *text;   // null: absent
    } cases[] = {{0, "1"}, {1, "x"}, {2, nullptr}, {3, "2"}, {4, "n"}, {5, nullptr}, {6, nullptr}, {7, nullptr}, {8, "L"}, {9, nullptr}};
    for (const auto &c : cases) {
        // Presence is checked apart from the text, since an absent field and an empty one compare
        // equal as QString.
        EXPECT_EQ(f.has(c.slot), c.text != nullptr) << c.slot;
        EXPECT_EQ(f.text(c.slot), c.text ? QString::fromUtf8(c.text) : QString()) << c.slot;
    }
    EXPECT_EQ(f.integer(3), 2);
    // A value that is not a dictionary reads as one with no fields at all.
    const fnd::Value list = fnd::Value::fromJson("[1,2]");
    EXPECT_FALSE(fields.read(list).has(0));
}

TEST(SocketCommands, TextsAndEncoding) {
    sv::test::ModelTestEnv env;
    // The text is encoded as UTF-8 bytes, so 中 becomes three escapes. A space becomes %20 rather
    // than a plus sign, and the marks -._~ stay as they are.
    EXPECT_EQ(SocketClient::URLEncodedString(QStringLiteral("a b&中-._~")), "a%20b%26%E4%B8%AD-._~");
    // A null string encodes to the literal text "(null)", so a command that may lack a value has
    // to replace or leave it out before encoding, as the login and join texts below do.
    EXPECT_EQ(SocketClient::URLEncodedString(QString()), "(null)");

    const QString login = SocketClient::loginText(QStringLiteral("12"), QStringLiteral("s/g="));
    // The signature's slash and equals sign are escaped, which keeps the value from being read as
    // part of the key=value syntax around it.
    EXPECT_TRUE(login.startsWith("cmd=login&uid=12&livesig=s%2Fg%3D&"));
    for (const char *key : {"&market=", "&duid=", "&os=ios", "&ver=ios_"})
        EXPECT_TRUE(login.contains(QLatin1String(key))) << key;
    // Missing values keep their keys here: the uid falls back to 0 and livesig is sent empty.
    EXPECT_TRUE(SocketClient::loginText(QString(), QString()).startsWith("cmd=login&uid=0&livesig=&"));

    const QString join = SocketClient::joinText(QStringLiteral("12"), QStringLiteral("小 林"), QStringLiteral("7"), 2,
                                                QStringLiteral("p&w\nd"), QStringLiteral("S"));
    // The & in the password becomes %26 and the line break %0A, so neither can end the field or
    // the command early.
    EXPECT_TRUE(join.startsWith("cmd=join&uid=12&room=7&name=%E5%B0%8F%20%E6%9E%97&gender=2&password=p%26w%0Ad&livesig=S&"));
    // Gender 0 is sent as 1, and a null password removes its key altogether.
    EXPECT_TRUE(SocketClient::joinText(QStringLiteral("12"), "n", "7", 0, QString(), "S").contains("&gender=1&livesig=S&"));
    // Without a uid the join is a guest's: name, gender and password are left out even though all
    // three were passed in.
    EXPECT_TRUE(SocketClient::joinText(QString(), "n", "7", 2, "pw", "S").startsWith("cmd=join&uid=0&room=7&livesig=S&"));

    // Null and empty differ for the addressee: null leaves touid out, while empty sends the key
    // with no value. In the last row the & and = are escaped, so the text stays one value and adds
    // no second cmd.
    const struct {
        QString touid;
        const char *text;
    } chats[] = {
        {QString(), "cmd=talk&uid=1&room=2&msg=%25"},
        {QStringLiteral(""), "cmd=talk&uid=1&room=2&msg=%25&touid="},
        {QStringLiteral("5&cmd=kick"), "cmd=talk&uid=1&room=2&msg=%25&touid=5%26cmd%3Dkick"},
    };
    for (const auto &c : chats)
        EXPECT_EQ(SocketClient::chatText("talk", "1", "2", "%", c.touid), QLatin1String(c.text));

    // Only the values of password and livesig are replaced. The other fields, their order and the
    // closing line break stay, so a logged command can still be followed.
    EXPECT_EQ(SocketOperation::redactedCommand("cmd=join&uid=1&password=pw&livesig=abc&market=x&tag=3\n"),
              "cmd=join&uid=1&password=<hidden>&livesig=<hidden>&market=x&tag=3\n");
}

}  // namespace
