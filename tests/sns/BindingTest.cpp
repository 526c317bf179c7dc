// Tokens bound to the server account, the SNS log and the sharing of an uploaded work, against
// the devserver on loopback.

#include "SnsTestEnv.h"

#include "Account.h"
#include "Analytics.h"
#include "Crypto.h"
#include "Files.h"
#include "KSNSCenter.h"
#include "SNSCenter.h"
#include "SNSClient.h"
#include "SNSContent.h"
#include "SNSScript.h"
#include "SecretStore.h"
#include "Session.h"
#include "Song.h"
#include "SongShareGlue.h"
#include "StringCustom.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "WeiBo.h"

#include <QFileInfo>
#include <QUrlQuery>

#include <condition_variable>
#include <mutex>

using Request = sv::dev::DevServer::Request;

namespace {

const QString kBind = QStringLiteral("/api/content/user/bind");

// The server binds what it is sent and answers with its copy of the user's tokens.
sv::dev::DevServer::Reply echoBinding(const Request &r) {
    fnd::Value auth = fnd::Value::dictionary();
    auth.set(r.formValue("type"), r.formValue("auth"));
    const fnd::Value user{{"uid", "42"}, {"username", "singer"}, {"nickname", "歌手"}, {"authStr", auth}};
    sv::dev::DevServer::Reply reply;
    reply.body = fnd::Value{{"result", user}}.toJson();
    return reply;
}

// A server that binds but answers with the account alone, without its copy of the tokens.
sv::dev::DevServer::Reply bindWithoutTokens(const Request &) {
    sv::dev::DevServer::Reply reply;
    reply.body = fnd::Value{{"result", fnd::Value{{"uid", "42"}, {"username", "singer"}, {"nickname", "歌手"}}}}.toJson();
    return reply;
}

sv::dev::DevServer::Reply refuseBinding(const Request &) {
    sv::dev::DevServer::Reply reply;
    reply.body = R"({"error":"bind","code":4,"errmsg":"bound elsewhere"})";
    return reply;
}

QString decodeLink(const QString &link) {
    const QString param = QUrlQuery(QUrl(link)).queryItemValue("sonvela", QUrl::FullyDecoded);
    QByteArray bytes;
    if (!fnd::base64Decode(param.toLatin1(), &bytes))
        return QString();
    const QByteArray key = custom::shareKey().toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return QString::fromUtf8(bytes);
}

}  // namespace

TEST_F(SnsTest, SignInWhileLoggedInBindsBeforeTheListenerHears) {
    setUser("42");
    server->setRoute("*", kBind, echoBinding);
    scriptAuth(3, SNSAuthOutcome::Success, "sinabound", "SINAUID", 3600);
    RecordingListener listener;
    KSNSCenter hub(&listener);
    hub.logIn(3);
    ASSERT_TRUE(server->waitForRequests(1, sv::test::waitBound(20)));
    ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
    EXPECT_FALSE(listener.oauth[0].failed);

    const QList<Request> binds = serverRequests(kBind);
    ASSERT_EQ(binds.size(), 1);
    EXPECT_EQ(binds[0].formValue("qvm_uid"), "SINAUID");
    EXPECT_EQ(binds[0].formValue("qvm_uid_encrpt"), fnd::md5Hex(QStringLiteral("SINAUID")));
    EXPECT_EQ(binds[0].formValue("type"), "sina");
    EXPECT_EQ(fnd::Value::fromJson(binds[0].formValue("auth").toUtf8()).QVMStringForKey("token"), "sinabound");
    // The server's copy was applied: bound, not new, still signed in.
    EXPECT_TRUE(hub.isBind(3));
    EXPECT_FALSE(hub.isNew(3));
    EXPECT_TRUE(hub.isValid(3));
}

