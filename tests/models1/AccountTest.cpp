// The account model against the local server: login, the user reply, registration results,
// profile changes with an image, the photo batch, and the request flag after each end.

#include "ModelTest.h"

#include "Account.h"
#include "Crypto.h"
#include "ParserItem.h"
#include "PhotoList.h"
#include "Room.h"
#include "SecretStore.h"
#include "Session.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kLogin = QStringLiteral("/api/content/user/login");

// In these tests waitDone gives 3 for a request that succeeded and 4 for one that failed, as the
// registration and photo cases show. Each account is given its context with allocContext before
// its first request.
class AccountTest : public ModelTest {};

TEST_F(AccountTest, LoginBecomesCurrentHeadsTheListAndSendsTheDeviceToken) {
    fnd::UserDefaults::standard().setObject(fnd::Value(QStringLiteral("<abcd 1234>")), QStringLiteral("SVDeviceToken"));
    server->setJson(kLogin, R"({"result":{"uid":"77","username":"ann","nickname":"Ann","full":"Ann Full","face":"http://f/1.jpg"}})");
    // An account already in the session, so that the test can show the new login being placed
    // ahead of it.
    Account other;
    other.setUid(QStringLiteral("5"));
    other.checkAndSetName(QStringLiteral("bob"));
    other.setVerification(QStringLiteral("t5"));
    Session::sharedSession()->addAccount(&other);

    Account account;
    account.allocContext(Session::sharedSession());
    account.checkAndSetName(QStringLiteral("ann"));
    account.setPassword(QStringLiteral(""));
    account.login(Session::sharedSession());
    // The flag is up as soon as login returns and down again once the request has ended, so it can
    // guard against a second request meanwhile.
    EXPECT_TRUE(account.isStarted());
    ASSERT_EQ(waitDone(account), 3);
    EXPECT_FALSE(account.isStarted());
    const auto req = onlyRequest(kLogin);
    EXPECT_EQ(req.queryValue("mod"), "user");
    EXPECT_EQ(req.queryValue("code"), "show");
    // The form carries the md5 of the name joined to the md5 of the password, so the same password
    // gives different values for different names.
    EXPECT_EQ(req.formValue("__API__[password]"), fnd::md5Hex(QStringLiteral("ann") + fnd::md5Hex(QString(""))));
    // The token goes out exactly as stored, with its angle brackets and space.
    EXPECT_EQ(req.formValue("device_token"), "<abcd 1234>");
    Account *current = Session::sharedSession()->account();
    EXPECT_EQ(current->uid(), "77");
    // The full name wins over the nickname for display, while realNickName keeps the nickname
    // itself.
    EXPECT_EQ(current->nickName(), "Ann Full");
    EXPECT_EQ(current->realNickName(), "Ann");
    const fnd::Value list = Session::sharedSession()->valueForKeyPath(QStringLiteral("local.userDefaultUserInfomation"));
    ASSERT_GE(list.count(), 2);
    // The newest login stands first in the stored list and the earlier account moves down to
    // second place.
    EXPECT_EQ(list.at(0).QVMStringForKey("uid"), "77");
    EXPECT_EQ(list.at(1).QVMStringForKey("uid"), "5");
}

TEST_F(AccountTest, UserReplyFillsTheProfile) {
    server->setJson(QStringLiteral("/api/content/user/info"), R"({"result":{
        "uid":"9","username":"u","nickname":"Nick\ue001","face":"http://f/9.jpg","gender":"0","single":"1",
        "signature":"hi","topic_count":"3","fans_count":12,"follow_count":"4","pic_count":"2",
        "authStr":{"qq":"tok"},"balance":"50","auth":"V","birthday":"2000-01-01",
        "recent_like":[{"uid":"1","nickname":"L1"},{"uid":"2","nickname":"L2","face":"http://f/2.jpg"}]}})");
    Account account;
    account.setUid(QStringLiteral("9"));
    account.allocContext(Session::sharedSession());
    account.refresh(Session::sharedSession());
    ASSERT_EQ(waitDone(account), 3);
    EXPECT_EQ(onlyRequest(QStringLiteral("/api/content/user/info")).queryValue("uid"), "9");
    // The session loaded the bundle's emoji table: the old code point reads as today's emoji.
    EXPECT_EQ(account.nickName(), QString::fromUtf8("Nick\xF0\x9F\x91\xA6"));
    // The reply has a single face address, and it serves for both the small and the original
    // picture.
    EXPECT_EQ(account.face_small(), "http://f/9.jpg");
    EXPECT_EQ(account.face_original(), "http://f/9.jpg");
    // A gender of "0" reads as female.
    EXPECT_TRUE(account.isFemale());
    EXPECT_EQ(account.fansCount(), "12");
    EXPECT_EQ(account.picCount(), "2");
    EXPECT_EQ(account.balance(), 50);
    EXPECT_TRUE(account.isAuthAccount());
    EXPECT_EQ(account.oAuthDict().QVMStringForKey("qq"), "tok");
    ASSERT_EQ(account.recentLikedUserList().size(), 2u);
    EXPECT_EQ(account.recentLikedUserList()[1]->face_small(), "http://f/2.jpg");
    EXPECT_TRUE(account.likedCount().isNull());   // absent keys stay unset
    EXPECT_FALSE(account.isStarted());
}

