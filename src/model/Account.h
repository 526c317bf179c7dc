#pragma once
// The user model: the current user of the session and every other user the app shows (people
// lists, likers, the other side of a conversation, a visited zone). It is a server model for
// every operation on a user: profile read, login, registration, the SNS login exchange, SNS bind
// and unbind, logout, profile and background-image changes, album photo uploads (one, or a batch
// one at a time), and the addresses of the level badge and level page. `action` records which
// operation the last request was. Accounts are kept in the session's account list (toDict).

#include "CacheCoding.h"
#include "RequestObj.h"

#include "ModelProperty.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class PhotoList;
class Room;
class Session;
struct ParseArgs;

class Account : public RequestObj, public CacheCoding {
    Q_OBJECT
public:
    enum Action { Login = 0, Refresh = 1, Register = 2, ModifyProfile = 6, UploadPhoto = 7, Exchange = 8,
                  Bind = 9, Unbind = 10, BindMaster = 11, Logout = 12 };

    explicit Account(QObject *parent = nullptr);   // initWithUser("Anonymous")
    ~Account() override;

    static QString defaultName() { return QString(""); }
    static QString defaultPassword() { return QString(""); }
    // Lower-case hex MD5 of the user name followed by the lower-case hex MD5 of the password.
    static QString passwordDigest(const QString &userName, const QString &password);

    // A new account filled from a user record of a people list, by the account reply step under
    // "api_get_user_list" (usable on the parse queue: the account belongs to the main thread).
    static std::shared_ptr<Account> fromUserRecord(const fnd::Value &user);

    void initWithUser(const QString &name);
    void checkAndSetName(const QString &name);
    bool isAnonymous() const;
    bool isMe() const;
    bool isMale() const { return gender_ == 1; }
    bool isFemale() const { return gender_ != 1; }
    // Copies every field the session keeps of an account (the cache fields, the password digest
    // and the token).
    void assignFrom(const Account &other);
    QString description() const;

