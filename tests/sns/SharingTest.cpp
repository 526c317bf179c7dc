// What each platform and scene sends, and how the answers come back.

#include "SnsTestEnv.h"

#include "NotificationCenter.h"
#include "SNSCenter.h"
#include "SNSClient.h"
#include "SNSScript.h"
#include "TestPicture.h"

#include <QImage>

namespace {

// Builds the same pixels on every call, so a test can encode a second copy and compare the JPEG
// bytes. The factors keep red and green in range: 63 * 4 is 252 and 47 * 5 is 235.
QImage picture() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 255));
    return image;
}

const QString kShareQQ = R"({"token":"qqtok","openId":"OPENQQ","expire_in":4000000000})";

}  // namespace

TEST_F(SnsTest, WeChatMessagesByScene) {
    SNSScript::setInstalled(4, true);
    SNSCenter hub;
    const QImage image = picture();
    // The last argument packs two values. The low byte is WeChat's scene and the rest selects the
    // kind: 769 is 3 * 256 + 1, so kind 3, an image, for scene 1. Kind 0 is music, 1 an app
    // message, 2 a web page and 4 a video.
    hub.sendMessage(4, "msg", "content", "title", image, "imgurl", "music", "play", 769);   // image to moments
    hub.sendMessage(4, "msg", "content", "title", image, "imgurl", "music", "play", 1);     // music to moments
    hub.sendMessage(4, "msg", "content", "title", image, "imgurl", "room42", "play", 0x100); // app message to a friend
    hub.sendMessage(4, "msg", "content", "title", image, "imgurl", "music", "http://elsewhere", 0x201);   // web page
    hub.sendMessage(4, "msg", "content", "title", image, "imgurl", "video", "play", 0x401);
    const QList<fnd::Value> sent = calls("sendToApp", 4);
    ASSERT_EQ(sent.size(), 5);

    const fnd::Value picture0 = sent[0].value("params");
    EXPECT_EQ(picture0.integerForKey("scene"), 1);
    EXPECT_EQ(picture0.value("message").value("mediaObject").QVMStringForKey("kind"), "image");
    // An image share carries the picture itself at quality 100 and no thumbnail. The music share
    // below sends the same picture only as a thumbnail, at quality 10.
    EXPECT_EQ(picture0.value("message").value("mediaObject").dataForKey("imageData"), sv::test::jpegOf(image, 100));
    EXPECT_FALSE(picture0.value("message").contains("thumbData"));
    EXPECT_FALSE(picture0.value("message").contains("content"));

    const fnd::Value music = sent[1].value("params").value("message");
    EXPECT_EQ(music.dataForKey("thumbData"), sv::test::jpegOf(image, 10));
    // The whole object is compared, so an extra field would fail the test. The music address fills
    // both the normal and the low-band field, and the "play" argument is not sent.
    EXPECT_EQ(music.value("mediaObject"), (fnd::Value{{"kind", "music"}, {"musicUrl", "music"}, {"musicLowBandUrl", "music"}}));
    EXPECT_EQ(music.QVMStringForKey("description"), "msg");

    const fnd::Value app = sent[2].value("params");
    EXPECT_EQ(app.integerForKey("scene"), 0);
    EXPECT_EQ(app.value("message").value("mediaObject").QVMStringForKey("extInfo"), "room42");
    // The app message carries ten zero bytes as its file data. What matters to the receiver is
    // extInfo, which is taken from the music argument, here "room42".
    EXPECT_EQ(app.value("message").value("mediaObject").dataForKey("fileData"), QByteArray(10, '\0'));
    // The page address is fixed: the share passed a different one as its play argument, and that
    // value does not appear in the message.
    EXPECT_EQ(sent[3].value("params").value("message").value("mediaObject").QVMStringForKey("webpageUrl"), "http://www.sonvela.com");
    EXPECT_EQ(sent[4].value("params").value("message").value("mediaObject").QVMStringForKey("videoLowBandUrl"), "video");

    // WeChat answers with an alert and the notification, never through the funnel.
    QList<fnd::Value> responses;
    QObject owner;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "notif_wx_resp", [&](const fnd::Notification &n) { responses << n.userInfo; });
    scriptReply(4, SNSScriptReply::Code, -2);
    RecordingListener listener;
    hub.setDelegate(&listener);
    hub.sendMessage(4, "msg", "c", "t", image, "", "m", "p", 0);
    // Six answers are expected, five from the sends above and one from the last. The observer was
    // added after the first five sends and still receives them, because the answers are delivered
    // later from the queue.
    ASSERT_TRUE(waitFor([&] { return responses.size() >= 6; }));
    EXPECT_EQ(responses.last().value("result"), fnd::Value(false));
    EXPECT_EQ(responses.first().value("result"), fnd::Value(false));   // the default script refuses
    EXPECT_EQ(alerts.last(), "发送结果|发送失败");
    EXPECT_TRUE(listener.api.isEmpty());
}

