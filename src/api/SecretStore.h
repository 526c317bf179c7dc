#pragma once
// Where secrets the app must keep between runs live (the verification token "sig"): never in the
// user defaults or the cache files. Kept in an owner-only file (mode 0600) under
// Library/Preferences, written atomically; tests can keep them in memory only.

#include <QString>

class SecretStore {
public:
    SecretStore() = delete;

    static QString value(const QString &name);       // null when absent
    static void setValue(const QString &name, const QString &secret);   // empty or null removes
    static void remove(const QString &name);
    static QString filePath();
    // Tests: keep secrets in memory only (nothing is written) and start empty.
    static void useMemoryOnly(bool memoryOnly);
};
