// The event log against the local server: day-file lines, uploads of earlier days at activation
// (deleted only by their own "ok"), and type-0 sends.

#include "AppDele.h"
#include "FileOperation.h"
#include "Files.h"
#include "SVTallyxLog.h"
#include "ShellAppEnv.h"
#include "TestSupport.h"
#include "Value.h"

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

namespace {
// Runs the event log with a real delegate against the local server and checks both ends: the files
// left in the log folder and the requests the server received. Events of type 3 are appended to
// today's file in the background, so a test waits for those appends before it reads. Activation
// sends the files of earlier days, and each reply decides whether its file goes. Since replies
// arrive later, the tests wait until the request has been counted and no upload is pending before
// they look at the disk.
struct EventLog : ::testing::Test {
    ShellAppEnv env;
    AppDele dele;
    QString today, yesterday, earlier;
    void SetUp() override {
        dele.setRedirectsOutput(false);
        SVTallyxLog::setDelegate(&dele, &dele);
        today = "log_ed_" + SVTallyxLog::getLocalTime("yyyy-MM-dd");
        yesterday = "log_ed_" + SVTallyxLog::getDateTime("yyyy-MM-dd", fnd::wallTime() - 86400);
        earlier = "log_ed_" + SVTallyxLog::getDateTime("yyyy-MM-dd", fnd::wallTime() - 3 * 86400);
    }
    static QString path(const QString &name) { return FileOperation::logPath() + "/" + name; }
    void write(const QString &name, const QByteArray &text) { fnd::files::writeAtomically(path(name), text); }
    int uploads() const { return env.count("content.upload.log"); }
};
}  // namespace

TEST_F(EventLog, ATypeThreeEventAppendsOneJsonLineToTodaysFile) {
    SVTallyxLog::mcEvent(3, "startRecord", QString("song 42"));
    SVTallyxLog::waitForBackgroundAppends();
    // Trimming takes off the final newline, which would otherwise give split an extra empty entry
    // and make one event count as two lines.
    const QList<QByteArray> lines = fnd::files::readAll(path(today)).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1);
    const fnd::Value v = fnd::Value::fromJson(lines[0]);
    EXPECT_EQ(v.QVMStringForKey("event"), "startRecord");
    EXPECT_EQ(v.QVMStringForKey("describe"), "song 42");
    // Equal down to the millisecond, which needs the log's clock to read the same at the event and
    // at this check.
    EXPECT_EQ(v.QVMStringForKey("time"), SVTallyxLog::getLocalTime("yyyy-MM-dd HH:mm:ss:zzz"));
    EXPECT_TRUE(v.contains("msize"));
    EXPECT_TRUE(v.contains("allocsize"));
}

TEST_F(EventLog, BackgroundEventsLandInTheOrderTheyWereLogged) {
    constexpr int kEvents = 200;
    for (int i = 0; i < kEvents; ++i)
        SVTallyxLog::mcEvent(3, "step", QString::number(i));
    SVTallyxLog::waitForBackgroundAppends();
    const QList<QByteArray> lines = fnd::files::readAll(path(today)).trimmed().split('\n');
    ASSERT_EQ(lines.size(), kEvents);
    // The loop number is the event's text, so line i has to hold i; a lost, doubled or swapped
    // append shows at the first wrong line.
    for (int i = 0; i < kEvents; ++i)
        ASSERT_EQ(fnd::Value::fromJson(lines[i]).QVMStringForKey("describe"), QString::number(i)) << "line " << i;
}

TEST_F(EventLog, EarlierDaysUploadAtActivationAndOnlyOkDeletes) {
    struct Case {
        QByteArray reply;
        bool deleted;
    };
    // "OK" counts like "ok", so case is ignored. "fail" arrives with status 200 as well, so it is
    // the body and not the status that keeps the file.
    for (const Case &c : {Case{"ok", true}, Case{"OK", true}, Case{"fail", false}}) {
        SCOPED_TRACE(c.reply.constData());
        env.server().setRaw(ShellAppEnv::pathFor("content.upload.log"), 200, c.reply, "text/plain");
        // Written anew each round, since a round answered with "ok" has deleted it.
        write(yesterday, "{\"event\":\"old\"}\n");
        write(today, "{\"event\":\"now\"}\n");
        write("log.log", "diagnostics\n");
        const int before = uploads();
        SVTallyxLog::appForeground();
        // Both conditions are needed: nothing is pending before the send has begun, and the server
        // counts a request before its reply has been handled. The count runs on across rounds,
        // hence the comparison with the value taken before.
        ASSERT_TRUE(sv::test::waitUntil([&] { return uploads() == before + 1 && SVTallyxLog::pendingUploadCount() == 0; }));
        const QString sent = env.last("content.upload.log").formValue("log");
        const QStringList lines = sent.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 2);   // the header, then the day file
        EXPECT_EQ(fnd::Value::fromJson(lines[0].toUtf8()).QVMStringForKey("event"), "log_header");
        EXPECT_EQ(lines[1], "{\"event\":\"old\"}");
        EXPECT_EQ(fnd::files::exists(path(yesterday)), !c.deleted);
        EXPECT_TRUE(fnd::files::exists(path(today)));
        EXPECT_TRUE(fnd::files::exists(path("log.log")));
    }
}

