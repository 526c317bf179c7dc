/*
 * Decodes the server's JSON objects on the socket queue, settling the command each one answers
 * before building its message. The command list has no lock, so messageReceived has to stay on
 * that queue.
 */
#include "SocketOperateions.h"

#include "SVSocketMessage.h"
#include "Value.h"

SocketOperateions::SocketOperateions(QObject *parent) : SocketOperation(parent) {}

// Decoding is virtual: the connection ends before this part of the object goes.
SocketOperateions::~SocketOperateions() { closeSocketStreams(); }

std::shared_ptr<SVSocketMessage> SocketOperateions::messageReceived(const fnd::Value &dict) {
    // A push without a tag settles nothing and is still decoded.
    if (dict.contains(QStringLiteral("tag")))
        acknowledge(dict.QVMStringForKey(QStringLiteral("tag")));
    auto message = std::make_shared<SVSocketMessage>();
    message->decoderResult(dict, decodeContext());
    return message;
}

QString SocketOperateions::serverCommand(const fnd::Value &dict) {
    if (dict.QVMStringForKey(QStringLiteral("cmd")) != QLatin1String("server"))
        return QString();
    return QStringLiteral("kSVSocketClientSend") + dict.QVMStringForKey(QStringLiteral("type"));
}
