// What the server layer actually writes to the log, with request traces on: warnings are there,
// secrets are not.
#include "ApiTestFixture.h"

#include "Account.h"
#include "ApiConfig.h"
#include "AppLog.h"
#include "Crypto.h"
#include "Files.h"
#include "ParseQueue.h"
#include "Dispatch.h"
#include "QVMAPI.h"
#include "Session.h"
#include "TestSupport.h"
#include "Verification.h"

#include <cstdio>
#include <unistd.h>

namespace {

// Sends standard error to a file while alive.
class StderrCapture {
public:
    explicit StderrCapture(const QString &path) : path_(path) {
        // Text buffered before the capture belongs to the old target, so it is flushed before
        // descriptor 2 is switched.
        std::fflush(stderr);
        // Keeps a second descriptor for the real standard error, which stop() needs to switch
        // back.
        saved_ = ::dup(2);
        FILE *f = std::fopen(path.toLocal8Bit().constData(), "w");
        ::dup2(::fileno(f), 2);
        // Closing f is fine here because dup2 made descriptor 2 a handle of its own on the same
        // file.
        std::fclose(f);
    }
    // Returns each non-empty line as written and, when its last word decodes as Base64, the
    // decoded text as a further entry. A search of the result therefore covers both forms.
    QStringList stop() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        QStringList lines;
        for (const QByteArray &raw : fnd::files::readAll(path_).split('\n')) {
            if (raw.isEmpty())
                continue;
            lines << QString::fromUtf8(raw);
            // appLog lines: Base64 of the UTF-8 bytes XORed with the low byte of their count.
            const QByteArray payload = raw.mid(raw.lastIndexOf(' ') + 1);
            QByteArray bytes;
            if (fnd::base64Decode(payload, &bytes) && !bytes.isEmpty()) {
                // XOR undoes itself, and Base64 gives back the original byte count, so the key can
                // be worked out from the payload. A payload of 300 bytes has the key 300 & 0xff =
                // 44.
                const char key = char(bytes.size() & 0xff);
                for (char &c : bytes)
                    c ^= key;
                lines << QString::fromUtf8(bytes);
            }
        }
        return lines;
    }

private:
    QString path_;
    int saved_ = -1;
};

}  // namespace

class LogCaptureTest : public ApiTest {};

TEST_F(LogCaptureTest, TracesCarryNoSecrets) {
    Session *session = Session::sharedSession();
    server->setJson("/api/content/common/validate", R"({"status":"ok","result":{"result":"tok-LOGGED-NEVER"}})");
    setLogMask(4);
    StderrCapture capture(sv::test::tempDir() + "/stderr.txt");

    Account account;
    account.allocContext(session);
    account.checkAndSetName("singer");
    account.setPassword("pw-plain");
    account.login(session);
    waitDone(account);
    Verification v;
    v.allocContext(session);
    v.setVerficationCode("1");
    v.sentVerficationCode();
    waitDone(v);
    RequestObj other;
    other.allocContext(session);
    other.doAPI("content.user.logout");   // carries "sig" now
    waitDone(other);
    // An unknown key makes the URL lookup write the warning that is searched for below.
    session->qvmAPI()->urlForApiKey("content.nope.x");
    // Parse steps and main-thread work may still write lines, so both queues are emptied before
    // the capture ends.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();

    const QStringList lines = capture.stop();
    if (qEnvironmentVariableIsSet("SV_SHOW_LOG"))
        for (const QString &l : lines)
            std::fprintf(stderr, "%s\n", l.toUtf8().constData());
    setLogMask(0);
    // The digest is as good as the password to the server, so it must stay out of the log too.
    const QString digest = fnd::md5Hex("singer" + fnd::md5Hex(QString("pw-plain")));
    const QString secrets[] = {ApiConfig::appSecret(), digest, "pw-plain", "tok-LOGGED-NEVER"};
    bool sawWarning = false, sawTrace = false;
    for (const QString &line : lines) {
        for (const QString &s : secrets)
            EXPECT_FALSE(line.contains(s)) << line.toStdString();
        sawWarning = sawWarning || line.contains("QVMAPI Warning: url for content.nope.x not found");
        sawTrace = sawTrace || line.contains("sendRequest");
    }
    // An empty capture would pass the search for secrets, so the log must be shown to hold both a
    // warning and a trace.
    EXPECT_TRUE(sawWarning);
    EXPECT_TRUE(sawTrace);
    // Shows that the token really arrived, so its absence from the log is not for want of a token.
    EXPECT_EQ(session->qvmAPI()->authParam().QVMStringForKey("sig"), "tok-LOGGED-NEVER");
}