// Every platform's token is kept from the moment its sign-in succeeds: the hub that applies the
// binding's answer (and any other screen's hub) reloads the stored tokens into the shared clients.
// A binding the server took reads as bound and no longer new even when its answer leaves out the
// tokens, so the next touch does not bind again.
TEST_F(SnsTest, SignedInTokenIsKeptAndReadsAsBoundOnceTheServerTookIt) {
    setUser("42");
    server->setRoute("*", kBind, bindWithoutTokens);
    const char *storedKeys[] = {"", "qq_login", "qqWeibo", "sina", "", "", "renren"};
    for (int platform : {1, 2, 3, 6}) {
        SCOPED_TRACE(platform);
        scriptAuth(platform, SNSAuthOutcome::Success, "signed", "SIGNEDUID");
        RecordingListener listener;
        KSNSCenter hub(&listener);
        hub.logIn(platform);
        ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
        EXPECT_FALSE(listener.oauth[0].failed);
        EXPECT_TRUE(hub.isValid(platform));
        SNSCenter fresh;
        EXPECT_TRUE(fresh.isValid(platform));
        EXPECT_EQ(fnd::Value::fromJson(fresh.OAuthString(platform).toUtf8()).QVMStringForKey("token"), "signed");
        EXPECT_EQ(fresh.isBind(platform), platform != 6);
        EXPECT_FALSE(fresh.isNew(platform));
        EXPECT_TRUE(fnd::Value::fromJson(SecretStore::value("SNSCenter").toUtf8()).value(storedKeys[platform]).isDictionary());
    }

    // A valid token still new, bound by a screen through the account itself: bound, not new.
    KSNSCenter hub(nullptr);
    hub.setOAuth(2, R"({"token":"twtok","expire_in":4000000000,"openid":"OPENTW"})");
    hub.markAsNew(2, true);
    fnd::UserDefaults::standard().setBool(false, "Bind_QQWeibo");
    const std::shared_ptr<Account> account = Session::sharedSession()->account()->copy();
    account->allocContext(Session::sharedSession());
    const int before = int(serverRequests(kBind).size());
    account->bindSNS(hub.keyOfOAuth(2), 2, hub.OAuthString(2));
    ASSERT_TRUE(waitFor([&] { return !account->isStarted() && int(serverRequests(kBind).size()) == before + 1; }));
    EXPECT_FALSE(hub.isNew(2));
    EXPECT_TRUE(hub.isBind(2));
    EXPECT_TRUE(hub.isValid(2));
}

TEST_F(SnsTest, RefusedBindingAfterSignInDropsTheToken) {
    setUser("42");
    server->setRoute("*", kBind, refuseBinding);
    scriptAuth(2, SNSAuthOutcome::Success, "twrefused", "TWUID");
    RecordingListener listener;
    KSNSCenter hub(&listener);
    hub.logIn(2);
    ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
    EXPECT_TRUE(listener.oauth[0].failed);
    EXPECT_FALSE(hub.isValid(2));
    SNSCenter fresh;
    EXPECT_FALSE(fresh.isValid(2));
    EXPECT_EQ(toasts.size(), 1);   // the server's error text
}

TEST_F(SnsTest, NewTokenIsBoundBeforeItsShareAndAFailedBindingStillShares) {
    // Anonymous: signed in, not bound, marked new.
    scriptAuth(1, SNSAuthOutcome::Success, "qqnew", "QQUID");
    {
        RecordingListener listener;
        KSNSCenter hub(&listener);
        hub.logIn(1);
        ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));
        EXPECT_FALSE(listener.oauth[0].failed);
        EXPECT_TRUE(hub.isNew(1));
        EXPECT_TRUE(serverRequests(kBind).isEmpty());
    }
    // Logged in later: the share waits for the binding, then goes out once.
    setUser("42");
    server->setRoute("*", kBind, echoBinding);
    scriptReply(1, SNSScriptReply::Ok);
    RecordingListener listener;
    KSNSCenter hub(&listener);
    hub.sendMessage(1, "m", "c", "t", QImage(), "img", "", "play", 0);
    EXPECT_TRUE(calls("request", 1).isEmpty());
    EXPECT_EQ(hub.waitingShares(1), 1);
    ASSERT_TRUE(waitFor([&] { return !listener.api.isEmpty(); }));
    EXPECT_EQ(serverRequests(kBind).size(), 1);
    EXPECT_EQ(calls("request", 1).size(), 1);
    EXPECT_FALSE(hub.isNew(1));
    EXPECT_FALSE(hub.isBinding(1));

    // A new token whose binding fails: the share is still sent once, without binding again.
    hub.markAsNew(1, true);
    server->setRoute("*", kBind, refuseBinding);
    listener.api.clear();
    hub.sendMessage(1, "m2", "c", "t", QImage(), "img", "", "play", 0);
    ASSERT_TRUE(waitFor([&] { return !listener.api.isEmpty(); }));
    EXPECT_EQ(serverRequests(kBind).size(), 2);
    EXPECT_EQ(calls("request", 1).size(), 2);
}

