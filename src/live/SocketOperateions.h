#pragma once
// The signalling connection as the room uses it: every object the server sends acknowledges its
// command by "tag" and becomes an SVSocketMessage.

#include "SocketOperation.h"

class SocketOperateions : public SocketOperation {
    Q_OBJECT
public:
    explicit SocketOperateions(QObject *parent = nullptr);
    ~SocketOperateions() override;

    // The full type a server push names ("kSVSocketClientSend" + "type" for "cmd" "server");
    // nothing acts on it.
    static QString serverCommand(const fnd::Value &dict);

protected:
    std::shared_ptr<SVSocketMessage> messageReceived(const fnd::Value &dict) override;
};
