// The program itself, run as a process against a local server: it quits cleanly while requests
// are in flight, its picture after start shows the home tab and the floating bar, both on the
// offscreen platform and in a real X window under Xvfb, its log is kept for the next start and
// shown on a terminal, and an evening of screens ends with no leak reported.

#include "DevDatabase.h"
#include "DevServer.h"
#include "DevSignIn.h"
#include "LiveSignalRoutes.h"
#include "PseudoTerminal.h"
#include "RunProgram.h"
#include "ScreenFactory.h"
#include "ShellScreens.h"
#include "SigServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A process wait of `seconds`, stretched like every wait bound of the tests.
int waitMs(double seconds) { return int(sv::test::waitBound(seconds) * 1000); }

// The program sits beside the tests in the build tree: build/app/sonvela, build/tests/shell_app/.
QString appBinary() { return QDir(QCoreApplication::applicationDirPath() + "/../../app").absoluteFilePath("sonvela"); }

// The app's log folder in `home`, and a file's bytes (none when it cannot be read).
QString logFolderOf(const QString &home) { return home + QStringLiteral("/Library/Caches/Session/Log"); }
QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct AppRun {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray output;
};

QProcessEnvironment appEnvironment(const QString &home, const QString &apiHost, const QString &platform) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SONVELA_HOME", home);
    env.insert("SV_API_HOST", apiHost);
    env.insert("QT_QPA_PLATFORM", platform);
    env.remove("DBUS_SESSION_BUS_ADDRESS");   // no desktop bus: media keys stay off
    // The app leaves normally, so its leak check speaks; a system library's lifetime buffers
    // (D-Bus under the xcb platform) are not ours and would turn every exit into a failure. The
    // same options as a person's run (scripts/run): the file's names, and no table of them.
    if (!env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS", "suppressions=" + sv::test::sourceDir() + "/tests/lsan.supp:print_suppressions=0");
    return env;
}

// What a run of the app on a terminal stands on: the local server, a fresh home, and the app's
// environment pointed at both (offscreen).
struct Stage {
    sv::dev::DevServer server;
    QString home = sv::test::tempDir();
    QProcessEnvironment env() const { return appEnvironment(home, server.baseUrl(), "offscreen"); }
};

// Runs the app (optionally under a wrapper such as xvfb-run) with its own home.
AppRun runApp(const QString &apiHost, const QStringList &args, const QString &platform, const QStringList &wrapper = {}) {
    QProcess p;
    p.setProcessEnvironment(appEnvironment(sv::test::tempDir(), apiHost, platform));
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (wrapper.isEmpty())
        p.start(appBinary(), args);
    else
        p.start(wrapper.first(), wrapper.mid(1) + QStringList{appBinary()} + args);
    AppRun r;
    if (!p.waitForStarted(waitMs(10)))
        return r;
    p.waitForFinished(waitMs(60));
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.output = p.readAll();
    return r;
}

// Starts the app with its standard error on `terminal` and its standard output nowhere; its pid,
// or -1 when it could not start.
pid_t startOnTerminal(sv::test::PseudoTerminal &terminal, const QProcessEnvironment &env, const QStringList &args) {
    if (!terminal.isOpen())
        return -1;
    // Everything the child needs is made before the fork: after it only system calls run.
    std::vector<std::string> argStore{appBinary().toStdString()}, envStore;
    for (const QString &a : args)
        argStore.push_back(a.toStdString());
    for (const QString &e : env.toStringList())
        envStore.push_back(e.toStdString());
    std::vector<char *> argv, envp;
    for (std::string &a : argStore)
        argv.push_back(a.data());
    for (std::string &e : envStore)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nowhere = ::open("/dev/null", O_RDWR);
        ::dup2(nowhere, STDOUT_FILENO);
        ::dup2(terminal.slave(), STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    terminal.closeSlave();
    return pid;
}

// Runs the app on a terminal (see startOnTerminal). Gives what the terminal showed once every
// writer let go of it, and the app's wait status.
struct TerminalRun {
    int status = -1;
    QByteArray shown;
};
TerminalRun runOnTerminal(const QProcessEnvironment &env, const QStringList &args) {
    TerminalRun r;
    sv::test::PseudoTerminal terminal;
    const pid_t pid = startOnTerminal(terminal, env, args);
    if (pid < 0)
        return r;
    // Until the last writer (the app, and whatever copies its output there) closes the terminal.
    r.shown = terminal.readUntil([](const QByteArray &) { return false; }, 90);
    r.status = sv::test::waitForChild(pid, 30);
    return r;
}

// The processes other than `except` whose standard output is the terminal at `device`.
std::vector<pid_t> writersTo(const QString &device, pid_t except) {
    std::vector<pid_t> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number && pid != except && QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(entry)).symLinkTarget() == device)
            out.push_back(pid);
    }
    return out;
}

