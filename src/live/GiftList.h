#pragma once
// The gift catalogue of a room and the gift record lists (received gifts by id window, gifts by
// user, the user's gift groups). An empty page leaves the id window as it was.

#include "CacheCoding.h"
#include "RequestObj.h"

#include <map>
#include <memory>
#include <vector>

class Gift;
class QNetworkAccessManager;
class RadioRequestObj;

class GiftList : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit GiftList(QObject *parent = nullptr);
    ~GiftList() override;

    int type = 0;     // 1: an id-ranged list
    int action = 0;   // 0 older / next, 1 newer / first
    int page = 0, page_next = 0, page_previous = 0, page_count = 0, limit = 0, offset = 0, count = 0, total = 0;
    int total_new = 0;
    QString id_min, id_max, userId, rid;
    std::vector<std::shared_ptr<Gift>> gifts;
    std::shared_ptr<RadioRequestObj> adNews;
    // The catalogue by gift id, rebuilt after each finished catalogue request; its cache form
    // (gid -> gift dictionary) also goes to the session memory under "gift_dict".
    std::map<QString, std::shared_ptr<Gift>> giftDict;
    std::shared_ptr<Gift> getGiftById(const QString &gid) const;
    bool afterRequest(int status) override;
    // Downloads the sound of every gift that has none on disk yet: http(s) addresses only, at
    // most kMaxSoundBytes, one download per file at a time, 10 s without progress ends it; a
    // finished download records its name in "giftSoundsOld.plist". Failures are only logged.
    void preDownloadGiftSound();
    static constexpr qint64 kMaxSoundBytes = 4 << 20;
    static bool isDownloadableSound(const QString &url);
    std::map<QString, std::shared_ptr<Gift>> downloadQueue;   // target path -> gift, while downloading
    // Rebuilds giftDict from gifts and publishes it under "gift_dict" in the session memory.
    void publishGiftDict();

signals:
    void soundDownloaded(const QString &gid);

public:

    void getGiftList();                              // the catalogue
    void getUserGiftList(const QString &uid);        // received gifts, newer
    void getUserGiftListMore(const QString &uid);    // received gifts, older
    void getgiftbyuserRefresh(const QString &uid);
    void getgiftbyuserMore(const QString &uid);
    void getMyGiftGroup(const QString &uid);
    void getMyGiftGroupMore(const QString &uid);
    bool hasMoreData() const;

    QString uid() const override { return QStringLiteral("giftlist"); }
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // The id window after a page of an id-ranged list.
    void moveIdWindow();

private:
    static void installRow();
    QNetworkAccessManager *network_ = nullptr;
};
