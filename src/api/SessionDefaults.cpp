/*
 * Keeps three groups of settings, each a dictionary under one name in the standard user defaults:
 * type 2 belongs to the bundle version, type 1 to the user, and other types share the default
 * group. A getter reads the whole dictionary and picks one key; a setter reads it, changes it and
 * stores it back with g_defaultsMutex held throughout. The mutex is recursive because scope and
 * storeScope lock it again. The "keyid" entry names a group's owner, and setKey with a different
 * id empties the group.
 */
#include "SessionDefaults.h"

#include "BundleInfo.h"
#include "UserDefaults.h"

#include <mutex>

namespace {
const QString kKeyId = QStringLiteral("keyid");
std::recursive_mutex g_defaultsMutex;   // read-copy-write of a scope is one step

QString scopeName(int type) {
    if (type == 2)
        return QStringLiteral("versionkey");
    if (type == 1)
        return QStringLiteral("userkey");
    return QStringLiteral("defaultkey");
}
}  // namespace

// Makes sure the group exists before returning its name, so even a getter can write to the
// defaults. A version group with keyid "1" under bundle version "2" is replaced by {keyid: "2"},
// which drops its other values.
QString SessionDefaults::keyForType(int type) {
    std::lock_guard lock(g_defaultsMutex);
    const QString name = scopeName(type);
    fnd::UserDefaults &ud = fnd::UserDefaults::standard();
    const fnd::Value existing = ud.dictionaryForKey(name);
    const QString version = fnd::BundleInfo::bundleVersion();
    if (existing.isDictionary()) {
        if (type == 2 && existing.QVMStringForKey(kKeyId) != version) {
            fnd::Value fresh = fnd::Value::dictionary();
            fresh.set(kKeyId, version);
            ud.setObject(fresh, name);
        }
    } else {
        fnd::Value fresh = fnd::Value::dictionary();
        if (type == 2)
            fresh.set(kKeyId, version);
        ud.setObject(fresh, name);
    }
    return name;
}

// The key first: finding it asks for the standard defaults too, which are made anew when the home
// folder changed, so a reference taken before it could name the defaults it replaced.
fnd::Value SessionDefaults::scope(int type) {
    std::lock_guard lock(g_defaultsMutex);
    const QString key = keyForType(type);
    return fnd::UserDefaults::standard().dictionaryForKey(key);
}

void SessionDefaults::storeScope(int type, const fnd::Value &dict) {
    std::lock_guard lock(g_defaultsMutex);
    const QString key = keyForType(type);
    fnd::UserDefaults::standard().setObject(dict, key);
}

fnd::Value SessionDefaults::objectForKey(const QString &key, int type) { return scope(type).value(key); }
QString SessionDefaults::stringForKey(const QString &key, int type) { return scope(type).QVMStringForKey(key); }
fnd::Value SessionDefaults::arrayForKey(const QString &key, int type) { return scope(type).arrayForKey(key); }
fnd::Value SessionDefaults::dictionaryForKey(const QString &key, int type) { return scope(type).dictionaryForKey(key); }
QByteArray SessionDefaults::dataForKey(const QString &key, int type) { return scope(type).dataForKey(key); }
QStringList SessionDefaults::stringArrayForKey(const QString &key, int type) {
    return scope(type).stringArrayForKey(key);
}
bool SessionDefaults::boolForKey(const QString &key, int type) { return scope(type).boolForKey(key); }
std::int64_t SessionDefaults::integerForKey(const QString &key, int type) { return scope(type).integerForKey(key); }
double SessionDefaults::floatForKey(const QString &key, int type) { return scope(type).floatForKey(key); }
double SessionDefaults::doubleForKey(const QString &key, int type) { return scope(type).doubleForKey(key); }
QUrl SessionDefaults::URLForKey(const QString &key, int type) { return scope(type).URLForKey(key); }

// A null value removes the key. "keyid" lives in the same dictionary as the settings, so storing a
// value under that name would change the group's owner.
void SessionDefaults::setObject(const fnd::Value &value, const QString &key, int type) {
    std::lock_guard lock(g_defaultsMutex);
    fnd::Value d = scope(type);
    if (!d.isDictionary())
        d = fnd::Value::dictionary();
    if (value.isNull())
        d.remove(key);
    else
        d.set(key, value);
    storeScope(type, d);
}

void SessionDefaults::setBool(bool value, const QString &key, int type) {
    std::lock_guard lock(g_defaultsMutex);
    fnd::Value d = scope(type);
    d.setBool(value, key);
    storeScope(type, d);
}

void SessionDefaults::setInteger(std::int64_t value, const QString &key, int type) {
    std::lock_guard lock(g_defaultsMutex);
    fnd::Value d = scope(type);
    d.setInteger(value, key);
    storeScope(type, d);
}

void SessionDefaults::setFloat(double value, const QString &key, int type) {
    std::lock_guard lock(g_defaultsMutex);
    fnd::Value d = scope(type);
    d.setFloat(value, key);
    storeScope(type, d);
}

void SessionDefaults::setDouble(double value, const QString &key, int type) {
    std::lock_guard lock(g_defaultsMutex);
    fnd::Value d = scope(type);
    d.setDouble(value, key);
    storeScope(type, d);
}

// An invalid URL, an empty one included, becomes null and so removes the key.
void SessionDefaults::setURL(const QUrl &value, const QString &key, int type) {
    setObject(value.isValid() ? fnd::Value(value.toString()) : fnd::Value(), key, type);
}

void SessionDefaults::removeAllForType(int type) {
    std::lock_guard lock(g_defaultsMutex);
    // Uses scopeName directly, as keyForType would first create the group. The owner id goes too,
    // and the next access makes the group anew.
    fnd::UserDefaults::standard().removeObject(scopeName(type));
}

// Hands a group to an owner: with keyid "42", setting "42" again keeps the values, while "43"
// leaves just {keyid: "43"}. For type 2 the key argument is ignored and the bundle version is
// used.
void SessionDefaults::setKey(const QString &key, int type) {
    std::lock_guard lock(g_defaultsMutex);
    const QString k = type == 2 ? fnd::BundleInfo::bundleVersion() : key;
    const QString name = keyForType(type);
    fnd::Value d = fnd::UserDefaults::standard().dictionaryForKey(name);
    if (!d.isDictionary() || d.QVMStringForKey(kKeyId) != k)
        d = fnd::Value::dictionary();
    d.set(kKeyId, k);
    fnd::UserDefaults::standard().setObject(d, name);
}