TEST_F(AccountTest, RegistrationResultIsTheUidOrAnErrorCode) {
    // The result is a bare number. A positive one is the new uid; 0 and negative ones are failures
    // with that number as the error code. Since 0 is a failure code too, the status tells the
    // outcome and the code alone does not.
    const struct {
        const char *result;
        int status;
        int code;
    } cases[] = {{"0", 4, 0}, {"-3", 4, -3}, {"57", 3, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        // The server keeps its requests between rounds, and onlyRequest below is meant to find
        // just the one of this case.
        server->clearRequests();
        server->setJson(QStringLiteral("/api/content/common/register"),
                        QStringLiteral(R"({"result":%1})").arg(QLatin1String(c.result)).toUtf8());
        Account account;
        account.allocContext(Session::sharedSession());
        account.checkAndSetName(QStringLiteral("newbie"));
        account.setPassword(QStringLiteral("pw"));
        account.setMail(QStringLiteral("a@b.c"));
        fnd::Value other = fnd::Value::dictionary();
        other.set("nickname", "N");
        account.regis(Session::sharedSession(), 3, QStringLiteral("sns9"), QStringLiteral("tk"), other);
        ASSERT_EQ(waitDone(account), c.status);
        const auto req = onlyRequest(QStringLiteral("/api/content/common/register"));
        EXPECT_EQ(req.queryValue("code"), "register2");
        EXPECT_EQ(req.formValue("qvm_uid"), "sns9");
        // The outside account's id is sent together with its md5, and the type passed as 3 goes
        // out as the word sina.
        EXPECT_EQ(req.formValue("qvm_uid_encrpt"), fnd::md5Hex(QStringLiteral("sns9")));
        EXPECT_EQ(req.formValue("type"), "sina");
        EXPECT_EQ(req.formValue("email"), "a@b.c");
        EXPECT_EQ(req.formValue("username"), "newbie");
        if (c.status == 4) {
            EXPECT_EQ(account.error().code(), c.code);
            // A failed registration must not take over the session. The succeeding case stands
            // last in the table because it leaves its own account current.
            EXPECT_NE(Session::sharedSession()->account()->userName(), "newbie");
        } else {
            EXPECT_EQ(account.uid(), "57");
            EXPECT_EQ(Session::sharedSession()->account()->uid(), "57");
            // Built the same way as the password value that login sends: md5 of the name followed
            // by the md5 of the password.
            EXPECT_EQ(account.passMd5(), fnd::md5Hex(QStringLiteral("newbie") + fnd::md5Hex(QStringLiteral("pw"))));
        }
    }
}

TEST_F(AccountTest, ModifySendsTheImageAsAFilePart) {
    server->setJson(QStringLiteral("/api/content/user/modify"), R"({"result":{"uid":"3","username":"c","nickname":"New"}})");
    Account account;
    account.setUid(QStringLiteral("3"));
    account.allocContext(Session::sharedSession());
    fnd::Value fields = fnd::Value::dictionary();
    fields.set("nickname", "New");
    // Despite its key the value is the image itself, as bytes; a byte value is what becomes a file
    // part, while the nickname string goes out as a form field.
    fields.set("img_path", fnd::Value(QByteArray("PNGDATA")));
    account.modifyProfile(Session::sharedSession(), fields);
    ASSERT_EQ(waitDone(account), 3);
    const auto req = onlyRequest(QStringLiteral("/api/content/user/modify"));
    EXPECT_EQ(req.queryValue("code"), "modify");
    EXPECT_EQ(req.formValue("nickname"), "New");
    // The image must go out once only, so it may not appear among the plain form fields as well.
    EXPECT_TRUE(req.formValue("img_path").isNull());
    const auto *part = req.file("img_path");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->fileName, "file.png");
    EXPECT_EQ(part->readBytes(), "PNGDATA");
    // The reply reaches the session's current account too, not only the object that made the
    // request.
    EXPECT_EQ(Session::sharedSession()->account()->nickName(), "New");
}

