#include "SignalLink.h"

#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sv::dev {

namespace {
// One command line and its one answer line; empty on any failure. Bounded: 3 s for each step,
// 8 MiB of answer (a crowded room's people).
QByteArray exchange(const QString &host, int port, const QByteArray &line) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return {};
    timeval tv{3, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    QByteArray answer;
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr) == 1 &&
        ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        ::send(s, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size()) {
        char buf[65536];
        bool whole = false;
        while (!whole && answer.size() < (8 << 20)) {
            const ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            answer.append(buf, n);
            whole = std::memchr(buf, '\n', size_t(n)) != nullptr;
        }
    }
    ::close(s);
    const qsizetype end = answer.indexOf('\n');
    return end < 0 ? QByteArray() : answer.left(end);
}
}  // namespace

void SignalLink::configure(const QString &host, int port, const QString &livesig) {
    std::lock_guard lock(mutex_);
    // Another server is another start to bring up to date.
    if (host != host_ || port != port_)
        startInStep_.clear();
    host_ = host;
    port_ = port;
    livesig_ = livesig;
}

bool SignalLink::isConfigured() const {
    std::lock_guard lock(mutex_);
    return !host_.isEmpty() && port_ > 0;
}

QString SignalLink::host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

int SignalLink::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

QString SignalLink::livesig() const {
    std::lock_guard lock(mutex_);
    return livesig_;
}

QJsonObject SignalLink::ask(const QString &cmd, const Args &args) const {
    QString host, livesig;
    int port = 0;
    {
        std::lock_guard lock(mutex_);
        host = host_;
        port = port_;
        livesig = livesig_;
    }
    if (host.isEmpty() || port <= 0)
        return {};
    QByteArray line = "cmd=" + QUrl::toPercentEncoding(cmd);
    for (const auto &[key, value] : args)
        line += '&' + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    line += "&livesig=" + QUrl::toPercentEncoding(livesig) + "&tag=0\n";
    return QJsonDocument::fromJson(exchange(host, port, line)).object();
}

bool SignalLink::putRoom(const QJsonObject &record) const {
    const QJsonObject answer = ask(QStringLiteral("putroom"),
                                   {{QStringLiteral("room"), record.value("rid").toString()},
                                    {QStringLiteral("record"), QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))}});
    return !answer.isEmpty() && answer.value("error").toInt(-1) == 0;
}

bool SignalLink::dissolveRoom(const QString &rid) const {
    const QJsonObject answer = ask(QStringLiteral("dissolve"), {{QStringLiteral("room"), rid}});
    return !answer.isEmpty() && answer.value("error").toInt(-1) == 0;
}

namespace {
bool accepted(const QJsonObject &answer) { return !answer.isEmpty() && answer.value("error").toInt(-1) == 0; }
QString compact(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
}  // namespace

bool SignalLink::putUser(const QJsonObject &account) const {
    QJsonObject record{{"uid", account.value("uid").toVariant().toString()},
                       {"name", account.value("nickname").toString()},
                       {"level", account.value("level").toVariant().toString()},
                       {"levelname", account.value("levelname").toString()},
                       {"gender", account.value("gender").toVariant().toString()}};
    if (account.contains("registered"))
        record["registered"] = account.value("registered").toVariant().toString();
    return accepted(ask(QStringLiteral("putuser"), {{QStringLiteral("record"), compact(record)}}));
}

bool SignalLink::putSongs(const QHash<QString, QJsonObject> &songs) const {
    // The signalling server takes lines of 64 KiB at most: a hundred songs, percent-encoded, stay
    // well below.
    constexpr int kSongsPerLine = 100;
    QJsonObject batch;
    bool ok = true;
    auto flush = [&] {
        if (!batch.isEmpty())
            ok = accepted(ask(QStringLiteral("putsongs"), {{QStringLiteral("songs"), compact(batch)}})) && ok;
        batch = QJsonObject();
    };
    for (auto it = songs.begin(); it != songs.end() && ok; ++it) {
        batch[it.key()] = it.value();
        if (batch.size() >= kSongsPerLine)
            flush();
    }
    flush();
    return ok;
}

bool SignalLink::announceGift(const RoomGift &g) const {
    return accepted(ask(QStringLiteral("roomgift"), {{QStringLiteral("room"), g.rid},
                                                     {QStringLiteral("uid"), g.uid},
                                                     {QStringLiteral("touid"), g.touid},
                                                     {QStringLiteral("gid"), g.gid},
                                                     {QStringLiteral("count"), g.count},
                                                     {QStringLiteral("text"), g.text},
                                                     {QStringLiteral("content"), g.experience}}));
}

SignalLink::~SignalLink() { stopKeepingInStep(); }

void SignalLink::keepInStep(std::function<bool()> bringUpToDate, double intervalSeconds) {
    stopKeepingInStep();
    std::lock_guard lock(watchMutex_);
    watchEnds_ = false;
    watcher_ = std::thread([this, bringUpToDate = std::move(bringUpToDate), intervalSeconds] { watch(bringUpToDate, intervalSeconds); });
}

void SignalLink::stopKeepingInStep() {
    std::thread ending;
    {
        std::lock_guard lock(watchMutex_);
        watchEnds_ = true;
        ending = std::move(watcher_);
    }
    watchWake_.notify_all();
    if (ending.joinable())
        ending.join();
}

QString SignalLink::startInStep() const {
    std::lock_guard lock(mutex_);
    return startInStep_;
}

void SignalLink::watch(const std::function<bool()> &bringUpToDate, double intervalSeconds) {
    const auto interval = std::chrono::duration<double>(std::max(0.01, intervalSeconds));
    for (;;) {
        const QJsonObject hello = ask(QStringLiteral("hello"));
        const QString start = hello.value("result").toObject().value("instance").toString();
        if (accepted(hello) && !start.isEmpty() && start != startInStep() && bringUpToDate()) {
            std::lock_guard lock(mutex_);
            startInStep_ = start;
            std::fprintf(stderr, "devserver: the signalling server at %s:%d is brought up to date\n", qPrintable(host_), port_);
        }
        std::unique_lock lock(watchMutex_);
        if (watchWake_.wait_for(lock, interval, [this] { return watchEnds_; }))
            return;
    }
}

QJsonArray SignalLink::takeFinishedTurns() const {
    const QJsonObject answer = ask(QStringLiteral("taketurns"));
    return accepted(answer) ? answer.value("result").toObject().value("turns").toArray() : QJsonArray();
}

std::optional<QHash<QString, qint64>> SignalLink::memberCounts() const {
    const QJsonObject answer = ask(QStringLiteral("roomcounts"));
    if (answer.isEmpty() || answer.value("error").toInt(-1) != 0)
        return std::nullopt;
    QHash<QString, qint64> counts;
    const QJsonObject rooms = answer.value("result").toObject().value("rooms").toObject();
    for (auto it = rooms.begin(); it != rooms.end(); ++it)
        counts.insert(it.key(), std::max<qint64>(0, it.value().toString().toLongLong()));
    return counts;
}

}  // namespace sv::dev