TEST_F(SnsTest, QQZoneAndQQAppSharesByScene) {
    SNSCenter hub;
    hub.sendMessage(1, "summary", "comment", "title", QImage(), "img", "music", "play", 0);
    hub.sendMessage(1, "summary", "comment", "title", QImage(), "img", "music", "play", 1);   // QQ app, kind 0: nothing
    hub.sendMessage(1, "desc", "comment", "song", picture(), "img", "music", "play", 512);
    const QList<fnd::Value> requests = calls("request", 1);
    // Three shares lead to two requests. 0 is a QQ Zone share, 1 addresses the QQ app with kind 0
    // and sends nothing, and 512 is kind 2 for the Zone, which becomes a photo upload.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].QVMStringForKey("api"), "add_share");
    EXPECT_EQ(requests[0].value("params"), (fnd::Value{{"title", "title"}, {"url", "play"}, {"comment", "comment"},
                                                      {"summary", "summary"}, {"images", "img"}, {"type", "4"}}));
    EXPECT_EQ(requests[1].QVMStringForKey("api"), "upload_pic");
    // The file name is made from the title by adding ".jpg", while the first text argument becomes
    // the photo's description.
    EXPECT_EQ(requests[1].value("params").QVMStringForKey("title"), "song.jpg");
    EXPECT_EQ(requests[1].value("params").QVMStringForKey("photodesc"), "desc");
    EXPECT_TRUE(calls("sendToApp", 5).isEmpty());

    // The QQ app: not installed is shown; an audio share without a play URL is a text message.
    EXPECT_FALSE(SNSCenter::isQQInstalled());
    hub.sendMessage(1, "just text", "c", "t", picture(), "", "", "", 0x101);
    EXPECT_EQ(alerts.value(0), "Error|未安装手机QQ");
    SNSScript::setInstalled(5, true);
    EXPECT_TRUE(SNSCenter::isQQInstalled());
    hub.sendMessage(1, "just text", "c", "t", picture(), "", "", "", 0x101);
    hub.sendMessage(1, "m", "c", "t", picture(), "", "", "http://play", 0x101);
    hub.sendMessage(1, "m", "c", "t", QImage(), "img", "", "http://play", 0x201);
    const QList<fnd::Value> app = calls("sendToApp", 5);
    // Messages to the QQ app are recorded under code 5, although they are shared through platform
    // 1. The attempt without the app is recorded too, so app[0] is that one and the checks start
    // at app[1].
    ASSERT_EQ(app.size(), 4);
    EXPECT_EQ(app[1].value("params").value("message"), (fnd::Value{{"kind", "text"}, {"text", "just text"}}));
    // With a play address the same 0x101 scene becomes an audio message with a preview at quality
    // 70. 0x201 gives a news message instead, even though it has a play address as well.
    EXPECT_EQ(app[2].value("params").value("message").dataForKey("previewImageData"), sv::test::jpegOf(picture(), 70));
    EXPECT_EQ(app[3].value("params").value("message").QVMStringForKey("kind"), "news");
    EXPECT_EQ(app[3].value("params").value("message").integerForKey("targetContentType"), 3);
}

