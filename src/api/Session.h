#pragma once
// The one process-wide session: the current account (anonymous, uid "0", when nobody is logged
// in), the server API object, the app's folders, the keyed cache store (28 keys mapped to plist
// files in Documents/Session or Caches/Session, memory, or the scoped user defaults) and the
// in-memory dictionary cacheMem that also carries process-wide flags.
//
// The cache store is guarded by one lock, so models and screens may read and write it from any
// thread. Cache files are written atomically. The accounts' verification tokens are kept in the
// secret store, not in the account list.

#include "Value.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Account;
class BaseAPI;
class CacheCoding;
class QVMAPI;
class SessionProfile;
class SongContext;

class Session : public QObject {
    Q_OBJECT
public:
    // ---- creation ----
    static void setDefaultSongAPI(int flag);
    static Session *sharedSession();
    // The shared session when it was made already; null otherwise (nothing is made or read).
    static Session *sharedSessionIfMade();
    static Session *createWithCacheAccount();
    static Session *createWithAnonymous();
    // Tests: drop the shared session so the next use starts from the files again.
    static void resetSharedSession();

    ~Session() override;

    // ---- accounts ----
    Account *account() const { return account_; }
    void setAccount(Account *account);   // the session keeps its own copy
    BaseAPI *songAPI() const { return songAPI_.get(); }
    QVMAPI *qvmAPI() const;              // the API object when it is a QVMAPI, else null
    const SessionProfile &profile() const { return *profile_; }
    void useTopCacheAccount();
    void addAccount(Account *account);
    void removeAccount(const QString &uid);
    // Returns whether a login was started (false when the account is already current).
    static bool switchTo(Session *session, Account *account);
    bool isAnonymous() const;
    std::shared_ptr<SongContext> context();
    static QString genUUID();

    // ---- folders ----
    // 0 songs, 1 lyrics, 2 DB, 3 records, 8 lyricsWholePage under Caches/Session; 4 mixers,
    // 5 fanchangs under Documents/Session; 6 Documents/Session; anything else Caches/Session.
    QString getPath(int type, const QString &file = QString()) const;
    QUrl getURL(int type, const QString &file = QString()) const;
    QString adjustPath(const QString &path) const;
    QUrl adjustFileURL(const QUrl &url) const;

    // ---- cache store ----
    fnd::Value valueForKeyPath(const QString &key);
    void setValue(const fnd::Value &value, const QString &key);
    void addCacheObject(int type, const CacheCoding &object, bool override);
    void setCacheObject(int type, const CacheCoding &object);
    void setCacheObjects(int type, const std::vector<const CacheCoding *> &list);
    void removeCacheObject(int type, const QString &uid);
    void fillWithCache(int type, CacheCoding &object);
    // The stored entry of `uid` in cache slot `type`, read on a background queue and handed to
    // `done` on the main thread (a null value when there is none), unless `owner` is gone by then.
    // Only the stored value is read off the main thread: models are filled on the main thread.
    void readCachedEntry(int type, const QString &uid, QObject *owner, std::function<void(const fnd::Value &)> done);
    void clearCache();
    void removeJsonFiles();
    // The plist file of a file-backed key for the current user; empty for other keys.
    QString cacheFilePath(const QString &key) const;

    fnd::Value cacheMem() const;
    fnd::Value cacheMemValue(const QString &key) const;
    void setCacheMemValue(const QString &key, const fnd::Value &value);   // Null removes
    fnd::Value tempRoomID() const;
    void setTempRoomID(const fnd::Value &v);

private:
    Session();
    void initWithAnonymous();
    void migrate();
    fnd::Value listForType(int type);
    QString stemFor(const class SessionCacheEntry &entry) const;

    QString base_;
    Account *account_ = nullptr;
    std::unique_ptr<SessionProfile> profile_;
    std::unique_ptr<BaseAPI> songAPI_;
    mutable std::recursive_mutex storeMutex_;
    fnd::Value cacheMem_ = fnd::Value::dictionary();
    fnd::Value tempRoomID_ = fnd::Value::dictionary();
};
