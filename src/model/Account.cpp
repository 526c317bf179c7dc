#include "Account.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "Crypto.h"
#include "StringMD5.h"
#include "QVMAPI.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "UserDefaults.h"

#include <QSet>

namespace {

const bool kStepsInstalled = BaseAPI::installSteps(QStringLiteral("Account"), &Account::parseAccount,
                                                    &Account::parseAccountRet);

void addAuth(ParseArgs &args) {
    const fnd::Value auth = args.api->authParam();
    for (const auto &e : auth.entries())
        args.request->postParameter.set(e.first, e.second);
}

void addDeviceToken(KURL &r) {
    const fnd::Value token = fnd::UserDefaults::standard().objectForKey(QStringLiteral("SVDeviceToken"));
    if (!token.isNull())
        r.postParameter.set("device_token", token.isString() ? token.toString() : token.description());
}

void addAddition(ParseArgs &args) {
    if (args.hasAddition && args.addition.isDictionary())
        for (const auto &e : args.addition.entries())
            args.request->postParameter.set(e.first, e.second);
}

}  // namespace

Account::Account(QObject *parent) : RequestObj(parent) {
    (void)kStepsInstalled;
    initWithUser(QStringLiteral("Anonymous"));
}

Account::~Account() { endRequests(); }

QString Account::passwordDigest(const QString &userName, const QString &password) {
    return md5::MD5StringLowercase(userName + md5::MD5StringLowercase(password));
}

void Account::initWithUser(const QString &name) {
    checkAndSetName(name);
    std::lock_guard lock(mutex_);
    uid_ = QStringLiteral("0");
    nickName_ = face_ = passMd5_ = QString();
    gender_ = isSingle_ = 0;
    action_ = Refresh;
}

void Account::checkAndSetName(const QString &name) {
    std::lock_guard lock(mutex_);
    userName_ = name;
    isAnonymous_ = verification_.isEmpty() || name.isEmpty();
}

bool Account::isAnonymous() const {
    Session *s = Session::sharedSession();
    Account *current = s ? s->account() : nullptr;
    if (current && current->uid() == uid()) {
        const bool anon = current->verification().isEmpty();
        isAnonymous_ = anon;
        return anon;
    }
    const QString name = userName();
    return name.isEmpty() || name == QLatin1String("Anonymous");
}

bool Account::isMe() const {
    Session *s = Session::sharedSession();
    return s && s->account() && s->account()->uid() == uid() && uid().toLongLong() > 0;
}

void Account::assignFrom(const Account &other) {
    if (&other == this)
        return;
    const fnd::Value dict = other.toDict();
    const QString digest = other.passMd5();
    const QString token = other.verification();
    fromDict(dict);
    std::lock_guard lock(mutex_);
    uid_ = dict.QVMStringForKey("uid").isNull() ? QStringLiteral("0") : dict.QVMStringForKey("uid");
    passMd5_ = digest;
    verification_ = token;
    faceSmall_ = other.face_small();
    faceOriginal_ = other.face_original();
    action_ = other.action();
}

QString Account::description() const {
    std::lock_guard lock(mutex_);
    return QStringLiteral("Account: uid=%1; userName=%2; nickName=%3; face=%4;").arg(uid_, userName_, nickName_, face_);
}

// ---- CacheCoding ----

QString Account::uid() const {
    std::lock_guard lock(mutex_);
    return uid_;
}

void Account::setUid(const QString &uid) {
    std::lock_guard lock(mutex_);
    uid_ = uid;
}

