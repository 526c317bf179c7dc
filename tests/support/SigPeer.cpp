/*
 * A blocking client for the signalling server: commands go out as lines of form fields, and
 * answers and pushes come back as lines of JSON on the same socket. command() finds its answer by
 * tag, and the waitFor methods read on until a line matches. All of them draw on readLine(), which
 * keeps unread bytes in buffer_. Lines passed over on the way are dropped, so a test has to wait
 * for things in the order they arrive.
 */
#include "SigPeer.h"

#include "LinkProof.h"
#include "LiveTicket.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SigPeer::~SigPeer() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SigPeer::open(int port) {
    if (fd_ >= 0)
        ::close(fd_);
    // Bytes left over from the previous connection must not be read as answers on the new one.
    buffer_.clear();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    // The suite's wait for a line, stretched as its other waits are: a sanitized server on a
    // loaded machine may take long to answer.
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(sv::test::waitDuration(10)).count();
    // Split into whole seconds and the rest: 10500000 microseconds become 10 and 500000. When the
    // time runs out recv() fails, and readLine() gives an empty line.
    timeval tv{time_t(wait / 1000000), suseconds_t(wait % 1000000)};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // Set before connect(), because TCP settles its window scaling during the handshake.
    if (receiveBuffer_ > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer_, sizeof receiveBuffer_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

QByteArray SigPeer::connectAndLogin(int port, const QString &ticket, const QString &uid) {
    if (!open(port))
        return {};
    return command("cmd=login&uid=" + QUrl::toPercentEncoding(uid) + "&livesig=" + QUrl::toPercentEncoding(ticket));
}

bool SigPeer::enter(int port, const QString &key, const QString &uid, const QString &room, const QString &password) {
    const QString ticket = sv::sig::LiveTicket::make(key, uid);
    const QByteArray login = connectAndLogin(port, ticket, uid);
    const QByteArray join = command("cmd=join&uid=" + uid.toUtf8() + "&room=" + room.toUtf8() + "&name=peer" + uid.toUtf8() +
                                    "&password=" + QUrl::toPercentEncoding(password) +
                                    "&livesig=" + QUrl::toPercentEncoding(ticket));
    // The default of -1 makes a missing `error`, as in an empty answer, count as a failure; only
    // an explicit 0 passes.
    return QJsonDocument::fromJson(login).object().value("error").toInt(-1) == 0 &&
           QJsonDocument::fromJson(join).object().value("error").toInt(-1) == 0;
}

bool SigPeer::send(const QByteArray &bytes) {
    qsizetype sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // The kernel may take just part of the bytes, so the loop goes on from there. MSG_NOSIGNAL
        // turns a closed connection into an error instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return fd_ >= 0;
}

// Sends chunks without blocking until the kernel takes no more or `most` is reached, and returns
// the bytes taken. The limit is checked between chunks, so it can be passed: 4096-byte chunks with
// a limit of 10000 stop at 12288 when each is taken whole.
qint64 SigPeer::sendWhileTaken(const QByteArray &chunk, qint64 most) {
    qint64 sent = 0;
    while (fd_ >= 0 && sent < most) {
        const ssize_t n = ::send(fd_, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

QByteArray SigPeer::command(const QByteArray &line, const std::function<QByteArray(const QByteArray &)> &sign) {
    const QByteArray tag = QByteArray::number(++tag_ + 9000);
    // The tag joins the line before `sign` sees it, so a signed command has its tag signed too.
    const QByteArray body = line + "&tag=" + tag;
    if (!send((sign ? sign(body) : body) + "\n"))
        return {};
    for (;;) {
        const QByteArray answer = readLine();
        if (answer.isEmpty())
            return {};
        const QJsonObject o = QJsonDocument::fromJson(answer).object();
        if (o.value("flag").toString() == QLatin1String("ack") && o.value("tag").toString() == QLatin1String(tag))
            return answer;
    }
}

// Asks for the microphone and waits until it opens. `song` is appended as it stands, so it must
// already be encoded form fields. The ack's `mid` has to match that of the next openmic push;
// another `mid` gives an empty object, with no further wait.
QJsonObject SigPeer::takeMic(const QString &room, const QByteArray &song) {
    const QJsonObject ack = QJsonDocument::fromJson(command("cmd=reqmic&room=" + QUrl::toPercentEncoding(room) + '&' + song)).object();
    if (ack.value("error").toInt(-1) != 0 || ack.value("mid").toString().isEmpty())
        return {};
    const QJsonObject opened = QJsonDocument::fromJson(waitForPush(QStringLiteral("openmic"))).object();
    return opened.value("mid") == ack.value("mid") ? opened : QJsonObject();
}

QByteArray SigPeer::apiCommand(const QString &key, const QByteArray &line) {
    const QByteArray nonce = challenge();
    if (nonce.isEmpty())
        return {};
    return command(line, [&](const QByteArray &body) { return sv::sig::LinkProof::signedLine(key, nonce, body); });
}

// Builds a signed line, newline included, but neither sends it nor adds a tag. The nonce comes
// from this connection's own challenge.
QByteArray SigPeer::apiLine(const QString &key, const QByteArray &line) {
    const QByteArray nonce = challenge();
    return nonce.isEmpty() ? QByteArray() : sv::sig::LinkProof::signedLine(key, nonce, line) + '\n';
}

QByteArray SigPeer::challenge() {
    const QJsonObject answer = QJsonDocument::fromJson(command("cmd=challenge&nonce=" + sv::sig::LinkProof::nonce())).object();
    // This is the nonce in the server's answer. A failed command parses to an empty object and so
    // gives an empty nonce, which both callers test for.
    return answer.value("nonce").toString().toLatin1();
}

QByteArray SigPeer::waitForPush(const QString &type) {
    return waitForLine([&](const QJsonObject &o) {
        return o.value("cmd").toString() == QLatin1String("server") && o.value("type").toString() == type;
    });
}

QByteArray SigPeer::waitForBroadcast(const QString &cmd) {
    return waitForLine([&](const QJsonObject &o) {
        return o.value("flag").toString() == QLatin1String("broadcast") && o.value("cmd").toString() == cmd;
    });
}

// The receive timeout holds for each recv() and not for the whole wait, so a steady flow of other
// lines keeps this going.
QByteArray SigPeer::waitForLine(const std::function<bool(const QJsonObject &)> &wanted) {
    if (fd_ < 0)
        return {};
    for (;;) {
        const QByteArray line = readLine();
        if (line.isEmpty())
            return {};
        if (wanted(QJsonDocument::fromJson(line).object()))
            return line;
    }
}

// Takes a line from the buffer before it turns to the socket: after "a\nb\n" arrives, the second
// call returns "b" without reading. On a timeout, half a line stays in buffer_ for the next call.
QByteArray SigPeer::readLine() {
    while (!buffer_.contains('\n')) {
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        buffer_.append(buf, n);
    }
    const qsizetype end = buffer_.indexOf('\n');
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    return line;
}

QByteArray SigPeer::lastLineBeforeEnd() {
    QByteArray last;
    for (;;) {
        while (!buffer_.contains('\n')) {
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // An orderly end (0) is told apart from a timeout or error (negative), which
            // readLine() does not do; only the former gives the last whole line.
            if (n == 0)
                return last;
            if (n < 0)
                return {};
            buffer_.append(buf, n);
        }
        // The buffer holds a newline by now, so this does not touch the socket.
        last = readLine();
    }
}
