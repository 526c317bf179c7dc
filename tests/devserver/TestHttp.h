#pragma once
// Client helpers of the devserver tests: raw requests over a socket (nothing normalises the
// target) and requests through Qt's network access manager, the client the app uses.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <ostream>
#include <string>

class QHttpMultiPart;
class QNetworkAccessManager;
class QNetworkRequest;

namespace sv::dev::test {

struct RawReply {
    int status = -1;       // -1: no reply (connection failed or closed early)
    std::string headers;
    std::string body;
};

// A plain socket connected to 127.0.0.1:port (-1 when it cannot connect).
int connectLoopback(int port);
// Sends all of `text`; false when the connection took only part (the server closed it).
bool sendAll(int fd, const std::string &text);
// What the server sends on `fd` up to the end of a reply's head (and whatever came with it), or
// until it closes the connection.
std::string headOf(int fd);

// Sends `request` (a complete HTTP/1.1 request text) to 127.0.0.1:port and reads until the
// server closes the connection.
RawReply rawRequest(int port, const std::string &request);
// "GET <target> HTTP/1.1" with Connection: close.
RawReply rawGet(int port, const std::string &target);

struct QtReply {
    int status = 0;        // 0: no HTTP reply
    QByteArray contentType;
    QByteArray body;
};

// Runs one request through `nam` and waits (event loop, 10 s guard) for the answer. `multi`,
// when given, is the body and is deleted with the reply.
QtReply qtSend(QNetworkAccessManager &nam, const QByteArray &method, const QNetworkRequest &request,
               const QByteArray &body = QByteArray(), QHttpMultiPart *multi = nullptr);

}  // namespace sv::dev::test

// Readable failure messages for the recorded texts.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