// Every tap on a point is followed by a step that waits for what it opens, so a tap that missed
// stops the script there. Points are in the 320 x 568 window.
// The steps that open the post titled `title` (its row at x, y), share it and cancel, open its
// singer's zone and come back to the post's player.
QString sharedPostAndZone(const char *title, int x, int y) {
    return QStringLiteral("wait %1\ntapat %2 %3\nwait 分享\ntapat 200 410\ntap 取  消\ntapat 30 476\nwait 空间\n"
                          "tapat 22 40\nwait 分享\n")
        .arg(QString::fromUtf8(title)).arg(x).arg(y);
}

const QString &eveningOfTheCharts() {
    static const QString script =
        QStringLiteral("# a post from the charts, its share sheet, its singer's zone\ntap 歌榜\n") +
        sharedPostAndZone("小城故事", 160, 90) +
        QStringLiteral("# the play list, its downloads tab edited\n"
                       "tapat 300 40\ntap 我的下载\ntap 编辑\ntap 完成\ntap 在线播放\ntapat 22 40\nwait 分享\ntapat 22 40\n"
                       "# two more posts, each shared and its singer's zone opened\n") +
        sharedPostAndZone("甜蜜蜜", 80, 300) + QStringLiteral("tapat 22 40\n") +
        sharedPostAndZone("月亮代表我的心", 240, 300) + QStringLiteral("tapat 22 40\n") +
        QStringLiteral("# a live room (no signalling server here: it offers to reconnect, and 取消 leaves)\n"
                       "tap 现场\nwait 晚风歌房\ntapat 80 190\ntap 取消\nwait 晚风歌房\nquit\n");
    return script;
}

// The floating bar and the home page, by a few regions of the picture (in points).
void expectHomeWithFloatingBar(const QString &png) {
    QImage img(png);
    ASSERT_FALSE(img.isNull()) << png.toStdString();
    const double s = img.width() / 320.0;
    ASSERT_NEAR(img.height() / s, 568, 1);
    auto at = [&](double x, double y) { return img.pixelColor(int(x * s), int(y * s)); };
    auto darkPixels = [&](QRectF r) {
        int n = 0;
        for (double y = r.top(); y < r.bottom(); y += 0.5)
            for (double x = r.left(); x < r.right(); x += 0.5)
                n += at(x, y).value() < 140 ? 1 : 0;
        return n;
    };
    // The home page's segment titles in the bar, the list's light ground below it.
    EXPECT_GT(darkPixels(QRectF(60, 26, 200, 28)), 20);
    EXPECT_LT(darkPixels(QRectF(0, 470, 320, 20)), 200);
    // The floating bar along the bottom: dark at both ends, the pink sing button in the middle.
    for (double x : {4.0, 120.0, 200.0, 316.0})
        EXPECT_LT(at(x, 560).value(), 90) << x;
    const QColor sing = at(142, 543);
    EXPECT_GT(sing.red(), 180);
    EXPECT_LT(sing.green(), 130);
}

}  // namespace

