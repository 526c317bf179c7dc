#pragma once
// One gift: a catalogue entry, a gift record, or a purchase. The user a record is about is the
// gift's `account`, made with the gift and filled from the record's "uid", "gender", "nickname"
// (or "full"), "userName", "face" and "giftvalue".

#include "CacheCoding.h"
#include "RequestObj.h"

#include <memory>
#include <vector>

class Account;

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
    std::shared_ptr<Account> account;

    void SendGiftToUid(const QString &toUid, const QString &giftId, const QString &message, int count,
                       const QString &roomId, const QString &bzid = QStringLiteral("0"));
    // Tops up `coins` (sent as "amount").
    void SendGiftRechargeCount(int coins);
    void SendGetMyBalance();
    // 0 small, 1 big picture; answered at once.
    QString getGiftImageUrlByGid(const QString &giftId, int imgType);

    // Senders and receivers written by the live room when a gift message arrives.
    QString getGiftNickName, getGiftUserFace, getGiftUserId, toNickName;
    int count = 0;

    // A new gift with every field copied (the caller owns it).
    Gift *copyGift(QObject *parent = nullptr) const;
    // 0 "NO", 1 "MSG", 2 "IMG", 3 "ALL" and anything else.
    int getGiftViewShowLocationType() const;
    // Gifts from cached catalogue dictionaries.
    static std::vector<std::shared_ptr<Gift>> decodeGiftArrayCacehFile(const fnd::Value &array);

    // Sound files: <Documents>/Session/giftSounds/<MD5 of soundpath>.<sound>. A server extension
    // that is not a plain word gives no path, so server text never steers a file name.
    static QString getSoundDirectory();
    static QString getSoundPath(const Gift &gift);
    static QString getSoundOldPlist();
    // The downloaded sound, else the one downloaded last for this gift (current extension), else
    // the bundle's "gift_gid_<gid>.mp3"; empty when there is none.
    QString getSoundFilePath() const;

    // The catalogue key ("gid").
    QString uid() const override { return gid; }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // A gift record of a reply.
    void fillFromRecord(const fnd::Value &d);

private:
    static void installRow();
};
