// The MPRIS player on a private session bus: another connection calls the Player interface as a
// desktop would and reads its properties.

#include "MprisService.h"
#include "NowPlaying.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "Value.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include <csignal>
#include <sys/types.h>

namespace {

// Each test has a bus daemon of its own and two connections to it: the service's, opened by
// MprisService::start, and client_, which plays the desktop. Both live in this thread, so a
// request to the service is answered only while the event loop runs.
class MprisBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        // Once it listens, the daemon says its address and process id, goes to the background and
        // lets go of its output: the run ends there while the daemon serves on.
        QByteArray said;
        // Both values are printed to descriptor 1, the output that ends up in said.
        ASSERT_EQ(sv::test::runProgram(QStringLiteral("dbus-daemon"),
                                       {"--session", "--fork", "--print-address=1", "--print-pid=1"}, &said),
                  0);
        // The two values are told apart by form, not order: an address such as "unix:path=/tmp/x"
        // holds a colon, a process id does not. The blank piece after the last line break is
        // passed over.
        for (const QByteArray &line : said.split('\n')) {
            if (line.contains(':'))
                address_ = QString::fromUtf8(line.trimmed());
            else if (!line.trimmed().isEmpty())
                daemonPid_ = line.trimmed().toInt();
        }
        // Zero must not pass as a process id, because kill with 0 signals the caller's whole
        // process group.
        ASSERT_GT(daemonPid_, 0) << said.toStdString();
        ASSERT_FALSE(address_.isEmpty()) << said.toStdString();
        NowPlaying::reset();
        ASSERT_TRUE(MprisService::start(address_));
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, QStringLiteral("mpris-test-client")));
        ASSERT_TRUE(client_->isConnected());
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped or failed halfway, so each step here has to cope
        // with a client or a daemon that was not set up.
        NowPlaying::reset();
        // Qt closes a named connection only once the last QDBusConnection object for it is gone,
        // so the member is dropped before the name is disconnected.
        client_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-client"));
        if (daemonPid_ > 0)
            ::kill(daemonPid_, SIGTERM);
    }
    // Calls asynchronously and waits on the event loop: the service answers from this thread.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {}) {
        QDBusMessage msg = QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                                          QString::fromLatin1(MprisService::kObjectPath), interface, method);
        msg.setArguments(args);
        QDBusPendingCall pending = client_->asyncCall(msg);
        // A blocking call would stop this thread from serving the request it waits for. If the
        // wait runs out, reply() gives an invalid message, which is why callers look at the type.
        sv::test::waitUntil([&] { return pending.isFinished(); }, 10);
        return pending.reply();
    }
    QVariant property(const QString &name) {
        // Get wraps its answer in a D-Bus variant, hence the second unwrapping below. An error or
        // an empty reply becomes an invalid QVariant, whose toString() is empty.
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    pid_t daemonPid_ = 0;
    QString address_;
    std::unique_ptr<QDBusConnection> client_;
};

}  // namespace

TEST_F(MprisBus, TransportCallsArriveAsRemoteControlEvents) {
    std::vector<std::pair<int, int>> events;
    NowPlaying::beginReceivingRemoteControlEvents([&](int type, int subtype) { events.emplace_back(type, subtype); });
    // This call may block, because the daemon answers it and not the service in this thread.
    EXPECT_TRUE(client_->interface()->isServiceRegistered(QString::fromLatin1(MprisService::kServiceName)).value());
    // Each method must arrive as the pair (2, subtype): Next, for example, as (2, 104).
    const struct {
        const char *method;
        int subtype;
    } cases[] = {{"PlayPause", 103}, {"Play", 100}, {"Pause", 101}, {"Stop", 102}, {"Next", 104}, {"Previous", 105}};
    for (const auto &c : cases) {
        const QDBusMessage reply = call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QString::fromLatin1(c.method));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method << " " << reply.errorMessage().toStdString();
        // back() on an empty vector is undefined, so the test stops here if nothing arrived.
        ASSERT_FALSE(events.empty()) << c.method;
        EXPECT_EQ(events.back(), std::make_pair(2, c.subtype)) << c.method;
    }
    // Six calls, six events: no method may report twice.
    EXPECT_EQ(events.size(), std::size(cases));

    // A link handed over by another program opens nothing.
    call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("OpenUri"), {QStringLiteral("file:///etc/passwd")});
    EXPECT_EQ(events.size(), std::size(cases));

    NowPlaying::endReceivingRemoteControlEvents();
    // The name is given up together with the handler, so desktops no longer see a player.
    EXPECT_FALSE(client_->interface()->isServiceRegistered(QString::fromLatin1(MprisService::kServiceName)).value());
}