TEST_F(SnsTest, QQZoneAnswers) {
    struct Case {
        int scriptKind;
        int code;
        bool failed;
        bool tokenKept;
    };
    // The token is dropped only when the answer says the authorisation is gone, by code 100000 or
    // as expired. A plain failure reaches the listener as failed but keeps the token, so the user
    // need not sign in again.
    const Case cases[] = {{SNSScriptReply::Ok, 0, false, true},
                          {SNSScriptReply::Code, 5, false, true},          // the hub passes it; KSNSCenter judges
                          {SNSScriptReply::Code, 100000, true, false},     // a lost authorisation
                          {SNSScriptReply::Expired, 0, true, false},
                          {SNSScriptReply::Fail, 0, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        RecordingListener listener;
        SNSCenter hub(&listener);
        // Set again in every round, because some of the rows make the hub drop it.
        hub.setOAuth(1, kShareQQ);
        scriptReply(1, c.scriptKind, c.code);
        hub.sendMessage(1, "m", "c", "t", QImage(), "img", "", "play", 0);
        ASSERT_TRUE(waitFor([&] { return !listener.api.isEmpty(); }));
        EXPECT_EQ(listener.api[0].failed, c.failed);
        EXPECT_EQ(hub.isValid(1), c.tokenKept);
    }
    // A photo upload answer is wrapped with its type.
    RecordingListener listener;
    SNSCenter hub(&listener);
    hub.setOAuth(1, kShareQQ);
    scriptReply(1, SNSScriptReply::Ok);
    hub.sendMessage(1, "m", "c", "t", picture(), "", "", "", 512);
    ASSERT_TRUE(waitFor([&] { return !listener.api.isEmpty(); }));
    EXPECT_EQ(listener.api[0].value.QVMStringForKey("type"), "photo");
    EXPECT_EQ(listener.api[0].value.value("respDic").integerForKey("ret"), 0);
}

TEST_F(SnsTest, WeiboSharesPickTheirRequests) {
    SNSCenter hub;
    const QImage image = picture();
    // The type of the third argument picks the overload. A picture leads to an upload, an address
    // to a request that passes the link on, and a null image to plain text.
    hub.sendMessage(2, "tw", image);
    hub.sendMessage(2, "tw", QStringLiteral("http://img"));
    hub.sendMessage(2, "tw", QImage());
    hub.sendMessage(3, "sina", "", "", image, "http://img", "", "", 0);   // the picture wins over the URL
    hub.sendMessage(3, "sina", QStringLiteral("http://img"));
    hub.sendMessage(3, QString(), QImage());
    hub.sendMessage(6, "m", "c", "t", QImage(), "img", "music", "play");
    const QList<fnd::Value> tw = calls("request", 2);
    ASSERT_EQ(tw.size(), 3);
    EXPECT_EQ(tw[0].QVMStringForKey("api"), "t/add_pic");
    EXPECT_EQ(tw[0].value("params").dataForKey("pic"), sv::test::jpegOf(image, 50));
    EXPECT_EQ(tw[1].QVMStringForKey("api"), "t/add_pic_url");
    EXPECT_EQ(tw[1].value("params").QVMStringForKey("pic_url"), "http://img");
    EXPECT_EQ(tw[2].QVMStringForKey("api"), "t/add");
    for (const fnd::Value &r : tw) {
        // A null QString also compares equal to "" in Qt, so the next line alone could not tell an
        // empty clientip from a missing one. This check shows that the key is really sent.
        EXPECT_TRUE(r.value("params").value("clientip").isString());
        EXPECT_EQ(r.value("params").QVMStringForKey("clientip"), "");
        EXPECT_EQ(r.value("params").QVMStringForKey("format"), "json");
        EXPECT_EQ(r.QVMStringForKey("method"), "POST");
    }
    const QList<fnd::Value> sina = calls("request", 3);
    ASSERT_EQ(sina.size(), 3);
    EXPECT_EQ(sina[0].QVMStringForKey("api"), "statuses/upload.json");
    EXPECT_FALSE(sina[0].value("params").contains("url"));
    EXPECT_EQ(sina[1].QVMStringForKey("api"), "statuses/upload_url_text.json");
    EXPECT_EQ(sina[2].QVMStringForKey("api"), "statuses/update.json");
    // A null text is sent as an empty status and not left out, so the request keeps its one
    // parameter.
    EXPECT_EQ(sina[2].value("params"), (fnd::Value{{"status", ""}}));
    const QList<fnd::Value> rr = calls("request", 6);
    ASSERT_EQ(rr.size(), 1);
    // Renren renames the arguments: the title becomes name, the comment becomes description and
    // the play address becomes url. The music argument is not sent.
    EXPECT_EQ(rr[0].value("params"), (fnd::Value{{"method", "feed.publishFeed"}, {"name", "t"}, {"description", "c"},
                                                {"message", "m"}, {"url", "play"}, {"image", "img"}}));
}

TEST_F(SnsTest, SavedShareSendsTheSameRequest) {
    SNSCenter hub;
    hub.sendMessage(2, "text", "c", "t", picture(), "http://img", "m", "p", 0);
    // Packs the arguments of a share into one value that sendMessage accepts later. The platform
    // and scene are kept as text, and a null argument leaves its key out, as the check on
    // "content" shows.
    const fnd::Value saved = SNSCenter::saveParam(2, "text", "c", "t", picture(), "http://img", "m", "p", 0);
    EXPECT_EQ(saved.QVMStringForKey("type"), "2");
    EXPECT_EQ(saved.QVMStringForKey("scene"), "0");
    EXPECT_FALSE(SNSCenter::saveParam(2, "x", QString(), QString(), QImage(), QString(), QString(), QString(), 0).contains("content"));
    hub.sendMessage(saved);
    const QList<fnd::Value> tw = calls("request", 2);
    ASSERT_EQ(tw.size(), 2);
    // Equal parameters mean that the picture also survives the saving, since the upload contains
    // its JPEG bytes.
    EXPECT_EQ(tw[0].value("params"), tw[1].value("params"));
}

TEST_F(SnsTest, ServiceAnswersAndGarbage) {
    struct Case {
        int platform;
        SNSScriptReply script;
        bool failed;
    };
    // Builds a reply that hands the hub a value of any shape, so the rows can feed it text, a
    // number or null where an object is expected. Each of these must end as a failed call and not
    // as a crash.
    auto raw = [](const fnd::Value &v) {
        SNSScriptReply r;
        r.kind = SNSScriptReply::Raw;
        r.raw = v;
        return r;
    };
    auto code = [](int n) {
        SNSScriptReply r;
        r.kind = SNSScriptReply::Code;
        r.code = n;
        return r;
    };
    // The platforms judge result codes differently: code 4 already fails for platform 2, whereas
    // platform 1 passes code 5 on as a success in the QQ Zone test.
    const Case cases[] = {{2, code(0), false},       {2, code(4), true},          {2, raw("<html>"), true},
                          {3, code(0), false},       {3, raw(fnd::Value(12)), true}, {6, raw("garbage"), true},
                          {1, raw(fnd::Value()), true}, {6, code(0), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.script.kind);
        RecordingListener listener;
        SNSCenter hub(&listener);
        SNSScript::setReply(c.platform, c.script);
        hub.sendMessage(c.platform, "m", "c", "t", QImage(), "img", "", "play", 0);
        ASSERT_TRUE(waitFor([&] { return !listener.api.isEmpty(); }));
        EXPECT_EQ(listener.api[0].failed, c.failed);
    }
}

TEST_F(SnsTest, UserInformationAnswers) {
    RecordingListener listener;
    SNSCenter hub(&listener);
    hub.setOAuth(6, R"({"token":"rr","expire_in":4000000000,"secret":"s","sessionKey":"k","userId":"7001"})");
    scriptReply(6, SNSScriptReply::Ok);
    hub.getUserInfo(6);
    // Checked before the answer arrives, so the type is set when the request is made. It is 1 for
    // user information and goes back to 0 with the next share.
    EXPECT_EQ(hub.apiType(), 1);
    ASSERT_TRUE(waitFor([&] { return !listener.api.isEmpty(); }));
    EXPECT_EQ(listener.api[0].value.keys(), (QStringList{"Birthday", "HeadUrl", "Name", "Sex", "UserID"}));
    EXPECT_EQ(listener.api[0].value.QVMStringForKey("UserID"), "7001");
    hub.sendMessage(3, "x", QImage());
    EXPECT_EQ(hub.apiType(), 0);
    hub.followOfficial(3);
    hub.followOfficial(2);
    const QList<fnd::Value> sina = calls("request", 3);
    // One request is the share above and the other the follow. Following works for Sina only in
    // this pair: the same call for platform 2 sends nothing.
    ASSERT_EQ(sina.size(), 2);
    EXPECT_EQ(sina[1].value("params").QVMStringForKey("uid"), "1000000000");
    EXPECT_TRUE(calls("request", 2).isEmpty());
}
