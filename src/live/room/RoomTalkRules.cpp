#include "RoomTalkRules.h"

#include "Room.h"

QString RoomTalkRules::refusal(const Room &room, const Room *family, const QString &uid, int myLevel, double now, double lastSend) {
    if (!uid.isEmpty()) {
        if (family && (family->familyOwner == uid || family->isDeputyAdmin(uid)))
            return {};
        if (room.isRoomOwner(uid) || room.isDeputyAdmin(uid))
            return {};
    }
    // The limits come as text from the server: anything that is not a number is no limit.
    const int levelLimit = room.levelRestrict.toInt();
    if (levelLimit > 0 && myLevel < levelLimit)
        return QStringLiteral("管理员限制了发言等级，请稍后发送");
    const int freq = room.talkFreq.toInt();
    if (freq > 0 && now - lastSend < double(freq))
        return QStringLiteral("管理员限制了发言频率，请稍后发送");
    return {};
}
