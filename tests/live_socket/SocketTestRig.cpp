/*
 * Runs a room connection against a loopback signalling server and records what it reports.
 * Notifications land in reports by name, and those carrying messages also fill batches, which
 * messages() flattens and find() searches. Main-queue work runs only when waitFor() or advance()
 * drains it, so a test sees nothing new between those calls. enter() builds on them to connect,
 * log in and join.
 */
#include "SocketTestRig.h"
#include "TestSupport.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "Scheduler.h"
#include "SocketClient.h"
#include "SocketOperateions.h"
#include "SocketOperation.h"
#include "LiveTicket.h"

#include <chrono>
#include <thread>

SocketTestRig::SocketTestRig() : sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath())) {
    EXPECT_TRUE(sig.start());
    fnd::Scheduler::instance().useTestClock();
    auto &center = fnd::NotificationCenter::defaultCenter();
    for (const char *name : {"notif_socket", "notif_socketConnected", "socketEndEncountered", "socketErrorOccurred",
                             "socketTimeoutOccurred"}) {
        // The observer captures this, so it has to be removed before the rig's members go.
        center.addObserver(&owner, QLatin1String(name), [this](const fnd::Notification &n) {
            reports << n.name;
            if (n.name == QLatin1String("notif_socket")) {
                const auto &list = SVSocketMessage::messagesIn(n);
                EXPECT_EQ(n.userInfo.value(QStringLiteral("msgs")).toInt64(), qint64(list.size()));
                batches.push_back(list);
            }
        });
    }
}

// The order matters: the connection closes first, the socket queue finishes what it was doing, and
// only then is the main queue drained, as that work may have posted to it. The server stops last.
SocketTestRig::~SocketTestRig() {
    SocketClient::closeRoomSocket();
    fnd::NotificationCenter::defaultCenter().removeObserver(&owner);
    SocketOperation::socketQueue().waitUntilIdle();
    fnd::drainMainQueue();
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
    sig.stop();
}

bool SocketTestRig::waitFor(const std::function<bool()> &pred) {
    // The deadline uses the real clock, since the scheduler's test clock moves only through
    // advance().
    const auto deadline = std::chrono::steady_clock::now() + sv::test::waitDuration(10);
    while (std::chrono::steady_clock::now() < deadline) {
        fnd::drainMainQueue();
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fnd::drainMainQueue();
    return pred();
}

void SocketTestRig::advance(double seconds) {
    // Draining first lets pending work set its timers before time moves; draining again runs what
    // those timers posted.
    fnd::drainMainQueue();
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
}

SVSocketMessageList SocketTestRig::messages() const {
    SVSocketMessageList all;
    for (const auto &b : batches)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

std::shared_ptr<SVSocketMessage> SocketTestRig::find(const QString &fullType, const QString &flag) const {
    // The first match in order of arrival wins, and an empty flag accepts any.
    for (const auto &m : messages())
        if (m->fullType == fullType && (flag.isEmpty() || m->flag == flag))
            return m;
    return nullptr;
}

SocketOperateions *SocketTestRig::enter(const QString &uid, const QString &room) {
    sv::test::ModelTestEnv::setUser(uid, QStringLiteral("me"));
    // Counting before opening keeps an earlier connection's report from passing for this one.
    const int opened = count("notif_socketConnected");
    SocketOperateions *op = SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(sig.port()));
    EXPECT_TRUE(waitFor([&] { return count("notif_socketConnected") > opened; }));
    // The user's live ticket, made as the API server makes it for a signed-in account.
    const QString ticket = sv::sig::LiveTicket::make(sig.livesig(), uid);
    SocketClient::sendLoginMessage(uid, ticket);
    SocketClient::sendJoinRoomMessage(uid, QStringLiteral("me"), room, 1, QString(), QString(), ticket);
    EXPECT_TRUE(waitFor([&] { return find("kSVSocketClientSendjoin", "ack") != nullptr; }));
    return op;
}
