/*
 * Holds one user's identity, profile and room, and runs the server operations on them. An
 * operation records its action and calls doAPI with a key; parseAccount fills the request for that
 * key, parseAccountRet reads the reply into the fields, and afterRequest updates the session
 * according to the action. A new operation therefore needs its key handled in the parsers and its
 * action considered in afterRequest. mutex_ guards the identity, face, level and room fields, and
 * helpers that lock it themselves are called outside it. Photo batches run as a chain in which the
 * end of one upload queues the next.
 */
#include "Account.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "Crypto.h"
#include "StringMD5.h"
#include "QVMAPI.h"
#include "SecretStore.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "UserDefaults.h"

#include "AppLog.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "Files.h"
#include "ModelFactory.h"
#include "ModelSupport.h"
#include "ParamList.h"
#include "PhotoList.h"
#include "Room.h"
#include "SongContext.h"
#include "StringCustom.h"

#include <QPointer>
#include <QSet>

namespace {

// The room's password lives in the secret store, never in the cache form that goes to the user
// defaults. A record that carries one (a reply, or an account record older than the store)
// updates the store; a record without one gets the kept password back.
QString roomSecretName(const QString &uid) { return QStringLiteral("account.room.password.") + uid; }

// An empty password in the record still counts as one and overwrites the kept value; the stored
// one comes back just when the key is absent. If the store has nothing either, room.password stays
// as the caller filled it.
void keepRoomPassword(const QString &uid, const fnd::Value &record, Room &room) {
    if (record.contains(QStringLiteral("password"))) {
        room.password = record.QVMStringForKey(QStringLiteral("password"));
        SecretStore::setValue(roomSecretName(uid), room.password);
    } else if (const QString kept = SecretStore::value(roomSecretName(uid)); !kept.isNull())
        room.password = kept;
}

// A room record names its room by a text or number id; one without (no id, or a list or an object
// where the id belongs) is no room the account can use, whatever else it holds.
bool namesARoom(const fnd::Value &record) {
    // A numeric id passes whatever its value, so 0 names a room here while an empty text does not.
    const fnd::Value &rid = record.value(QStringLiteral("rid"));
    return record.isDictionary() && (rid.isNumber() || (rid.isString() && !rid.toString().isEmpty()));
}

// The user's own room arrives in a user record filled as an edited room is.
const QString kRoomRecordKey = QStringLiteral("content.live.edit");

// One hook serves the whole process. It is built on the first call, so it can be set or read
// without depending on the order in which static objects are initialised.
std::function<void(Account *, const fnd::Value &)> &finishedHook() {
    static std::function<void(Account *, const fnd::Value &)> hook;
    return hook;
}

// The initialiser is there for its side effect: it registers both parser functions under the name
// "Account". The bool itself is not tested in this code.
const bool kStepsInstalled = BaseAPI::installSteps(QStringLiteral("Account"), &Account::parseAccount,
                                                    &Account::parseAccountRet);

void addAuth(ParseArgs &args) {
    const fnd::Value auth = args.api->authParam();
    for (const auto &e : auth.entries())
        args.request->postParameter.set(e.first, e.second);
}

// A stored token that is not text is sent as its textual description; without a stored token the
// field is left out.
void addDeviceToken(KURL &r) {
    const fnd::Value token = fnd::UserDefaults::standard().objectForKey(QStringLiteral("SVDeviceToken"));
    if (!token.isNull())
        r.postParameter.set("device_token", token.isString() ? token.toString() : token.description());
}

// Entries overwrite form fields of the same name that are already set, so the place of this call
// among the others in parseAccount decides which value wins.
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

// The user name is part of the digest, so a digest made under one name does not fit another and
// has to be computed again after a name or password change.
QString Account::passwordDigest(const QString &userName, const QString &password) {
    return md5::MD5StringLowercase(userName + md5::MD5StringLowercase(password));
}

// Reuses the reply parser without a request. The list key tells parseAccountRet that the record
// itself is the user, not an object under "result". A record holding "error" takes the error path
// and fills in no profile.
std::shared_ptr<Account> Account::fromUserRecord(const fnd::Value &user) {
    auto account = ModelFactory::make<Account>();
    ParseArgs args;
    args.key = QStringLiteral("api_get_user_list");
    args.model = account.get();
    args.dict = user;
    args.dictForm = true;
    parseAccountRet(args);
    return account;
}

// checkAndSetName takes mutex_ itself, so it runs before the lock below. The token in
// verification_ is not reset here.
void Account::initWithUser(const QString &name) {
    checkAndSetName(name);
    std::lock_guard lock(mutex_);
    uid_ = QStringLiteral("0");
    nickName_ = face_ = passMd5_ = QString();
    gender_ = isSingle_ = 0;
    action_ = Refresh;
    room_.reset();   // an empty room, made when first asked for
    m_giftvalue = QStringLiteral("");   // the empty text, not none
}

// isAnonymous_ is derived from the token held at this moment, so a caller that brings a new token
// has to store it first, as fromDict does.
void Account::checkAndSetName(const QString &name) {
    std::lock_guard lock(mutex_);
    userName_ = name;
    isAnonymous_ = verification_.isEmpty() || name.isEmpty();
}

// For the signed-in user's uid the session account's token decides, not this object's. A copy with
// uid 42 and no token is thus not anonymous while the session's account 42 has one. For any other
// uid the name alone decides.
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

// The test for a positive number rules out the "0" of a fresh account and the "(null)" that
// fromDict stores for a missing uid, since both convert to 0; two anonymous accounts with equal
// uids are therefore not "me".
bool Account::isMe() const {
    Session *s = Session::sharedSession();
    return s && s->account() && s->account()->uid() == uid() && uid().toLongLong() > 0;
}

// Copies through the cache form and then lays over what that form lacks: the password digest, the
// small and original faces, the action and the room object. A field added to the class travels
// along only if it is in toDict and fromDict or is carried separately here. Both accounts share
// one Room afterwards, so a change made through either shows in both.
void Account::assignFrom(const Account &other) {
    if (&other == this)
        return;
    const fnd::Value dict = other.toDict();
    const QString digest = other.passMd5();
    const QString token = other.verification();
    // The same room object: the cache form keeps only part of it.
    std::shared_ptr<Room> room;
    {
        std::lock_guard otherLock(other.mutex_);
        room = other.room_;
    }
    // Everything of the other account is read before this one's lock is taken: holding both
    // would lock them in opposite orders when two accounts are copied into each other.
    const QString faceSmall = other.face_small();
    const QString faceOriginal = other.face_original();
    const auto action = other.action();
    fromDict(dict);
    std::lock_guard lock(mutex_);
    // fromDict has turned a missing uid into "(null)"; a copied account gets "0" instead, the
    // value initWithUser uses.
    uid_ = dict.QVMStringForKey("uid").isNull() ? QStringLiteral("0") : dict.QVMStringForKey("uid");
    passMd5_ = digest;
    verification_ = token;
    faceSmall_ = faceSmall;
    faceOriginal_ = faceOriginal;
    action_ = action;
    room_ = std::move(room);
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

// Null texts are left out while empty ones are written. The password, its digest and the small and
// original faces are not part of this form. For a family room no "room" key is written, and
// fromDict then ends with no room, just as it does for the empty dictionary written when there is
// none.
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
    // The profile texts travel with the account, so the session's copy (and the editor opened
    // from it) shows what was saved rather than empty fields a later save would send back.
    put("signature", m_signature);
    put("province", m_province);
    put("city", m_city);
    put("birthday", m_birthday);
    d.setInteger(gender_, "gender");
    d.setInteger(isSingle_, "single");
    if (accountType_ != 0)
        d.setInteger(accountType_, "account_type");
    d.setString(verification_.isNull() ? fnd::Value() : fnd::Value(verification_), "verification");
    d.setString(level_.isNull() ? fnd::Value() : fnd::Value(level_), "level");
    d.setString(levelName_.isNull() ? fnd::Value() : fnd::Value(levelName_), "levelname");
    // A room that belongs to a family is not kept.
    if (!room_)
        d.setDictionary(fnd::Value::dictionary(), "room");
    else if (room_->fid.isEmpty())
        d.setDictionary(room_->toDict(), "room");
    return d;
}

// Replaces the fields it reads even where the record lacks them, unlike readUser, which keeps
// several old values. The room is built and its password fetched before the lock is taken, so
// mutex_ is not held during the access to the secret store.
void Account::fromDict(const fnd::Value &dict) {
    if (!dict.isDictionary())
        return;
    const QString uid = dict.value("uid").isNull() ? QStringLiteral("(null)") : dict.QVMStringForKey("uid");
    std::shared_ptr<Room> room;   // none: the empty room
    const fnd::Value stored = dict.dictionaryForKey("room");
    // Applies the same rule as toDict: a stored room with a family id is dropped, even if the
    // record carries one.
    if (namesARoom(stored) && stored.QVMStringForKey("fid").isEmpty()) {
        room = ModelFactory::make<Room>();
        room->fromStoredDict(stored);
        keepRoomPassword(uid, stored, *room);
    }
    {
        std::lock_guard lock(mutex_);
        uid_ = uid;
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
        room_ = std::move(room);
    }
    m_signature = dict.QVMStringForKey("signature");
    m_province = dict.QVMStringForKey("province");
    m_city = dict.QVMStringForKey("city");
    m_birthday = dict.QVMStringForKey("birthday");
    // Comes last because it takes mutex_ itself and works out isAnonymous_ from the verification_
    // stored above.
    checkAndSetName(dict.QVMStringForKey("username"));
}

// ---- server operations ----

void Account::refresh(Session *) {
    // The direct flag outranks the simple-info flag. Whichever key is chosen, the reply ends up in
    // readUser.
    setAction(Refresh);
    if (isDirectAPI())
        doAPI(ModelSupport::kStaticKey);
    else if (isShowSimpleInfo())
        doAPI(QStringLiteral("content.user.simple_user_info"));
    else
        doAPI(QStringLiteral("content.user.info"));
}

// userName and password must be set beforehand: parseAccount computes the digest from them while
// it builds the request. The stored device token is added just when there is one.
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

// Status 3 takes the success path and 4 the failure path; any other status merely clears the
// started flag. Each path returns false, which queuePhoto relies on when it reports an unreadable
// photo: on false it goes on to set the context's status.
bool Account::afterRequest(int status) {
    // The request is over whatever the outcome: screens read isStarted to know one is running.
    setIsStarted(false);
    if (status == 4) {
        if (action() == UploadPhoto) {
            appLog(QStringLiteral("Error Account Account_Action_UploadPhoto"));
            // A failed photo does not end the batch; the next one is queued just as after a
            // success.
            continueUploadPhoto();
        }
        return false;
    }
    if (status != 3)
        return false;
    // The direct flag is cleared after a success, so the next refresh goes back to the ordinary
    // keys. A failure returns earlier and leaves the flag set.
    setIsDirectAPI(false);
    Session *session = Session::sharedSession();
    switch (action()) {
    case Login:
    case Register:
    case Exchange:
        session->addAccount(this);
        break;
    case Refresh:
        // Refreshing another user's profile must not add that user to the session.
        if (isMe())
            session->addAccount(this);
        break;
    case 4:
    case 5:
    case ModifyProfile: {
        // The reply names the user but carries neither his token nor his password digest: the
        // signed-in user keeps his, or every later call of his would go out unsigned.
        const Account *current = session->account();
        // Token and digest are taken over before removeAccount below, while the session still
        // holds the current account. Values this account already has are kept.
        if (current && current->uid() == uid()) {
            if (verification().isEmpty())
                setVerification(current->verification());
            if (passMd5().isEmpty())
                setPassMd5(current->passMd5());
        }
        session->removeAccount(uid());
        session->addAccount(this);
        break;
    }
    case UploadPhoto:
        logIfMask4("Account upload photo finished");
        continueUploadPhoto();
        break;
    case Logout: {
        // The uid is copied first, so the secret removed below belongs to the logged-out user even
        // if the removal changes this account.
        const QString who = uid();
        session->removeAccount(who);
        // Nothing of a logged-out user stays behind: the room's password goes with the account.
        SecretStore::remove(roomSecretName(who));
        break;
    }
    default:
        break;
    }
    // Runs after every status 3, whatever the action, and after the session has been updated.
    // m_oAuthDict is the last "authStr" object that readUser saw, so it can stem from an earlier
    // reply than this one.
    if (auto &hook = finishedHook())
        hook(this, m_oAuthDict);
    return false;
}

// ---- fields ----

#define SV_GETTER(name, member)                 \
    QString Account::name() const {             \
        std::lock_guard lock(mutex_);           \
        return member;                          \
    }
// Each getter returns its own QString made under the lock, so the caller can go on using it while
// another thread sets the field.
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
    // The fallback applies to null only; a small face that is empty but not null is returned as it
    // is. face_original follows the same rule.
    return faceSmall_.isNull() ? face_ : faceSmall_;
}