fnd::Value Account::toDict() const {
    std::lock_guard lock(mutex_);
    fnd::Value d = fnd::Value::dictionary();
    auto put = [&d](const char *key, const QString &v) {
        if (!v.isNull())
            d.set(key, v);
    };
    put("uid", uid_);
    put("username", userName_);
    put("nickname", nickName_);
    put("realnickname", realNickName_);
    put("face", face_);
    put("homeimage", homeimage_);
    d.setInteger(gender_, "gender");
    d.setInteger(isSingle_, "single");
    if (accountType_ != 0)
        d.setInteger(accountType_, "account_type");
    d.setString(verification_.isNull() ? fnd::Value() : fnd::Value(verification_), "verification");
    d.setString(level_.isNull() ? fnd::Value() : fnd::Value(level_), "level");
    d.setString(levelName_.isNull() ? fnd::Value() : fnd::Value(levelName_), "levelname");
    // A room that belongs to a family is not kept.
    if (room_.isDictionary() && room_.QVMStringForKey("fid").isEmpty())
        d.setDictionary(room_, "room");
    return d;
}

void Account::fromDict(const fnd::Value &dict) {
    if (!dict.isDictionary())
        return;
    {
        std::lock_guard lock(mutex_);
        uid_ = dict.value("uid").isNull() ? QStringLiteral("(null)") : dict.QVMStringForKey("uid");
        nickName_ = dict.QVMStringForKey("nickname");
        realNickName_ = dict.contains("realnickname") ? dict.QVMStringForKey("realnickname") : nickName_;
        face_ = dict.QVMStringForKey("face");
        homeimage_ = dict.QVMStringForKey("homeimage");
        gender_ = int(dict.integerForKey("gender"));
        isSingle_ = int(dict.integerForKey("single"));
        accountType_ = int(dict.integerForKey("account_type"));
        verification_ = dict.QVMStringForKey("verification");
        levelName_ = dict.QVMStringForKey("levelname");
        level_ = dict.QVMStringForKey("level");
        const fnd::Value room = dict.dictionaryForKey("room");
        room_ = room.isDictionary() && room.QVMStringForKey("fid").isEmpty() ? room : fnd::Value();
    }
    checkAndSetName(dict.QVMStringForKey("username"));
}

// ---- server operations ----

void Account::refresh(Session *) {
    setAction(Refresh);
    if (isDirectAPI())
        doAPI(QStringLiteral("api_url_static"));
    else if (isShowSimpleInfo())
        doAPI(QStringLiteral("content.user.simple_user_info"));
    else
        doAPI(QStringLiteral("content.user.info"));
}

void Account::login(Session *) {
    setAction(Login);
    fnd::Value addition = fnd::Value::dictionary();
    const QByteArray token = SessionDefaults::dataForKey(QStringLiteral("devtoken"), 0);
    if (!token.isEmpty())
        addition.set("devtoken", fnd::Value(token).description());
    doAPI(QStringLiteral("content.user.login"), addition);
}

void Account::logout() {
    setAction(Logout);
    doAPI(QStringLiteral("content.user.logout"));
}

bool Account::afterRequest(int status) {
    // Replaces the base hook: isStarted stays set until the next cancel or new context.
    if (status != 3)
        return false;
    setIsDirectAPI(false);
    Session *session = Session::sharedSession();
    switch (action()) {
    case Login:
    case Register:
    case Exchange:
        session->addAccount(this);
        break;
    case Refresh:
        if (isMe())
            session->addAccount(this);
        break;
    case 4:
    case 5:
    case ModifyProfile:
        session->removeAccount(uid());
        session->addAccount(this);
        break;
    case Logout:
        session->removeAccount(uid());
        break;
    default:
        break;
    }
    return false;
}

// ---- fields ----

#define SV_GETTER(name, member)                 \
    QString Account::name() const {             \
        std::lock_guard lock(mutex_);           \
        return member;                          \
    }
SV_GETTER(userName, userName_)
SV_GETTER(nickName, nickName_)
SV_GETTER(realNickName, realNickName_)
SV_GETTER(face, face_)
SV_GETTER(level, level_)
SV_GETTER(levelName, levelName_)
SV_GETTER(homeimage, homeimage_)
SV_GETTER(verification, verification_)
SV_GETTER(passMd5, passMd5_)
SV_GETTER(password, password_)
#undef SV_GETTER

