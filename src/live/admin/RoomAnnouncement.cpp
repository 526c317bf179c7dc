/*
 * Posts a new room to each SNS platform the hub reports as valid. For such a platform the share
 * texts supply a picture link, a play link and a message under that platform's own prefix. The
 * links first get the room's parameters; the finished play link then goes both into the message
 * and beside it.
 */
#include "RoomAnnouncement.h"

#include "KURL.h"
#include "Room.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "StringCustom.h"

#include <QImage>

QString RoomAnnouncement::shareParameter(const QString &rid, int platform) {
    // Both values go in through one `arg` call, so a rid that itself holds "%2" is not filled in a
    // second time.
    return QStringLiteral("rid=%1&type=%2").arg(rid, SNSCenter::typeToString(platform));
}

std::unique_ptr<SNSCenter> RoomAnnouncement::send(const Room &room) {
    if (room.rid.isEmpty())
        return nullptr;
    auto hub = std::make_unique<SNSCenter>(nullptr);
    const SNSContent texts;
    struct Platform {
        int type;
        const char *prefix;
    };
    for (const Platform &p : {Platform{SNSPlatformQQ, "qqzone"}, Platform{SNSPlatformTencentWeibo, "qqweibo"},
                              Platform{SNSPlatformSinaWeibo, "sina"}}) {
        if (!hub->isValid(p.type))
            continue;
        const QString prefix = QLatin1String(p.prefix) + QStringLiteral(".room_new.");
        KURL image(texts.valueForKeyPath(prefix + QStringLiteral("imgurl")).toString());
        image.getParameter.set(QStringLiteral("rid"), room.rid);
        KURL play(texts.valueForKeyPath(prefix + QStringLiteral("url")).toString());
        play.getParameter.set(QStringLiteral("sonvela"), custom::base64EncodeXOR(shareParameter(room.rid, p.type)));
        const QString playUrl = play.urlEncode();
        const QString message = SNSContent::fillTemplate(texts.valueForKeyPath(prefix + QStringLiteral("msg")).toString(),
                                                         {{QStringLiteral("roomname"), room.name},
                                                          {QStringLiteral("roomid"), room.rid},
                                                          {QStringLiteral("playurl"), playUrl}});
        hub->sendMessage(p.type, message, QString(), QStringLiteral("我在Sonvela现场秀开房啦"), QImage(), image.urlEncode(),
                         QString(), playUrl);
    }
    // Returned even when no platform was valid, so a non-null hub is no proof that anything was
    // sent.
    return hub;
}
