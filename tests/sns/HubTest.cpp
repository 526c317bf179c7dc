// The hub's platforms, stored tokens, flags, sign-in outcomes and the links handed to the app.

#include "SnsTestEnv.h"

#include "Dispatch.h"
#include "Files.h"
#include "KSNSCenter.h"
#include "NotificationCenter.h"
#include "SNSCenter.h"
#include "SNSClient.h"
#include "SNSScript.h"
#include "ScreenFactory.h"
#include "Scheduler.h"
#include "SecretStore.h"
#include "UserDefaults.h"

#include <QFile>
#include <QUrl>

namespace {

// Parses the hub's entry afresh from the secret store on each call, so the assertions see what was
// persisted and not what a hub still holds in memory.
fnd::Value stored() { return fnd::Value::fromJson(SecretStore::value("SNSCenter").toUtf8()); }
fnd::Value json(const QString &s) { return fnd::Value::fromJson(s.toUtf8()); }
QStringList keysOf(const QString &s) { return json(s).keys(); }

// The samples differ on purpose. The expiry comes as a fraction, as quoted text and as a whole
// number, and the user id is spelled openId, openid, uid or userId. 4000000000 is above
// 2147483647, so reading it through a signed 32-bit integer would spoil the value.
const QString kQQ = R"({"token":"qqtok","openId":"OPENQQ","expire_in":4000000000.75})";
const QString kTW = R"({"token":"twtok","expire_in":"4000000000","openid":"OPENTW"})";
const QString kSina = R"({"uid":"5001","token":"sinatok","expire_in":4000000000})";
const QString kRenren = R"({"token":"rrtok","expire_in":4000000000,"secret":"rrsecret","sessionKey":"rrkey","userId":"7001"})";

}  // namespace

TEST_F(SnsTest, PlatformTableNamesValidityAndEmptyTokens) {
    SNSCenter hub;
    struct Row {
        int code;
        const char *name;
        bool validWithoutToken;
        const char *token;
    };
    // A null name or token in a row stands for a null string from the hub. The codes without a
    // name, 5, 7 and 0, still count as valid, as does 4: only the four platforms that keep a token
    // need one.
    const Row rows[] = {{1, "qq_login", false, "{}"}, {2, "qq", false, "{}"}, {3, "sina", false, "{}"},
                        {4, "weixin", true, nullptr}, {5, nullptr, true, nullptr}, {6, "renren", false, "{}"},
                        {7, nullptr, true, nullptr}, {0, nullptr, true, nullptr}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(SNSCenter::typeToString(r.code), r.name ? QString::fromLatin1(r.name) : QString());
        // Qt treats a null QString as equal to an empty one, so the comparison above cannot tell
        // them apart. This check insists on null for the codes that have no name.
        EXPECT_EQ(SNSCenter::typeToString(r.code).isNull(), r.name == nullptr);
        EXPECT_EQ(hub.isValid(r.code), r.validWithoutToken);
        EXPECT_EQ(hub.OAuthString(r.code), r.token ? QString::fromLatin1(r.token) : QString());
        EXPECT_FALSE(hub.isNew(r.code));
        EXPECT_FALSE(hub.isBind(r.code));
    }
    // Holds only if shareBit(4) is 16, that is 1 << 4. The moments bit is added on top as 65536,
    // which gives 65552.
    EXPECT_EQ(SNSCenter::shareBit(4) + (1 << 16), 16 + 65536);   // WeChat to the moments feed
}

