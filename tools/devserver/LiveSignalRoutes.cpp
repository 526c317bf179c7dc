#include "LiveSignalRoutes.h"

#include "DevServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sv::dev {

namespace {
// One command line to the signalling server and its one answer line; empty on any failure.
// Bounded: 3 s in all, 64 KiB of answer.
QByteArray askSignalServer(const QString &host, int port, const QByteArray &line) {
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
        char buf[4096];
        while (!answer.contains('\n') && answer.size() < (1 << 16)) {
            const ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            answer.append(buf, n);
        }
    }
    ::close(s);
    const qsizetype end = answer.indexOf('\n');
    return end < 0 ? QByteArray() : answer.left(end);
}

DevServer::Reply json(const QJsonObject &o, int status = 200) {
    DevServer::Reply r;
    r.status = status;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}
}  // namespace

void installLiveSignalRoutes(DevServer &server, const QString &host, int port, const QString &livesig) {
    server.setRoute("*", "/api/content/live/sigserver", [host, port, livesig](const DevServer::Request &) {
        return json(QJsonObject{{"result", QJsonObject{{"addr", host}, {"port", QString::number(port)}, {"livesig", livesig}}}});
    });
    server.setRoute("*", "/api/content/live/getmics", [host, port, livesig](const DevServer::Request &req) {
        QString rid = req.queryValue("rid");
        if (rid.isNull())
            rid = req.formValue("rid");
        const QByteArray line = "cmd=getmics&room=" + QUrl::toPercentEncoding(rid) +
                                "&livesig=" + QUrl::toPercentEncoding(livesig) + "&tag=0\n";
        const QJsonObject answer = QJsonDocument::fromJson(askSignalServer(host, port, line)).object();
        if (answer.isEmpty() || answer.value("error").toInt() != 0)
            return json(QJsonObject{{"error", QJsonObject{{"code", "530"}, {"errmsg", "signalling server unavailable"}}}});
        return json(QJsonObject{{"result", answer.value("result")}});
    });
}

}  // namespace sv::dev
