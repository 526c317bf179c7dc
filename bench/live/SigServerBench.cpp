// The signalling server's answer to a member while strangers press on it: a member's heartbeat
// round trip (median, 95th percentile, worst) while 50 anonymous listeners send heartbeats as
// fast as the server takes them and the API server's link asks for the room's people and every
// room's count in a loop; and while one account ends match turn after turn naming songs by
// names as long as a line may be (each turn kept for the API server, on disk too). What a member
// waits here is what a busy room makes him wait.

#include "BenchSmoke.h"
#include "LinkProof.h"
#include "LiveTicket.h"
#include "SigServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const QString kKey = QStringLiteral("bench-live-key");
const QString kApiSig = QStringLiteral("bench-api-key");
int g_port = 0;

int connectToServer() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(g_port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return s;
    if (s >= 0)
        ::close(s);
    return -1;
}

bool sendAll(int s, const QByteArray &bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(s, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads until a line holding `needle` has come (that line in `line` when given); false when the
// connection ends or 30 s pass.
bool readUntil(int s, QByteArray &pending, const QByteArray &needle, QByteArray *line = nullptr) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    char buf[65536];
    for (;;) {
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const bool found = pending.left(end).contains(needle);
            if (found && line)
                *line = pending.left(end);
            pending.remove(0, end + 1);
            if (found)
                return true;
        }
        if (Clock::now() > until)
            return false;
        pollfd p{s, POLLIN, 0};
        if (::poll(&p, 1, 100) < 0)
            return false;
        if (p.revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            pending.append(buf, n);
        }
    }
}

