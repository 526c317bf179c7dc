/*
 * Holds the current account, the API object and the cache store, and keeps them in step as
 * accounts change. The constructor migrates old profile files, initWithAnonymous makes the account
 * and API, and useTopCacheAccount then loads the first stored account. A cache key leads to a
 * SessionProfile entry, whose location bits pick memory, a plist file or the scoped defaults.
 * storeMutex_ guards the store and is recursive because the cache methods call each other with it
 * held. Tokens leave the account list on the way to the defaults and rejoin it on the way back.
 */
#include "Session.h"

#include "ParseQueue.h"

#include "StringCustom.h"
#include "SystemLog.h"

#include "LocalFileName.h"

#include "Account.h"
#include "ApiLog.h"
#include "CacheCoding.h"
#include "Dispatch.h"
#include "Crypto.h"
#include "Files.h"
#include "Paths.h"
#include "PZRAPI.h"
#include "QVMAPI.h"
#include "SecretStore.h"
#include "SessionCacheEntry.h"
#include "SessionDefaults.h"
#include "SessionProfile.h"
#include "SongContext.h"
#include "UserDefaults.h"

#include <QDir>
#include <QPointer>

#include <atomic>

namespace {
// Read when a session is initialised, so a change affects only sessions made later.
std::atomic<int> g_defaultAPI{1};
std::mutex g_sharedMutex;
Session *g_shared = nullptr;

const QString kAccountListKey = QStringLiteral("local.userDefaultUserInfomation");
const QString kVerification = QStringLiteral("verification");

QString secretName(const QString &uid) { return QStringLiteral("verification.") + uid; }

// The account list never holds a token in the clear: it goes to the secret store by uid.
fnd::Value storeAccountSecrets(const fnd::Value &list) {
    if (!list.isArray())
        return list;
    fnd::Value out = fnd::Value::array();
    for (const fnd::Value &entry : list.items()) {
        fnd::Value e = entry;
        // An entry without the token key leaves the stored secret alone, while one with an empty
        // token removes it, since SecretStore::setValue treats empty as removal. For uid "42" the
        // secret is named "verification.42".
        if (e.isDictionary() && e.contains(kVerification)) {
            SecretStore::setValue(secretName(e.QVMStringForKey("uid")), e.QVMStringForKey(kVerification));
            e.remove(kVerification);
        }
        out.append(e);
    }
    return out;
}

// The reverse of storeAccountSecrets: tokens are put back by uid, and an entry with no stored
// secret is passed on as it is.
fnd::Value loadAccountSecrets(const fnd::Value &list) {
    if (!list.isArray())
        return list;
    fnd::Value out = fnd::Value::array();
    for (const fnd::Value &entry : list.items()) {
        fnd::Value e = entry;
        if (e.isDictionary()) {
            const QString token = SecretStore::value(secretName(e.QVMStringForKey("uid")));
            if (!token.isEmpty())
                e.set(kVerification, token);
        }
        out.append(e);
    }
    return out;
}

bool sameUid(const fnd::Value &entry, const QString &uid) { return entry.QVMStringForKey("uid") == uid; }

}  // namespace

// ---- creation ----

void Session::setDefaultSongAPI(int flag) { g_defaultAPI.store(flag); }

// The session is created with g_sharedMutex held, and that mutex is not recursive. Code that runs
// during creation must therefore not call sharedSession or sharedSessionIfMade on the same thread,
// or it would deadlock.
Session *Session::sharedSession() {
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = createWithCacheAccount();
    return g_shared;
}

Session *Session::sharedSessionIfMade() {
    std::lock_guard lock(g_sharedMutex);
    return g_shared;
}

Session *Session::createWithCacheAccount() {
    Session *s = createWithAnonymous();
    s->useTopCacheAccount();
    return s;
}

Session *Session::createWithAnonymous() {
    auto *s = new Session();
    s->initWithAnonymous();
    return s;
}

void Session::resetSharedSession() {
    Session *old = nullptr;
    {
        std::lock_guard lock(g_sharedMutex);
        old = g_shared;
        g_shared = nullptr;
    }
    // A parse already on the queue may hold the old session's API; let every queued parse finish
    // before it goes (later parses make a fresh session). The lock is not held while waiting,
    // since a parse takes it to find the session.
    ParseQueue::waitUntilIdle();
    delete old;
}