TEST(AppProcess, QuitsCleanlyWhileRequestsAreInFlight) {
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    sv::dev::DevServer server;
    std::atomic<int> arrived{0};
    // Every request is held back well past the quit.
    server.setRoute("*", "*", [&arrived](const sv::dev::DevServer::Request &) {
        ++arrived;
        sv::dev::DevServer::Reply reply;
        reply.status = 200;
        reply.body = "{}";
        reply.delayMs = 4000;
        return reply;
    });
    ASSERT_TRUE(server.start());
    // Each time: wait for the first request to be under way, then ask the app to quit.
    for (int i = 0; i < 3; ++i) {
        arrived = 0;
        const QString home = sv::test::tempDir();
        QProcess app;
        app.setProcessEnvironment(appEnvironment(home, server.baseUrl(), "offscreen"));
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(appBinary(), {"--quit-after", "60"});
        ASSERT_TRUE(app.waitForStarted(waitMs(10)));
        ASSERT_TRUE(sv::test::waitUntil([&] { return arrived.load() >= 1; }, 30)) << "no request was sent";
        QProcess quit;
        quit.setProcessEnvironment(appEnvironment(home, server.baseUrl(), "offscreen"));
        quit.start(appBinary(), {"--quit"});
        ASSERT_TRUE(quit.waitForFinished(waitMs(30)));
        EXPECT_EQ(quit.exitCode(), 0);   // the running instance took it
        ASSERT_TRUE(app.waitForFinished(waitMs(30)));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
        EXPECT_EQ(app.exitCode(), 0);
    }
    server.stop();
}

TEST(AppProcess, ScreenshotShowsTheHomeTabAndTheFloatingBar) {
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    const QString png = sv::test::artifactDir() + "/app_offscreen.png";
    const AppRun r = runApp(server.baseUrl(), {"--screenshot", png, "--quit-after", "1.5"}, "offscreen");
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    expectHomeWithFloatingBar(png);
}

TEST(AppProcess, UnderXvfbARealWindowShowsTheSame) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    const QString png = sv::test::artifactDir() + "/app_xvfb.png";
    const AppRun r = runApp(server.baseUrl(), {"--screenshot", png, "--quit-after", "3"}, "xcb",
                         {xvfb, "-a", "-s", "-screen 0 1280x1600x24"});
    ASSERT_EQ(r.status, QProcess::NormalExit) << r.output.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    expectHomeWithFloatingBar(png);
}

// Started from a terminal, the app shows there what goes into its log; each start keeps the last
// run's log beside the new one, also when that run ended in a crash.
TEST(AppProcess, ATerminalSeesTheLogAndTheLastRunsLogIsKept) {
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    Stage stage;
    ASSERT_TRUE(stage.server.start());
    const QProcessEnvironment env = stage.env();
    const QString log = logFolderOf(stage.home) + "/log.log";
    const QString last = log + ".1";

    const TerminalRun first = runOnTerminal(env, {"--quit-after", "1"});
    ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0) << first.shown.toStdString();
    const QByteArray firstLog = bytesOf(log);
    EXPECT_TRUE(firstLog.contains(" sonvela[")) << firstLog.toStdString();
    // What the app printed before its log began (the toolkit's first words) shows only there.
    EXPECT_TRUE(first.shown.endsWith(firstLog)) << first.shown.toStdString();

    // A run that crashes: its log is what the next start keeps.
    QProcess crashing;
    crashing.setProcessEnvironment(env);
    crashing.setProcessChannelMode(QProcess::MergedChannels);
    crashing.start(appBinary(), {"--quit-after", "60"});
    ASSERT_TRUE(crashing.waitForStarted(waitMs(10)));
    ASSERT_TRUE(sv::test::waitUntil([&] { return bytesOf(last) == firstLog && !bytesOf(log).isEmpty(); }, 30));
    ::kill(pid_t(crashing.processId()), SIGABRT);
    ASSERT_TRUE(crashing.waitForFinished(waitMs(30)));
    EXPECT_EQ(crashing.exitStatus(), QProcess::CrashExit);
    const QByteArray crashLog = bytesOf(log);
    ASSERT_FALSE(crashLog.isEmpty());

    QProcess next;
    next.setProcessEnvironment(env);
    next.start(appBinary(), {"--quit-after", "1"});
    ASSERT_TRUE(next.waitForFinished(waitMs(60)));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(bytesOf(last), crashLog);
    EXPECT_NE(bytesOf(log), crashLog);
}

