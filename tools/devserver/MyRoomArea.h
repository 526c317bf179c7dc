#pragma once
// The caller's own live room: "content.live.myroom" answers the room of the fixtures' room
// records (the my-room reply and the hot rooms) whose owner is the caller, and no room
// ({"result": {}}) for an account that owns none.

#include "ApiArea.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>

namespace sv::dev {

class MyRoomArea : public ApiArea {
public:
    // `roomFiles`: replies holding room records under "result"."room" or "result"."rooms".
    MyRoomArea(ApiContext &context, const QStringList &roomFiles);

    const char *schema() const override { return ""; }
    void install(const Register &on) override;

private:
    QHash<QString, QJsonObject> byOwner_;   // owner uid -> the first room record naming him
};

}  // namespace sv::dev
