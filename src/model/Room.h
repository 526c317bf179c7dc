#pragma once
// One live room or family, filled from the HTTP API (settings, family operations, the user's own
// room), from room messages and from the session cache. A room with a `fid` is a family.

#include "CacheCoding.h"
#include "RequestObj.h"
#include "SocketUser.h"

#include <QStringList>

#include <memory>

class Room : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    explicit Room(QObject *parent = nullptr);

    QString rid, name, roomtype, owner, anchor, creator, crtime, roomdesc, status, welcome, password, maxUser;
    QString imgpathSmall, imgpathNormal, imgpathOriginal, showMsg, videoMsg, fid, familyName, familyOwner, qqGroup;
    QString familyMemberCount, talkFreq, freeGiftFreq, levelRestrict;
    int allowMic = 1;
    int userCount = 0;
    int familyRelationType = 0;   // 0 none, 1 applied, 2 member, 3 has a family
    int familyApplyCount = 0;
    int heartBeatInterval = 0;
    bool allowVideo = false, canVideo = false, isOnline = false, needPwd = false, isNew = false;
    bool canShow = false, canMatch = false;
    std::shared_ptr<SocketUser> ownerUser;        // the owner as the HTTP API describes him
    std::shared_ptr<SocketUser> ownerSocketUser;  // the owner and the singer, from room messages
    std::shared_ptr<SocketUser> anchorSocketUser;
    QStringList admins;

    void setRid(const QString &r) { rid = r; }

    // ---- requests ----
    void editRoomInfo();
    void addFamily();
    void editFamily();
    void delFamily();
    void addApply();
    void delApply(const QString &uid);
    void getFamilyInfo(const QString &familyId);
    void addFamilyMember(const QString &uid);
    void delFamilyMember(const QString &uid);
    void quitFaimly();
    void getFamilyRelationWithUid(const QString &uid);
    void getFamilyApplyCount();
    void getRoomId();
    void getMyRoomInfo();
    void kickUserFromRoom(const fnd::Value &command);
    // "api_url_static" to the room's address; nothing without one.
    void refresh();
    // Addresses answered at once (static keys).
    QString getRoomWebViewUrl();
    QString getRoomBackgroundImage();
    QString getRoomApplyVideoUrl();
    QString getReceiveStreamUrl();
    QString getSendStreamUrl();

    // ---- answers ----
    QString uid() const override { return rid; }
    bool isShowRoom() const { return roomtype == QLatin1String("show"); }
    bool isMatchRoom() const { return roomtype == QLatin1String("match"); }
    bool isFamilyRoom() const { return !fid.isEmpty(); }
    bool isDeputyAdmin(const QString &uid) const { return admins.contains(uid); }
    bool isRoomOwner(const QString &uid) const { return !uid.isEmpty() && uid == owner; }
    bool isMyRoom() const;

    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;
    // The cache form with what it leaves out of a family, for the screens a family's room opens
    // on its family: the family id ("fid") and the deputy admins' uids ("admins").
    fnd::Value toDictWithFamily() const;
    // The deputy admins a family form names (uids, or user records with "uid").
    static QStringList adminsOfFamilyDict(const fnd::Value &d);
    // A stored room: its cache form, or the room record of a reply, which account records of
    // earlier versions kept in its place.
    void fromStoredDict(const fnd::Value &d);
    // A new room filled from a decoded room record by the room reply step under `key` (usable on
    // the parse queue: the room belongs to the main thread).
    static std::shared_ptr<Room> fromRecord(const QString &key, const fnd::Value &record);
    // A new room with the settings and identity of this one.
    Room *copy(QObject *parent = nullptr) const;

    // A room record of an HTTP reply.
    void fillFromRecord(const fnd::Value &d);
    // The room object of a signalling message: its live state and settings ("allowmic" is a
    // flag there). Safe on the socket queue.
    void decoderRoom(const fnd::Value &d);

private:
    static void installRow();
};
