/*
 * The plist is loaded on the first lookup and kept in function-local statics that later lookups
 * share. Anything other than a dictionary is replaced by an empty one, and reload only clears the
 * state, so the next lookup reads the file.
 */
#include "SNSConfig.h"

#include "Files.h"
#include "Paths.h"
#include "Value.h"

namespace {
fnd::Value &snsConfigValues() {
    static fnd::Value v;
    return v;
}
bool &snsConfigLoaded() {
    static bool l = false;
    return l;
}
}  // namespace

QString SNSConfig::value(const QString &key) {
    if (!snsConfigLoaded()) {
        snsConfigLoaded() = true;
        const fnd::Value d = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile(QStringLiteral("sns_config.plist"))));
        snsConfigValues() = d.isDictionary() ? d : fnd::Value::dictionary();
    }
    return snsConfigValues().QVMStringForKey(key);
}

void SNSConfig::reload() {
    snsConfigLoaded() = false;
    snsConfigValues() = fnd::Value();
}

void SNSConfig::setValueForTests(const QString &key, const QString &value) {
    // Called for its side effect: it forces the load now, because a later first lookup would
    // replace the whole dictionary and lose the value set here.
    SNSConfig::value(key);
    snsConfigValues().set(key, value);
}