Session::Session() : base_(fnd::paths::caches()) {
    // Account and post texts replace emoji codes from this table as their replies are read.
    custom::createEmoji(QStringLiteral("emoji.bin"));
    migrate();
}

Session::~Session() = default;

// account_ is set once here and later filled through assignFrom, so the pointer from account()
// stays the same when the user changes.
void Session::initWithAnonymous() {
    account_ = new Account(this);
    profile_ = std::make_unique<SessionProfile>();
    // The app selects the current API (1) at start; any other setting gives the older interface.
    if (g_defaultAPI.load() == 1)
        songAPI_ = std::make_unique<QVMAPI>();
    else
        songAPI_ = std::make_unique<PZRAPI>();
}

QVMAPI *Session::qvmAPI() const { return dynamic_cast<QVMAPI *>(songAPI_.get()); }

// Changes the account only: the API's credentials, the user scope and the stored list stay as they
// are. addAccount updates those too.
void Session::setAccount(Account *account) {
    if (!account || account == account_)
        return;
    account_->assignFrom(*account);
}

// Entry 0 counts as the current account because addAccount puts the newest first. With no usable
// entry the API gets the default name and password and the user scope gets id "0", but account_ is
// not touched, which is why removeAccount resets it beforehand.
void Session::useTopCacheAccount() {
    const fnd::Value list = valueForKeyPath(kAccountListKey);
    if (list.isArray() && list.count() > 0 && list.at(0).isDictionary()) {
        account_->fromDict(list.at(0));
        songAPI_->setAuth(account_->userName(), account_->passMd5());
        fnd::Value auth = fnd::Value::dictionary();
        if (!account_->verification().isEmpty())
            auth.set("sig", account_->verification());
        songAPI_->setAuth(auth);
        SessionDefaults::setKey(account_->uid(), 1);
    } else {
        songAPI_->setAuth(Account::defaultName(), Account::defaultPassword());
        SessionDefaults::setKey(QStringLiteral("0"), 1);
    }
}

// Makes the account current and stores it first in list 0. One without a uid is refused, because
// list entries and secrets are both found by uid.
void Session::addAccount(Account *account) {
    if (!account || account->uid().isEmpty())
        return;
    // Both are read before assignFrom overwrites account_, since the token branch below compares
    // the old uid with the new one.
    const QString remembered = account_->verification();
    const QString previousUid = account_->uid();
    if (account != account_)
        account_->assignFrom(*account);
    if (!account_->passMd5().isEmpty())
        songAPI_->setAuth(account_->userName(), account_->passMd5());
    if (!account_->verification().isEmpty()) {
        fnd::Value auth = fnd::Value::dictionary();
        auth.set("sig", account_->verification());
        songAPI_->setAuth(auth);
    } else if (account_->uid() == previousUid) {
        account_->setVerification(remembered);   // the same user, refreshed without its token
    } else {
        songAPI_->removeVerfication();   // another user: the previous one's token stays behind
    }
    // The user scope is switched before the list is stored, as a new id empties that scope: a
    // per-user value written earlier would be lost.
    SessionDefaults::setKey(account_->uid(), 1);
    addCacheObject(0, *account_, true);
}

void Session::removeAccount(const QString &uid) {
    if (uid == account_->uid()) {
        Account fresh;
        account_->assignFrom(fresh);
    }
    songAPI_->removeVerfication();
    removeCacheObject(0, uid);
    // Rewriting the list does not drop this token, because storeAccountSecrets visits only the
    // entries that remain. The secret has to be removed by name.
    SecretStore::remove(secretName(uid));
    // Comes last because it reads the list and secrets changed above. Removing uid 42 from [42, 7]
    // makes 7 the current account.
    useTopCacheAccount();
}

bool Session::switchTo(Session *session, Account *account) {
    if (!session || !account)
        return false;
    // Both uid and user name must match to count as current, so a new user name under the same uid
    // still starts a login.
    if (account->uid() == session->account()->uid() && account->userName() == session->account()->userName())
        return false;
    account->allocContext(session);
    account->login(session);
    return true;
}

