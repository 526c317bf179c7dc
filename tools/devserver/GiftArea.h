#pragma once
// Coins and gifts: every account has a coin balance (100 to start with);
// "content.live.getbalance" reads it, "content.gift.recharge" adds "amount" coins to the asking
// account's (there is no payment here: the reply marks them "credit" "development"), "content.live.buygift" sends "giftcount" of gift "gid" to "touid" and takes
// their price off the sender's balance (621 when it is too low). "content.live.recentgift" pages
// the gifts a user received (newest first, id cursors), "content.live.getgiftbyuser" pages the
// people who sent them (uid, nickname, face and "giftvalue", the coins spent, most first) and
// "content.live.getmygiftgroup" sums them by gift, "content.live.giftimg" answers a gift's
// picture by "gid". A gift bought in a room ("rid") is announced to the room's signalling server. The catalogue is the fixture's gift list; "content.live.giftlist" stays the fixture.

#include "ApiArea.h"

#include <QHash>

namespace sv::dev {

class GiftArea : public ApiArea {
public:
    static constexpr qint64 kStartBalance = 100;
    static constexpr int kMaxGiftCount = 9999;
    static constexpr qint64 kMaxRecharge = 1000000;

    // `catalogueFile` is the gift list reply whose "result"."gifts" can be bought; the gifts'
    // pictures are "gifts/GID.png" under `picturesDir` (none answered when it is empty).
    GiftArea(ApiContext &context, const QString &catalogueFile, QString picturesDir = QString());

    const char *schema() const override;
    void install(const Register &on) override;

    qint64 balance(qint64 uid) const;

private:
    std::optional<DevServer::Reply> picture(const DevServer::Request &r) const;
    DevServer::Reply buy(const DevServer::Request &r, qint64 me);
    DevServer::Reply received(const DevServer::Request &r, qint64 me);
    DevServer::Reply receivedByGift(const DevServer::Request &r, qint64 me);
    DevServer::Reply contributors(const DevServer::Request &r, qint64 me);

    ApiContext &c_;
    QHash<QString, QJsonObject> catalogue_;   // gid -> the gift's fields
    QString pictures_;
};

}  // namespace sv::dev