TEST_F(AccountTest, PhotoBatchGoesInOrderAndSurvivesAFailure) {
    // Counts the uploads; the route handler holds it by reference, so it has to outlive the
    // requests. The second upload is answered with an error, the first and third with a picture
    // whose pid is the count.
    int n = 0;
    server->setRoute(QStringLiteral("POST"), QStringLiteral("/api/content/album/user_addimage"),
                     [&n](const sv::dev::DevServer::Request &) {
                         sv::dev::DevServer::Reply reply;
                         ++n;
                         reply.body = n == 2 ? QByteArray(R"({"error":"x","code":201,"errmsg":"图片转换错误"})")
                                             : QStringLiteral(R"({"result":{"images":[{"url":"http://i/%1.jpg","pid":"%1"}]}})")
                                                   .arg(n)
                                                   .toUtf8();
                         return reply;
                     });
    QStringList paths;
    for (int i = 1; i <= 3; ++i) {
        const QString p = sv::test::tempDir() + QStringLiteral("/p%1.jpg").arg(i);
        // The file closes at the end of each round, so its bytes are on disk before the upload
        // reads them.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("photo-") + QByteArray::number(i));
        paths << p;
    }
    Account account;
    account.allocContext(Session::sharedSession());
    StatusLog log;
    // Observing starts before the upload, so that no status of the batch is missed.
    log.observe(account);
    account.uploadPhotoes(Session::sharedSession(), paths);
    // The arrival of the third request does not mean its reply has been handled, so the wait also
    // needs the list of pending pictures to be empty, and settle lets the last notifications
    // through.
    ASSERT_TRUE(sv::test::waitUntil([&] { return server->requests().size() == 3 && account.uploadImagesUrl().isEmpty(); }, 10));
    settle();
    const auto reqs = requestsTo(QStringLiteral("/api/content/album/user_addimage"));
    ASSERT_EQ(reqs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto *part = reqs[i].file("file");
        ASSERT_NE(part, nullptr);
        // The contents differ, photo-1 to photo-3, so this proves the order of the uploads as well
        // as their number.
        EXPECT_EQ(part->readBytes(), QByteArray("photo-") + QByteArray::number(i + 1));
        EXPECT_EQ(reqs[i].queryValue("type"), "add_image");
    }
    // One failure and two successes: each picture reports its own result, and the failed second
    // one does not hold back the third.
    EXPECT_EQ(std::count(log.statuses.begin(), log.statuses.end(), 4), 1);
    EXPECT_EQ(std::count(log.statuses.begin(), log.statuses.end(), 3), 2);
    ASSERT_TRUE(account.photoList()->bimages().has_value());
    // The newest picture stands at the front of the list, so the last upload, pid 3, is found
    // there.
    EXPECT_EQ(account.photoList()->bimages()->front().pid(), "3");
}

TEST_F(AccountTest, ANewAccountIsAnonymousWithAnEmptyGiftValue) {
    Account a;
    EXPECT_EQ(a.uid(), "0");
    // Empty but not null: a new account has a gift value set, unlike a key that was absent from a
    // reply, which stays null.
    EXPECT_FALSE(a.giftvalue().isNull());
    EXPECT_TRUE(a.giftvalue().isEmpty());
    EXPECT_FALSE(a.validate());
}

TEST_F(AccountTest, CachedRoomOfAFamilyComesBackEmpty) {
    fnd::Value dict = fnd::Value::dictionary();
    dict.set("uid", "4");
    dict.set("username", "d");
    fnd::Value room = fnd::Value::dictionary();
    room.set("rid", "1");
    // The fid marks the room as belonging to a family. Such a room is dropped on loading, its rid
    // with it, and is not written back.
    room.set("fid", "8");
    dict.set("room", room);
    Account a;
    a.fromDict(dict);
    EXPECT_TRUE(a.room()->rid.isNull());
    EXPECT_FALSE(a.toDict().value("room").contains("fid"));
}

// The user's own room comes with the login reply: a typed room, its password kept in the secret
// store (until logout) and out of the stored account list.
TEST_F(AccountTest, LoginReplyWithARoomGivesTheAccountItsRoom) {
    // The reply uses other names and kinds than the model: roomname becomes name, img_path_m
    // becomes imgpathNormal, the number 31 becomes the string "31" and the string "12" becomes a
    // count.
    server->setJson(kLogin, R"({"result":{"uid":"77","username":"ann","nickname":"Ann","room":{
        "rid":31,"roomname":"Ann's room","type":"show","img_path_m":"http://i/m.jpg","needpwd":"1","usercount":"12",
        "welcome":"hi","password":"pw77","owner":{"uid":"77","nickname":"Ann","full":"Ann Full","level":"4"},
        "privilege":{"show":{"allow":1,"msg":"ok"}}}}})");
    Account account;
    account.allocContext(Session::sharedSession());
    account.checkAndSetName(QStringLiteral("ann"));
    account.login(Session::sharedSession());
    ASSERT_EQ(waitDone(account), 3);
    // Both the object that logged in and the session's current account have to hold the complete
    // room.
    for (Account *a : {&account, Session::sharedSession()->account()}) {
        const std::shared_ptr<Room> room = a->room();
        ASSERT_TRUE(room);
        EXPECT_EQ(room->rid, "31");
        EXPECT_EQ(room->name, "Ann's room");
        EXPECT_TRUE(room->isShowRoom());
        EXPECT_EQ(room->imgpathNormal, "http://i/m.jpg");
        EXPECT_TRUE(room->needPwd);
        EXPECT_EQ(room->userCount, 12);
        EXPECT_EQ(room->welcome, "hi");
        EXPECT_EQ(room->password, "pw77");
        // Comes from the allow value of the show entry under privilege.
        EXPECT_TRUE(room->canShow);
        ASSERT_TRUE(room->ownerUser);
        // The owner is named by the full name when there is one, as with the account itself.
        EXPECT_EQ(room->ownerUser->name, "Ann Full");
        EXPECT_EQ(room->ownerUser->level, "4");
    }
    // The key ends in the uid of the account, so each account's room password is kept apart.
    EXPECT_EQ(SecretStore::value(QStringLiteral("account.room.password.77")), "pw77");
    const fnd::Value list = Session::sharedSession()->valueForKeyPath(QStringLiteral("local.userDefaultUserInfomation"));
    ASSERT_GE(list.count(), 1);
    // The stored form has its own key names: img_normal for img_path_m, and the owner flattened
    // into owner_name and owner_level.
    const fnd::Value stored = list.at(0).value("room");
    EXPECT_EQ(stored.QVMStringForKey("rid"), "31");
    EXPECT_EQ(stored.QVMStringForKey("img_normal"), "http://i/m.jpg");
    EXPECT_EQ(stored.QVMStringForKey("owner_name"), "Ann Full");
    // Searches the whole serialised list and not just the room, so the password would be found
    // under whatever key it had slipped in.
    EXPECT_FALSE(list.toPlist().contains("pw77"));

    // Logging out leaves nothing of the room behind.
    server->setJson(QStringLiteral("/api/content/user/logout"), R"({"result":1})");
    account.logout();
    ASSERT_EQ(waitDone(account), 3);
    EXPECT_TRUE(SecretStore::value(QStringLiteral("account.room.password.77")).isNull());
}