TEST_F(SnsTest, ServerTokensGiveExactTokenStringsAndStoredEntries) {
    SNSCenter hub;
    hub.setOAuth(1, kQQ);
    hub.setOAuth(2, kTW);
    hub.setOAuth(3, kSina);
    hub.setOAuth(6, kRenren);

    EXPECT_EQ(keysOf(hub.OAuthString(1)), (QStringList{"expire_in", "openId", "token"}));
    EXPECT_EQ(keysOf(hub.OAuthString(2)), (QStringList{"expire_in", "openid", "token"}));
    EXPECT_EQ(keysOf(hub.OAuthString(3)), (QStringList{"expire_in", "token", "uid"}));
    EXPECT_EQ(keysOf(hub.OAuthString(6)), (QStringList{"expire_in", "secret", "sessionKey", "token", "userId"}));
    EXPECT_EQ(json(hub.OAuthString(1)).value("expire_in"), fnd::Value(4000000000LL));   // fraction cut off
    EXPECT_EQ(json(hub.OAuthString(3)).QVMStringForKey("uid"), "5001");
    EXPECT_EQ(json(hub.OAuthString(6)).QVMStringForKey("sessionKey"), "rrkey");
    EXPECT_EQ(hub.keyOfOAuth(1), "OPENQQ");
    EXPECT_EQ(hub.keyOfOAuth(2), "OPENTW");
    EXPECT_EQ(hub.keyOfOAuth(3), "5001");
    EXPECT_EQ(hub.keyOfOAuth(6), "7001");
    for (int c : {1, 2, 3, 6})
        EXPECT_TRUE(hub.isValid(c)) << c;
    for (int c : {1, 2, 3})
        EXPECT_TRUE(hub.isBind(c)) << c;

    const fnd::Value s = stored();
    // The stored keys are not the names from typeToString: platform 2 is "qq" there but "qqWeibo"
    // here. Renren's entry holds neither secret nor sessionKey, yet the second hub below reads the
    // secret back, so it must be saved outside this entry.
    EXPECT_EQ(s.value("qq_login").keys(), (QStringList{"expire_in", "openId", "token"}));
    EXPECT_EQ(s.value("qqWeibo").keys(), (QStringList{"expire_in", "openid", "token"}));
    EXPECT_EQ(s.value("sina").keys(), (QStringList{"expire_in", "token", "userId"}));   // stored as userId
    EXPECT_EQ(s.value("renren").keys(), (QStringList{"expire_in", "token", "userId"}));
    // The fallback of -1 keeps a missing flag from passing as 0. Tokens from the server are stored
    // as not new, while a sign-in by the user sets the flag. Note the capital N in Renren's key.
    for (const char *flag : {"qq_isnew", "qqweibo_isnew", "weibo_isnew", "renren_isNew"})
        EXPECT_EQ(s.value(flag).toInt64(-1), 0) << flag;
    // The server's copy counts as chosen: the share boxes start on.
    for (int c : {1, 2, 3, 6})
        EXPECT_TRUE(hub.isEnable(c)) << c;

    // A second hub sees the saved tokens, Renren's session secret included.
    SNSCenter other;
    EXPECT_EQ(json(other.OAuthString(6)).QVMStringForKey("secret"), "rrsecret");
    EXPECT_EQ(other.OAuthString(3), hub.OAuthString(3));
}

TEST_F(SnsTest, TokensNeverReachTheDefaultsFileAndOldCopiesMoveToTheSecretStore) {
    // An older build kept the tokens in the user defaults.
    auto &defaults = fnd::UserDefaults::standard();
    defaults.setObject(fnd::Value{{"sina", fnd::Value{{"token", "legacytok"}, {"userId", "42"}, {"expire_in", 4000000000LL}}},
                                  {"weibo_isnew", 1}},
                       "SNSCenter");
    defaults.synchronize();
    // Proves that the planted token really reached the file. Without this, the later check that
    // the file no longer contains it could pass for the wrong reason.
    ASSERT_TRUE(fnd::files::readAll(defaults.filePath()).contains("legacytok"));

    // The outcome has to be scripted before logIn asks for it. The answer arrives later through
    // the main queue, which is why the test waits for the listener before it looks at any file.
    scriptAuth(2, SNSAuthOutcome::Success, "freshtwtoken", "OPEN2");
    RecordingListener listener;
    SNSCenter hub(&listener);
    EXPECT_TRUE(hub.isValid(3));
    // The flag comes from the planted weibo_isnew of 1, so the move carries the flags along with
    // the tokens.
    EXPECT_TRUE(hub.isNew(3));
    hub.logIn(2);
    ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
    hub.syncToLocal();

    // Rereads the defaults from disk, so that the null check below speaks for the file and not for
    // values cached in memory.
    defaults.reload();
    const QByteArray file = fnd::files::readAll(defaults.filePath());
    EXPECT_FALSE(file.contains("legacytok"));
    EXPECT_FALSE(file.contains("freshtwtoken"));
    EXPECT_TRUE(defaults.objectForKey("SNSCenter").isNull());
    EXPECT_EQ(stored().value("sina").QVMStringForKey("token"), "legacytok");
    EXPECT_EQ(stored().value("qqWeibo").QVMStringForKey("token"), "freshtwtoken");
    // The mask covers each group and other permission bit. The result of the AND must be empty,
    // which leaves the secret file open to its owner alone.
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(SecretStore::filePath()) & others);
    for (const QString &line : logLines) {
        EXPECT_FALSE(line.contains("legacytok")) << line.toStdString();
        EXPECT_FALSE(line.contains("freshtwtoken")) << line.toStdString();
    }
}

