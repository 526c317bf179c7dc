// URL table, request addressing and the common query parameters.
#include "ApiTestFixture.h"

#include "BundleInfo.h"
#include "DeviceIdentity.h"
#include "Files.h"
#include "KURL.h"
#include "QVMAPI.h"
#include "Session.h"

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

namespace {
// Checks how an API key becomes a request address: lookup in the bundle's table with a downloaded
// one laid over it, encoding of own and common parameters, and the static keys that are answered
// without a request. The tests use the shared session's QVMAPI; a downloaded table takes effect
// once its file is written and generateUrlConfig has run. Expected addresses are built from the
// test server's base URL and the current bundle and device values, so they are not tied to one
// machine or version. The last test covers the identifier sent as duid.
QVMAPI *api() { return Session::sharedSession()->qvmAPI(); }

// Addresses are compared as whole strings, so the order market, duid, os, ver matters. The values
// are inserted without percent-encoding and must not need any.
QString commonPart() {
    return "market=" + fnd::BundleInfo::market() + "&duid=" + DeviceIdentity::uniqueDeviceIdentifier() +
           "&os=ios&ver=ios_" + fnd::BundleInfo::bundleVersion();
}

// Returns void because ASSERT_TRUE requires it; a failed write leaves only this helper, and the
// calling test goes on.
void storeDownloadedTable(const fnd::Value &table) {
    ASSERT_TRUE(fnd::files::writeAtomically(QVMAPI::documentsConfigPath(), table.toPlist()));
    // Has to follow the write, since it rebuilds the table from the stored file.
    api()->generateUrlConfig();
}
}  // namespace

class UrlTableTest : public ApiTest {};

TEST_F(UrlTableTest, BundleTableNamesEveryKeyOnTheOneHostSetting) {
    // In these bundle entries the path follows the key, with dots turned into slashes:
    // content.weibo.new gives /api/content/weibo/new.
    EXPECT_EQ(api()->urlForApiKey("content.weibo.new"), server->baseUrl() + "/api/content/weibo/new");
    EXPECT_EQ(api()->urlForApiKey("content.live.trade_pay"), server->baseUrl() + "/api/content/live/trade_pay");
    EXPECT_FALSE(api()->urlDict().QVMStringForKey("tag").isEmpty());
}

TEST_F(UrlTableTest, DownloadedNameOverlaysOnlyThatNameAndOnlyWebAddresses) {
    fnd::Value weibo{{"new", "https://example.org/new.php"},
                     {"del", "file:///etc/passwd"},
                     {"extra", "http://example.org/extra.php"}};
    // "broken" holds a string where a group of names belongs, and must not stop its sibling
    // "weibo" from being merged. The numeric tag is read back as the string "7".
    fnd::Value doc{{"content", fnd::Value{{"weibo", weibo}, {"broken", "not a group"}}}, {"tag", 7}};
    storeDownloadedTable(doc);
    EXPECT_EQ(api()->urlForApiKey("content.weibo.new"), "https://example.org/new.php");
    EXPECT_EQ(api()->urlForApiKey("content.weibo.extra"), "http://example.org/extra.php");
    // Not a web address: the bundle's entry stays.
    EXPECT_EQ(api()->urlForApiKey("content.weibo.del"), server->baseUrl() + "/api/content/weibo/del");
    // The download has a weibo group without "show", so this fails if groups are replaced whole
    // instead of merged name by name.
    EXPECT_EQ(api()->urlForApiKey("content.weibo.show"), server->baseUrl() + "/api/content/weibo/show");
    EXPECT_EQ(api()->urlDict().QVMStringForKey("tag"), "7");
}

TEST_F(UrlTableTest, MissingKeyGivesTheUnknownAddress) {
    const QString url = api()->urlForApiKey("content.nope.nothing");
    // The full key is part of the address, so a missing entry can be recognised from the request
    // alone.
    EXPECT_TRUE(url.endsWith("/sonvela/unknown_content.nope.nothing.php")) << url.toStdString();
    EXPECT_TRUE(url.startsWith("http://"));
}

TEST_F(UrlTableTest, UrlEncodeCases) {
    struct Case {
        QString base;
        fnd::Value params;
        int type;
        QString expected;   // "%C" stands for the common part
    };
    // Parameters come out sorted by name: b is set first, yet a=x%20y precedes b=2. A base that
    // already has a query continues with "&" instead of "?", and type 3 leaves out the common
    // part, down to no "?" at all when there are no parameters.
    const Case cases[] = {
        {"http://h/p", fnd::Value{{"b", 2}, {"a", "x y"}}, 0, "http://h/p?a=x%20y&b=2&%C"},
        {"http://h/p?k=1", fnd::Value{{"b", 2}, {"a", "x y"}}, 0, "http://h/p?k=1&a=x%20y&b=2&%C"},
        {"http://h/p", fnd::Value{{"b", 2}, {"a", "x y"}}, 3, "http://h/p?a=x%20y&b=2"},
        {"http://h/p", fnd::Value::dictionary(), 0, "http://h/p?%C"},
        {"http://h/p?k=1", fnd::Value::dictionary(), 0, "http://h/p?k=1&%C"},
        {"http://h/p", fnd::Value::dictionary(), 3, "http://h/p"},
        {"http://h/p", fnd::Value{{"q", "a&b=c/d"}}, 0, "http://h/p?q=a%26b%3Dc%2Fd&%C"},
    };
    for (const Case &c : cases) {
        KURL r(c.base);
        r.getParameter = c.params;
        r.type = c.type;
        QString expected = c.expected;
        // Plain text replacement, so a case whose expected text has an escape beginning with %C,
        // such as %C3, would be corrupted.
        expected.replace("%C", commonPart());
        EXPECT_EQ(r.urlEncode(), expected) << c.base.toStdString();
    }
}