// Off until the account applies binding answers in the order they were sent: two bindings answered
// out of order leave the later-applied answer's token list, which can lack the other platform.
TEST_F(SnsTest, SharesToSeveralNewPlatformsEachWaitForTheirOwnBinding) {
    // New (unbound) tokens of QQ and Sina, signed in while anonymous.
    scriptAuth(1, SNSAuthOutcome::Success, "qqnew", "QQUID");
    scriptAuth(3, SNSAuthOutcome::Success, "sinanew", "SINAUID");
    {
        RecordingListener listener;
        KSNSCenter hub(&listener);
        hub.logIn(1);
        hub.logIn(3);
        ASSERT_TRUE(waitFor([&] { return listener.oauth.size() == 2; }));
    }
    setUser("42");
    // The server keeps every binding and answers with all the user's tokens. The binding it
    // handles first answers last, once the app has applied the other's answer: that older
    // answer knows only its own platform.
    struct Order {
        std::mutex mutex;
        std::condition_variable cv;
        fnd::Value bound = fnd::Value::dictionary();
        QString first;
        bool released = false;
    };
    auto order = std::make_shared<Order>();
    server->setRoute("*", kBind, [order](const Request &r) {
        std::unique_lock lock(order->mutex);
        order->bound.set(r.formValue("type"), r.formValue("auth"));
        const fnd::Value user{{"uid", "42"}, {"username", "singer"}, {"nickname", "歌手"}, {"authStr", order->bound}};
        sv::dev::DevServer::Reply reply;
        reply.body = fnd::Value{{"result", user}}.toJson();
        if (order->first.isEmpty()) {
            order->first = r.formValue("type");
            // Bounded so that a client sending one binding at a time fails here instead of hanging.
            order->cv.wait_for(lock, std::chrono::seconds(30), [&] { return order->released; });
        }
        return reply;
    });
    const auto releaseFirstOnceOtherApplied = [order] {
        std::lock_guard lock(order->mutex);
        if (order->released || order->first.isEmpty())
            return;
        const int other = order->first == "sina" ? 1 : 3;
        if (SNSCenter().isBind(other)) {
            order->released = true;
            order->cv.notify_all();
        }
    };
    for (int p : {1, 3})
        scriptReply(p, SNSScriptReply::Ok);

    // An uploaded work shared to both: each share is sent once its own binding answered, and
    // the song's hub goes once both have answered.
    Song song;
    song.setName("月亮");
    song.setSnsChoise(2 | 8);
    song.setAction(Song::Upload);
    song.setM_status(Song::Uploaded);
    SNSCenter::songAPIFinished(&song, "好听");
    SongShareGlue *glue = song.findChild<SongShareGlue *>();
    ASSERT_NE(glue, nullptr);
    ASSERT_TRUE(waitFor([&] {
        releaseFirstOnceOtherApplied();
        return glue->hub() == nullptr;
    }));
    EXPECT_TRUE(order->released);
    EXPECT_EQ(song.snsChoise(), 0);
    EXPECT_EQ(calls("request", 1).size(), 1);
    EXPECT_EQ(calls("request", 3).size(), 1);
    QStringList types;
    for (const Request &b : serverRequests(kBind))
        types << b.formValue("type");
    types.sort();
    EXPECT_EQ(types, (QStringList{"qq_login", "sina"}));
    EXPECT_TRUE(toasts.contains("《月亮》 " + SongShareGlue::localizedText("Send Tencent Zone Successful")));
    EXPECT_TRUE(toasts.contains("《月亮》 " + SongShareGlue::localizedText("Send Sina WeiBo Successful")));
    // Both tokens are still held, bound.
    SNSCenter fresh;
    EXPECT_TRUE(fresh.isValid(1) && fresh.isValid(3));
    EXPECT_FALSE(fresh.isNew(1) || fresh.isNew(3));

    // Two shares to one new platform: one binding, both shares sent.
    fresh.markAsNew(3, true);
    RecordingListener listener;
    KSNSCenter hub(&listener);
    hub.sendMessage(3, "a", QStringLiteral("img"));
    hub.sendMessage(3, "b", QStringLiteral("img"));
    EXPECT_EQ(hub.waitingShares(3), 2);
    ASSERT_TRUE(waitFor([&] { return listener.api.size() == 2; }));
    EXPECT_EQ(serverRequests(kBind).size(), 3);
    EXPECT_EQ(calls("request", 3).size(), 3);
}