QString Account::face_original() const {
    std::lock_guard lock(mutex_);
    return faceOriginal_.isNull() ? face_ : faceOriginal_;
}

// Creation happens under the lock, so callers on two threads get the same object. The pointer is
// shared: what a caller changes in the room changes the account's room.
std::shared_ptr<Room> Account::room() const {
    std::lock_guard lock(mutex_);
    // Most accounts (people lists, likers) never show a room: the empty one is made on demand.
    if (!room_)
        room_ = ModelFactory::make<Room>();
    return room_;
}

void Account::setRoom(std::shared_ptr<Room> room) {
    std::lock_guard lock(mutex_);
    room_ = std::move(room);
}

void Account::setFace(const QString &v) {
    std::lock_guard lock(mutex_);
    face_ = v;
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
    fnd::Value &q = r->getParameter;
    auto set = [](fnd::Value &dict, const char *name, const QString &v) {
        // A value that is none removes its key.
        if (v.isNull())
            dict.remove(QLatin1String(name));
        else
            dict.set(QLatin1String(name), v);
    };
    // The image bytes of "img_path" travel as a file part, not as a form field.
    auto imagePart = [&](const char *field) {
        // A missing field adds no file part, while a value that is not binary data, such as a
        // text, adds a part with no bytes.
        const fnd::Value img = args.addition.value(QLatin1String(field));
        if (!img.isNull()) {
            KPostContent part;
            part.file_name = QStringLiteral("file.png");
            part.data = img.isData() ? img.toData() : QByteArray();
            r->postBinaryParamter[QLatin1String(field)] = part;
        }
    };
    auto additionWithout = [&](const char *field) {
        if (!args.hasAddition || !args.addition.isDictionary())
            return;
        for (const auto &e : args.addition.entries())
            if (e.first != QLatin1String(field))
                r->postParameter.set(e.first, e.second);
    };
    if (key == QLatin1String("content.user.info") || key == QLatin1String("content.user.simple_user_info")) {
        q.set("mod", QStringLiteral("user"));
        q.set("code", QStringLiteral("show"));
        set(q, "uid", account->uid());
        addAuth(args);
    } else if (key == ModelSupport::kStaticKey) {
        addAuth(args);
    } else if (key == QLatin1String("content.common.register")) {
        q.set("mod", QStringLiteral("public"));
        q.set("code", QStringLiteral("register2"));
        addAuth(args);
        // The additions go in first, so the account's own email, username and password replace
        // entries of the same name, and a null one removes the entry. The nickname differs: if the
        // account has none, one from the additions survives.
        addAddition(args);
        set(r->postParameter, "email", account->mail());
        set(r->postParameter, "username", account->userName());
        set(r->postParameter, "password", account->password());
        if (!account->nickName().isNull())
            r->postParameter.set("nickname", account->nickName());
    } else if (key == QLatin1String("content.user.login")) {
        // The digest is made and stored on the account here, before the server has answered,
        // because the form below reads it back through passMd5.
        account->setPassMd5(passwordDigest(account->userName(), account->password()));
        q.set("mod", QStringLiteral("user"));
        q.set("code", QStringLiteral("show"));
        addAuth(args);
        r->postParameter.set("__API__[username]", account->userName());
        r->postParameter.set("__API__[password]", account->passMd5());
        // The additions come after the credentials here, the reverse of registration, so an
        // addition with the same name would win.
        addAddition(args);
        addDeviceToken(*r);
    } else if (key == QLatin1String("content.user.modify")) {
        q.set("mod", QStringLiteral("user"));
        q.set("code", QStringLiteral("modify"));
        addAuth(args);
        additionWithout("img_path");
        imagePart("img_path");
    } else if (key == QLatin1String("content.album.user_addimage")) {
        q.set("type", QStringLiteral("add_image"));
        addAuth(args);
        additionWithout("file");
        imagePart("file");
    } else if (key == QLatin1String("content.user.homeimage")) {
        addAuth(args);
        additionWithout("img_path");
        imagePart("img_path");
    } else if (key == QLatin1String("content.user.uploadVideoCaptureImage")) {
        set(q, "rid", args.addition.QVMStringForKey("rid"));
        set(q, "nickname", account->nickName());
        set(q, "uid", account->uid());
        // "rid" goes out twice, in the query and in the form, because additionWithout leaves out
        // just "img_path".
        addAuth(args);
        additionWithout("img_path");
        imagePart("img_path");
    } else if (key == QLatin1String("content.common.exchange")) {
        q.set("mod", QStringLiteral("public"));
        q.set("code", QStringLiteral("exchange2"));
        if (!account->nickName().isNull())
            q.set("nickname", account->nickName());
        addAuth(args);
        addAddition(args);
        addDeviceToken(*r);
    } else if (key == QLatin1String("content.user.bind") || key == QLatin1String("content.user.unbind") ||
               key == QLatin1String("xxxx")) {
        // Bind, unbind and bindMaster share this branch. "xxxx" is the key bindMaster uses, and it
        // alone goes to the "public" module.
        q.set("mod", key == QLatin1String("xxxx") ? QStringLiteral("public") : QStringLiteral("user"));
        q.set("code", key == QLatin1String("content.user.bind")     ? QStringLiteral("bind")
                      : key == QLatin1String("content.user.unbind") ? QStringLiteral("unbind")
                                                                    : QStringLiteral("bindmaster"));
        addAuth(args);
        addAddition(args);
    } else if (key == QLatin1String("content.user.logout")) {
        addAuth(args);
        addDeviceToken(*r);
    } else if (key == QLatin1String("content.level.userdetail")) {
        set(q, "uid", account->uid());
        // The auth entries go into the query instead of the form, because getLevelWebViewUrl
        // returns the string doAPI gives back, and a URL cannot carry form fields.
        for (const auto &e : args.api->authParam().entries())
            q.set(e.first, e.second);
    } else if (key == QLatin1String("content.level.levelimg")) {
        if (args.addition.isDictionary())
            for (const auto &e : args.addition.entries())
                q.set(e.first, e.second);
    }
}