// Started from a terminal that stops reading, the app keeps going: its main thread plays a script
// whose every step writes a line of 64 KB into the log (a tap at a corner, its numbers far apart),
// far more than the terminal and any pipe could hold, and the app ends normally with every line in
// its log file. The terminal is never read, or stopped (Ctrl-S) before the app starts, so that what
// the app prints before its log begins waits for it too.
TEST(AppProcess, ATerminalThatStopsReadingHoldsNothingUp) {
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    constexpr int kSteps = 16;
    const QString step = QStringLiteral("tapat 1") + QString(65536, u' ') + QStringLiteral("1");
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a terminal stopped" : "a terminal nobody reads");
        const QString home = sv::test::tempDir();
        const QString script = home + QStringLiteral("/long-lines.txt");
        {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < kSteps; ++i)
                f.write((step + u'\n').toUtf8());
            f.write("quit\n");
        }
        sv::test::PseudoTerminal terminal;   // never read
        if (stopped)
            terminal.stopOutput();
        const pid_t app = startOnTerminal(terminal, appEnvironment(home, server.baseUrl(), "offscreen"), {"--script", script});
        ASSERT_GT(app, 0);
        const int status = sv::test::waitForChild(app, 60);
        ASSERT_NE(status, -1) << "the app was held up by the terminal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QByteArray log = bytesOf(logFolderOf(home) + QStringLiteral("/log.log"));
        for (int i = 1; i <= kSteps; ++i)
            EXPECT_TRUE(log.contains(QStringLiteral("script: %1: %2\n").arg(i).arg(step).toUtf8())) << "step " << i;
        EXPECT_TRUE(log.contains(QStringLiteral("script: %1: quit\n").arg(kSteps + 1).toUtf8()));
    }
}

