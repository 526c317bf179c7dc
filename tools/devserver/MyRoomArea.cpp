#include "MyRoomArea.h"

#include "ApiReplies.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace sv::dev {

MyRoomArea::MyRoomArea(ApiContext &, const QStringList &roomFiles) {
    for (const QString &file : roomFiles) {
        QFile f(file);
        if (f.size() > 1024 * 1024 || !f.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject result = QJsonDocument::fromJson(f.readAll()).object().value("result").toObject();
        QJsonArray rooms = result.value("rooms").toArray();
        if (result.value("room").isObject())
            rooms.prepend(result.value("room"));
        for (const QJsonValue &r : rooms) {
            const QJsonObject room = r.toObject();
            const QString owner = room.value("owner").toObject().value("uid").toVariant().toString();
            if (!owner.isEmpty() && !byOwner_.contains(owner))
                byOwner_.insert(owner, room);
        }
    }
}

void MyRoomArea::install(const Register &on) {
    on("content.live.myroom", [this](const DevServer::Request &, qint64 me) {
        const auto it = byOwner_.constFind(QString::number(me));
        return std::optional(okReply(it == byOwner_.constEnd() ? QJsonObject() : QJsonObject{{"room", *it}}));
    });
}

}  // namespace sv::dev