TEST_F(MprisBus, MetadataAndStatusFollowTheNowPlayingInfo) {
    NowPlaying::beginReceivingRemoteControlEvents([](int, int) {});
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), "Stopped");
    // Metadata has to be readable even when nothing has been set.
    EXPECT_TRUE(property(QStringLiteral("Metadata")).isValid());

    // Desktop players learn of changes through PropertiesChanged (the timer starts on the signal).
    QTimer heard;
    // The timer serves as a flag: the signal starts it and isActive() tells. An hour's interval
    // keeps it from ticking during the test.
    heard.setInterval(3600 * 1000);
    // The slot takes no arguments, so those of the signal are dropped. The empty service name
    // accepts the signal from whichever sender.
    ASSERT_TRUE(client_->connect(QString(), QString::fromLatin1(MprisService::kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"), &heard, SLOT(start())));

    NowPlaying::setNowPlayingInfo(fnd::Value{{"title", "月亮代表我的心"}, {"artist", "歌手"}, {"albumTitle", "专辑"},
                                             {"artwork", fnd::Value(QByteArray("\x89PNG-bytes", 10))}});
    EXPECT_TRUE(sv::test::waitUntil([&] { return heard.isActive(); }, 10));
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), "Playing");
    // A map inside a variant arrives still marshalled, so it is taken as a QDBusArgument and
    // streamed into a QVariantMap.
    const QDBusArgument arg = property(QStringLiteral("Metadata")).value<QDBusArgument>();
    QVariantMap meta;
    arg >> meta;
    EXPECT_EQ(meta.value("xesam:title").toString(), "月亮代表我的心");
    EXPECT_EQ(meta.value("xesam:album").toString(), "专辑");
    // The single artist given above becomes a list of one, the form MPRIS prescribes.
    EXPECT_EQ(meta.value("xesam:artist").toStringList(), QStringList{"歌手"});
    EXPECT_TRUE(meta.value("mpris:artUrl").toString().startsWith("file://"));
    EXPECT_TRUE(meta.contains("mpris:trackid"));

    // A rate of 0 means paused. The info set before had no playbackRate and counted as playing.
    NowPlaying::setNowPlayingInfo(fnd::Value{{"title", "t"}, {"playbackRate", 0}});
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), "Paused");
    NowPlaying::setNowPlayingInfo(fnd::Value());
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")).toString(), "Stopped");
}

TEST(Mpris, WithoutABusEverythingIsANoOp) {
    NowPlaying::reset();
    EXPECT_FALSE(MprisService::start(QStringLiteral("unix:path=/nonexistent/sonvela-bus")));
    EXPECT_FALSE(MprisService::isRegistered());
    int events = 0;
    NowPlaying::beginReceivingRemoteControlEvents([&](int, int) { ++events; });
    NowPlaying::setNowPlayingInfo(fnd::Value{{"title", "t"}});
    NowPlaying::sendRemoteControlEvent(NowPlaying::kNextTrack);
    // The directly sent event reaches the handler although no bus connection exists, so event
    // delivery does not depend on D-Bus.
    EXPECT_EQ(events, 1);
    NowPlaying::reset();
}
