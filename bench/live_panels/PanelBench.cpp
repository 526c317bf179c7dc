// The room panels under load, rendered offscreen at 320 x 568 points, scale 2:
// - the audience list with 5,000 people scrolled through its whole length: the frame times
//   (goal: under 4 ms a frame), and how many row cells were made for it;
// - the user card over a room screen against the devserver on loopback, from the open until the
//   profile filled it and its buttons are on (goal: under 150 ms);
// - the open mic queue of a room while 200 song requests a second are broadcast for 10 s, the
//   queue list asked of the API server on loopback, which asks the signalling server: how many
//   queue requests went out, the most in flight at once (goal: one) and how many after the last
//   broadcast (goal: at most one), and the main thread's CPU time a broadcast.
#include "ApiTestSupport.h"
#include "BenchServer.h"
#include "BenchSmoke.h"
#include "BenchWait.h"
#include "Button.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "LiveSignalRoutes.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "ModelSupport.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Room.h"
#include "RoomMessageNotice.h"
#include "SVSocketMessage.h"
#include "SigPeer.h"
#include "SigServer.h"
#include "SocketClient.h"
#include "SocketOperation.h"
#include "UserHeadViewController.h"
#include "View.h"
#include "ScrollBench.h"
#include "WaitMicTableView.h"
#include "WaitMicViewController.h"
#include "Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::shared_ptr<LiveUser> person(int i) {
    auto u = ModelSupport::makeModel<LiveUser>();
    u->uid = QString::number(1000 + i);
    // Names from short to long, as a crowded room has them.
    u->name = QStringLiteral("听众%1").arg(i) + QStringLiteral("的歌").repeated(i % 5);
    u->gender = 1 + i % 2;
    u->level = QString::number(1 + i % 20);
    u->levelName = QStringLiteral("新人");
    u->isOnline = true;
    return u;
}

void BM_AudienceScroll5000(benchmark::State &state) {
    ui::Window window;
    auto *table = new WaitMicTableView(window.bounds());
    table->userTableType = 1;
    const int n = int(benchsupport::sized(5000, 200));
    for (int i = 0; i < n; ++i)
        table->waitMicArray.push_back(person(i));
    window.addSubview(table);
    table->reloadData();
    std::vector<double> times;
    for (auto _ : state)
        times = benchsupport::scrollFrames(window, table, 40);
    benchsupport::reportFrames(state, times);
    state.counters["rows"] = n;
}
BENCHMARK(BM_AudienceScroll5000)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(2));