TEST_F(UrlTableTest, FullGetParameterPutsCommonFirstAndOwnValuesWin) {
    KURL r("http://h/p");
    // Also a common parameter, chosen to create a clash.
    r.getParameter.set("market", "own");
    r.getParameter.set("page", 2);
    const fnd::Value full = r.fullGetParameter();
    EXPECT_EQ(full.QVMStringForKey("market"), "own");
    EXPECT_EQ(full.QVMStringForKey("page"), "2");
    EXPECT_EQ(full.QVMStringForKey("os"), "ios");
    EXPECT_EQ(full.QVMStringForKey("ver"), "ios_" + fnd::BundleInfo::bundleVersion());
    EXPECT_EQ(full.QVMStringForKey("duid"), DeviceIdentity::uniqueDeviceIdentifier());
    EXPECT_FALSE(full.contains("adid"));   // no advertising identifier on this platform
    // urlEncode writes both market pairs.
    EXPECT_EQ(r.urlEncode().count("market="), 2);
}

TEST_F(UrlTableTest, StaticKeysAnswerAtOnceAfterDroppingObservers) {
    // These come back exactly as in the table, without the caller's parameters or the common part.
    const QStringList bare = {"content.url.play", "content.live.downurl", "content.live.upurl",
                              "content.url.udpsendImage"};
    const QStringList all = {"content.url.lyric", "content.url.song", "content.url.songpic", "content.upload.log",
                             "content.log.activelog", "content.url.singerpic", "content.album.fc_cover",
                             "content.album.fc_cover_data", "content.url.play", "content.url.live",
                             "content.live.live_weibo", "content.live.upurl", "content.live.downurl",
                             "content.user.getface", "content.user.getface_sys", "content.level.levelimg",
                             "content.level.roomdetail", "content.level.userdetail", "content.live.giftimg",
                             "content.url.netlyric", "content.url.declare", "content.url.udpsendImage",
                             "content.live.roombg", "content.live.videoauth"};
    for (const QString &key : all) {
        EXPECT_TRUE(api()->isURLStatic(key)) << key.toStdString();
        RequestObj model;
        model.allocContext(Session::sharedSession());
        StatusRecorder rec;
        // Observing starts before doAPI, so an empty notice list below means the observers were
        // dropped before the status changed.
        rec.observe(model);
        const QString url = model.doAPI(key, fnd::Value{{"size", "s"}});
        // Read straight after the call with no waiting: the final status must be set by the time
        // doAPI returns.
        EXPECT_EQ(model.context()->status(), 3);
        EXPECT_TRUE(rec.notices.empty()) << key.toStdString();
        const QString base = api()->urlForApiKey(key);
        if (bare.contains(key))
            EXPECT_EQ(url, base);
        else
            EXPECT_EQ(url, base + "?size=s&" + commonPart()) << key.toStdString();
    }
    // Keys match as a whole: this one merely begins with the static content.url.play, and
    // content.url is only a prefix of static keys.
    EXPECT_FALSE(api()->isURLStatic("content.url.playlist"));
    EXPECT_FALSE(api()->isURLStatic("content.url"));
    // The condition is never true, so this is a plain pause that gives a stray request time to
    // reach the server.
    sv::test::waitUntil([] { return false; }, 0.2);
    EXPECT_TRUE(server->requests().isEmpty());   // nothing was sent
}

TEST_F(UrlTableTest, DeviceIdentityIsStableLowerHex) {
    const QString duid = DeviceIdentity::uniqueDeviceIdentifier();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(duid).hasMatch()) << duid.toStdString();
    const QString address = DeviceIdentity::macaddress();
    // Despite the method's name, the value is 36 characters of upper-case hex digits and hyphens.
    // The pattern does not check where the hyphens are.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}$").match(address).hasMatch());
    // A new process reads the same address back.
    DeviceIdentity::resetForTests();
    // After the reset the identifier has to be derived again from the stored address; a newly
    // generated address would change it.
    EXPECT_EQ(DeviceIdentity::uniqueDeviceIdentifier(), duid);
    // The address file must not be readable by the group or by other users.
    EXPECT_EQ(QFile::permissions(DeviceIdentity::addressFilePath()) & (QFile::ReadOther | QFile::ReadGroup), 0);
}
