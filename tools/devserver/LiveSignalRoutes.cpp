#include "LiveSignalRoutes.h"

#include "DevServer.h"
#include "SignalLink.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sv::dev {

namespace {
DevServer::Reply json(const QJsonObject &o, int status = 200) {
    DevServer::Reply r;
    r.status = status;
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}
}  // namespace

void installLiveSignalRoutes(DevServer &server, const QString &host, int port, const QString &livesig) {
    // The state's room changes reach the same server.
    const std::shared_ptr<SignalLink> link = server.signalLink();
    link->configure(host, port, livesig);
    server.setRoute("*", "/api/content/live/sigserver", [host, port, livesig](const DevServer::Request &) {
        return json(QJsonObject{{"result", QJsonObject{{"addr", host}, {"port", QString::number(port)}, {"livesig", livesig}}}});
    });
    server.setRoute("*", "/api/content/live/getmics", [link](const DevServer::Request &req) {
        QString rid = req.queryValue("rid");
        if (rid.isNull())
            rid = req.formValue("rid");
        const QJsonObject answer = link->ask(QStringLiteral("getmics"), {{QStringLiteral("room"), rid}});
        if (answer.isEmpty() || answer.value("error").toInt() != 0)
            return json(QJsonObject{{"error", QJsonObject{{"code", "530"}, {"errmsg", "signalling server unavailable"}}}});
        return json(QJsonObject{{"result", answer.value("result")}});
    });
}

}  // namespace sv::dev
