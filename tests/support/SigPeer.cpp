#include "SigPeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SigPeer::~SigPeer() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool SigPeer::enter(int port, const QString &livesig, const QString &uid, const QString &room, const QString &password) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return false;
    const QByteArray sig = QUrl::toPercentEncoding(livesig);
    const QByteArray login = command("cmd=login&uid=" + uid.toUtf8() + "&livesig=" + sig);
    const QByteArray join = command("cmd=join&uid=" + uid.toUtf8() + "&room=" + room.toUtf8() + "&name=peer" + uid.toUtf8() +
                                    "&password=" + QUrl::toPercentEncoding(password) +
                                    "&livesig=" + sig);
    return QJsonDocument::fromJson(login).object().value("error").toInt(-1) == 0 &&
           QJsonDocument::fromJson(join).object().value("error").toInt(-1) == 0;
}

QByteArray SigPeer::command(const QByteArray &line) {
    const QByteArray tag = QByteArray::number(++tag_ + 9000);
    const QByteArray text = line + "&tag=" + tag + "\n";
    if (fd_ < 0 || ::send(fd_, text.constData(), size_t(text.size()), MSG_NOSIGNAL) != text.size())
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
