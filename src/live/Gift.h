#pragma once
// One gift: a catalogue entry, a gift record, or a purchase. The user a record is about is kept
// as the account fields of the reply ("uid", "gender", "nickname", "userName", "face",
// "giftvalue").

#include "CacheCoding.h"
#include "RequestObj.h"

class Gift : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit Gift(QObject *parent = nullptr);

    QString gid, giftcount, icon, iconPath_b, iconPath_s, mesg, name, price, recvtime, touid, uidText, tid;
    QString filetype, sound, soundpath, viewAt, rid, banzouID;
    double begintime = 0, endtime = 0;
    float playtime = 0.f;
    int repeats = 0, stock = 0, total = 0, balance = 0, amount = 0, width = 0, height = 0, ifprecious = 0, minLevel = 0;
    bool inTime = false;
    fnd::Value account = fnd::Value::dictionary();

    void SendGiftToUid(const QString &toUid, const QString &giftId, const QString &message, int count,
                       const QString &roomId, const QString &bzid = QStringLiteral("0"));
    // Tops up `coins` (sent as "amount").
    void SendGiftRechargeCount(int coins);
    void SendGetMyBalance();
    // 0 small, 1 big picture; answered at once.
    QString getGiftImageUrlByGid(const QString &giftId, int imgType);

    // The catalogue key ("gid").
    QString uid() const override { return gid; }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // A gift record of a reply.
    void fillFromRecord(const fnd::Value &d);

private:
    static void installRow();
};
