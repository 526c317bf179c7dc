#pragma once
// User defaults: small settings kept as one property list under Library/Preferences, named after
// the bundle identifier. Every change is written at once, atomically, so a crash never leaves a
// torn file. Thread-safe.

#include "Value.h"

#include <QString>

#include <memory>
#include <mutex>

namespace fnd {

class UserDefaults {
public:
    static UserDefaults &standard();

    Value objectForKey(const QString &key) const;
    void setObject(const Value &value, const QString &key);   // Null removes the key
    void removeObject(const QString &key);

    QString stringForKey(const QString &key) const;           // a string, else null
    std::int64_t integerForKey(const QString &key) const;     // a number or its text, else 0
    double doubleForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    Value dictionaryForKey(const QString &key) const;
    Value arrayForKey(const QString &key) const;
    void setInteger(std::int64_t value, const QString &key);  // stored as a number
    void setBool(bool value, const QString &key);
    void setDouble(double value, const QString &key);

    Value dictionaryRepresentation() const;
    bool synchronize();                                       // rewrites the file; false on failure
    QString filePath() const;

    // Tests: forget what is in memory and read the file again (as a new process would).
    void reload();

    explicit UserDefaults(const QString &filePath);

private:
    void load();
    bool save();

    QString path_;
    mutable std::mutex mutex_;
    Value values_;
};

}  // namespace fnd
