// Login, the configuration download, the captcha model and where the token lives.
#include "ApiTestFixture.h"

#include "Account.h"
#include "ApiConfig.h"
#include "Crypto.h"
#include "Dispatch.h"

#include <QFile>
#include "Files.h"
#include "Paths.h"
#include "QVMAPI.h"
#include "SecretStore.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "Verification.h"

namespace {

// Leaves the account with its request under way and does not wait for it, so callers go on with
// waitDone. The context comes first because the request reports its status there, and the name and
// password must be in place before login sends them.
void login(Account &account, const QString &user, const QString &password) {
    account.allocContext(session());
    account.checkAndSetName(user);
    account.setPassword(password);
    account.login(session());
}
}  // namespace

class AccountFlowTest : public ApiTest {};

TEST_F(AccountFlowTest, LoginSendsTheDigestAndTheAuthFormAndBecomesCurrent) {
    const struct {
        // The empty password is a case of its own: it is still hashed, so the form carries
        // md5("singer" + md5("")) and not an empty field.
        QString user, password;
    } cases[] = {{"singer", "secret"}, {"singer", ""}};
    for (const auto &c : cases) {
        // onlyRequest wants exactly one request for the path, so the login of the pass before has
        // to be forgotten first.
        server->clearRequests();
        Account account;
        login(account, c.user, c.password);
        ASSERT_EQ(waitDone(account), 3);
        const auto req = onlyRequest("/api/content/user/login");
        EXPECT_EQ(req.method, "POST");
        EXPECT_EQ(req.queryValue("mod"), "user");
        EXPECT_EQ(req.queryValue("code"), "show");
        EXPECT_EQ(req.formValue("__API__[username]"), c.user);
        // The password never travels as typed. Its hex MD5 is appended to the user name and that
        // text is hashed again, so one password gives different digests for different users.
        EXPECT_EQ(req.formValue("__API__[password]"), fnd::md5Hex(c.user + fnd::md5Hex(c.password)));
        EXPECT_EQ(req.formValue("__API__[charset]"), "utf-8");
        EXPECT_EQ(req.formValue("__API__[app_key]"), ApiConfig::appKey());
        EXPECT_EQ(req.formValue("__API__[app_secret]"), ApiConfig::appSecret());
        // Null means the field is missing from the form, which is stricter than being empty.
        EXPECT_TRUE(req.formValue("sig").isNull());
        // Read through the session and not from the local account, because the point is that a
        // finished login makes the account the current one.
        EXPECT_EQ(session()->account()->uid(), "42");
        EXPECT_EQ(session()->account()->nickName(), QString::fromUtf8("歌手"));
    }
    // Without these two checks the comparisons in the loop would also pass if both sides were
    // empty.
    EXPECT_FALSE(ApiConfig::appKey().isEmpty());
    EXPECT_FALSE(ApiConfig::appSecret().isEmpty());
}

TEST_F(AccountFlowTest, ConfigReplyIsStoredOnlyWhenItIsATable) {
    const QString stored = QVMAPI::documentsConfigPath();
    // The body is valid JSON but holds an error in place of a table, so nothing may be written to
    // the stored path.
    server->setJson("/api/content/common/config", R"({"error":"busy","code":16,"errmsg":"later"})");
    RequestObj m;
    m.allocContext(session());
    m.doAPI("content.common.config");
    waitDone(m);
    EXPECT_FALSE(fnd::files::exists(stored));
    // The tag of the table travels with the request.
    EXPECT_FALSE(onlyRequest("/api/content/common/config").queryValue("tag").isEmpty());

    // With its routes gone under both method names, the path stops giving the busy reply and the
    // next call receives a table.
    server->removeRoute("*", "/api/content/common/config");
    server->removeRoute("GET", "/api/content/common/config");
    m.allocContext(session());
    m.doAPI("content.common.config");
    ASSERT_EQ(waitDone(m), 3);
    // waitDone looks at the status alone. Work still queued for the main thread has to run before
    // the file and the URL table are checked.
    fnd::drainMainQueue();
    EXPECT_TRUE(fnd::files::exists(stored));
    EXPECT_EQ(session()->qvmAPI()->urlDict().QVMStringForKey("tag"), "2");
    // The table's addresses name the server that sent it.
    EXPECT_EQ(session()->qvmAPI()->urlForApiKey("content.weibo.new"), server->baseUrl() + "/api/content/weibo/new");
}

