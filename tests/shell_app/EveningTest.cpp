// The program itself through the screens a person opens in an evening, against the local server:
// three posts from the charts, each shared (the share sheet up and cancelled) and its singer's zone
// opened, the play list with its downloads tab edited, and a live room entered and left. Then it
// quits as from the desktop, and its leak check, which runs as it ends, has nothing to say. The
// toolkit's and the system libraries' own lifetime allocations are suppressed by name only
// (tests/lsan.supp).

#include "DevServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

QString appBinary() { return QDir(QCoreApplication::applicationDirPath() + "/../../app").absoluteFilePath("sonvela"); }

// Every tap on a point is followed by a step that waits for what it opens, so a tap that missed
// stops the script there. Points are in the 320 x 568 window.
const char *const kEvening = R"(# a post from the charts, its share sheet, its singer's zone
tap 歌榜
wait 小城故事
tapat 160 90
wait 分享
tapat 200 410
tap 取  消
tapat 30 476
wait 空间
tapat 22 40
wait 分享
# the play list, its downloads tab edited
tapat 300 40
tap 我的下载
tap 编辑
tap 完成
tap 在线播放
tapat 22 40
wait 分享
tapat 22 40
# two more posts, each shared and its singer's zone opened
wait 甜蜜蜜
tapat 80 300
wait 分享
tapat 200 410
tap 取  消
tapat 30 476
wait 空间
tapat 22 40
wait 分享
tapat 22 40
wait 月亮代表我的心
tapat 240 300
wait 分享
tapat 200 410
tap 取  消
tapat 30 476
wait 空间
tapat 22 40
wait 分享
tapat 22 40
# a live room (no signalling server here: it offers to reconnect, and 取消 leaves)
tap 现场
wait 晚风歌房
tapat 80 190
tap 取消
wait 晚风歌房
quit
)";

}  // namespace

TEST(Evening, TheScreensOfAnEveningLeaveNothingLeakedAtExit) {
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    const QString dir = sv::test::tempDir();
    sv::dev::DevServer server(sv::test::sourceDir() + QStringLiteral("/tools/devserver/fixtures"));
    QString error;
    ASSERT_TRUE(server.setDataDir(dir + QStringLiteral("/server"), &error)) << error.toStdString();
    ASSERT_TRUE(server.start(0));
    const QString script = dir + QStringLiteral("/evening.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kEvening);
    }

    const QString home = dir + QStringLiteral("/home");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SONVELA_HOME", home);
    env.insert("SV_API_HOST", server.baseUrl());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    // The test runner turns leak checks off for the test binaries (they leave with _Exit); the
    // app leaves normally, and its check is the point here.
    env.insert("ASAN_OPTIONS", "detect_leaks=1");
    env.insert("LSAN_OPTIONS", "suppressions=" + sv::test::sourceDir() + "/tests/lsan.supp");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(appBinary(), {"--script", script});
    ASSERT_TRUE(app.waitForStarted(int(sv::test::waitBound(10) * 1000)));
    ASSERT_TRUE(app.waitForFinished(int(sv::test::waitBound(240) * 1000)));

    // Everything the app prints, the leak report too, goes into its log.
    QFile logFile(home + QStringLiteral("/Library/Caches/Session/Log/log.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray log = logFile.readAll();
    const std::string tail = log.right(20000).toStdString();
    const int quitLine = int(QString::fromUtf8(kEvening).split(QLatin1Char('\n')).indexOf(QStringLiteral("quit"))) + 1;
    EXPECT_TRUE(log.contains(QStringLiteral("script: %1: quit").arg(quitLine).toUtf8())) << "the script stopped:\n" << tail;
    EXPECT_FALSE(log.contains("Sanitizer")) << tail;
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << tail;
    EXPECT_EQ(app.exitCode(), 0) << tail;
}