void BM_CardOpenToFilled(benchmark::State &state) {
    QTemporaryDir home;
    auto server = benchsupport::startStateServer(state, home.path());
    if (!server)
        return;
    sv::test::loginAs(QStringLiteral("13"));
    auto room = RequestObj::makeShared<Room>();
    room->rid = QStringLiteral("1001");
    room->owner = QStringLiteral("10");
    std::vector<double> times;
    for (auto _ : state) {
        ui::Window window;
        auto *host = new KBaseViewController;
        auto *nav = new ui::NavigationController(host);
        window.setRootViewController(nav);
        QElapsedTimer t;
        t.start();
        UserHeadViewController *card = UserHeadViewController::showOver(host, room, QStringLiteral("10"));
        const bool filled = bench::spinUntil([card] { return card->button(UserHeadViewController::More)->isEnabled(); }, 10000);
        times.push_back(t.nsecsElapsed() / 1e6);
        if (!filled)
            state.SkipWithError("the card was not filled");
        delete nav;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["max_ms"] = times.empty() ? 0 : times.back();
    sv::test::stopApiServer(server.get());
}
BENCHMARK(BM_CardOpenToFilled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(20));


double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The app's side of an open room while the queue panel shows: its own connection, the room
// screen's part (every batch handed on by full type), pending layouts done 60 times a second
// (drawing is left out: a frame costs the same whatever the queue did).
class QueueRoom {
public:
    QueueRoom(sv::sig::SigServer &sig, const QString &uid) : sig_(sig) {
        fnd::NotificationCenter::defaultCenter().addObserver(&relay_, QStringLiteral("notif_socket"), [this](const fnd::Notification &n) {
            for (const auto &m : SVSocketMessage::messagesIn(n)) {
                if (!m)
                    continue;
                const bool counted = m->isBroadCast() && m->fullType == QLatin1String("kSVSocketClientSendreqmic");
                const double t0 = counted ? threadCpuMs() : 0;
                if (m->isAck() && m->fullType == QLatin1String("kSVSocketClientSendjoin"))
                    joined_ = m->errorCode == 0;
                RoomMessageNotice::post(*m);
                if (counted) {
                    postMs_ += threadCpuMs() - t0;
                    ++broadcasts_;
                }
            }
        });
        SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(sig.port()));
        SocketClient::sendLoginMessage(uid, sig.livesig());
        SocketClient::sendJoinRoomMessage(uid, QStringLiteral("user") + uid, QStringLiteral("1001"), 1, QString(), QString(),
                                          sig.livesig());
    }
    ~QueueRoom() {
        SocketClient::closeRoomSocket();
        fnd::NotificationCenter::defaultCenter().removeObserver(&relay_);
        SocketOperation::socketQueue().waitUntilIdle();
    }
    bool joined() const { return joined_; }
    int broadcasts() const { return broadcasts_; }
    // Main-thread CPU time spent handing the counted broadcasts to the panels (ms).
    double postMs() const { return postMs_; }

    // Runs the app's main thread until `done` (or `limitMs`), laying out every 16 ms.
    bool runUntil(const std::function<bool()> &done, int limitMs) {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::milliseconds(limitMs);
        while (Clock::now() < until) {
            fnd::drainMainQueue();
            QCoreApplication::processEvents();
            if (Clock::now() >= nextFrame_) {
                ui::View::flushLayouts();
                nextFrame_ = Clock::now() + std::chrono::milliseconds(16);
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return done();
    }

private:
    sv::sig::SigServer &sig_;
    QObject relay_;
    bool joined_ = false;
    int broadcasts_ = 0;
    double postMs_ = 0;
    std::chrono::steady_clock::time_point nextFrame_;
};

QByteArray reqmicBroadcast(int i) {
    const QByteArray uid = QByteArray::number(200 + i % 50);
    return R"({"cmd":"reqmic","type":"reqmic","flag":"broadcast","uid":")" + uid + R"(","user":{"uid":")" + uid +
           R"(","name":"听众","level":"3","levelname":"新人"},"banzou":{"bzid":"7","name":"歌)" + QByteArray::number(i) +
           R"(","singer":"歌手","bztime":"240"},"mid":")" + QByteArray::number(5000 + i) + "\"}\n";
}