TEST_F(SnsTest, SnsLogRecordsFailedSignInsAndShareOutcomes) {
    scriptAuth(3, SNSAuthOutcome::Cancelled);
    RecordingListener listener;
    KSNSCenter hub(&listener);
    hub.logIn(3);
    ASSERT_TRUE(waitFor([&] { return !listener.oauth.isEmpty(); }));

    SNSScriptReply tw;
    tw.kind = SNSScriptReply::Raw;
    tw.raw = fnd::Value{{"ret", 1}, {"errcode", 9}, {"msg", "limit"}};
    SNSScript::setReply(2, tw);
    SNSScriptReply sina;
    sina.kind = SNSScriptReply::Code;
    sina.code = 20019;
    SNSScript::setReply(3, sina);
    hub.sendMessage(2, "m", QStringLiteral("img"));
    hub.sendMessage(3, "m", QStringLiteral("img"));
    ASSERT_TRUE(waitFor([&] { return listener.api.size() == 2; }));
    ASSERT_TRUE(server->waitForRequests(3, sv::test::waitBound(20)));
    ASSERT_TRUE(waitFor([&] { return snsLogs().size() == 3; }));

    // The three records travel independently: find each by its kind and platform.
    fnd::Value oauthLog, twLog, sinaLog;
    for (const fnd::Value &l : snsLogs()) {
        if (l.QVMStringForKey("apiType") == "onOAuth")
            oauthLog = l;
        else if (l.QVMStringForKey("type") == "qq")
            twLog = l;
        else
            sinaLog = l;
    }
    EXPECT_EQ(oauthLog.QVMStringForKey("type"), "sina");
    EXPECT_EQ(oauthLog.QVMStringForKey("errorinfo"), "cancel");
    EXPECT_FALSE(oauthLog.contains("success"));
    for (const fnd::Value &l : {twLog, sinaLog}) {
        EXPECT_EQ(l.QVMStringForKey("apiType"), "sendAPI");
        EXPECT_EQ(l.QVMStringForKey("success"), "no");
        EXPECT_FALSE(l.contains("errorinfo"));
    }
    EXPECT_EQ(sinaLog.QVMStringForKey("type"), "sina");
    EXPECT_EQ(sinaLog.QVMStringForKey("info"), "error 20019");
    // A Tencent Weibo answer with "ret" 1 is a failure even though the call succeeded.
    EXPECT_EQ(fnd::Value::fromJson(twLog.QVMStringForKey("info").toUtf8()), (fnd::Value{{"errcode", 9}, {"msg", "limit"}}));
    EXPECT_TRUE(listener.api[0].failed && listener.api[1].failed);
    QStringList events;
    for (const fnd::Value &e : Analytics::recordedEvents().items())
        events << e.QVMStringForKey("event");
    EXPECT_TRUE(events.contains("shareTencentWeiboError"));
    EXPECT_TRUE(events.contains("shareSinaWeiboError"));
}