// Account records written by every version load their room: today's cache form, the reply record
// earlier versions kept (its password already in the secret store), and the oldest one with the
// password in the record, which moves into the store.
TEST_F(AccountTest, StoredAccountsOfEveryFormLoadTheirRoom) {
    // This owner has no full name, so the nickname Ann is what the room has to show.
    const fnd::Value owner{{"uid", "77"}, {"nickname", "Ann"}, {"level", "4"}};
    struct Case {
        const char *name;
        fnd::Value room;
        const char *kept;   // in the secret store before loading
        const char *password;
    } cases[] = {
        {"cache form",
         fnd::Value{{"rid", "31"}, {"name", "Ann's room"}, {"img_normal", "http://i/m.jpg"}, {"owner_name", "Ann"},
                    {"owner_level", "4"}},
         "pw77", "pw77"},
        {"reply record, password kept aside",
         fnd::Value{{"rid", "31"}, {"roomname", "Ann's room"}, {"img_path_m", "http://i/m.jpg"}, {"owner", owner}},
         "pw77", "pw77"},
        {"reply record with its password",
         fnd::Value{{"rid", 31}, {"roomname", "Ann's room"}, {"img_path_m", "http://i/m.jpg"}, {"owner", owner},
                    {"password", "old"}},
         nullptr, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SecretStore::useMemoryOnly(true);
        // The third case puts nothing in the store, so its password "old" can only come from the
        // record.
        if (c.kept)
            SecretStore::setValue(QStringLiteral("account.room.password.77"), QString::fromUtf8(c.kept));
        Account a;
        a.fromDict(fnd::Value{{"uid", "77"}, {"username", "ann"}, {"room", c.room}});
        const std::shared_ptr<Room> room = a.room();
        EXPECT_EQ(room->rid, "31");
        EXPECT_EQ(room->name, "Ann's room");
        EXPECT_EQ(room->imgpathNormal, "http://i/m.jpg");
        ASSERT_TRUE(room->ownerUser);
        EXPECT_EQ(room->ownerUser->name, "Ann");
        EXPECT_EQ(room->password, QString::fromUtf8(c.password));
        // Whichever place the password came from, it ends up in the store and in the room object
        // alike.
        EXPECT_EQ(SecretStore::value(QStringLiteral("account.room.password.77")), QString::fromUtf8(c.password));
        // Written back in the cache form, without the password.
        const fnd::Value again = a.toDict().value("room");
        // All three forms are written back as one and the same record, the numeric rid 31 as the
        // string "31". The comparison covers the whole value, so a leftover key such as password
        // would fail it.
        EXPECT_EQ(again, (fnd::Value{{"rid", "31"}, {"name", "Ann's room"}, {"img_normal", "http://i/m.jpg"},
                                     {"owner_name", "Ann"}, {"owner_level", "4"}}));
    }
}

// A room record that names no room (not an object, no id, or an id of the wrong kind) leaves the
// account without a room, keeps no password, and crashes nothing; wrong kinds elsewhere in a
// room record read as empty.
TEST_F(AccountTest, AMalformedRoomLeavesNoRoom) {
    // In turn: a string, an array around a valid room, a room without an id, an id that is an
    // array, an id that is an object, and an empty id.
    const fnd::Value malformed[] = {
        fnd::Value("31"),
        fnd::Value(fnd::Value::array({fnd::Value{{"rid", "31"}}})),
        fnd::Value{{"roomname", "no id"}, {"password", "leak"}},
        fnd::Value{{"rid", fnd::Value::array({"31"})}, {"password", "leak"}},
        fnd::Value{{"rid", fnd::Value{{"id", "31"}}}, {"owner", "Ann"}},
        fnd::Value{{"rid", ""}},
    };
    for (const fnd::Value &room : malformed) {
        SCOPED_TRACE(room.description().toStdString());
        SecretStore::useMemoryOnly(true);
        // The same record is loaded both ways, as a user record here and through fromDict below,
        // because each has to refuse it.
        const auto a = Account::fromUserRecord(fnd::Value{{"uid", "5"}, {"username", "u"}, {"room", room}});
        // The room object is there even when the account has no room; an empty rid is what says
        // so, and callers need no null check.
        ASSERT_TRUE(a->room());
        EXPECT_TRUE(a->room()->rid.isEmpty());
        EXPECT_FALSE(a->room()->ownerUser);
        // Some of these records carry a password, which must not be stored when there is no room
        // for it to belong to.
        EXPECT_TRUE(SecretStore::value(QStringLiteral("account.room.password.5")).isNull());
        Account stored;
        stored.fromDict(fnd::Value{{"uid", "5"}, {"room", room}});
        EXPECT_TRUE(stored.room()->rid.isEmpty());
    }
    // A later reply: a room object naming no room empties the account's room; a room that is not
    // an object leaves it.
    Account had;
    had.fromDict(fnd::Value{{"uid", "5"}, {"room", fnd::Value{{"rid", "9"}}}});
    ASSERT_EQ(had.room()->rid, "9");
    // Feeds a later reply for the same user into the existing account. The lambda holds had by
    // reference, so each call acts on the room that the last one left.
    auto reread = [&had](const fnd::Value &room) {
        ParseArgs args;
        args.key = QStringLiteral("api_get_user_list");
        args.model = &had;
        args.dict = fnd::Value{{"uid", "5"}, {"room", room}};
        args.dictForm = true;
        Account::parseAccountRet(args);
    };
    reread(fnd::Value("31"));
    EXPECT_EQ(had.room()->rid, "9");
    reread(fnd::Value{{"rid", fnd::Value::array({"31"})}});
    EXPECT_TRUE(had.room()->rid.isEmpty());

    // Only the id is usable here; the other fields have the wrong kind. The room is kept, and each
    // bad field falls back to its empty value: no owner, a count of 0, no password needed, no
    // right to show.
    const auto a = Account::fromUserRecord(fnd::Value{{"uid", "5"}, {"room", fnd::Value{
        {"rid", 31}, {"owner", "Ann"}, {"privilege", fnd::Value::array({1})}, {"usercount", fnd::Value{{"n", 1}}},
        {"needpwd", fnd::Value::array({1})}, {"roomname", fnd::Value{{"x", 1}}}}}});
    EXPECT_EQ(a->room()->rid, "31");
    EXPECT_FALSE(a->room()->ownerUser);
    EXPECT_EQ(a->room()->userCount, 0);
    EXPECT_FALSE(a->room()->needPwd);
    EXPECT_FALSE(a->room()->canShow);
}

}  // namespace

