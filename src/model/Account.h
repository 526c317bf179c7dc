#pragma once
// The user model: the current user of the session and every other user the app shows. It is a
// server model (login, profile read, logout) and is kept in the session's account list.
//
// This holds the identity, login and profile fields the session and the request frame rely on;
// the remaining operations (registration, SNS binding, profile changes, album uploads) join it
// with the account screens.

#include "CacheCoding.h"
#include "RequestObj.h"

#include <QString>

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

    bool afterRequest(int status) override;

    // ---- fields ----
    void setUid(const QString &uid);
    QString userName() const;
    QString nickName() const;
    void setNickName(const QString &v);
    QString realNickName() const;
    QString face() const;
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
    fnd::Value roomDict() const;

    // The parser row's steps (installed into the "Account" row).
    static void parseAccount(ParseArgs &args);
    static void parseAccountRet(ParseArgs &args);

private:
    void readUser(const fnd::Value &user);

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
    fnd::Value room_;
};