// An anonymous listener who sends heartbeats without pause and reads whatever comes back.
// Listeners share a ticket four at a time (the most a ticket may hold) and fill half of two
// rooms' places, all a room gives anonymous listeners.
void flooder(int i, std::atomic<bool> *stop, std::atomic<int> *ready) {
    const int s = connectToServer();
    if (s < 0) {
        ++*ready;
        return;
    }
    const QByteArray ticket = QUrl::toPercentEncoding(sv::sig::LiveTicket::make(kKey, QStringLiteral("0"),
                                                                                 QDateTime::currentSecsSinceEpoch() + 3600 + i / 4));
    const QByteArray room = i % 2 ? "1006" : "1001";
    sendAll(s, "cmd=login&uid=0&livesig=" + ticket + "&tag=0\ncmd=join&uid=0&room=" + room + "&livesig=" + ticket + "&tag=1\n");
    ++*ready;
    const QByteArray burst = QByteArray("cmd=heartbeat&uid=0&room=" + room + "\n").repeated(64);
    char buf[65536];
    while (!*stop) {
        pollfd p{s, POLLIN | POLLOUT, 0};
        if (::poll(&p, 1, 10) < 0 || (p.revents & (POLLHUP | POLLERR)))
            break;
        if (p.revents & POLLIN && ::recv(s, buf, sizeof buf, MSG_DONTWAIT) == 0)
            break;
        if (p.revents & POLLOUT)
            ::send(s, burst.constData(), size_t(burst.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(s);
}

// The API server's link asking who is in room 1001 and how many are in every room, one new
// connection per ask, as the lobby's and the audience list's requests make it ask.
void counter(std::atomic<bool> *stop, std::atomic<int> *asks) {
    const QByteArray lines[] = {"cmd=getusers&room=1001&tag=0", "cmd=roomcounts&tag=0"};
    for (int n = 0; !*stop; ++n) {
        const int s = connectToServer();
        if (s < 0)
            continue;
        // As the API server asks: a challenge first, then the line proven with the link key.
        QByteArray pending, challenge;
        if (sendAll(s, "cmd=challenge&nonce=" + sv::sig::LinkProof::nonce() + "&tag=1\n") && readUntil(s, pending, "\"proof\"", &challenge)) {
            const QByteArray nonce = QJsonDocument::fromJson(challenge).object().value("nonce").toString().toLatin1();
            if (sendAll(s, sv::sig::LinkProof::signedLine(kApiSig, nonce, lines[n % 2]) + '\n') && readUntil(s, pending, "\"tag\""))
                ++*asks;
        }
        ::close(s);
    }
}

// Account 13 in match room 1005 queues with a song name of 60 KiB, publishes and gives the mic
// back, again and again: every turn ends scored and waits for the API server.
void turnEnder(std::atomic<bool> *stop, std::atomic<int> *turns) {
    const int s = connectToServer();
    if (s < 0)
        return;
    const QByteArray ticket = QUrl::toPercentEncoding(sv::sig::LiveTicket::make(kKey, QStringLiteral("13")));
    QByteArray pending, ack;
    if (!sendAll(s, "cmd=login&uid=13&livesig=" + ticket + "&tag=1\ncmd=join&uid=13&room=1005&livesig=" + ticket + "&tag=2\n") ||
        !readUntil(s, pending, "\"tag\":\"2\"")) {
        ::close(s);
        return;
    }
    const QByteArray name(60 * 1024, 'n');
    for (int tag = 10; !*stop; tag += 3) {
        if (!sendAll(s, "cmd=reqmic&room=1005&bzid=990001&name=" + name + "&tag=" + QByteArray::number(tag) + "\n") ||
            !readUntil(s, pending, "\"tag\":\"" + QByteArray::number(tag) + "\"", &ack) || !readUntil(s, pending, "\"openmic\""))
            break;
        const QByteArray mid = QJsonDocument::fromJson(ack).object().value("mid").toString().toUtf8();
        if (!sendAll(s, "cmd=media&room=1005&media=audio&tag=" + QByteArray::number(tag + 1) + "\ncmd=cancelmic&room=1005&action=7&mid=" +
                            mid + "&tag=" + QByteArray::number(tag + 2) + "\n") ||
            !readUntil(s, pending, "\"tag\":\"" + QByteArray::number(tag + 2) + "\""))
            break;
        ++*turns;
    }
    ::close(s);
}

// A member's heartbeat round trip in `room` while the threads `others` starts run (they end when
// told to stop): median, 95th percentile and worst in `state`'s counters, and `count` as `what`.
template <class Others>
void memberHeartbeats(benchmark::State &state, const QByteArray &room, Others others, std::atomic<int> &count, const char *what) {
    const int member = connectToServer();
    const QByteArray ticket = QUrl::toPercentEncoding(sv::sig::LiveTicket::make(kKey, QStringLiteral("12")));
    QByteArray pending;
    if (member < 0 || !sendAll(member, "cmd=login&uid=12&livesig=" + ticket + "&tag=1\ncmd=join&uid=12&room=" + room + "&livesig=" + ticket + "&tag=2\n") ||
        !readUntil(member, pending, "\"tag\":\"2\"")) {
        state.SkipWithError("the member could not join");
        return;
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads = others(&stop);
    std::vector<double> millis;
    int tag = 100;
    for (auto _ : state) {
        const QByteArray t = QByteArray::number(++tag);
        const auto t0 = Clock::now();
        if (!sendAll(member, "cmd=heartbeat&uid=12&room=" + room + "&tag=" + t + "\n") || !readUntil(member, pending, "\"tag\":\"" + t + "\"")) {
            state.SkipWithError("the member's heartbeat was not answered");
            break;
        }
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // A heartbeat every 20 ms: often enough to see every stall, seldom enough to be a member.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop = true;
    for (auto &t : threads)
        t.join();
    ::close(member);
    if (millis.empty())
        return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p95_ms"] = millis[std::min(millis.size() - 1, millis.size() * 95 / 100)];
    state.counters["max_ms"] = millis.back();
    state.counters[what] = count.load();
}

void BM_MemberHeartbeatWhileOneAccountEndsTurns(benchmark::State &state) {
    std::atomic<int> turns{0};
    memberHeartbeats(state, "1005", [&](std::atomic<bool> *stop) {
        std::vector<std::thread> threads;
        threads.emplace_back(turnEnder, stop, &turns);
        return threads;
    }, turns, "turns_ended");
}

void BM_MemberHeartbeatWhileFloodedAndCounted(benchmark::State &state) {
    std::atomic<int> asks{0};
    memberHeartbeats(state, "1001", [&](std::atomic<bool> *stop) {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        const int flooders = int(benchsupport::sized(50, 4));
        for (int i = 0; i < flooders; ++i)
            threads.emplace_back(flooder, i, stop, &ready);
        while (ready < flooders)
            std::this_thread::yield();
        threads.emplace_back(counter, stop, &asks);
        return threads;
    }, asks, "counts_asked");
}

BENCHMARK(BM_MemberHeartbeatWhileOneAccountEndsTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(300, 5));

BENCHMARK(BM_MemberHeartbeatWhileFloodedAndCounted)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(benchsupport::sized(300, 5));

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    sv::sig::SigServer sig(sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()));
    sig.setLivesig(kKey);
    sig.setApiSig(kApiSig);
    // Turns kept on disk, as the program keeps them.
    QTemporaryDir data;
    if (!data.isValid() || !sig.setTurnsFile(data.filePath(QStringLiteral("turns.json"))) || !sig.start())
        return 1;
    g_port = sig.port();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sig.stop();
    return 0;
}
