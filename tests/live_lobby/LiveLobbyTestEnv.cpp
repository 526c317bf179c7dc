#include "LiveLobbyTestEnv.h"

#include "ApiState.h"
#include "LiveScreens.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lobbytest {

void ScreenTest::prepare() { LiveScreens::registerAll(); }

bool ScreenTest::follow(const QString &uid) {
    sv::dev::DevServer::Request r;
    r.method = QStringLiteral("GET");
    r.path = QStringLiteral("/api/content/user/follownew");
    r.query = {{QStringLiteral("uid"), uid}};
    const auto reply = server_->state()->answer(r);
    return reply && !QJsonDocument::fromJson(reply->body).object().contains(QStringLiteral("error"));
}

}  // namespace lobbytest