QString Account::face_small() const {
    std::lock_guard lock(mutex_);
    return faceSmall_.isNull() ? face_ : faceSmall_;
}

QString Account::face_original() const {
    std::lock_guard lock(mutex_);
    return faceOriginal_.isNull() ? face_ : faceOriginal_;
}

fnd::Value Account::roomDict() const {
    std::lock_guard lock(mutex_);
    return room_;
}

void Account::setNickName(const QString &v) {
    std::lock_guard lock(mutex_);
    nickName_ = v;
}

void Account::setVerification(const QString &v) {
    std::lock_guard lock(mutex_);
    verification_ = v;
}

void Account::setPassMd5(const QString &v) {
    std::lock_guard lock(mutex_);
    passMd5_ = v;
}

void Account::setPassword(const QString &v) {
    std::lock_guard lock(mutex_);
    password_ = v;
}

// ---- parser row ----

void Account::parseAccount(ParseArgs &args) {
    auto *account = qobject_cast<Account *>(args.model);
    KURL *r = args.request;
    if (!account || !r)
        return;
    const QString &key = args.key;
    if (key == QLatin1String("content.user.info") || key == QLatin1String("content.user.simple_user_info")) {
        r->getParameter.set("mod", QStringLiteral("user"));
        r->getParameter.set("code", QStringLiteral("show"));
        r->getParameter.set("uid", account->uid());
        addAuth(args);
    } else if (key == QLatin1String("api_url_static")) {
        addAuth(args);
    } else if (key == QLatin1String("content.user.login")) {
        account->setPassMd5(passwordDigest(account->userName(), account->password()));
        r->getParameter.set("mod", QStringLiteral("user"));
        r->getParameter.set("code", QStringLiteral("show"));
        addAuth(args);
        r->postParameter.set("__API__[username]", account->userName());
        r->postParameter.set("__API__[password]", account->passMd5());
        addAddition(args);
        addDeviceToken(*r);
    } else if (key == QLatin1String("content.user.logout")) {
        addAuth(args);
        addDeviceToken(*r);
    }
}

void Account::readUser(const fnd::Value &user) {
    if (!user.isDictionary())
        return;
    setUid(user.QVMStringForKey("uid"));
    checkAndSetName(user.QVMStringForKey("username"));
    std::lock_guard lock(mutex_);
    nickName_ = user.QVMStringForKey("nickname");
    realNickName_ = nickName_;
    gender_ = int(user.integerForKey("gender"));
    isSingle_ = int(user.integerForKey("single"));
    face_ = user.QVMStringForKey("face");
    faceSmall_ = user.contains("face_small") ? user.QVMStringForKey("face_small") : face_;
    faceOriginal_ = user.contains("face_original") ? user.QVMStringForKey("face_original") : face_;
    homeimage_ = user.QVMStringForKey("homeimage");
    level_ = user.QVMStringForKey("level");
    levelName_ = user.QVMStringForKey("levelname");
    if (user.contains("full"))
        nickName_ = user.QVMStringForKey("full");
    const fnd::Value room = user.dictionaryForKey("room");
    if (room.isDictionary())
        room_ = room;
}

void Account::parseAccountRet(ParseArgs &args) {
    auto *account = qobject_cast<Account *>(args.model);
    if (!account)
        return;
    const QString &key = args.key;
    static const QSet<QString> userKeys = {"content.user.info", "content.user.simple_user_info", "content.user.login",
                                           "api_get_user_list", "content.common.exchange", "content.user.modify",
                                           "content.user.bind", "content.user.unbind", "xxxx", "api_url_static"};
    if (!userKeys.contains(key))
        return;
    // A reply whose "result" is not an object leaves the account as it was.
    const fnd::Value user = key == QLatin1String("api_get_user_list") ? args.dict : args.dict.dictionaryForKey("result");
    account->readUser(user);
    if (key == QLatin1String("content.common.exchange"))
        account->setPassMd5(user.QVMStringForKey("password"));
}
