/*
 * Talks to the signalling server: each command gets its own TCP connection, on which the peer
 * first proves it holds the shared key and then takes one signed line and gives one JSON answer.
 * The calls that reach the server go through ask(), which turns a failed exchange into an empty
 * object, so callers test for that as well as for error 0. A watcher thread asks hello at
 * intervals and runs the caller's callback when the server reports an instance not yet brought up
 * to date. mutex_ guards the settings and remembered state, watchMutex_ the watcher's end; neither
 * is held during network calls.
 */
#include "SignalLink.h"

#include "LinkProof.h"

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
// A connection to the signalling server that reads whole lines. Bounded: 3 s for each step, 8 MiB
// of one line (a crowded room's people).
class LinkConnection {
public:
    LinkConnection(const QString &host, int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // fd_ stays -1 on any failure here; send() then returns false and readLine() an empty
        // line, so exchange() needs no check of its own after connecting.
        if (fd_ < 0)
            return;
        // Set before connect(), because on Linux the send timeout bounds the connecting as well.
        timeval tv{3, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        if (::inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr) != 1 ||
            ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LinkConnection() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    LinkConnection(const LinkConnection &) = delete;
    LinkConnection &operator=(const LinkConnection &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool send(const QByteArray &line) {
        // A partial send counts as a failure, as the rest is not sent later. MSG_NOSIGNAL makes a
        // peer that has gone an error return instead of a SIGPIPE that would end the process.
        return fd_ >= 0 && ::send(fd_, line.constData(), size_t(line.size()), MSG_NOSIGNAL) == line.size();
    }
    // The next line without its line feed; empty when none came whole.
    QByteArray readLine() {
        char buf[65536];
        // The buffer is searched before each recv(), so a line that arrived together with an
        // earlier one is returned without waiting for more data.
        for (qsizetype end = in_.indexOf('\n'); fd_ >= 0; end = in_.indexOf('\n')) {
            if (end >= 0) {
                const QByteArray line = in_.left(end);
                in_.remove(0, end + 1);
                return line;
            }
            // No line feed within 8 MiB: give up, so a peer that never ends its line cannot grow
            // the buffer without limit.
            if (in_.size() >= (8 << 20))
                break;
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // 0 is a closed connection, a negative value an error or the timeout; an unfinished
            // line is not handed out in any of these cases.
            if (n <= 0)
                break;
            in_.append(buf, n);
        }
        return {};
    }

private:
    int fd_ = -1;
    // Bytes received but not yet returned, possibly the start of the next line.
    QByteArray in_;
};

// Busy: the signalling server, full of connections that have not logged in, made this one make
// way (its "busy" push in place of the challenge's answer); asked again later, it is no impostor.
enum class Exchange { Answered, Unreachable, Busy, Unproven };

// One command and its one answer line, on a connection of its own, told only to a peer that
// first proved it holds `key` (see LinkProof); the key itself never goes over the connection.
Exchange exchange(const QString &host, int port, const QString &key, const QByteArray &command, QByteArray *answer) {
    LinkConnection link(host, port);
    // Made anew for each connection, so a proof worked out for an earlier nonce does not fit this
    // one.
    const QByteArray nonce = sig::LinkProof::nonce();
    if (!link.send("cmd=challenge&nonce=" + nonce + "&tag=0\n"))
        return Exchange::Unreachable;
    const QByteArray challenge = link.readLine();
    if (challenge.isEmpty())
        return Exchange::Unreachable;
    // Text that is not a JSON object gives an empty object here, which then ends as Unproven.
    const QJsonObject reply = QJsonDocument::fromJson(challenge).object();
    // A push in place of the answer: the server says why it drops this connection (busy).
    if (reply.value("cmd").toString() == QLatin1String("server") && reply.contains("type"))
        return Exchange::Busy;
    const QByteArray sigNonce = reply.value("nonce").toString().toLatin1();
    // The peer's nonce must be well formed and differ from ours, and its proof must match the one
    // worked out here from the key and both nonces. A missing "error" reads as -1 and so fails
    // too.
    if (reply.value("cmd").toString() != QLatin1String("challenge") || reply.value("error").toInt(-1) != 0 ||
        !sig::LinkProof::isNonce(sigNonce) || sigNonce == nonce ||
        !sig::LinkProof::same(reply.value("proof").toString().toLatin1(), sig::LinkProof::sigProof(key, nonce, sigNonce)))
        return Exchange::Unproven;
    // The command is signed with the peer's nonce, which ties the line to this connection.
    if (!link.send(sig::LinkProof::signedLine(key, sigNonce, command) + '\n'))
        return Exchange::Unreachable;
    *answer = link.readLine();
    return answer->isEmpty() ? Exchange::Unreachable : Exchange::Answered;
}
}  // namespace

void SignalLink::configure(const QString &host, int port, const QString &key) {
    std::lock_guard lock(mutex_);
    // Another server is another start to bring up to date.
    if (host != host_ || port != port_)
        startInStep_.clear();
    host_ = host;
    port_ = port;
    key_ = key;
    unproven_ = false;
    busy_ = false;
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

QJsonObject SignalLink::ask(const QString &cmd, const Args &args) const {
    QString host, key;
    int port = 0;
    {
        // Copies the settings, so that the lock is free during the exchange, which may wait
        // several seconds at each step.
        std::lock_guard lock(mutex_);
        host = host_;
        port = port_;
        key = key_;
    }
    if (host.isEmpty() || port <= 0 || key.isEmpty())
        return {};
    // Names and values are percent-encoded, so an "&", "=" or line feed in them cannot split the
    // line: room "a b" of dissolve becomes cmd=dissolve&room=a%20b&tag=0.
    QByteArray line = "cmd=" + QUrl::toPercentEncoding(cmd);
    for (const auto &[name, value] : args)
        line += '&' + QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    line += "&tag=0";
    QByteArray answer;
    const Exchange outcome = exchange(host, port, key, line, &answer);
    {
        // A peer that cannot prove itself is said once, until one proves itself again; a busy
        // server once until it answers again (it is no impostor: it is asked again later).
        std::lock_guard lock(mutex_);
        const bool unproven = outcome == Exchange::Unproven;
        if (unproven && !unproven_)
            std::fprintf(stderr, "devserver: the peer at %s:%d did not prove it is the signalling server: nothing is told to it or "
                                 "taken from it\n", qPrintable(host), port);
        if (outcome == Exchange::Busy && !busy_)
            std::fprintf(stderr, "devserver: the signalling server at %s:%d is busy: asking again later\n", qPrintable(host), port);
        // Busy and Unreachable say nothing about the proof and leave this flag as it was, so an
        // unproven peer that drops out for a while is not reported again.
        if (outcome == Exchange::Answered || outcome == Exchange::Unproven)
            unproven_ = unproven;
        if (outcome != Exchange::Unreachable)
            busy_ = outcome == Exchange::Busy;
    }
    return outcome == Exchange::Answered ? QJsonDocument::fromJson(answer).object() : QJsonObject();
}

bool SignalLink::isProven() const {
    const QJsonObject hello = ask(QStringLiteral("hello"));
    // ask() hands over an answer only after the peer's proof, so any accepted hello shows that it
    // holds the key.
    return !hello.isEmpty() && hello.value("error").toInt(-1) == 0;
}

bool SignalLink::putRoom(const QJsonObject &record) const {
    const QJsonObject answer = ask(QStringLiteral("putroom"),
                                   {{QStringLiteral("room"), record.value("rid").toString()},
                                    {QStringLiteral("record"), QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact))}});
    return !answer.isEmpty() && answer.value("error").toInt(-1) == 0;
}

bool SignalLink::dissolveRoom(const QString &rid) const {
    const QJsonObject answer = ask(QStringLiteral("dissolve"), {{QStringLiteral("room"), rid}});
    // A room it does not hold (501) is gone there as well.
    const int error = answer.value("error").toInt(-1);
    return !answer.isEmpty() && (error == 0 || error == 501);
}

namespace {
// An answer without a numeric "error" reads as -1 and is not accepted.
bool accepted(const QJsonObject &answer) { return !answer.isEmpty() && answer.value("error").toInt(-1) == 0; }
QString compact(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }
}  // namespace

bool SignalLink::putUser(const QJsonObject &account) const {
    // toVariant().toString() takes numbers and strings alike, so level 3 and level "3" both go out
    // as "3".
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
        // ask() stands before "&& ok" so that the batch is sent in any case, while an earlier
        // failure still stays in the result.
        if (!batch.isEmpty())
            ok = accepted(ask(QStringLiteral("putsongs"), {{QStringLiteral("songs"), compact(batch)}})) && ok;
        batch = QJsonObject();
    };
    // 250 songs go as 100, 100 and, by the flush after the loop, 50. If the second batch fails,
    // the loop stops with an empty batch, the last flush sends nothing and the result is false,
    // though the first hundred were already taken. No songs at all gives true without asking.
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
    // A running watcher must be joined first: assigning to a std::thread that is still joinable
    // ends the program.
    stopKeepingInStep();
    std::lock_guard lock(watchMutex_);
    watchEnds_ = false;
    watcher_ = std::thread([this, bringUpToDate = std::move(bringUpToDate), intervalSeconds] { watch(bringUpToDate, intervalSeconds); });
}