// Takes over a user record from the server. Most fields become null when the record lacks them,
// but those behind a present check keep their old value. A record without a room object leaves the
// room alone, whereas fromDict would drop it. Neither the token nor the password digest is read
// here, which is why afterRequest and parseAccountRet look after them.
void Account::readUser(const fnd::Value &user) {
    if (!user.isDictionary())
        return;
    const QString uid = user.QVMStringForKey("uid");
    // A room object in the record replaces the account's room; one that names no room empties it.
    const fnd::Value roomRecord = user.dictionaryForKey("room");
    std::shared_ptr<Room> room;
    if (namesARoom(roomRecord)) {
        room = Room::fromRecord(kRoomRecordKey, roomRecord);
        keepRoomPassword(uid, roomRecord, *room);
    }
    setUid(uid);
    checkAndSetName(user.QVMStringForKey("username"));
    auto present = [&user](const char *key) { return user.contains(QLatin1String(key)); };
    auto text = [&user](const char *key) { return user.QVMStringForKey(QLatin1String(key)); };
    {
        std::lock_guard lock(mutex_);
        nickName_ = text("nickname");
        if (!nickName_.isNull())
            nickName_ = custom::replaceEmojiBin(nickName_);
        // The real name is saved before "full" may replace the shown one: with nickname "Ann" and
        // full "Ann Lee", realNickName_ is "Ann" and nickName_ is "Ann Lee".
        realNickName_ = nickName_;
        gender_ = int(user.integerForKey("gender"));
        isSingle_ = int(user.integerForKey("single"));
        face_ = text("face");
        // The fallback depends on the key being present and not on its value, so an empty
        // "face_small" is stored as empty and does not turn into the normal face.
        faceSmall_ = present("face_small") ? text("face_small") : face_;
        faceOriginal_ = present("face_original") ? text("face_original") : face_;
        homeimage_ = text("homeimage");
        level_ = text("level");
        levelName_ = text("levelname");
        if (present("full"))
            nickName_ = text("full");
        if (roomRecord.isDictionary())
            room_ = std::move(room);
    }
    m_nickName2 = text("sv_nickname");
    m_province = text("province");
    m_city = text("city");
    m_topicCount = text("topic_count");
    m_fansCount = text("fans_count");
    m_followCount = text("follow_count");
    if (present("topic_favorite_count"))
        m_favoriteCount = text("topic_favorite_count");
    if (present("liked_count"))
        m_likedCount = text("liked_count");
    if (present("listened_count"))
        m_listenedCount = text("listened_count");
    const QString sign = text("signature");
    m_signature = sign.isNull() ? sign : custom::replaceEmojiBin(sign);
    if (present("default_signature"))
        m_defaultSign = text("default_signature");
    if (present("pic_count"))
        m_picCount = text("pic_count");
    if (present("invite_count"))
        m_inviteCount = text("invite_count");
    const fnd::Value oauth = user.value("authStr");
    // Kept for the hook in afterRequest; a record without such an object leaves the previous one
    // in place.
    if (oauth.isDictionary())
        m_oAuthDict = oauth;
    m_fans_img = text("fans_img");
    m_photo_img = text("photo_img");
    m_album_img = text("album_img");
    m_fc_img = text("fc_img");
    m_hc_img = text("hc_img");
    m_favorite_img = text("favorite_img");
    m_follow_img = text("follow_img");
    m_birthday = text("birthday");
    // A profile reply carries no balance: the balance the coin service gave stays.
    if (present("balance"))
        m_balance = int(user.integerForKey("balance"));
    m_auth = text("auth");
    const fnd::Value likes = user.arrayForKey("recent_like");
    // An empty or missing list keeps the likers from before. Each entry goes through this same
    // method, so a liker's own room and likers are read too if the entry holds them.
    if (likes.isArray() && likes.count() > 0) {
        m_recentLikedUserList.clear();
        for (const fnd::Value &e : likes.items()) {
            auto liker = ModelFactory::make<Account>();
            liker->readUser(e);
            m_recentLikedUserList.push_back(liker);
        }
    }
}

