#pragma once
// What the models of songs, posts, accounts and albums use of the process-wide session, in one
// place: the server API object, the current user, the folders, the keyed cache store and the
// scoped user defaults.

#include "Value.h"

#include <QString>

class Account;
class BaseAPI;
class Session;

class ModelSession {
public:
    ModelSession() = delete;

    static Session *session();
    static BaseAPI *api();
    static Account *currentAccount();
    static QString currentUid();
    // The address of an API key from the URL table.
    static QString urlForApiKey(const QString &key);

    // Folder of a session folder type (0 songs, 4 mixers, 5 fanchangs, -1 the Caches root ...),
    // created when missing, with the file name appended when given.
    static QString path(int type, const QString &file = QString());
    // A stored absolute path re-rooted under this install's session folder.
    static QString adjustPath(const QString &storedPath);

    // The keyed cache store ("profile.download", "mem.uprogress", ...).
    static fnd::Value cacheValue(const QString &cacheKey);
    static void setCacheValue(const fnd::Value &value, const QString &cacheKey);

    // Scoped user defaults: 0 default, 1 user, 2 version.
    static fnd::Value scopedDefault(const QString &key, int scope);
    static void setScopedDefault(const fnd::Value &value, const QString &key, int scope);

    static void addAccount(Account *account);
    static void removeAccount(const QString &uid);
};