bool Session::isAnonymous() const { return account_->isAnonymous(); }

std::shared_ptr<SongContext> Session::context() { return std::make_shared<SongContext>(this); }

QString Session::genUUID() { return fnd::uuidString(); }

// ---- folders ----

QString Session::getPath(int type, const QString &file) const {
    // Asking for a path also creates its folder, so a caller can write there at once; a failure is
    // logged and the path is still returned. Type 1 with "a.txt" gives Session/lyrics/a.txt under
    // base_. Types 7 and -1, used in this class, reach the default case and give Session itself
    // under base_.
    QString root = base_;
    QString sub;
    switch (type) {
    case 0: sub = QStringLiteral("songs"); break;
    case 1: sub = QStringLiteral("lyrics"); break;
    case 2: sub = QStringLiteral("DB"); break;
    case 3: sub = QStringLiteral("records"); break;
    case 4: sub = QStringLiteral("mixers"); root = fnd::paths::documents(); break;
    case 5: sub = QStringLiteral("fanchangs"); root = fnd::paths::documents(); break;
    case 6: root = fnd::paths::documents(); break;
    case 8: sub = QStringLiteral("lyricsWholePage"); break;
    default: break;
    }
    QString folder = root + QStringLiteral("/Session");
    if (!sub.isEmpty())
        folder += '/' + sub;
    if (fnd::files::exists(folder) && !fnd::files::isDirectory(folder)) {
        // A stray file where the folder belongs is replaced by the folder.
        if (!fnd::files::removeRecursively(folder))
            apiLog(QStringLiteral("remove %1 error").arg(folder));
    }
    if (!fnd::files::isDirectory(folder) && !fnd::files::createDirectories(folder))
        apiLog(QStringLiteral("create %1 error").arg(folder));
    return file.isEmpty() ? folder : folder + '/' + file;
}

QUrl Session::getURL(int type, const QString &file) const {
    QString path = getPath(type, file);
    // The trailing slash marks a folder: without it, resolving a relative name against the URL
    // would replace "songs" instead of adding to it.
    if (file.isEmpty() && !path.endsWith('/'))
        path += '/';
    return QUrl::fromLocalFile(path);
}

// Rebases a stored absolute path onto the present cache folder by keeping what follows the first
// "Session" part. "/old/Caches/Session/songs/a.mp3" becomes songs/a.mp3 under the folder from
// getPath(-1). A path without that part is returned unchanged.
QString Session::adjustPath(const QString &path) const {
    const QStringList parts = QDir::cleanPath(path).split('/');
    const int at = parts.indexOf(QStringLiteral("Session"));
    if (at < 0)
        return path;
    return getPath(-1, parts.mid(at + 1).join('/'));
}

QUrl Session::adjustFileURL(const QUrl &url) const { return QUrl::fromLocalFile(adjustPath(url.toLocalFile())); }

// ---- cache store ----

QString Session::stemFor(const SessionCacheEntry &entry) const {
    // The uid prefix gives each account its own file, while entries without the PerUser bit share
    // one file between accounts.
    if ((entry.location & SessionCacheEntry::PerUser) && account_)
        return LocalFileName::safe(account_->uid()) + '_' + entry.ukey();   // the uid is server input
    return entry.ukey();
}

QString Session::cacheFilePath(const QString &key) const {
    SessionCacheEntry entry;
    if (!SessionProfile::findEntry(key, &entry))
        return QString();
    std::lock_guard lock(storeMutex_);
    const QString name = stemFor(entry) + QStringLiteral(".plist");
    if (entry.location & SessionCacheEntry::Documents)
        return getPath(6, name);
    if (entry.location & SessionCacheEntry::Caches)
        return getPath(7, name);
    return QString();
}