// An "error" entry ends the parsing for every key before any field is read. After that the key
// decides where the useful part lies: a single value, a photo reply or a user record.
void Account::parseAccountRet(ParseArgs &args) {
    auto *account = qobject_cast<Account *>(args.model);
    if (!account)
        return;
    const fnd::Value &d = args.dict;
    if (d.contains("error")) {
        BaseAPI::dealWithNormalError(account, d);
        appLog(QStringLiteral("Account parse error: %1").arg(account->error().description()));
        return;
    }
    const QString &key = args.key;
    if (key == QLatin1String("content.user.homeimage")) {
        std::lock_guard lock(account->mutex_);
        account->homeimage_ = d.dictionaryForKey("result").QVMStringForKey("homeimage");
        return;
    }
    if (key == QLatin1String("content.user.uploadVideoCaptureImage"))
        return;
    if (key == QLatin1String("content.common.register")) {
        // "result" is a plain value here, not an object: the new uid, or an error number when
        // below 1. A result of 1234 makes the uid "1234" and stores the digest; a result of 0 sets
        // error 0 and leaves the digest alone.
        const fnd::Value &v = d.value("result");
        const QString uid = v.isNull() ? QStringLiteral("(null)") : (v.isString() ? v.toString() : v.description());
        account->setUid(uid);
        const qint64 n = d.integerForKey("result");
        if (n < 1)
            account->setError(ContextError::errorFromNumber(int(n)));
        else
            account->setPassMd5(passwordDigest(account->userName(), account->password()));
        return;
    }
    if (key == QLatin1String("content.album.user_addimage")) {
        account->photoList()->fillFromReply(key, d);
        appLog(QStringLiteral("APIKey_UserUploadPhoto ret %1").arg(QString::fromUtf8(d.toJson().left(512))));
        return;
    }
    // The keys whose replies carry a user record. Replies to other keys, such as logout, stop at
    // the check below and change no field.
    static const QSet<QString> userKeys = {"content.user.info", "content.user.simple_user_info", "content.user.login",
                                           "api_get_user_list", "content.common.exchange", "content.user.modify",
                                           "content.user.bind", "content.user.unbind", "xxxx", ModelSupport::kStaticKey};
    if (!userKeys.contains(key))
        return;
    // "new" stands beside "result" in the reply, so it is read from the outer object.
    if (key == QLatin1String("content.common.exchange"))
        account->setIs_new(d.boolForKey("new"));
    // A reply whose "result" is not an object leaves the account as it was.
    const fnd::Value user = key == QLatin1String("api_get_user_list") ? d : d.dictionaryForKey("result");
    account->readUser(user);
    if (key == QLatin1String("content.common.exchange")) {
        // The exchange request is built without a password, so there is nothing to compute a
        // digest from; the value in the reply is stored as it comes.
        account->setPassMd5(user.QVMStringForKey("password"));
    } else if (key == QLatin1String("content.user.modify")) {
        // Runs after readUser, so the digest is built with the user name from the reply. Without a
        // new password the existing digest stays.
        if (!account->passwordNew().isEmpty())
            account->setPassMd5(passwordDigest(account->userName(), account->passwordNew()));
        appLog(QStringLiteral("修改profile成功"));
    }
}

