/*
 * Carries text messages from a later start of the program to the first, over a local socket named
 * from a hashed key. handOver sends and listen receives; both use name_, so only starts given the
 * same key meet. A caller tries handOver first, and a false result, meaning no connection within
 * 500 ms, is its cue to call listen.
 */
#include "SingleInstance.h"

#include "Crypto.h"

#include <QLocalServer>
#include <QLocalSocket>

SingleInstance::SingleInstance(const QString &key, QObject *parent)
    : QObject(parent), name_(QStringLiteral("sonvela-") + fnd::md5Hex(key).left(16)) {}

bool SingleInstance::handOver(const QStringList &messages) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(500))
        return false;
    for (const QString &m : messages) {
        QByteArray line = m.toUtf8();
        // A newline ends a message, so one inside the text becomes a space: "a\nb" arrives as "a
        // b".
        line.replace('\n', ' ');
        socket.write(line + '\n');
    }
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void(const QString &)> handler) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        QLocalServer::removeServer(name_);   // a stale socket of a crashed instance
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this, handler] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, socket, [socket, handler] {
                // A line split over two arrivals waits until its newline has come.
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine(64 * 1024)).trimmed();
                    if (!line.isEmpty() && handler)
                        handler(line);
                }
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}