namespace {

// A user id from the server never steers the per-user cache files out of the session folder.
TEST_F(AccountTest, PerUserCacheFileNameIsSafe) {
    // One ordinary id, and three that would mean another folder if they were put into a path
    // unchanged.
    for (const char *uid : {"42", "../../evil", "a/b", ".."}) {
        SCOPED_TRACE(uid);
        Account a;
        a.setUid(QString::fromLatin1(uid));
        a.checkAndSetName(QStringLiteral("x"));
        a.setVerification(QStringLiteral("t"));
        // The session takes the uid for the file name from the account added here, so this has to
        // come before the path is asked for.
        Session::sharedSession()->addAccount(&a);
        const QString file = Session::sharedSession()->cacheFilePath(QStringLiteral("myweibo.mypost"));
        // Compares the parent folder of the file with the session's own. With a uid of a/b used as
        // it stands, the parent would be a subfolder named a and the check would fail.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(Session::sharedSession()->getPath(7)).absoluteFilePath());
        if (QLatin1String(uid) == QLatin1String("42")) {
            // The name is the uid, an underscore and the part of the key before the dot: 42 and
            // myweibo.mypost give 42_myweibo.plist. An ordinary uid therefore stays readable in
            // it.
            EXPECT_EQ(QFileInfo(file).fileName(), "42_myweibo.plist");
        }
    }
}

}  // namespace