// The replies come back out of step with the files, so a log that matched them by order of
// arrival, or kept only the latest send, would delete the wrong file or none.
TEST_F(EventLog, EachReplyDeletesOnlyTheFileItWasSentFor) {
    // The older file's upload is answered late and refused; the newer one's at once with "ok".
    env.server().setRoute("POST", ShellAppEnv::pathFor("content.upload.log"), [](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        // The upload carries the file's text, so the marker tells the route which day it is
        // answering.
        const bool old = r.formValue("log").contains("marker-old");
        reply.body = old ? "busy" : "ok";
        reply.delayMs = old ? 300 : 0;
        return reply;
    });
    write(earlier, "marker-old\n");
    write(yesterday, "marker-new\n");
    SVTallyxLog::appForeground();
    ASSERT_TRUE(sv::test::waitUntil([&] { return uploads() == 2 && SVTallyxLog::pendingUploadCount() == 0; }));
    EXPECT_TRUE(fnd::files::exists(path(earlier)));
    EXPECT_FALSE(fnd::files::exists(path(yesterday)));
}

TEST_F(EventLog, AFailedUploadKeepsTheFileAndForgetsTheSend) {
    env.server().setRaw(ShellAppEnv::pathFor("content.upload.log"), 500, "{}", "application/json");
    write(yesterday, "x\n");
    SVTallyxLog::appForeground();
    // A pending count of zero shows that the failed send was dropped from the log's records,
    // although its file stays.
    ASSERT_TRUE(sv::test::waitUntil([&] { return uploads() == 1 && SVTallyxLog::pendingUploadCount() == 0; }));
    EXPECT_TRUE(fnd::files::exists(path(yesterday)));
}

TEST_F(EventLog, TypeZeroIsSentAtOnceAsActiveLog) {
    env.server().setRaw(ShellAppEnv::pathFor("content.log.activelog"), 200, "ok", "text/plain");
    SVTallyxLog::mcEvent(0, "FirstInstall", QString("device"));
    ASSERT_TRUE(sv::test::waitUntil([&] { return env.count("content.log.activelog") == 1; }));
    const auto r = env.last("content.log.activelog");
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.queryValue("uid"), "0");   // the anonymous account's uid
    EXPECT_EQ(fnd::Value::fromJson(r.queryValue("msg").toUtf8()).QVMStringForKey("event"), "FirstInstall");
    // A type 0 event goes out as a request only and leaves no line in the day file.
    EXPECT_FALSE(fnd::files::exists(path(today)));
}

namespace {
// A delegate that answers inside sendMessage, as a synchronous transport would.
struct AnsweringDelegate : QObject, SVTallyxLogDelegate {
    int uploaded = 0;
    int next = 0;
    // The reply is delivered before the tag has been returned, so the log hears of tag "1" before
    // it knows which file that tag belongs to. It has to hold such a reply until the send returns,
    // and mustn't hold its lock across this call, because successBlock enters the log again.
    QString sendMessage(int, const QString &) override {
        const QString tag = QString::number(++next);
        SVTallyxLog::successBlock(tag, "ok");
        return tag;
    }
    QString getAppInfo() override { return {}; }
    void logDidUploaded() override { ++uploaded; }
};
}  // namespace

TEST_F(EventLog, AReplyFromInsideTheSendIsFiledAndDeletesItsFile) {
    AnsweringDelegate answering;
    SVTallyxLog::setDelegate(&answering, &answering);
    write(yesterday, "x\n");
    SVTallyxLog::appForeground();   // hung for ever when the send held the log's lock
    ASSERT_TRUE(sv::test::waitUntil([&] { return !fnd::files::exists(path(yesterday)); }));
    EXPECT_EQ(SVTallyxLog::pendingUploadCount(), 0);
    EXPECT_GE(answering.uploaded, 1);
    // The answering delegate lives on this test's stack, so the log is pointed back at the
    // fixture's delegate before it goes out of scope.
    SVTallyxLog::setDelegate(&dele, &dele);
}
