#pragma once
// The bundle's Info values (resources/Info.plist): the distribution channel "market",
// CFBundleVersion, CFBundleIdentifier, "RSA public key" and any other key. Read once.

#include "Value.h"

#include <QString>

namespace fnd {

class BundleInfo {
public:
    static const Value &infoDictionary();
    static Value value(const QString &key);
    static QString market();             // "market"
    static QString bundleVersion();      // CFBundleVersion
    static QString bundleIdentifier();   // CFBundleIdentifier ("com.sonvela.desktop" when absent)
    static QString rsaPublicKey();       // "RSA public key"
    // Tests: read the Info file again (after pointing the bundle elsewhere).
    static void reload();
    // Tests: sets one value until the next reload (a key pair of the test's own, say).
    static void setValueForTests(const QString &key, const Value &value);
};

}  // namespace fnd