TEST_F(SnsTest, ServerCopyReplacesLocalTokensAndSetsBindingFlags) {
    SNSCenter hub;
    hub.setOAuth(3, kSina);
    hub.setOAuth(6, kRenren);
    // The tokens held so far are dropped first, then the dictionary is applied. The empty "sina"
    // leaves platform 3 without token or binding, "qq" gives platform 2 both, and platform 1,
    // which has no entry, is unbound.
    hub.setOAuthWithDictionary(fnd::Value{{"sina", ""}, {"qq", kTW}});
    EXPECT_FALSE(hub.isValid(3));
    EXPECT_FALSE(hub.isBind(3));
    EXPECT_TRUE(hub.isBind(2));
    EXPECT_FALSE(hub.isBind(1));
    EXPECT_FALSE(hub.isValid(6));   // dropped first, no "renren" to apply
    EXPECT_TRUE(stored().value("renren").isNull());

    // The JSON form: any present value counts, keyed by the stored keys.
    hub.setOAuthWithString(QStringLiteral(R"({"qq_login":%1,"renren":%2})").arg(kQQ, kRenren));
    // Both samples were inserted without quotes, so their values are nested objects here, not JSON
    // text as in the dictionary above. Platform 2 had a token until now and loses it, with its
    // binding flag, because this reply has no entry for it.
    EXPECT_TRUE(hub.isValid(1));
    EXPECT_TRUE(hub.isValid(6));
    EXPECT_FALSE(hub.isValid(2));
    EXPECT_FALSE(hub.isBind(2));

    // A reply without tokens drops everything.
    hub.setOAuthWithDictionary(fnd::Value());
    for (int c : {1, 2, 3, 6})
        EXPECT_FALSE(hub.isValid(c)) << c;
}

TEST_F(SnsTest, MalformedServerTokensAreRefusedAndStoredTokensStayIntact) {
    SNSCenter hub;
    hub.setOAuth(3, kSina);
    const QString before = hub.OAuthString(3);
    const QString bad[] = {
        "not json",
        "[1,2]",
        R"({"uid":"5001","expire_in":4000000000})",                          // no token
        R"({"uid":"5001","token":{"a":1},"expire_in":4000000000})",          // wrong type
        R"({"uid":"5001","token":"ab\u0000cd","expire_in":4000000000})",     // control character
        R"({"uid":"5001","token":"x","expire_in":-5})",                       // negative expiry
        R"({"uid":"5001","token":"x","expire_in":1e300})",                    // huge expiry
        R"({"uid":"5001","token":"x"})",                                      // no expiry
    };
    for (const QString &s : bad) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_FALSE(hub.setWeiboOAuthWithString(s));
        // Comparing the whole string shows that a refusal changes nothing at all: neither the
        // token nor the user id or expiry is partly overwritten.
        EXPECT_EQ(hub.OAuthString(3), before);
    }
    hub.setOAuthWithString("garbage");   // refused before anything is dropped
    EXPECT_EQ(hub.OAuthString(3), before);
    EXPECT_EQ(stored().value("sina").QVMStringForKey("token"), "sinatok");
}

