/*
 * Keeps the settings as a dictionary in memory, backed by a property list file that is read at
 * construction and written again on every change. Lookups are answered from memory and do not read
 * the file. load() and save() take no lock themselves: apart from the constructor, their callers
 * hold the instance's mutex. The typed setters and removeObject() all go through setObject(), so
 * storing and saving happen in one place.
 */
#include "UserDefaults.h"

#include "BundleInfo.h"
#include "Files.h"
#include "Paths.h"
#include "SystemLog.h"

namespace fnd {

UserDefaults &UserDefaults::standard() {
    // The file follows the home folder, so tests that switch homes get their own defaults.
    static std::mutex m;
    static std::unique_ptr<UserDefaults> instance;
    std::lock_guard lock(m);
    QString path = paths::preferences() + "/" + BundleInfo::bundleIdentifier() + ".plist";
    if (!instance || instance->filePath() != path)
        instance = std::make_unique<UserDefaults>(path);
    return *instance;
}

UserDefaults::UserDefaults(const QString &filePath) : path_(filePath) { load(); }

QString UserDefaults::filePath() const { return path_; }

void UserDefaults::load() {
    // Starting from an empty dictionary means that a missing or unreadable file gives no settings,
    // and that a reload drops the values held before.
    values_ = Value::dictionary();
    if (!files::exists(path_))
        return;
    QString err;
    Value v = Value::fromPlist(files::readAll(path_), &err);
    if (v.isDictionary())
        values_ = v;
    else
        systemLog(QStringLiteral("user defaults unreadable, starting empty: ") + err);
}

void UserDefaults::reload() {
    std::lock_guard lock(mutex_);
    load();
}

bool UserDefaults::save() {
    // The folder is the path up to its last slash: /h/Library/Preferences for
    // /h/Library/Preferences/a.plist.
    files::createDirectories(path_.left(path_.lastIndexOf('/')));
    return files::writeAtomically(path_, values_.toPlist(Value::PlistFormat::Binary), 0600);
}

Value UserDefaults::objectForKey(const QString &key) const {
    std::lock_guard lock(mutex_);
    return values_.value(key);
}

void UserDefaults::setObject(const Value &value, const QString &key) {
    std::lock_guard lock(mutex_);
    // A null value removes the key, which is how removeObject() works.
    if (value.isNull())
        values_.remove(key);
    else
        values_.set(key, value);
    // Saved while the lock is still held, so writes to the file follow the order of the changes.
    save();
}

void UserDefaults::removeObject(const QString &key) { setObject(Value(), key); }

QString UserDefaults::stringForKey(const QString &key) const {
    // objectForKey() does the locking, so none is taken here. Numbers come back as text, and a
    // missing key or another type gives a null string.
    Value v = objectForKey(key);
    if (v.isString())
        return v.toString();
    if (v.isNumber())
        return v.description();
    return QString();
}

std::int64_t UserDefaults::integerForKey(const QString &key) const {
    std::lock_guard lock(mutex_);
    return values_.integerForKey(key);
}

double UserDefaults::doubleForKey(const QString &key) const {
    std::lock_guard lock(mutex_);
    return values_.doubleForKey(key);
}

bool UserDefaults::boolForKey(const QString &key) const {
    std::lock_guard lock(mutex_);
    return values_.boolForKey(key);
}

Value UserDefaults::dictionaryForKey(const QString &key) const { return objectForKey(key).dictionaryValue(); }
Value UserDefaults::arrayForKey(const QString &key) const { return objectForKey(key).arrayValue(); }
void UserDefaults::setInteger(std::int64_t value, const QString &key) { setObject(Value((long long)value), key); }
void UserDefaults::setBool(bool value, const QString &key) { setObject(Value(value), key); }
void UserDefaults::setDouble(double value, const QString &key) { setObject(Value(value), key); }

Value UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return save();
}

}  // namespace fnd
