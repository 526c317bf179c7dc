// What the local API server's file replies cost while strangers flood it, as an attacker probed
// it: many asks without a token for an album picture as large as an upload may be (8 MB), their
// readers taking it at 64 KB a second. Measured: the server's resident growth at its peak (kB,
// VmHWM over the resident size before), how many readers were sent to and how many told to come
// back, the health answer's time (ms) and a member's whole download of the picture (ms) while
// the readers hold their places. In the sanitized build, before the file replies streamed and
// were shared, 32 such readers grew the server by 548 MB and 70 made the health answer take
// 5.1 s; since, 7 and 13 MB, 2 ms, and the member's 8 MB in 0.2 s.
//
// The server runs in this process (sign-in required, as the program runs it); the readers are
// plain sockets of this process too, each with a small receive buffer, so what grows is the
// server's.

#include "ApiState.h"
#include "BenchSmoke.h"
#include "DevServer.h"
#include "SignInArea.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

QString g_work;

QJsonObject jsonOf(const httplib::Result &r) {
    return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
}

std::string md5Hex(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

// A resident figure of this process in kB ("VmRSS:", "VmHWM:").
long long residentKb(const char *key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').front().toLongLong();
    return -1;
}

// A current token of the seeded singer, through the captcha as the app signs in.
std::string signIn(httplib::Client &http, sv::dev::DevServer &server) {
    const std::string duid = "bench-phone";
    const std::string sid = jsonOf(http.Get("/api/content/common/validcode?duid=" + duid)).value("result").toObject().value("id").toString().toStdString();
    const std::string code = server.state()->signIn().pendingCode(QString::fromStdString(duid)).toStdString();
    const std::string digest = md5Hex("singer" + QByteArray::fromStdString(md5Hex(sv::dev::SignInArea::kDefaultDevPassword)));
    return jsonOf(http.Post("/api/content/common/validate?duid=" + duid,
                            "__API__[username]=singer&__API__[password]=" + digest + "&sid=" + sid + "&code=" + code,
                            "application/x-www-form-urlencoded"))
        .value("result")
        .toObject()
        .value("result")
        .toString()
        .toStdString();
}

int reader(int port, const std::string &target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 16 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        std::abort();
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        std::abort();
    return fd;
}

// `range(0)` strangers' readers of the large picture at once.
void BM_StrangersReadALargePicture(benchmark::State &state) {
    const int readers = int(state.range(0));
    const qsizetype pictureBytes = benchsupport::smoke() ? 1024 * 1024 : 8 * 1024 * 1024;
    QTemporaryDir data(g_work + QStringLiteral("/state-XXXXXX"));
    sv::dev::DevServer server(QStringLiteral(SV_DEVSERVER_FIXTURES));
    if (!server.setDataDir(data.path())) {
        state.SkipWithError("no data folder");
        return;
    }
    server.state()->signIn().setRequired(true);
    server.setRecording(false);
    if (!server.start()) {
        state.SkipWithError("the server did not start");
        return;
    }
    httplib::Client http("127.0.0.1", server.port());
    http.set_read_timeout(120, 0);
    const std::string token = signIn(http, server);
    std::string picture(size_t(pictureBytes), '\0');
    picture.replace(0, 4, "\xff\xd8\xff\xe0");
    const QJsonObject album = jsonOf(http.Post("/api/content/album/user_addimage",
                                               httplib::MultipartFormDataItems{{"sig", token, "", ""}, {"file", picture, "a.jpg", "image/jpeg"}}));
    const std::string pid = album.value("result").toObject().value("images").toArray().at(0).toObject().value("pid").toString().toStdString();
    if (token.empty() || pid.empty()) {
        state.SkipWithError("no picture to ask for");
        return;
    }
    const std::string target = "/api/content/album/picture?pid=" + pid;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };

    for (auto _ : state) {
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        if (clearRefs.open(QIODevice::WriteOnly))
            clearRefs.write("5");
        clearRefs.close();
        const long long before = residentKb("VmRSS:");
        std::vector<int> fds;
        for (int i = 0; i < readers; ++i)
            fds.push_back(reader(server.port(), target));
        // Each takes about 64 KB a second, in pieces ten times a second, and its answer's status.
        std::vector<int> status(fds.size(), 0);
        std::vector<std::string> heads(fds.size());
        std::atomic<bool> done{false};
        std::thread drain([&] {
            std::vector<char> buffer(6554);
            while (!done) {
                const auto next = Clock::now() + std::chrono::milliseconds(100);
                for (size_t i = 0; i < fds.size(); ++i) {
                    const ssize_t n = ::recv(fds[i], buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (n > 0 && !status[i]) {
                        heads[i].append(buffer.data(), size_t(n));
                        if (heads[i].find("\r\n\r\n") != std::string::npos)
                            status[i] = std::atoi(heads[i].c_str() + 9);
                    }
                }
                std::this_thread::sleep_until(next);
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(benchsupport::smoke() ? 1 : 3));
        // The peak while the readers hold their places (the member's download below is this
        // process's own memory too).
        const long long peak = residentKb("VmHWM:");
        const auto healthStart = Clock::now();
        auto health = http.Get("/health");
        const double healthMs = ms(Clock::now() - healthStart);
        const auto memberStart = Clock::now();
        auto download = http.Get(target + "&sig=" + token);
        const double memberMs = ms(Clock::now() - memberStart);
        done = true;
        drain.join();
        for (int fd : fds)
            ::close(fd);
        if (!health || health->status != 200 || !download || download->status != 200 || download->body.size() != picture.size())
            state.SkipWithError("the health answer or the member's download failed");
        int sent = 0, busy = 0;
        for (int s : status) {
            sent += s == 200;
            busy += s == 503;
        }
        state.counters["grown_kB"] = double(peak - before);
        state.counters["sent"] = sent;
        state.counters["told_to_come_back"] = busy;
        state.counters["health_ms"] = healthMs;
        state.counters["member_download_ms"] = memberMs;
    }
    server.stop();
}

BENCHMARK(BM_StrangersReadALargePicture)->ArgsProduct({benchsupport::args({32, 70}, 4)})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    g_work = work.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