TEST_F(SnsTest, DisabledFlagsAndLogOut) {
    SNSCenter hub;
    hub.setOAuth(1, kQQ);
    EXPECT_TRUE(fnd::UserDefaults::standard().dictionaryForKey("recordInfo").isDictionary());
    // setOAuth has just created the record, so it must be removed to reach the fallback. Without a
    // record platform 1 is on because its token is valid, and platform 3 is off because it has
    // none.
    fnd::UserDefaults::standard().removeObject("recordInfo");
    EXPECT_TRUE(hub.isEnable(1));    // no record: the token's validity
    EXPECT_FALSE(hub.isEnable(3));
    // Passing true here leaves platform 3 reading as off and creates the record again. That alone
    // turns platform 1 off, although its token is unchanged, since the fallback to validity
    // applies only while there is no record.
    hub.enable(3, true);
    EXPECT_FALSE(hub.isEnable(3));
    EXPECT_FALSE(hub.isEnable(1));   // a record without an entry: off
    hub.setEnable(3, false);         // the user chose already
    EXPECT_FALSE(hub.isEnable(3));
    for (int c : {1, 2, 4, 6})
        hub.enable(c, false);
    hub.enable(5, true);             // no key: only rewritten
    // The record has its own key names, such as "sinaWeibo" and "wx" where typeToString gives
    // "sina" and "weixin". Five entries result from platform 3 above and the four in the loop, and
    // code 5 adds none.
    EXPECT_EQ(fnd::UserDefaults::standard().dictionaryForKey("recordInfo").keys(),
              (QStringList{"qq", "qqWeibo", "renren", "sinaWeibo", "wx"}));

    hub.logOutNotClearEnable();
    EXPECT_EQ(fnd::UserDefaults::standard().dictionaryForKey("recordInfo").count(), 5);
    // A full logout also removes the share choices of the platforms that hold tokens. WeChat has
    // no token to lose, so its entry stays.
    hub.logOut();
    EXPECT_EQ(fnd::UserDefaults::standard().dictionaryForKey("recordInfo").keys(), QStringList{"wx"});
    EXPECT_FALSE(hub.isValid(1));
    EXPECT_TRUE(stored().value("qq_login").isNull());
    EXPECT_TRUE(hub.isBind(1));   // the flag waits for the server's copy

    // The tab bar's local logout goes through the same path.
    hub.setOAuth(3, kSina);
    ScreenFactory::logOutSNS();
    // A new hub is needed to see the result: the one above keeps its own copy in memory and would
    // not notice a change made through another path.
    SNSCenter after;
    EXPECT_FALSE(after.isValid(3));
}

TEST_F(SnsTest, TwoHubsShareTokensOnlyAfterSyncFromLocal) {
    SNSCenter a, b;
    a.setOAuth(3, kSina);   // each hub has its own Sina client
    EXPECT_FALSE(b.isValid(3));
    // Hub b was built before a saved the token, so its memory is stale. It reads the store again
    // only when asked to, so code that keeps several hubs must call this after another one has
    // changed a token.
    b.syncFromLocal();
    EXPECT_TRUE(b.isValid(3));
}

TEST_F(SnsTest, SignInOutcomesReachTheListener) {
    struct Case {
        int platform;
        int kind;
        bool failed;
        bool stored;
    };
    const Case cases[] = {
        {1, SNSAuthOutcome::Success, false, true},  {1, SNSAuthOutcome::Cancelled, true, false},
        {2, SNSAuthOutcome::Success, false, true},  {2, SNSAuthOutcome::Failed, true, false},
        {3, SNSAuthOutcome::Success, false, true},  {3, SNSAuthOutcome::Cancelled, true, false},
        {6, SNSAuthOutcome::Success, false, true},  {6, SNSAuthOutcome::Failed, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << "/" << c.kind);
        // Clears the store through a short-lived hub before each row. Otherwise the "signedtoken"
        // left by a successful row would still be there in the refused row that follows, and the
        // stored check would fail.
        SNSCenter(nullptr).logOutNotClearEnable();
        scriptAuth(c.platform, c.kind, "signedtoken", "SIGNEDUID");
        RecordingListener listener;
        SNSCenter hub(&listener);
        hub.logIn(c.platform);
        ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
        ASSERT_EQ(listener.oauth.size(), 1);
        EXPECT_EQ(listener.oauth[0].platform, c.platform);
        EXPECT_EQ(listener.oauth[0].failed, c.failed);
        EXPECT_EQ(hub.isNew(c.platform), c.stored);
        const char *storedKey = c.platform == 1 ? "qq_login" : c.platform == 2 ? "qqWeibo" : c.platform == 3 ? "sina" : "renren";
        // Compares two booleans, so the one line covers both directions: a successful sign-in must
        // save the token and a refused one must not.
        EXPECT_EQ(stored().value(storedKey).QVMStringForKey("token") == "signedtoken", c.stored);
    }
    // QQ signs in with its 22 permissions.
    EXPECT_EQ(calls("authorize", 1).first().value("params").count(), 22);
    // A QQ sign-in without network is a failed service call.
    scriptAuth(1, SNSAuthOutcome::NoNetwork);
    RecordingListener offline;
    SNSCenter hub(&offline);
    hub.logIn(1);
    // Waits on the api list, because this outcome never arrives as a sign-in answer. Waiting on
    // oauth, as the loop above does, would run until the time limit.
    ASSERT_TRUE(waitFor([&] { return !offline.api.isEmpty(); }));
    EXPECT_TRUE(offline.api[0].failed);
    EXPECT_TRUE(offline.oauth.isEmpty());
}