// A copier that is gone breaks nothing: killed while the app runs, the app's next lines (those it
// writes as it quits) go on into its log file, and the app ends normally, with no broken pipe
// taken for a crash.
TEST(AppProcess, ACopierThatIsGoneBreaksNothing) {
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    Stage stage;
    ASSERT_TRUE(stage.server.start());
    const QProcessEnvironment env = stage.env();
    const QString folder = logFolderOf(stage.home);
    const QString logPath = folder + QStringLiteral("/log.log");
    auto log = [&] { return bytesOf(logPath); };
    // The log is made twice: at the start and as the window becomes active, which starts the copier
    // that stays. The folder is watched from before the start so neither is missed.
    ASSERT_TRUE(QDir().mkpath(folder));
    const int made = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(made, 0);
    ASSERT_GE(::inotify_add_watch(made, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    sv::test::PseudoTerminal terminal;
    const pid_t app = startOnTerminal(terminal, env, {"--quit-after", "120"});
    ASSERT_GT(app, 0);
    for (int logs = 0; logs < 2;) {
        pollfd ready{made, POLLIN, 0};
        ASSERT_EQ(::poll(&ready, 1, waitMs(60)), 1) << "the log was made " << logs << " times";
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(made, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(events + at);
            logs += e->len && std::strcmp(e->name, "log.log") == 0 ? 1 : 0;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    ::close(made);
    // Its copier is the one showing the log file of now; the one before may still be ending.
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(logPath).constData(), &now), 0);
    std::vector<pid_t> copiers;
    ASSERT_TRUE(sv::test::waitUntil([&] {
        copiers = writersTo(terminal.slaveName(), app);
        return std::any_of(copiers.begin(), copiers.end(), [&](pid_t pid) {
            struct stat shown {};
            return ::stat(QStringLiteral("/proc/%1/fd/2").arg(pid).toLocal8Bit().constData(), &shown) == 0 &&
                   shown.st_ino == now.st_ino && shown.st_dev == now.st_dev;
        });
    }, 30));
    for (pid_t copier : copiers) {
        const int ends = int(::syscall(SYS_pidfd_open, copier, 0));
        if (ends < 0)
            continue;   // ended already
        ::kill(copier, SIGKILL);
        pollfd ended{ends, POLLIN, 0};
        EXPECT_EQ(::poll(&ended, 1, waitMs(30)), 1);
        ::close(ends);
    }
    const qsizetype before = log().size();

    QProcess quit;
    quit.setProcessEnvironment(env);
    quit.start(appBinary(), {"--quit"});
    ASSERT_TRUE(quit.waitForFinished(waitMs(30)));
    EXPECT_EQ(quit.exitCode(), 0);
    const int status = sv::test::waitForChild(app, 60);
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? ::strsignal(WTERMSIG(status)) : "killed at the bound");
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(log().size(), before) << "nothing written after the copier was gone";
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/crash_pending")));
}

// ---- evenings: the app run as a person spends an evening with it, then its exit's leak check ----

namespace {

// Whether the app under test reports leaks at all: it is built with the same sanitizers as this
// binary, and only AddressSanitizer's leak check (not ThreadSanitizer, not a plain build) speaks
// at its exit.
constexpr bool leakCheckedBuild() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// The file a signed-in evening's captcha step reads its code from (tmp is the app's home's).
const char *const kCaptchaFile = "captcha.txt";

// Signing in as a person does: the row at the top of 设置, name and password, the captcha read
// off the picture (handed over by the test through a file), and back on 设置 signed in.
QString signIn(const QString &codeFile) {
    return QStringLiteral("tapimage maintab_menu\ntapimage tab_setting\ntap 登录享受更多精彩\n"
                          "tap 用户名\ntype singer\ntap 密码\ntype %1\ntapat 160 195\n"
                          "wait (点击刷新)\ntap 请输入图中的验证码\ntypefile %2\ntap 发送\nwait 账号管理\n")
        .arg(sv::test::devPassword(), codeFile);
}

// Every row of 设置 (signed in), each screen it opens left through its back button.
const QString &settingsRows() {
    static const QString steps = QStringLiteral(
        "tap 账号管理\nwait 退出登录\ntapat 22 40\n"
        "tap 视频设置\nwait 禁止播放视频\ntapat 22 40\n"
        "tap 清除缓存\n"
        "tap 关于\ntapat 22 40\n"
        "tap 使用和隐私条款\ntapat 22 40\n"
        "tap 给我们评分\ntap 意见反馈\n"
        "tap 麦克风延迟校准（未校准）\nwait 账号管理\n");
    return steps;
}

// The menu's screens: each of its six buttons (messages, find friends and its searches, the own
// zone, the ranking, families, home) and its help button.
const QString &menuScreens() {
    static const QString steps = QStringLiteral(
        "tapimage maintab_menu\ntapimage tab_1\nwait 原创\n"
        "tapimage maintab_menu\ntapimage tab_2\nwait 按昵称找朋友\n"
        "tap 按昵称找朋友\ntapat 22 40\ntap 搜索房间\ntapat 22 40\ntap 搜索家族\ntapat 22 40\nwait 按昵称找朋友\n"
        "tapimage maintab_menu\ntapimage tab_3\nwait 我的作品\n"
        "tapimage maintab_menu\ntapimage tab_4\nwait 排名\n"
        "tapimage maintab_menu\ntapimage tab_5\nwait 家族\n"
        "tapimage maintab_menu\ntapimage tab_cancel\n"
        "tapimage maintab_menu\ntapimage tab_0\nwait 歌榜\n");
    return steps;
}

// The signed-in evening: 设置 and its rows, the menu's screens, a song sung alone, its take shared
// into the composer (and so kept), sung again through 重录 and that take thrown away with 放弃,
// and a room entered, its people and its mic queue looked at, its sheets opened and left.
QString signedInEvening(const QString &codeFile) {
    return signIn(codeFile) + settingsRows() + menuScreens() +
           QStringLiteral("# the song list (its guide swiped through and closed), the song's row downloads it\n"
                          "tapimage maintab_sing\nwaitimage guide_studio_i5_1\ndrag 300 300 20 300\ntapimage guide_close\n"
                          "wait 旧吉他\ntapat 280 435\nwait 演唱\ntapat 280 435\ntap 独唱\n"
                          "wait 00:01\ntapimage DareVizozu_finish\nwait 保存\n"
                          "tap 分享\ntapat 266 410\nwait 上传歌曲\ntapat 22 40\n"
                          "tapimage nav_back\ntap 重录\ntap 确定\n"
                          "wait 00:01\ntapimage DareVizozu_finish\nwait 保存\n"
                          "tapimage nav_back\ntap 放弃\nwait 旧吉他\n") +
           QStringLiteral("# a room through the signalling server\n"
                          "tapimage maintab_menu\ntapimage tab_0\ntap 现场\nwait 晚风歌房\ntapat 80 190\nwait ID:1001\n"
                          "tap 听众\nwait 观众列表\ntapat 22 40\nwait ID:1001\n"
                          "tap 排麦\nwait 0位在排麦\ntapat 22 40\nwait ID:1001\n"
                          "tap 更多\ntap 取消\ntap 邀请\ntap 取  消\n"
                          "tapat 26 101\ntap 确定\nwait 晚风歌房\nquit\n");
}

// Photos paged in the browser as a person swipes them: each swipe hides the bars and a tap on the
// photo brings them back with the page's number. Pages are put aside for reuse on the way.
QString photosPaged(const QString &baseUrl) {
    QStringList photos;
    for (int i = 1; i <= 5; ++i)
        photos << QStringLiteral("\"%1/static/images/placeholder.png?i=%2\"").arg(baseUrl).arg(i);
    QString steps = QStringLiteral("# photos paged in the browser\nopen QNPhotoBrowser {\"photos\":[%1],\"displayActionButton\":true}\n"
                                   "wait 1 / 5\n").arg(photos.join(QLatin1Char(',')));
    for (int page = 2; page <= 4; ++page)
        steps += QStringLiteral("drag 260 300 40 300\ntapat 160 300\nwait %1 / 5\n").arg(page);
    return steps;
}

// A post acted on as a person does, signed in: liked on its player, then on its page favourited,
// its report sheet opened and closed, a comment written and sent, and the post forwarded. The
// page's bottom row (刷新 评论 转发 收藏 举报) is tapped by place: its titles also head the page.
const QString &postActedOn() {
    static const QString steps = QStringLiteral(
        "# a post acted on: liked, favourited, reported and not, commented, forwarded\n"
        "tapimage maintab_menu\ntapimage tab_0\nwait 歌榜\ntap 歌榜\nwait 小城故事\ntapat 160 90\nwait 分享\n"
        "tapimage player_disfav.png\ntapimage player_comment\nwait 刷新\n"
        "tapat 224 503\ntapat 288 503\nwait 其他原因\ntap 取消\n"
        "tapat 96 503\nwait 发表评论\ntapat 160 150\ntype 好听\ntap 发送\nwait 刷新\n"
        "tapat 160 503\nwait 转发歌曲\ntap 发送\nwait 刷新\n");
    return steps;
}

// Signed in (the only captcha of the evening, so the one handed over), every screen the app
// registers, each opened in place of the one before, as made with no set-up, and its list swiped
// up where it has one; then what a person does on the screens that show photos and posts.
QString everyRegisteredScreen(const QString &baseUrl, const QString &codeFile) {
    ShellScreens::registerAll();
    QString steps = QStringLiteral("wait 歌榜\n") + signIn(codeFile);
    for (const QString &name : ScreenFactory::registeredNames())
        steps += QStringLiteral("open %1\nscroll 160 440 160 60\n").arg(name);
    return steps + photosPaged(baseUrl) + QStringLiteral("open HomeViewControllerV4\n") + postActedOn() + QStringLiteral("quit\n");
}

struct EveningParam {
    const char *name;
    enum Kind { Charts, SignedIn, Registered } kind;
};

// Shown by the test lists under its name.
void PrintTo(const EveningParam &evening, std::ostream *out) { *out << evening.name; }

class AppProcessEvening : public ::testing::TestWithParam<EveningParam> {};

}  // namespace

// The screens a person opens in an evening, against the local server and, for a room, the room
// signalling server. Then the app quits as from the desktop, and its leak check, which runs as it
// ends, has nothing to say, in its log or on the terminal. The toolkit's and the system
// libraries' own lifetime allocations are suppressed by name only (tests/lsan.supp). The screens
// are split over a few runs, each its own test, so that each stays short on a busy machine.
TEST_P(AppProcessEvening, TheScreensOfAnEveningLeaveNothingLeakedAtExit) {
    if (!leakCheckedBuild())
        GTEST_SKIP() << "this build has no leak check (SV_SANITIZE without address): the app's exit would say nothing";
    if (!QFileInfo::exists(appBinary()))
        GTEST_SKIP() << "the app is not built";
    const EveningParam evening = GetParam();
    const QString dir = sv::test::tempDir();
    sv::dev::DevServer server(sv::test::sourceDir() + QStringLiteral("/tools/devserver/fixtures"));
    QString error;
    ASSERT_TRUE(server.setDataDir(dir + QStringLiteral("/server"), &error)) << error.toStdString();
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    if (evening.kind == EveningParam::SignedIn) {
        ASSERT_TRUE(sig.start());
        sv::dev::installLiveSignalRoutes(server, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig());
    }
    ASSERT_TRUE(server.start(0));

    const QString home = dir + QStringLiteral("/home");
    const QString codeFile = dir + QLatin1Char('/') + QLatin1String(kCaptchaFile);
    QString text;
    switch (evening.kind) {
    case EveningParam::Charts: text = eveningOfTheCharts(); break;
    case EveningParam::SignedIn: text = signedInEvening(codeFile); break;
    case EveningParam::Registered: text = everyRegisteredScreen(server.baseUrl(), codeFile); break;
    }
    const QString script = dir + QStringLiteral("/evening.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QProcessEnvironment env = appEnvironment(home, server.baseUrl(), "offscreen");
    // The test runner turns leak checks off for the test binaries (they leave with _Exit); the
    // app leaves normally, and its check is the point here.
    env.insert("ASAN_OPTIONS", "detect_leaks=1");
    // The recording screen sings through the file-backed sound device.
    env.insert("SONVELA_AUDIO_DEVICE", "file");
    // A person reads the captcha off its picture; the test reads it where the server keeps it
    // and hands it over through the file the script's step waits for.
    std::atomic<bool> running{true};
    std::thread handover([&] {
        if (evening.kind == EveningParam::Charts)
            return;
        sv::dev::DevDatabase db;
        QString code;
        while (running && code.isEmpty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QString ignored;
            if (db.isOpen() || db.open(dir + QStringLiteral("/server/devserver.sqlite"), &ignored))
                code = db.value("SELECT code FROM challenges ORDER BY rowid DESC LIMIT 1").toString();
        }
        QFile f(codeFile + QStringLiteral(".part"));
        if (!code.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(code.toUtf8()) > 0) {
            f.close();
            QFile::rename(f.fileName(), codeFile);
        }
    });
    // On a terminal, as a person starts it: what the terminal shows is checked as well as the log.
    const TerminalRun run = runOnTerminal(env, {"--script", script});
    running = false;
    handover.join();

    // Everything the app prints, the leak report too, goes into its log.
    QFile logFile(home + QStringLiteral("/Library/Caches/Session/Log/log.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray log = logFile.readAll();
    const std::string tail = log.right(20000).toStdString();
    const int quitLine = int(text.split(QLatin1Char('\n')).indexOf(QStringLiteral("quit"))) + 1;
    EXPECT_TRUE(log.contains(QStringLiteral("script: %1: quit").arg(quitLine).toUtf8())) << "the script stopped:\n" << tail;
    EXPECT_FALSE(log.contains("Sanitizer")) << tail;
    EXPECT_FALSE(run.shown.contains("Sanitizer")) << run.shown.right(20000).toStdString();
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "wait status " << run.status << "\n" << tail;
    if (evening.kind == EveningParam::SignedIn) {
        // The take thrown away left no mix behind; the shared one is kept under its own name.
        const QStringList mixes = QDir(home + QStringLiteral("/Documents/Session/mixers")).entryList(QDir::Files);
        EXPECT_EQ(mixes.filter(QStringLiteral("mixer_tmp")), QStringList()) << mixes.join(' ').toStdString();
        EXPECT_EQ(mixes.filter(QStringLiteral(".mp4")).size(), 1) << mixes.join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AppProcess, AppProcessEvening,
                         ::testing::Values(EveningParam{"Charts", EveningParam::Charts},
                                           EveningParam{"SignedIn", EveningParam::SignedIn},
                                           EveningParam{"EveryRegisteredScreen", EveningParam::Registered}),
                         [](const ::testing::TestParamInfo<EveningParam> &info) { return std::string(info.param.name); });