TEST_F(SnsTest, UploadedWorkIsSharedInOrderWithScrambledLinks) {
    setUser("42", "小明");
    custom::setShareKey("abcdefghijk1234");
    const fnd::Value config{{"qqweibo", fnd::Value{{"fanchang", fnd::Value{{"url", "http://share.test/tw"}}}}},
                            {"sina", fnd::Value{{"fanchang", fnd::Value{{"url", "http://share.test/sina"}}}}},
                            {"qqzone", fnd::Value{{"fanchang", fnd::Value{{"url", "http://share.test/zone"}}}}}};
    fnd::files::createDirectories(QFileInfo(SNSContent::storedPath()).absolutePath());
    fnd::files::writeAtomically(SNSContent::storedPath(), config.toPlist());
    for (int p : {1, 2, 3, 6})
        scriptReply(p, SNSScriptReply::Ok);

    Song song;
    song.setName("月亮");
    song.setSnsChoise(4 | 8 | 2 | 64);
    auto post = RequestObj::makeShared<WeiBo>();
    post->setFcid("777");
    song.setWeibo(post);
    song.setAction(Song::Upload);
    song.setM_status(Song::Uploaded);
    SNSCenter::songAPIFinished(&song, "好听");

    const QList<fnd::Value> requests = calls("request");
    ASSERT_EQ(requests.size(), 4);
    QList<int> order;
    for (const fnd::Value &r : requests)
        order << int(r.integerForKey("platform"));
    EXPECT_EQ(order, (QList<int>{2, 3, 1, 6}));
    const QString twMessage = requests[0].value("params").QVMStringForKey("content");
    ASSERT_TRUE(twMessage.startsWith("好听: \nhttp://share.test/tw?")) << twMessage.toStdString();
    EXPECT_TRUE(twMessage.endsWith(" ( #Sonvela# 制作)"));
    const QString twLink = twMessage.mid(5, twMessage.size() - 5 - QStringLiteral(" ( #Sonvela# 制作)").size());
    EXPECT_EQ(decodeLink(twLink), "fcid=777&type=qq");
    const fnd::Value zone = requests[2].value("params");
    EXPECT_EQ(decodeLink(zone.QVMStringForKey("url")), "fcid=777&type=qq_login");
    EXPECT_EQ(zone.QVMStringForKey("title"), "小明 - 月亮");
    EXPECT_EQ(zone.QVMStringForKey("comment"), "小明 演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）");
    const fnd::Value renren = requests[3].value("params");
    EXPECT_TRUE(renren.QVMStringForKey("url").startsWith("http://share.test/zone?"));
    EXPECT_EQ(decodeLink(renren.QVMStringForKey("url")), "fcid=777&type=renren");

    // One toast per service, then the song's hub goes.
    ASSERT_TRUE(waitFor([&] { return toasts.size() == 5; }));
    EXPECT_EQ(toasts[0], SongShareGlue::localizedText("Post Successfully"));
    EXPECT_TRUE(toasts.contains("《月亮》 " + SongShareGlue::localizedText("Send Renren Successful")));
    EXPECT_EQ(song.snsChoise(), 0);
    SongShareGlue *glue = song.findChild<SongShareGlue *>();
    ASSERT_NE(glue, nullptr);
    ASSERT_TRUE(waitFor([&] { return glue->hub() == nullptr; }));

    // With WeChat chosen too, the composer shares it: nothing is sent here.
    SNSScript::reset();
    song.setSnsChoise(4 | 16);
    SNSCenter::songAPIFinished(&song, "x");
    EXPECT_TRUE(calls("request").isEmpty());
}
