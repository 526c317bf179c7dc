/*
 * Speaks the signalling server's line protocol over one blocking loopback TCP socket. enter()
 * connects, logs in and joins, stopping at the first step that fails; command() can then send
 * further lines on the same connection. Each command takes the next tag, and readLineWithTag()
 * reads until a line with that tag arrives, dropping broadcasts and other lines on the way.
 */
#include "SigPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>

SigPeer::~SigPeer() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SigPeer::connectTo(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bounds each recv() at ten seconds, so a silent server ends in an empty answer and not in a
    // hung test.
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    return ::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

QByteArray SigPeer::readLineWithTag(int tag) {
    // The closing quote belongs to the match: tag 1 must not be found in a line tagged "12".
    const QByteArray want = "\"tag\":\"" + QByteArray::number(tag) + "\"";
    for (;;) {
        qsizetype end;
        while ((end = in_.indexOf('\n')) >= 0) {
            const QByteArray line = in_.left(end);
            in_.remove(0, end + 1);
            if (line.contains(want))
                return line;
        }
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        in_.append(buf, n);
    }
}

QByteArray SigPeer::command(const QString &text) {
    const int tag = ++tag_;
    const QByteArray line = text.toUtf8() + "&tag=" + QByteArray::number(tag) + "\n";
    if (::send(fd_, line.constData(), size_t(line.size()), MSG_NOSIGNAL) != line.size())
        return {};
    return readLineWithTag(tag);
}

bool SigPeer::enter(int port, const QString &uid, const QString &room, const QString &livesig) {
    const QString sig = QString::fromLatin1(QUrl::toPercentEncoding(livesig));
    return connectTo(port) && command(QStringLiteral("cmd=login&uid=%1&livesig=%2").arg(uid, sig)).contains("\"error\":0") &&
           command(QStringLiteral("cmd=join&uid=%1&room=%2&name=peer&gender=1&livesig=%3").arg(uid, room, sig)).contains("\"error\":0");
}
