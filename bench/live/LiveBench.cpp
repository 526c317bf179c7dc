// The room connection under load, against the local signalling server on loopback:
// - a burst of 10,000 chat broadcasts: time until every message is on the main thread, how many
//   "notif_socket" posts carried them, and the decode cost per line against a bare QJsonDocument
//   parse of the same lines;
// - talk -> ack on the main thread while 20 other clients chat: median and 95th percentile.

#include "BenchSmoke.h"
#include "BaseAPI.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "SVSocketMessage.h"
#include "LiveTicket.h"
#include "SigServer.h"
#include "SocketClient.h"
#include "SocketDecodeContext.h"
#include "SocketOperateions.h"
#include "Value.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
sv::sig::SigServer *g_sig = nullptr;
QObject *g_owner = nullptr;
size_t g_received = 0;
int g_posts = 0;
bool g_acked = false;

std::vector<QByteArray> chatLines(int n) {
    std::vector<QByteArray> lines;
    lines.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        lines.push_back(QStringLiteral(R"({"cmd":"talk","type":"talk","flag":"broadcast","uid":"13","from":{"uid":"13","name":"听众乙","level":"2","levelname":"新人"},"user":{"uid":"13","name":"听众乙","level":"2","levelname":"新人","auth":""},"text":"第%1行：大家好 hello everyone","tag":"%1"})")
                            .arg(i)
                            .toUtf8());
    return lines;
}

// Nanoseconds of CPU time this thread has used.
double threadCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

void connectMain() {
    if (SocketClient::roomSocket())
        return;
    const int before = g_posts;
    SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(g_sig->port()));
    // A login is the uid of its live ticket, made with the server's key.
    const QString ticket = sv::sig::LiveTicket::make(g_sig->livesig(), QStringLiteral("12"));
    SocketClient::sendLoginMessage(QStringLiteral("12"), ticket);
    SocketClient::sendJoinRoomMessage(QStringLiteral("12"), QStringLiteral("me"), QStringLiteral("1001"), 1, QString(),
                                      QString(), ticket);
    while (g_posts == before || g_received < 2)
        fnd::drainMainQueue();
}

void BM_BroadcastBurst10000(benchmark::State &state) {
    connectMain();
    const std::vector<QByteArray> lines = chatLines(int(benchsupport::sized(10000, 200)));
    QByteArray burst;
    for (const QByteArray &l : lines)
        burst += l + '\n';
    int posts = 0;
    for (auto _ : state) {
        const size_t target = g_received + lines.size();
        const int before = g_posts;
        g_sig->sendRaw(burst, QStringLiteral("12"));
        while (g_received < target)
            fnd::drainMainQueue();
        posts += g_posts - before;
    }
    state.counters["posts_per_burst"] = double(posts) / double(state.iterations());
    state.counters["lines_per_s"] = benchmark::Counter(double(lines.size()) * double(state.iterations()), benchmark::Counter::kIsRate);

    // Decode cost against a bare parse of the same lines, on this thread, in this thread's CPU
    // time (a busy machine stretches wall time but not the work done). Three rounds, the best of
    // each side: the first pass over the lines also pays for warming caches and the allocator,
    // whichever side runs first.
    const SocketDecodeContext context = SocketDecodeContext::current();
    double decode = 0, bare = 0;
    for (int round = 0; round < 3; ++round) {
        const double t0 = threadCpu();
        for (const QByteArray &l : lines) {
            const fnd::Value d = fnd::Value::fromJson(l);   // no nulls in these lines: no cleaning copy
            SVSocketMessage m;
            m.decoderResult(d, context);
            benchmark::DoNotOptimize(m.text);
        }
        const double t1 = threadCpu();
        for (const QByteArray &l : lines) {
            QJsonDocument doc = QJsonDocument::fromJson(l);
            benchmark::DoNotOptimize(doc);
        }
        const double t2 = threadCpu();
        const double n = double(lines.size());
        decode = round == 0 ? (t1 - t0) / n : std::min(decode, (t1 - t0) / n);
        bare = round == 0 ? (t2 - t1) / n : std::min(bare, (t2 - t1) / n);
    }
    state.counters["decode_ns_per_line"] = decode;
    state.counters["qjson_ns_per_line"] = bare;
    state.counters["decode_over_qjson"] = decode / bare;
}