void SignalLink::stopKeepingInStep() {
    // The thread is moved out under the lock but joined without it, since watch() needs
    // watchMutex_ to see watchEnds_. The join waits for a running ask() or callback to finish, so
    // the callback must not call this itself.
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
        // The instance is remembered only after bringUpToDate() succeeds; a failed attempt is
        // therefore repeated after the next interval. The first round runs at once, before any
        // waiting.
        if (accepted(hello) && !start.isEmpty() && start != startInStep() && bringUpToDate()) {
            std::lock_guard lock(mutex_);
            startInStep_ = start;
            std::fprintf(stderr, "devserver: the signalling server at %s:%d is brought up to date\n", qPrintable(host_), port_);
        }
        std::unique_lock lock(watchMutex_);
        // The predicate is checked before waiting too, so a stop requested during the work above
        // is noticed at once.
        if (watchWake_.wait_for(lock, interval, [this] { return watchEnds_; }))
            return;
    }
}

std::optional<QJsonArray> SignalLink::finishedTurns(bool *more) const {
    const QJsonObject answer = ask(QStringLiteral("taketurns"));
    // No value means the asking failed, and then *more is left untouched; an empty array means
    // that no turns were handed over.
    if (!accepted(answer))
        return std::nullopt;
    if (more)
        *more = answer.value("result").toObject().value("more").toBool();
    return answer.value("result").toObject().value("turns").toArray();
}

bool SignalLink::turnsStored(const QStringList &ids) const {
    // With no ids there is nothing to tell, which counts as success without a connection.
    return ids.isEmpty() || accepted(ask(QStringLiteral("storedturns"), {{QStringLiteral("turns"), ids.join(u',')}}));
}

std::optional<QHash<QString, qint64>> SignalLink::memberCounts() const {
    const QJsonObject answer = ask(QStringLiteral("roomcounts"));
    if (answer.isEmpty() || answer.value("error").toInt(-1) != 0)
        return std::nullopt;
    QHash<QString, qint64> counts;
    const QJsonObject rooms = answer.value("result").toObject().value("rooms").toObject();
    // Counts are read from strings: "12" gives 12, while "-3" and text that is no number give 0.
    for (auto it = rooms.begin(); it != rooms.end(); ++it)
        counts.insert(it.key(), std::max<qint64>(0, it.value().toString().toLongLong()));
    return counts;
}

}  // namespace sv::dev

