/*
 * Blocking HTTP clients for tests, in two styles. The raw style opens a loopback socket, writes
 * the request bytes as given and collects the answer until the peer closes, an error or a timeout,
 * then splits it at the first blank line. The Qt style runs a nested event loop until the reply
 * finishes or a guard timer fires, so the calling thread keeps handling events.
 */
#include "TestHttp.h"

#include "TestSupport.h"

#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace sv::dev::test {

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string &text) {
    size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would by default end the test process.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

std::string headOf(int fd) {
    std::string received;
    char buffer[512];
    timeval wait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sv::test::waitUntil([&] {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            received.append(buffer, size_t(n));
        // Searches the whole text because the blank line may be split across two reads. A receive
        // timeout (EAGAIN) keeps waiting; a close or another error stops.
        return received.find("\r\n\r\n") != std::string::npos || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    });
    return received;
}

RawReply rawRequest(int port, const std::string &request) {
    RawReply reply;
    const int fd = connectLoopback(port);
    if (fd < 0)
        return reply;
    sendAll(fd, request);
    std::string all;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The ten seconds apply to each wait for data, not to the whole answer.
        if (::poll(&p, 1, 10000) <= 0)
            break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        all.append(buf, size_t(n));
    }
    ::close(fd);
    size_t end = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.", 0) != 0 || end == std::string::npos)
        return reply;
    // In "HTTP/1.1 200 OK" the version and space fill offsets 0 to 8, so the code is the three
    // characters from 9.
    reply.status = std::stoi(all.substr(9, 3));
    reply.headers = all.substr(0, end);
    reply.body = all.substr(end + 4);
    return reply;
}

RawReply rawGet(int port, const std::string &target) {
    return rawRequest(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

QtReply qtSend(QNetworkAccessManager &nam, const QByteArray &method, const QNetworkRequest &request,
               const QByteArray &body, QHttpMultiPart *multi) {
    QNetworkReply *reply = multi ? nam.sendCustomRequest(request, method, multi)
                                 : nam.sendCustomRequest(request, method, body);
    if (multi)
        multi->setParent(reply);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(10000);
    // A reply that is already finished will not emit the signal again, so entering the loop would
    // wait for the guard.
    if (!reply->isFinished())
        loop.exec();
    QtReply out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.body = reply->readAll();
    // Comes after the reads because aborting closes the reply; it ends a request the guard cut
    // short.
    reply->abort();
    delete reply;
    return out;
}

}  // namespace sv::dev::test