TEST_F(SnsTest, ExpiredSinaTokenIsDroppedWithItsDisabledFlag) {
    SNSCenter hub;
    hub.setOAuth(3, kSina);
    // Makes sure the record has an entry for Sina, so that its absence at the end is the work of
    // the expired answer. Unlike a refused or malformed answer, an expired one takes away both the
    // token and the share choice.
    hub.enable(3, true);
    scriptAuth(3, SNSAuthOutcome::Expired);
    RecordingListener listener;
    hub.setDelegate(&listener);
    hub.logIn(3);
    ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
    EXPECT_TRUE(listener.oauth[0].failed);
    EXPECT_FALSE(hub.isValid(3));
    EXPECT_FALSE(fnd::UserDefaults::standard().dictionaryForKey("recordInfo").contains("sinaWeibo"));
}

TEST_F(SnsTest, BadSignInAnswersAreRefusedAndKeepTheStoredToken) {
    struct Case {
        const char *what;
        QString token;
        QString userId;
        double expiresIn;
    };
    // The escape \x01 ends at the k, which is no hex digit; a letter from a to f in that place
    // would become part of the escape. The last three rows keep a usable token, so only the user
    // id or the expiry can be the cause of the refusal.
    const Case cases[] = {{"control character", QStringLiteral("to\x01ken"), "U", 3600},
                          {"no token", QStringLiteral(""), "U", 3600},
                          {"long user id", QStringLiteral("tok"), QString(300, QLatin1Char('u')), 3600},
                          {"negative expiry", QStringLiteral("tok"), "U", -1e12},
                          {"huge expiry", QStringLiteral("tok"), "U", 1e300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SNSCenter hub;
        // Gives each round a known good token first. The checks at the end then show that it
        // survives in the hub's memory as well as in the store.
        hub.setOAuth(3, kSina);
        scriptAuth(3, SNSAuthOutcome::Success, c.token, c.userId, c.expiresIn);
        RecordingListener listener;
        hub.setDelegate(&listener);
        hub.logIn(3);
        ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
        EXPECT_TRUE(listener.oauth[0].failed);
        EXPECT_EQ(json(hub.OAuthString(3)).QVMStringForKey("token"), "sinatok");
        EXPECT_EQ(stored().value("sina").QVMStringForKey("token"), "sinatok");
    }
}

TEST_F(SnsTest, ListenerGoneBeforeTheAnswerIsNotCalled) {
    scriptAuth(3, SNSAuthOutcome::Success);
    SNSCenter hub;
    {
        RecordingListener listener;
        hub.setDelegate(&listener);
        // Only queues the answer. The listener is destroyed at the closing brace and the queue is
        // drained after that, so the hub must notice that its delegate has gone instead of calling
        // a dead object.
        hub.logIn(3);
    }
    fnd::drainMainQueue();
    EXPECT_TRUE(hub.isNew(3));   // the hub still took the token
    {
        // Created on the heap so that it can be destroyed between the request and the delivery.
        // The drain below then runs the pending answer with no hub left to receive it.
        auto *owner = new SNSCenter;
        owner->logIn(3);
        delete owner;            // the hub itself is gone: the answer is dropped
    }
    fnd::drainMainQueue();
}

TEST_F(SnsTest, LinksHandedToTheApp) {
    QList<fnd::Value> posted;
    QObject owner;
    // The lambda holds a reference to the local list, so the observer is removed at the end of the
    // test, before the list goes out of scope.
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "notif_wx_req", [&](const fnd::Notification &n) { posted << n.userInfo; });
    EXPECT_TRUE(SNSCenter::handleOpenURL(QUrl("sonvela://open?roomid=5")));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0], (fnd::Value{{"roomid", "5"}}));
    EXPECT_TRUE(SNSCenter::handleOpenURL(QUrl("sonvela://open?url=http%3A%2F%2Fx&title=a")));
    EXPECT_EQ(posted.last().QVMStringForKey("url"), "http%3A%2F%2Fx");   // values not decoded

    // One row for each reason to refuse: a room id that is not a number, trailing characters after
    // the digits, an unknown key, an overlong link and two foreign schemes. The count after the
    // loop must still be 2, so a refused link posts nothing.
    const QString refused[] = {"sonvela://open?roomid=abc", "sonvela://open?roomid=5;rm", "sonvela://open?evil=1",
                               "sonvela://open?roomid=" + QString(3000, QLatin1Char('1')), "mailto:x@y", "unknown://host?a=b"};
    for (const QString &u : refused)
        EXPECT_FALSE(SNSCenter::handleOpenURL(QUrl(u))) << u.toStdString();
    EXPECT_EQ(posted.size(), 2);

    // WeChat asks the app to show a shared message: posted once; asking for content changes nothing.
    SNSCenter hub;
    EXPECT_TRUE(SNSCenter::handleOpenURL(QUrl("wx0000000000000000://showmessage?extinfo=77&data=abc")));
    ASSERT_EQ(posted.size(), 3);
    // The link carries extinfo, but the app receives it as roomid, the same key that an ordinary
    // open link uses. An observer needs to handle only one form.
    EXPECT_EQ(posted.last().QVMStringForKey("roomid"), "77");
    EXPECT_TRUE(SNSCenter::handleOpenURL(QUrl("wx0000000000000000://getmessage")));
    EXPECT_EQ(posted.size(), 3);
    // A Sina return link is taken by the newest hub's Sina client; its query never reaches the log.
    EXPECT_TRUE(SNSCenter::handleOpenURL(QUrl("sinaweibosso.300000000://auth?access_token=SECRETTOKEN")));
    for (const QString &line : logLines)
        EXPECT_FALSE(line.contains("SECRETTOKEN"));
    fnd::NotificationCenter::defaultCenter().removeObserver(&owner, "notif_wx_req");
}