// ---- further operations ----

namespace {

// One photo at a time for the whole process.
fnd::SerialQueue &photoQueue() {
    // Never deleted, so blocks still waiting while the program exits do not meet a destroyed
    // queue.
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("photo"));
    return *queue;
}

// For a type that typeToString does not know, such as 4, the "type" entry is left out instead of
// being sent empty.
fnd::Value snsAddition(const QString &snsUid, int type) {
    fnd::Value add = fnd::Value::dictionary();
    add.set("qvm_uid", snsUid);
    add.set("qvm_uid_encrpt", md5::MD5StringLowercase(snsUid));
    const QString t = Account::typeToString(type);
    if (!t.isNull())
        add.set("type", t);
    return add;
}

void addStoredToken(fnd::Value &add) {
    const QByteArray token = Account::devToken();
    if (!token.isEmpty())
        add.set("devtoken", fnd::Value(token).description());
}

}  // namespace

// Replaces the previous hook for all accounts; an empty function switches it off, since
// afterRequest tests it before the call.
void Account::setAPIFinishedHook(std::function<void(Account *, const fnd::Value &)> hook) {
    finishedHook() = std::move(hook);
}

QString Account::typeToString(int type) {
    switch (type) {
    case 1: return QStringLiteral("qq_login");
    case 2: return QStringLiteral("qq");
    case 3: return QStringLiteral("sina");
    case 6: return QStringLiteral("renren");
    default: return QString();
    }
}