TEST_F(AccountFlowTest, CaptchaExchangesACodeForATokenThatBecomesSig) {
    Account account;
    login(account, "singer", "secret");
    ASSERT_EQ(waitDone(account), 3);

    Verification v;
    // A model that has fetched nothing hands out a null image, which lets the check after the
    // fetch show that the image came from the reply.
    EXPECT_TRUE(v.getVerficationImage().isNull());
    v.allocContext(session());
    v.getVerficationInfo();
    ASSERT_EQ(waitDone(v), 3);
    EXPECT_EQ(v.verficationID(), "cap-1");
    EXPECT_FALSE(v.getVerficationImage().isNull());

    // Without a token: the user name and the stored digest.
    server->clearRequests();
    // The new context starts at status 0, so waitDone cannot mistake the 3 left by the captcha
    // fetch for the end of this call. The captcha id is kept in the model and is still sent as
    // "sid" below.
    v.allocContext(session());
    v.setVerficationCode("1234");
    v.sentVerficationCode();
    ASSERT_EQ(waitDone(v), 3);
    auto req = onlyRequest("/api/content/common/validate");
    EXPECT_EQ(req.formValue("__API__[username]"), "singer");
    EXPECT_EQ(req.formValue("__API__[password]"), fnd::md5Hex("singer" + fnd::md5Hex(QString("secret"))));
    EXPECT_EQ(req.formValue("sid"), "cap-1");
    EXPECT_EQ(req.formValue("code"), "1234");
    EXPECT_EQ(session()->account()->verification(), "fresh-token-0001");
    // The token has to reach the shared auth parameters as well as the account, since later
    // requests take their "sig" from there.
    EXPECT_EQ(session()->qvmAPI()->authParam().QVMStringForKey("sig"), "fresh-token-0001");

    // With a token: "sig" and no user name or password.
    server->clearRequests();
    // A separate model with no captcha of its own shows that the choice between token and password
    // depends on the session's account.
    Verification again;
    again.allocContext(session());
    again.setVerficationCode("5678");
    again.sentVerficationCode();
    ASSERT_EQ(waitDone(again), 3);
    req = onlyRequest("/api/content/common/validate");
    EXPECT_EQ(req.formValue("sig"), "fresh-token-0001");
    EXPECT_TRUE(req.formValue("__API__[username]").isNull());
    EXPECT_TRUE(req.formValue("__API__[password]").isNull());

    // A wrong code brings a new captcha and keeps the old token.
    server->setJson("/api/content/common/validate", R"({"status":"error","vc":{"id":"cap-2","img":"aGk="}})");
    Verification wrong;
    wrong.allocContext(session());
    wrong.sentVerficationCode();
    // The request itself finishes with 3 although the server refused the code. The refusal is seen
    // only in status(), so callers must check both.
    ASSERT_EQ(waitDone(wrong), 3);
    EXPECT_EQ(wrong.status(), "error");
    EXPECT_EQ(wrong.verficationID(), "cap-2");
    EXPECT_EQ(session()->account()->verification(), "fresh-token-0001");

    // A refusal that carries a token anyway does not verify the account.
    server->setJson("/api/content/common/validate", R"({"status":"error","result":{"result":"forged-token"}})");
    Verification refused;
    refused.allocContext(session());
    refused.sentVerficationCode();
    ASSERT_EQ(waitDone(refused), 3);
    // A token counts only together with a good status. Here "forged-token" arrives beside "error",
    // so both the account and the auth parameters keep the earlier one.
    EXPECT_EQ(session()->account()->verification(), "fresh-token-0001");
    EXPECT_EQ(session()->qvmAPI()->authParam().QVMStringForKey("sig"), "fresh-token-0001");
}

TEST_F(AccountFlowTest, TokenStaysOutOfTheDefaultsAndComesBackWithTheAccount) {
    // The fixture keeps secrets in memory, but this test needs the real file to look at its place
    // and its permissions.
    SecretStore::useMemoryOnly(false);
    Account account;
    account.setUid("42");
    account.checkAndSetName("singer");
    account.setVerification("tok-secret-42");
    session()->addAccount(&account);
    // Writes the defaults out first, because the next line reads the file and not the values in
    // memory.
    fnd::UserDefaults::standard().synchronize();
    const QByteArray defaults = fnd::files::readAll(fnd::UserDefaults::standard().filePath());
    EXPECT_FALSE(defaults.contains("tok-secret-42"));
    // An empty file would pass the check above without proving anything.
    EXPECT_FALSE(defaults.isEmpty());
    const QString secrets = SecretStore::filePath();
    ASSERT_TRUE(fnd::files::exists(secrets));
    // Masks out the owner's bits, so 0600 gives 0 and passes while 0640 leaves ReadGroup set and
    // fails.
    EXPECT_EQ(QFile::permissions(secrets) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    // A new process finds the account and its token again.
    Session::resetSharedSession();
    // File storage stays on while the new session looks up the account and its token.
    SecretStore::useMemoryOnly(false);
    EXPECT_EQ(session()->account()->uid(), "42");
    EXPECT_EQ(session()->account()->verification(), "tok-secret-42");
    EXPECT_EQ(session()->qvmAPI()->authParam().QVMStringForKey("sig"), "tok-secret-42");
    EXPECT_FALSE(session()->isAnonymous());

    session()->removeAccount("42");
    // With its only account removed, the session answers with uid "0" again.
    EXPECT_EQ(session()->account()->uid(), "0");
    EXPECT_TRUE(session()->qvmAPI()->authParam().value("sig").isNull());
    // Tokens are filed under "verification." plus the uid, and removing the account has to remove
    // that entry too.
    EXPECT_TRUE(SecretStore::value("verification.42").isNull());
    SecretStore::useMemoryOnly(true);
}
