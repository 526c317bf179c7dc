// Secrets never reach a log line in the clear.
#include "ApiTestFixture.h"

#include "ApiConfig.h"
#include "KURL.h"
#include "LogRedactor.h"
#include "QVMAPI.h"
#include "Session.h"

TEST(LogRedactorTest, TracesOfFormsQueriesAndRepliesHideSecrets) {
    // Each value is a distinct text that appears nowhere else in the samples, so a match in a line
    // can only be a leaked secret.
    const QString secrets[] = {"S3cr3tApp", "sigTOKEN", "pw-digest", "devTok", "snsTok", "rrSecret", "rrSession", "receiptB64"};
    // The request carries secrets both in its query and in its form, and "token" and
    // "device_token" show that names are matched in either place.
    KURL r("http://h/p");
    r.getParameter = fnd::Value{{"uid", "42"}, {"token", "snsTok"}};
    r.postParameter = fnd::Value{{"__API__[app_secret]", "S3cr3tApp"},
                                 {"sig", "sigTOKEN"},
                                 {"__API__[password]", "pw-digest"},
                                 {"device_token", "devTok"},
                                 {"__API__[app_key]", "1000000001"}};
    // The samples differ in form: JSON, URL queries, form text with a percent-encoded name,
    // dictionaries, and text that was redacted before. redactReply also gets the API key, because
    // in {"result":{"result":...}} the field name alone does not show that the value is a token.
    const QString lines[] = {
        r.description(),
        r.postToString(),
        LogRedactor::redactText(R"({"result":{"uid":"42","password":"pw-digest","authStr":{"a":1},"token":"snsTok"}})"),
        LogRedactor::redactText("http://h/p?uid=1&sig=sigTOKEN&token=snsTok"),
        LogRedactor::redactText("__API__[app_secret]=S3cr3tApp&__API__%5Bpassword%5D=pw-digest&n=1"),
        LogRedactor::redactText(LogRedactor::redactDictionary(r.postParameter).description()),
        LogRedactor::redactText(r.postParameter.description()),
        LogRedactor::redactReply("content.common.validate", R"({"result":{"result":"sigTOKEN"}})"),
        // An SNS binding's form ("auth" is the whole token) and a purchase check's receipt.
        LogRedactor::redactText(R"(type=renren&auth={"token":"snsTok","secret":"rrSecret","sessionKey":"rrSession"}&uid=1)"),
        LogRedactor::redactText(R"({"token":"snsTok","secret":"rrSecret","sessionKey":"rrSession","userId":"7"})"),
        LogRedactor::redactText(R"({"receipt-data":"receiptB64"})"),
        LogRedactor::redactDictionary(fnd::Value{{"auth", "rrSecret"}, {"receipt-data", "receiptB64"}}).description(),
        // Names in any case, and the long names only by their tails.
        LogRedactor::redactText("SIG=sigTOKEN; Access_TOKEN=snsTok; PassWD=pw-digest; SessionKEY=rrSession"),
        LogRedactor::redactText(R"({"Verification":"devTok","VERFICATION":"snsTok","APP_SECRET":"S3cr3tApp"})"),
    };
    // Every line is checked against every secret, so a value that turns up under an unexpected
    // name is found as well.
    for (const QString &line : lines) {
        for (const QString &s : secrets)
            EXPECT_FALSE(line.contains(s)) << line.toStdString();
    }
    // Ordinary values stay readable.
    EXPECT_TRUE(lines[0].contains("1000000001"));
    // Redaction must leave the fields next to a secret alone, or the traces would be of no use.
    EXPECT_TRUE(lines[2].contains("\"uid\":\"42\""));
    // A line naming no secret comes back as it was.
    const QString plain = QStringLiteral("syncFromLocal sina: {}, qqWeibo {}, qqLogin: {} , renrenLogin: {} 歌手");
    EXPECT_EQ(LogRedactor::redactText(plain), plain);
}

class ApiSettingsTest : public ApiTest {};

TEST_F(ApiSettingsTest, AppKeyAndSecretComeFromTheBundleSettings) {
    const fnd::Value auth = Session::sharedSession()->qvmAPI()->authParam();
    EXPECT_EQ(auth.QVMStringForKey("__API__[app_key]"), ApiConfig::appKey());
    EXPECT_EQ(auth.QVMStringForKey("__API__[app_secret]"), ApiConfig::appSecret());
    // The lengths rule out the case where the setting and the request agree only because both are
    // empty.
    EXPECT_EQ(ApiConfig::appKey().size(), 10);
    EXPECT_EQ(ApiConfig::appSecret().size(), 32);
    EXPECT_EQ(ApiConfig::apiHost(), server->baseUrl());   // $SV_API_HOST wins
}
