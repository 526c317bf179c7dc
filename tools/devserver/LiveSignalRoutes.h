#pragma once
// The API keys of a live room that come from its signalling server: "content.live.sigserver"
// answers the server's address and the live signature that login and join must carry;
// "content.live.getmics" answers the room's mic queue, asked of the signalling server itself
// ("cmd=getmics&room=R&livesig=S"), so both views of the queue are one; "content.live.getusers"
// pages who is in the room now ("cmd=getusers"), 20 a page from page 0. Installing them also
// links the server's state to that signalling server (DevServer::signalLink), whose commands
// carry `apisig` (the signalling server's --apisig; the live signature when empty), a signature
// the apps are never given.

#include <QString>

namespace sv::dev {

class DevServer;

void installLiveSignalRoutes(DevServer &server, const QString &host, int port, const QString &livesig,
                             const QString &apisig = QString());

}  // namespace sv::dev