fnd::Value Session::valueForKeyPath(const QString &key) {
    SessionCacheEntry entry;
    if (!SessionProfile::findEntry(key, &entry))
        return {};
    std::lock_guard lock(storeMutex_);
    const QString keyPath = entry.keyPath();
    // A hit in memory skips the disk. cacheMem_ is keyed by the key path without the file stem, so
    // "a.x" and "b.x" would share one slot if both had the Memory bit.
    if ((entry.location & SessionCacheEntry::Memory) && cacheMem_.contains(keyPath))
        return cacheMem_.value(keyPath);
    fnd::Value value;
    const QString file = cacheFilePath(key);
    if (!file.isEmpty() && fnd::files::exists(file)) {
        const fnd::Value dict = fnd::Value::fromPlist(fnd::files::readAll(file));
        value = dict.value(keyPath);
    }
    // The defaults are read last and replace what the file gave, so an entry with both kinds of
    // storage takes the defaults' value, even a null one.
    if (entry.location & SessionCacheEntry::Defaults) {
        value = SessionDefaults::objectForKey(keyPath, (entry.location & SessionCacheEntry::PerUser) ? 1 : 0);
        if (key == kAccountListKey)
            value = loadAccountSecrets(value);
    }
    // A null is not remembered, so an absent key is looked up again on the next read. The account
    // list is kept here with its tokens filled in.
    if ((entry.location & SessionCacheEntry::Memory) && !value.isNull())
        cacheMem_.set(keyPath, value);
    return value;
}

// Updates memory, file and defaults as the entry's bits ask; null removes the key there. A key
// that is not in the table is ignored without a log line.
void Session::setValue(const fnd::Value &value, const QString &key) {
    SessionCacheEntry entry;
    if (!SessionProfile::findEntry(key, &entry))
        return;
    std::lock_guard lock(storeMutex_);
    const QString keyPath = entry.keyPath();
    if (entry.location & SessionCacheEntry::Memory) {
        if (value.isNull())
            cacheMem_.remove(keyPath);
        else
            cacheMem_.set(keyPath, value);
    }
    const QString file = cacheFilePath(key);
    if (!file.isEmpty()) {
        // Keys with the same stem share a file, so it is read and changed rather than replaced:
        // setting "a.x" keeps "y" in a.plist. A file that exists but does not hold a dictionary is
        // left as it is, and the log shows 0.
        fnd::Value dict = fnd::Value::dictionary();
        bool readable = true;
        if (fnd::files::exists(file)) {
            dict = fnd::Value::fromPlist(fnd::files::readAll(file));
            readable = dict.isDictionary();
        }
        bool ok = false;
        if (readable) {
            if (value.isNull())
                dict.remove(keyPath);
            else
                dict.set(keyPath, value);
            // Atomic: a crash mid-write never leaves a torn file (profile.plist holds the queues).
            ok = fnd::files::writeAtomically(file, dict.toPlist());
        }
        apiLogIfMask4(QStringLiteral("Session write to %1 ret %2").arg(file).arg(ok ? 1 : 0));
    }
    if (entry.location & SessionCacheEntry::Defaults) {
        // Only the copy for the defaults loses its tokens. storeMutex_ stays held while
        // SecretStore and SessionDefaults take their own locks; neither calls back into Session,
        // which keeps the lock order one way.
        const fnd::Value stored = key == kAccountListKey ? storeAccountSecrets(value) : value;
        SessionDefaults::setObject(stored, keyPath, (entry.location & SessionCacheEntry::PerUser) ? 1 : 0);
    }
}

fnd::Value Session::listForType(int type) {
    const QString key = SessionProfile::keyString(type);
    return key.isNull() ? fnd::Value() : valueForKeyPath(key);
}

// Puts the object first. With override, adding B to [A, B, C] gives [B, A, C]; without it the old
// B stays too, giving [B, A, B, C].
void Session::addCacheObject(int type, const CacheCoding &object, bool override) {
    const QString key = SessionProfile::keyString(type);
    if (key.isNull())
        return;
    // Held from the read to the write, so another thread's change to the list cannot fall in
    // between and be lost.
    std::lock_guard lock(storeMutex_);
    fnd::Value list = valueForKeyPath(key);
    fnd::Value out = fnd::Value::array();
    out.append(object.toDict());
    if (list.isArray()) {
        const QString uid = object.uid();
        for (const fnd::Value &e : list.items())
            if (!(override && sameUid(e, uid)))
                out.append(e);
    }
    setValue(out, key);
}

