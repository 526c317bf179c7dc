#include "ModelSession.h"

#include "Account.h"
#include "BaseAPI.h"
#include "Session.h"
#include "SessionDefaults.h"

Session *ModelSession::session() { return Session::sharedSession(); }

BaseAPI *ModelSession::api() {
    Session *s = session();
    return s ? s->songAPI() : nullptr;
}

Account *ModelSession::currentAccount() {
    Session *s = session();
    return s ? s->account() : nullptr;
}

QString ModelSession::currentUid() {
    Account *a = currentAccount();
    return a ? a->uid() : QString();
}

QString ModelSession::urlForApiKey(const QString &key) {
    BaseAPI *a = api();
    return a ? a->urlForApiKey(key) : QString();
}

QString ModelSession::path(int type, const QString &file) { return session()->getPath(type, file); }

QString ModelSession::adjustPath(const QString &storedPath) { return session()->adjustPath(storedPath); }

fnd::Value ModelSession::cacheValue(const QString &cacheKey) { return session()->valueForKeyPath(cacheKey); }

void ModelSession::setCacheValue(const fnd::Value &value, const QString &cacheKey) {
    session()->setValue(value, cacheKey);
}

fnd::Value ModelSession::scopedDefault(const QString &key, int scope) { return SessionDefaults::objectForKey(key, scope); }

void ModelSession::setScopedDefault(const fnd::Value &value, const QString &key, int scope) {
    SessionDefaults::setObject(value, key, scope);
}

void ModelSession::addAccount(Account *account) { session()->addAccount(account); }

void ModelSession::removeAccount(const QString &uid) { session()->removeAccount(uid); }
