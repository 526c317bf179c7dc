/*
 * Wraps a socket message in a notification named by its full type and unwraps it on the observer's
 * side.
 */
#include "RoomMessageNotice.h"

#include "NotificationCenter.h"
#include "SVSocketMessage.h"

const SVSocketMessage *RoomMessageNotice::messageOf(const fnd::Notification &n) {
    if (!n.object || !n.name.startsWith(QLatin1String("kSVSocket")))
        return nullptr;
    // The cast checks nothing at run time; the name prefix alone vouches for the type.
    return static_cast<const SVSocketMessage *>(n.object);
}

void RoomMessageNotice::post(const SVSocketMessage &message) {
    if (message.fullType.isEmpty())
        return;
    fnd::Value info = fnd::Value::dictionary();
    info.set("msg", message.fullType);
    fnd::NotificationCenter::defaultCenter().post(message.fullType, &message, info);
}