// Keeps the order, unlike addCacheObject: a new B in [A, B, C] takes the old B's place. An object
// whose uid is not in the list goes to the front.
void Session::setCacheObject(int type, const CacheCoding &object) {
    const QString key = SessionProfile::keyString(type);
    if (key.isNull())
        return;
    std::lock_guard lock(storeMutex_);
    fnd::Value list = valueForKeyPath(key);
    fnd::Value out = fnd::Value::array();
    bool matched = false;
    const QString uid = object.uid();
    if (list.isArray())
        for (const fnd::Value &e : list.items()) {
            if (sameUid(e, uid)) {
                out.append(object.toDict());
                matched = true;
            } else {
                out.append(e);
            }
        }
    if (!matched)
        out.insert(0, object.toDict());
    setValue(out, key);
}

// Replaces the list without reading it, so setValue's own lock is enough. Null pointers are
// skipped, and an empty vector stores an empty list rather than removing the key.
void Session::setCacheObjects(int type, const std::vector<const CacheCoding *> &list) {
    const QString key = SessionProfile::keyString(type);
    if (key.isNull())
        return;
    fnd::Value out = fnd::Value::array();
    for (const CacheCoding *o : list)
        if (o)
            out.append(o->toDict());
    setValue(out, key);
}

void Session::removeCacheObject(int type, const QString &uid) {
    const QString key = SessionProfile::keyString(type);
    if (key.isNull())
        return;
    std::lock_guard lock(storeMutex_);
    const fnd::Value list = valueForKeyPath(key);
    if (!list.isArray())
        return;
    fnd::Value out = fnd::Value::array();
    for (const fnd::Value &e : list.items())
        if (!sameUid(e, uid))
            out.append(e);
    setValue(out, key);
}

// The first entry with the object's uid is used; with no match the object keeps its fields. The
// store lock is already released when fromDict runs.
void Session::fillWithCache(int type, CacheCoding &object) {
    const fnd::Value list = listForType(type);
    const QString uid = object.uid();
    for (const fnd::Value &e : list.items())
        if (sameUid(e, uid)) {
            object.fromDict(e);
            return;
        }
}

void Session::readCachedEntry(int type, const QString &uid, QObject *owner, std::function<void(const fnd::Value &)> done) {
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("session-cache-read"));   // lives until exit
    const QString key = SessionProfile::keyString(type);
    QPointer<QObject> guard(owner);
    // The job does not capture this, so it does not depend on this session staying alive. It reads
    // from whichever session is the shared one when it runs, which may differ from the one the
    // call was made on.
    queue->async([guard, key, uid, done = std::move(done)] {
        const fnd::Value list = key.isNull() ? fnd::Value() : Session::sharedSession()->valueForKeyPath(key);
        fnd::Value found;
        for (const fnd::Value &e : list.items())
            if (sameUid(e, uid)) {
                found = e;
                break;
            }
        fnd::mainAsync([guard, found, done] {
            // The owner is tested on the main thread, right before the call, so an owner deleted
            // on that thread cannot vanish between the two.
            if (guard)
                done(found);
        });
    });
}

// Removes the plist files of entries with the Caches bit, and their memory copies so that old
// values do not come back from there. Since stemFor uses the current uid, per-user files of other
// accounts stay. Values held only in memory or the defaults are kept.
void Session::clearCache() {
    std::lock_guard lock(storeMutex_);
    const auto table = SessionProfile::cacheTable();
    for (const SessionCacheEntry &entry : table) {
        if (!(entry.location & SessionCacheEntry::Caches))
            continue;
        const QString file = getPath(7, stemFor(entry) + QStringLiteral(".plist"));
        fnd::files::removeRecursively(file);
        if (entry.location & SessionCacheEntry::Memory)
            cacheMem_.remove(entry.keyPath());
    }
    removeJsonFiles();
}

void Session::removeJsonFiles() {
    const QString folder = getPath(7);
    // The suffix test is case-sensitive, and a folder whose name ends in ".json" is left in place.
    for (const QString &name : fnd::files::list(folder))
        if (name.endsWith(QLatin1String(".json")) && !fnd::files::isDirectory(folder + '/' + name))
            fnd::files::removeRecursively(folder + '/' + name);
}

fnd::Value Session::cacheMem() const {
    std::lock_guard lock(storeMutex_);
    return cacheMem_;
}

