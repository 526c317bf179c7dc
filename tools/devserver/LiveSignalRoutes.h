#pragma once
// The API keys of a live room that come from its signalling server: "content.live.sigserver"
// answers the server's address and a live ticket (the "livesig" login and join carry) made for
// the asking account under `livesig`, the key the signalling server holds too (its $SV_LIVESIG,
// never handed out): the account of the request's current token, ending when that token does
// (a logout tells the signalling server, see LiveTicket), or an anonymous listener for anybody
// else; "content.live.getmics" answers the room's mic queue, asked of the signalling
// server itself ("cmd=getmics&room=R", proven with the link key), so both views of the queue are one;
// "content.live.getusers" pages who is in the room now ("cmd=getusers"), 20 a page from page 0.
// Installing them also links the server's state to that signalling server
// (DevServer::signalLink), whose commands are proven with `apisig` (the signalling server's $SV_APISIG; the
// key when empty), a key the apps are never given and that never goes over the link, and keeps that server in step: every
// start of it, and this server's own, tells it the songs, accounts and rooms
// (ApiState::bringSignallingUpToDate).

#include "DevServer.h"

#include <QString>

#include <functional>

namespace sv::dev {

// Who asks for a ticket (0: nobody signed in). Given, it stands in for the token lookup of the
// server's state, for servers that keep no accounts of their own.
using AskingAccount = std::function<qint64(const DevServer::Request &)>;

void installLiveSignalRoutes(DevServer &server, const QString &host, int port, const QString &livesig,
                             const QString &apisig = QString(), const AskingAccount &whoAsks = AskingAccount());

}  // namespace sv::dev