void BM_MicQueueUnderReqmicBroadcasts(benchmark::State &state) {
    QTemporaryDir home;
    auto server = benchsupport::startStateServer(state, home.path());
    if (!server)
        return;
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    if (!sig.start()) {
        state.SkipWithError("no signalling server");
        return;
    }
    sv::dev::installLiveSignalRoutes(*server, QStringLiteral("127.0.0.1"), sig.port(), sig.livesig());
    sv::test::loginAs(QStringLiteral("12"));

    // A queue with people in it, so every answer fills rows.
    std::vector<std::unique_ptr<SigPeer>> peers;
    const int queued = int(benchsupport::sized(20, 2));
    for (int i = 0; i < queued; ++i) {
        auto peer = std::make_unique<SigPeer>();
        const QByteArray uid = QByteArray::number(100 + i);
        if (!peer->enter(sig.port(), sig.livesig(), QString::fromLatin1(uid), QStringLiteral("1001")) ||
            peer->command("cmd=reqmic&uid=" + uid + "&room=1001&bzid=7&name=song" + uid + "&singer=singer&media=audio").isEmpty()) {
            state.SkipWithError("a peer could not queue");
            return;
        }
        peers.push_back(std::move(peer));
    }

    const QString kGetMics = QStringLiteral("/api/content/live/getmics");
    std::atomic<int> received{0}, answered{0}, maxInFlight{0};
    // Requests are recorded as they arrive, the log line comes with the answer: the requests in
    // flight when one is answered are those arrived and not yet answered.
    server->setLogSink([&](const QString &line) {
        if (!line.contains(kGetMics))
            return;
        int got = 0;
        for (const auto &r : server->requests())
            got += r.path == kGetMics ? 1 : 0;
        received = got;
        const int inFlight = got - answered++;
        for (int seen = maxInFlight; inFlight > seen && !maxInFlight.compare_exchange_weak(seen, inFlight);) {
        }
    });

    const int rate = 200;
    const int total = int(benchsupport::sized(rate * 10, 20));
    double cpuPerBroadcastUs = 0, postUs = 0, idleMsPerS = 0;
    int sent = 0, after = 0;
    for (auto _ : state) {
        QueueRoom room(sig, QStringLiteral("12"));
        ui::Window window;
        auto *host = new KBaseViewController;
        auto *nav = new ui::NavigationController(host);
        window.setRootViewController(nav);
        if (!room.runUntil([&] { return room.joined(); }, 10000)) {
            state.SkipWithError("the app did not join the room");
            delete nav;
            break;
        }
        auto r = RequestObj::makeShared<Room>();
        r->rid = QStringLiteral("1001");
        r->owner = QStringLiteral("10");
        auto *panel = new WaitMicViewController;
        panel->setCurrentRoom(r);
        nav->pushViewController(panel, false);
        const auto settled = [&] { return answered > 0 && !panel->lUserList()->isStarted(); };
        if (!room.runUntil(settled, 10000) || panel->micTableView()->waitMicArray.empty()) {
            state.SkipWithError("the queue did not load");
            delete nav;
            break;
        }

        // What an open panel costs with nothing happening, to take out of the figure.
        const double idle0 = threadCpuMs();
        room.runUntil([] { return false; }, benchsupport::smoke() ? 50 : 1000);
        idleMsPerS = (threadCpuMs() - idle0) / (benchsupport::smoke() ? 0.05 : 1.0);

        const int receivedBefore = received;
        std::thread driver([&sig, total, rate] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < total; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1'000'000LL / rate));
                sig.sendRaw(reqmicBroadcast(i), QStringLiteral("12"));
            }
        });
        const double cpu0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const bool all = room.runUntil([&] { return room.broadcasts() >= total; }, 60000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = threadCpuMs() - cpu0;
        driver.join();
        // The requests the last broadcasts still ask for, until the panel is quiet.
        int atLast = 0;
        for (const auto &q : server->requests())
            atLast += q.path == kGetMics ? 1 : 0;
        do {
            room.runUntil(settled, 10000);
            room.runUntil([] { return false; }, 300);
        } while (!(settled() && answered == received));
        if (!all)
            state.SkipWithError("broadcasts were lost");
        sent = received - receivedBefore;
        after = received - atLast;
        cpuPerBroadcastUs = (cpu - idleMsPerS * seconds) * 1e3 / std::max(1, room.broadcasts());
        postUs = room.postMs() * 1e3 / std::max(1, room.broadcasts());
        delete nav;
    }
    server->setLogSink({});
    state.counters["broadcasts"] = total;
    state.counters["getmics_sent"] = sent;
    state.counters["getmics_max_in_flight"] = maxInFlight.load();
    state.counters["getmics_after_last"] = after;
    state.counters["main_us_per_broadcast"] = cpuPerBroadcastUs;
    state.counters["post_us_per_broadcast"] = postUs;
    state.counters["idle_main_ms_per_s"] = idleMsPerS;
    sig.stop();
    sv::test::stopApiServer(server.get());
}
BENCHMARK(BM_MicQueueUnderReqmicBroadcasts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) { return benchsupport::offscreenMain(argc, argv); }
