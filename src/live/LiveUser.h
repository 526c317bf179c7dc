#pragma once
// One room user from the HTTP lists, and the model of the per-user room operations (song score,
// allow-mic white list, deputy administrators).

#include "RequestObj.h"
#include "SocketBanzou.h"

#include <memory>

class Room;

class LiveUser : public RequestObj {
    Q_OBJECT
public:
    explicit LiveUser(QObject *parent = nullptr);
    ~LiveUser() override;

    QString uid, rid, name, face, level, levelName, levelImageUrl, mid, media, rankStr, highscore, score;
    QString giftCount, giftValue, songName, bzid, auth, micorder;
    int gender = 0;
    int rank = 0;
    bool isOnline = false, inFamilyRoom = false, admin = false, deputyAdmin = false, isAllowed = false, onmic = false;
    std::shared_ptr<SocketBanzou> banzou;
    std::shared_ptr<Room> room;

    void getRoomSongScore();
    void checkInWhiteList();
    void addToWhitList();
    void delFromWhiteList();
    void AddDeputyAdmin(const QString &userId);
    void delDeputyAdmin(const QString &userId);

    // The face-picture address of the user's uid (empty without a uid).
    QString getFace() const;
    bool isAuthAccount() const { return !auth.isEmpty(); }
    bool isVideo() const { return media == QLatin1String("video"); }

    // One user record, read as under `key`; `reply` is the whole reply for the keys that read
    // its top level.
    void fillFromRecord(const QString &key, const fnd::Value &record, const fnd::Value &reply = fnd::Value());

private:
    static void installRow();
};
