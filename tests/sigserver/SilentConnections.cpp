/*
 * Holds idle loopback sockets and polls them without blocking to see which the server closed.
 * Polling consumes what was received, so call lastWords() for its text before closedByServer(),
 * which reads through it.
 */
#include "SilentConnections.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentConnections::~SilentConnections() {
    for (int fd : fds)
        ::close(fd);
}

// Connections made before a failure stay in fds until destruction.
bool SilentConnections::open(int port, int count) {
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        fds.push_back(fd);
    }
    return true;
}

int SilentConnections::closedByServer() const {
    int closed = 0;
    for (int fd : fds)
        closed += lastWords(fd).has_value() ? 1 : 0;
    return closed;
}

std::optional<QJsonObject> SilentConnections::lastWords(int fd) {
    QByteArray said;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0)
        said.append(buf, n);
    // Zero means an orderly close; -1, as when no data waits, drops what was read.
    if (n != 0)
        return std::nullopt;
    const QList<QByteArray> lines = said.split('\n');
    // "a\nb\n" splits into "a", "b" and "", so size - 2 picks "b", the last finished line.
    return lines.size() < 2 ? QJsonObject() : QJsonDocument::fromJson(lines[lines.size() - 2]).object();
}