QByteArray Account::devToken() { return SessionDefaults::dataForKey(QStringLiteral("devtoken"), 0); }

void Account::setDevToken(const QByteArray &token) {
    SessionDefaults::setObject(token.isNull() ? fnd::Value() : fnd::Value(token), QStringLiteral("devtoken"), 0);
}

// Carries over the name and uid alone; assignFrom is the fuller copy. The uid is set second
// because initWithUser resets it to "0".
std::shared_ptr<Account> Account::copy() const {
    auto a = ModelFactory::make<Account>();
    a->initWithUser(userName());
    a->setUid(uid());
    return a;
}

// Made on first use and held by the account, so the raw pointer is good only while the account
// lives. Uploads, listing and removal all work on this one list.
PhotoList *Account::photoList() {
    if (!photoList_)
        photoList_ = ModelFactory::make<PhotoList>();
    return photoList_.get();
}

void Account::regis(Session *) {
    setAction(Register);
    doAPI(QStringLiteral("content.common.register"));
}

void Account::regis(Session *, int type, const QString &snsUid, const QString &token, const fnd::Value &other) {
    setAction(Register);
    fnd::Value add = other.isDictionary() ? other : fnd::Value::dictionary();
    // With a null snsUid this is an ordinary registration with extra fields: type and token are
    // then ignored. An empty but non-null id still takes the branch.
    if (!snsUid.isNull()) {
        ParamList::merge(add, snsAddition(snsUid, type));
        setAccount_type(type);
        if (!token.isNull())
            add.set("token", token);
        addStoredToken(add);
    }
    doAPI(QStringLiteral("content.common.register"), add);
}

