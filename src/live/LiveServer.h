#pragma once
// The signalling server of a room and the live signature that login and join carry.

#include "RequestObj.h"

class LiveServer : public RequestObj {
    Q_OBJECT
public:
    explicit LiveServer(QObject *parent = nullptr);

    QString rid;
    QString address;
    QString port;
    QString sig;

    void getLiveServerUrl();   // "content.live.sigserver"

private:
    static void installRow();
};