TEST_F(SnsTest, DumpShowsNoTokenMaterial) {
    SNSCenter hub;
    hub.setOAuth(6, kRenren);
    hub.setOAuth(1, R"({"token":"ABCDEFGHIJKLMNOPQRSTUVWXYZ","openId":"O","expire_in":4000000000})");
    // Drops the lines logged while the tokens were set, so that the first line left is the first
    // one from dump. It starts with Sina even though only platforms 6 and 1 hold a token at that
    // point.
    logLines.clear();
    hub.dump("label");
    hub.setOAuthWithDictionary(fnd::Value{{"sina", kSina}});
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.first().startsWith("label sina: "));
    for (const QString &line : logLines)
        for (const char *secret : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "rrsecret", "rrkey", "rrtok", "sinatok"})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST_F(SnsTest, StandInSettingsChooseTheOutcomes) {
    qputenv("SV_SNS_AUTH", "sina:approve,qq:offline");
    qputenv("SV_SNS_SHARE", "100000");
    qputenv("SV_SNS_INSTALLED", "weixin");
    // The variables take effect on reset, so it has to follow every change to them. In this
    // setting "qq" means platform 1, although typeToString uses that name for platform 2.
    SNSScript::reset();
    EXPECT_EQ(SNSScript::auth(3).kind, int(SNSAuthOutcome::Success));
    EXPECT_EQ(SNSScript::auth(1).kind, int(SNSAuthOutcome::NoNetwork));
    EXPECT_EQ(SNSScript::auth(6).kind, int(SNSAuthOutcome::Cancelled));   // the default refuses
    // A bare number in the share setting becomes a reply with that result code. It names no
    // platform, and platform 2 picks it up.
    EXPECT_EQ(SNSScript::reply(2).kind, int(SNSScriptReply::Code));
    EXPECT_EQ(SNSScript::reply(2).code, 100000);
    EXPECT_TRUE(SNSCenter::isWXAppInstalled());
    EXPECT_FALSE(SNSCenter::isQQInstalled());
    // The environment belongs to the whole process, so leftovers would steer the tests that run
    // later. The second reset returns to the defaults: shares fail and no app counts as installed.
    qunsetenv("SV_SNS_AUTH");
    qunsetenv("SV_SNS_SHARE");
    qunsetenv("SV_SNS_INSTALLED");
    SNSScript::reset();
    EXPECT_EQ(SNSScript::reply(2).kind, int(SNSScriptReply::Fail));
    EXPECT_FALSE(SNSCenter::isWXAppInstalled());
}