fnd::Value Session::cacheMemValue(const QString &key) const {
    std::lock_guard lock(storeMutex_);
    return cacheMem_.value(key);
}

// The key is a bare key path, the same form valueForKeyPath uses for its memory copies. Setting
// "x" here therefore changes what a later read of a Memory entry "a.x" returns, without touching
// its file.
void Session::setCacheMemValue(const QString &key, const fnd::Value &value) {
    std::lock_guard lock(storeMutex_);
    if (value.isNull())
        cacheMem_.remove(key);
    else
        cacheMem_.set(key, value);
}

fnd::Value Session::tempRoomID() const {
    std::lock_guard lock(storeMutex_);
    return tempRoomID_;
}

void Session::setTempRoomID(const fnd::Value &v) {
    std::lock_guard lock(storeMutex_);
    tempRoomID_ = v;
}

// ---- start-up migration of the legacy account entry ----

void Session::migrate() {
    // Runs from the constructor, before account_, profile_ and songAPI_ exist, so nothing here may
    // use them.
    const QString docProfile = getPath(6, QStringLiteral("profile.plist"));
    const QString cacheProfile = getPath(7, QStringLiteral("profileCache.plist"));
    const bool haveDoc = fnd::files::exists(docProfile);
    const bool haveCache = fnd::files::exists(cacheProfile);
    if (!haveDoc && !haveCache)
        return;
    fnd::Value doc = haveDoc ? fnd::Value::fromPlist(fnd::files::readAll(docProfile)) : fnd::Value();
    fnd::Value cache = haveCache ? fnd::Value::fromPlist(fnd::files::readAll(cacheProfile)) : fnd::Value();
    fnd::UserDefaults &ud = fnd::UserDefaults::standard();
    bool docChanged = false;
    // The account entry is in the defaults, and synchronised, before either file is rewritten, so
    // a stop in between does not lose it. If both files have one, the cache's is kept, as it is
    // set last.
    for (fnd::Value *d : {&doc, &cache}) {
        if (d->isDictionary() && d->contains(QStringLiteral("account"))) {
            ud.setObject(d->value(QStringLiteral("account")), QStringLiteral("userDefaultUserInfomation"));
            ud.synchronize();
            d->remove(QStringLiteral("account"));
            docChanged = docChanged || d == &doc;
        }
    }
    if (haveCache && cache.isDictionary()) {
        if (haveDoc && !doc.isDictionary()) {
            // An unreadable profile is kept aside for the user (or support) rather than replaced
            // by the cache alone; if it cannot be moved, nothing is written over it.
            QString aside = docProfile + QStringLiteral(".unreadable");
            // Finds a free name, so an earlier kept file is not overwritten: after ".unreadable"
            // comes ".unreadable-2", then "-3".
            for (int n = 2; fnd::files::exists(aside); ++n)
                aside = docProfile + QStringLiteral(".unreadable-%1").arg(n);
            fnd::systemLog(QStringLiteral("profile.plist is unreadable; kept as %1").arg(aside));
            if (!fnd::files::moveItem(docProfile, aside))
                return;
        }
        // Document values win over cached ones: cache {a: 1, b: 2} and document {b: 3} merge to
        // {a: 1, b: 3}.
        fnd::Value merged = cache;
        if (doc.isDictionary())
            for (const auto &e : doc.entries())
                merged.set(e.first, e.second);
        // The cache file goes only after the merged file is written. If the write fails, it stays
        // and the next start can merge again.
        if (fnd::files::writeAtomically(docProfile, merged.toPlist()))
            fnd::files::removeRecursively(cacheProfile);
    } else if (docChanged && doc.isDictionary()) {
        fnd::files::writeAtomically(docProfile, doc.toPlist());
    }
    // The legacy entry goes to the user scope, which the next user key change discards.
    const fnd::Value legacy = ud.objectForKey(QStringLiteral("userDefaultUserInfomation"));
    if (legacy.isDictionary()) {
        SessionDefaults::setObject(legacy, QStringLiteral("userDefaultUserInfomation"), 1);
        ud.removeObject(QStringLiteral("userDefaultUserInfomation"));
    }
}