// The same comparison one line at a time, without the server: the decode (typed read, message
// fill, full type) and the bare parse, each on its own so a profile shows only the decoder.
void BM_DecodeLine(benchmark::State &state) {
    const std::vector<QByteArray> lines = chatLines(256);
    const SocketDecodeContext context = SocketDecodeContext::current();
    size_t i = 0;
    for (auto _ : state) {
        const fnd::Value d = fnd::Value::fromJson(lines[i++ & 255]);
        SVSocketMessage m;
        m.decoderResult(d, context);
        benchmark::DoNotOptimize(m.text);
    }
}

void BM_BareParseLine(benchmark::State &state) {
    const std::vector<QByteArray> lines = chatLines(256);
    size_t i = 0;
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(lines[i++ & 255]);
        benchmark::DoNotOptimize(doc);
    }
}

// A user of the room who chats all the time and reads everything (so the server never waits).
void chatter(int uid, std::atomic<bool> *stop, std::atomic<int> *ready) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(g_sig->port()));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        ++*ready;
        return;
    }
    const QByteArray ticket = sv::sig::LiveTicket::make(g_sig->livesig(), QString::number(uid)).toUtf8();
    const QByteArray hello = "cmd=login&uid=" + QByteArray::number(uid) + "&livesig=" + ticket +
                             "&tag=0\ncmd=join&uid=" + QByteArray::number(uid) + "&room=1001&name=x&gender=1&livesig=" +
                             ticket + "&tag=1\n";
    ::send(s, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL);
    ++*ready;
    char buf[65536];
    int n = 2;
    while (!*stop) {
        const QByteArray talk = "cmd=talk&uid=" + QByteArray::number(uid) + "&room=1001&msg=%E5%A4%A7%E5%AE%B6%E5%A5%BD&tag=" +
                                QByteArray::number(n++) + "\n";
        ::send(s, talk.constData(), size_t(talk.size()), MSG_NOSIGNAL);
        pollfd p{s, POLLIN, 0};
        const auto until = Clock::now() + std::chrono::milliseconds(10);
        while (Clock::now() < until && ::poll(&p, 1, 2) >= 0)
            if (p.revents & POLLIN)
                ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
    }
    ::close(s);
}

void BM_TalkAckWith20Chatters(benchmark::State &state) {
    connectMain();
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> others;
    const int chatters = int(benchsupport::sized(20, 2));
    for (int i = 0; i < chatters; ++i)
        others.emplace_back(chatter, 100 + i, &stop, &ready);
    while (ready < chatters)
        std::this_thread::yield();
    std::vector<double> micros;
    for (auto _ : state) {
        g_acked = false;
        const auto t0 = Clock::now();
        SocketClient::sendChatMessage(QStringLiteral("12"), QStringLiteral("1001"), QStringLiteral("hi"), QString());
        while (!g_acked)
            fnd::drainMainQueue();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    stop = true;
    for (auto &t : others)
        t.join();
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[std::min(micros.size() - 1, micros.size() * 95 / 100)];
}

BENCHMARK(BM_BroadcastBurst10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(10));
BENCHMARK(BM_DecodeLine)->Iterations(benchsupport::sized(200000, 10));
BENCHMARK(BM_BareParseLine)->Iterations(benchsupport::sized(200000, 10));
BENCHMARK(BM_TalkAckWith20Chatters)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(benchsupport::sized(2000));

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    fnd::paths::setHome(home.path());
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    if (!sig.start())
        return 1;
    g_sig = &sig;
    QObject owner;
    g_owner = &owner;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("notif_socket"), [](const fnd::Notification &n) {
        const auto &list = SVSocketMessage::messagesIn(n);
        ++g_posts;
        g_received += list.size();
        for (const auto &m : list)
            if (m->isAck() && m->type == QLatin1String("talk"))
                g_acked = true;
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SocketClient::closeRoomSocket();
    sig.stop();
    return 0;
}