    // ---- CacheCoding ----
    QString uid() const override;
    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &dict) override;

    // ---- server operations ----
    void refresh(Session *session);
    void login(Session *session);
    void logout();
    void regis(Session *session);
    // SNS registration: `other` holds the screen's fields ("username", "nickname", "password").
    void regis(Session *session, int type, const QString &snsUid, const QString &token, const fnd::Value &other);
    void exchange(Session *session, int type, const QString &snsUid, const QString &token);
    void bindSNS(const QString &snsUid, int type, const QString &oAuthStr);
    void unbindSNS(const QString &snsUid, int type);
    void bindMaster(int type);
    // `fields` may hold "img_path" (image bytes), sent as the file part "img_path" ("file.png").
    void modifyProfile(Session *session, const fnd::Value &fields);
    void modifyBackgroundImageProfile(Session *session, const fnd::Value &fields);
    void uploadVideoCaptureImage(Session *session, const fnd::Value &fields, const QString &rid);
    void uploadPhoto(Session *session, const QByteArray &data);
    // Uploads the photo files one after the other; a failed one does not stop the batch.
    void uploadPhotoes(Session *session, const QStringList &paths);
    void getPhotos(QObject *observer, fnd::Observable::Handler handler, void *context = nullptr);
    void removePhoto(const QString &pid, QObject *observer, fnd::Observable::Handler handler, void *context = nullptr);
    // Static addresses: the level badge (size 0 "s", 1 "t", 2 "b") and the level page.
    QString getLevelImage(int size, bool isGroup);
    QString getLevelWebViewUrl();

    static QString typeToString(int type);
    bool isAuthAccount() const { return !m_auth.isEmpty(); }
    std::shared_ptr<Account> copy() const;
    // The push device token, kept under "devtoken" in the default scope of the user defaults.
    static QByteArray devToken();
    static void setDevToken(const QByteArray &token);
    // The SNS layer's end hook, called with oAuthDict after every finished request.
    static void setAPIFinishedHook(std::function<void(Account *account, const fnd::Value &oAuthDict)> hook);
    PhotoList *photoList();

    bool afterRequest(int status) override;

    // ---- fields ----
    void setUid(const QString &uid);
    QString userName() const;
    QString nickName() const;
    void setNickName(const QString &v);
    QString realNickName() const;
    QString face() const;
    void setFace(const QString &v);
    QString face_small() const;
    QString face_original() const;
    int gender() const { return gender_; }
    void setGender(int g) { gender_ = g; }
    int isSingle() const { return isSingle_; }
    QString level() const;
    QString levelName() const;
    QString homeimage() const;
    QString verification() const;
    void setVerification(const QString &v);
    QString passMd5() const;
    void setPassMd5(const QString &v);
    QString password() const;
    void setPassword(const QString &v);
    int account_type() const { return accountType_; }
    void setAccount_type(int t) { accountType_ = t; }
    int action() const { return action_; }
    void setAction(int a) { action_ = a; }
    bool isDirectAPI() const { return isDirectAPI_; }
    void setIsDirectAPI(bool v) { isDirectAPI_ = v; }
    bool isShowSimpleInfo() const { return isShowSimpleInfo_; }
    void setIsShowSimpleInfo(bool v) { isShowSimpleInfo_ = v; }
    // The user's own live room: never null; an empty room (no `rid`) when the user has none.
    std::shared_ptr<Room> room() const;
    void setRoom(std::shared_ptr<Room> room);   // null: the empty room

    SV_PROPERTY(QString, nickName2, setNickName2)
    SV_PROPERTY(QString, province, setProvince)
    SV_PROPERTY(QString, city, setCity)
    SV_PROPERTY(QString, birthday, setBirthday)
    SV_PROPERTY(QString, signature, setSignature)
    SV_PROPERTY(QString, defaultSign, setDefaultSign)
    SV_PROPERTY(QString, topicCount, setTopicCount)
    SV_PROPERTY(QString, fansCount, setFansCount)
    SV_PROPERTY(QString, followCount, setFollowCount)
    SV_PROPERTY(QString, favoriteCount, setFavoriteCount)
    SV_PROPERTY(QString, likedCount, setLikedCount)
    SV_PROPERTY(QString, listenedCount, setListenedCount)
    SV_PROPERTY(QString, picCount, setPicCount)
    SV_PROPERTY(QString, inviteCount, setInviteCount)
    SV_PROPERTY(QString, fans_img, setFans_img)
    SV_PROPERTY(QString, photo_img, setPhoto_img)
    SV_PROPERTY(QString, album_img, setAlbum_img)
    SV_PROPERTY(QString, fc_img, setFc_img)
    SV_PROPERTY(QString, hc_img, setHc_img)
    SV_PROPERTY(QString, favorite_img, setFavorite_img)
    SV_PROPERTY(QString, follow_img, setFollow_img)
    SV_PROPERTY(int, balance, setBalance)
    SV_PROPERTY(QString, auth, setAuth)
    SV_PROPERTY(fnd::Value, oAuthDict, setOAuthDict)
    SV_PROPERTY(std::vector<std::shared_ptr<Account>>, recentLikedUserList, setRecentLikedUserList)
    SV_PROPERTY(bool, is_new, setIs_new)
    SV_PROPERTY(QString, passwordNew, setPasswordNew)
    SV_PROPERTY(QString, mail, setMail)
    SV_PROPERTY(QString, sortKey, setSortKey)
    SV_PROPERTY(QString, giftvalue, setGiftvalue)
public:
    // Never validated on this side: always false.
    bool validate() const { return false; }
    SV_PROPERTY(QStringList, uploadImagesUrl, setUploadImagesUrl)

public:
    // The parser row's steps (installed into the "Account" row).
    static void parseAccount(ParseArgs &args);
    static void parseAccountRet(ParseArgs &args);

private:
    void readUser(const fnd::Value &user);
    void queuePhoto(const QString &path);
    void continueUploadPhoto();
    void sendImageData(const QString &path);

    std::shared_ptr<PhotoList> photoList_;

    mutable std::mutex mutex_;
    QString uid_ = QStringLiteral("0");
    QString userName_, nickName_, realNickName_, face_, faceSmall_, faceOriginal_, homeimage_;
    QString level_, levelName_, verification_, passMd5_, password_;
    int gender_ = 0;
    int isSingle_ = 0;
    int accountType_ = 0;
    int action_ = Refresh;
    mutable bool isAnonymous_ = true;
    bool isDirectAPI_ = false;
    bool isShowSimpleInfo_ = false;
    mutable std::shared_ptr<Room> room_;   // null stands for the empty room
};
