#pragma once
// Scoped user defaults: three dictionaries in the standard user defaults, "defaultkey" (scope 0),
// "userkey" (scope 1, emptied when the user changes) and "versionkey" (scope 2, emptied when the
// app version changes). Any other scope number means scope 0.

#include "Value.h"

#include <QString>
#include <QUrl>

class SessionDefaults {
public:
    SessionDefaults() = delete;

    // The name of the scope's dictionary, making sure it exists (a version scope of another
    // version starts over).
    static QString keyForType(int type);

    static fnd::Value objectForKey(const QString &key, int type);
    static QString stringForKey(const QString &key, int type);
    static fnd::Value arrayForKey(const QString &key, int type);
    static fnd::Value dictionaryForKey(const QString &key, int type);
    static QByteArray dataForKey(const QString &key, int type);
    static QStringList stringArrayForKey(const QString &key, int type);
    static bool boolForKey(const QString &key, int type);
    static std::int64_t integerForKey(const QString &key, int type);
    static double floatForKey(const QString &key, int type);
    static double doubleForKey(const QString &key, int type);
    static QUrl URLForKey(const QString &key, int type);

    static void setObject(const fnd::Value &value, const QString &key, int type);   // Null removes
    static void setBool(bool value, const QString &key, int type);
    static void setInteger(std::int64_t value, const QString &key, int type);
    static void setFloat(double value, const QString &key, int type);
    static void setDouble(double value, const QString &key, int type);
    static void setURL(const QUrl &value, const QString &key, int type);

    static void removeAllForType(int type);
    // Empties the scope when its "keyid" differs from `key`, then stores "keyid" = key. Scope 2
    // always takes the bundle version.
    static void setKey(const QString &key, int type);

private:
    static fnd::Value scope(int type);
    static void storeScope(int type, const fnd::Value &dict);
};