// Signs in with an id and token from another service. On success the reply is read as a user
// record, and afterRequest adds the account to the session as it does after a login.
void Account::exchange(Session *, int type, const QString &snsUid, const QString &token) {
    setAction(Exchange);
    setAccount_type(type);
    fnd::Value add = snsAddition(snsUid, type);
    if (!token.isNull())
        add.set("token", token);
    addStoredToken(add);
    doAPI(QStringLiteral("content.common.exchange"), add);
}

void Account::bindSNS(const QString &snsUid, int type, const QString &oAuthStr) {
    setAction(Bind);
    setAccount_type(type);
    fnd::Value add = snsAddition(snsUid, type);
    if (!oAuthStr.isNull())
        add.set("auth", oAuthStr);
    doAPI(QStringLiteral("content.user.bind"), add);
}

void Account::unbindSNS(const QString &snsUid, int type) {
    setAction(Unbind);
    setAccount_type(type);
    doAPI(QStringLiteral("content.user.unbind"), snsAddition(snsUid, type));
}

// Sends the type without any user id from the other service, unlike bindSNS and unbindSNS.
void Account::bindMaster(int type) {
    setAction(BindMaster);
    setAccount_type(type);
    fnd::Value add = fnd::Value::dictionary();
    const QString t = typeToString(type);
    if (!t.isNull())
        add.set("type", t);
    doAPI(QStringLiteral("xxxx"), add);
}

// An image under "img_path" leaves as a file part and the other entries as form fields. For a
// password change passwordNew must be set as well, since the digest is renewed from it when the
// reply arrives.
void Account::modifyProfile(Session *, const fnd::Value &fields) {
    setAction(ModifyProfile);
    doAPI(QStringLiteral("content.user.modify"), fields.isDictionary() ? fields : fnd::Value::dictionary());
}

void Account::modifyBackgroundImageProfile(Session *, const fnd::Value &fields) {
    // Shares its action with modifyProfile, so a success also puts the account into the session
    // again, although the reply sets nothing but homeimage_.
    setAction(ModifyProfile);
    doAPI(QStringLiteral("content.user.homeimage"), fields.isDictionary() ? fields : fnd::Value::dictionary());
}

void Account::uploadVideoCaptureImage(Session *, const fnd::Value &fields, const QString &rid) {
    // A non-null rid replaces one in the fields; parseAccount reads it back from there for the
    // query.
    fnd::Value add = fields.isDictionary() ? fields : fnd::Value::dictionary();
    if (!rid.isNull())
        add.set("rid", rid);
    doAPI(QStringLiteral("content.user.uploadVideoCaptureImage"), add);
}

void Account::uploadPhoto(Session *, const QByteArray &data) {
    setAction(UploadPhoto);
    photoList()->reset();
    fnd::Value add = fnd::Value::dictionary();
    add.set("file", fnd::Value(data));
    doAPI(QStringLiteral("content.album.user_addimage"), add);
}

// Starts the first photo only; each finished or failed one makes afterRequest call
// continueUploadPhoto. With a, b and c, a failure of a drops a and queues b. The list's first
// entry is thus the photo in progress, and a new call replaces the whole list.
void Account::uploadPhotoes(Session *, const QStringList &paths) {
    setAction(UploadPhoto);
    photoList()->reset();
    m_uploadImagesUrl = paths;
    if (!paths.isEmpty())
        queuePhoto(paths.first());
}

// The file is read on the photo queue and everything that touches the account happens back on the
// main thread, where the QPointer shows whether it still exists.
void Account::queuePhoto(const QString &path) {
    QPointer<Account> self(this);
    photoQueue().async([self, path] {
        logIfMask4("fileUrl is %s", qUtf8Printable(path));
        QByteArray bytes;
        // A picked photo is a few megabytes; anything beyond the cap is not read into memory
        // and fails on its own like an unreadable one.
        constexpr std::int64_t kMaxPhotoBytes = 32ll << 20;
        const std::int64_t size = fnd::files::size(path);
        // The cap is 32 * 1048576 = 33554432 bytes. The size is checked again on the bytes read,
        // because the file can change between the two steps.
        const bool ok = size > 0 && size <= kMaxPhotoBytes && fnd::files::readAll(path, &bytes) && !bytes.isEmpty() &&
                        bytes.size() <= kMaxPhotoBytes;
        fnd::mainAsync([self, path, ok, bytes] {
            if (!self)
                return;
            if (!ok) {
                // A photo that cannot be read fails on its own; the batch goes on.
                self->setError(ContextError::errorFromNumber(116));
                // No request ran, so nothing else would report the end: afterRequest is called by
                // hand to move the batch on, then the context's observers are told through status
                // 4. The error is set before both, so it is in place when they look.
                if (!self->afterRequest(4) && self->context())
                    self->context()->setStatus(4);
                return;
            }
            fnd::Value add = fnd::Value::dictionary();
            add.set("file", fnd::Value(bytes));
            self->doAPI(QStringLiteral("content.album.user_addimage"), add);
        });
    });
}

// An upload through uploadPhoto with no batch finds the list empty and stops here. The next photo
// is queued, not read on the spot, so a run of unreadable files does not nest calls ever deeper.
void Account::continueUploadPhoto() {
    if (m_uploadImagesUrl.isEmpty())
        return;
    logIfMask4("strImg is %s", qUtf8Printable(m_uploadImagesUrl.first()));
    m_uploadImagesUrl.removeFirst();
    if (!m_uploadImagesUrl.isEmpty())
        queuePhoto(m_uploadImagesUrl.first());
}

void Account::getPhotos(QObject *observer, fnd::Observable::Handler handler, void *context) {
    PhotoList *list = photoList();
    list->setUid(uid());
    // The order matters: the context must exist before an observer can be added, and the observer
    // must be in place before refresh starts, or it could miss a status change. removePhoto keeps
    // the same order.
    list->allocContext(Session::sharedSession());
    list->context()->addObserver(observer, QStringLiteral("status"), std::move(handler), context);
    list->refresh();
}

void Account::removePhoto(const QString &pid, QObject *observer, fnd::Observable::Handler handler, void *context) {
    PhotoList *list = photoList();
    list->allocContext(Session::sharedSession());
    list->context()->addObserver(observer, QStringLiteral("status"), std::move(handler), context);
    list->removePhoto(pid);
}

// The result is the string doAPI returns, built from the query parseAccount fills; no action is
// recorded. A size other than 0, 1 or 2 is sent as an empty text, and "lid" is left out while the
// level is unknown.
QString Account::getLevelImage(int size, bool isGroup) {
    fnd::Value add = fnd::Value::dictionary();
    add.set("size", size == 0   ? QStringLiteral("s")
                    : size == 1 ? QStringLiteral("t")
                    : size == 2 ? QStringLiteral("b")
                                : QStringLiteral(""));
    if (!level().isNull())
        add.set("lid", level());
    add.set("type", isGroup ? QStringLiteral("group") : QStringLiteral("level"));
    return doAPI(QStringLiteral("content.level.levelimg"), add);
}

QString Account::getLevelWebViewUrl() { return doAPI(QStringLiteral("content.level.userdetail")); }
