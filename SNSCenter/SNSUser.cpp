/*
 * Reads optional members of a service's answer for the user classes. Each reader checks that the
 * key exists before converting, so an absent count differs from 0 and an absent flag from false.
 */
#include "SNSUser.h"

QString SNSUser::readText(const fnd::Value &d, const char *key) {
    return d.contains(QLatin1String(key)) ? d.QVMStringForKey(QLatin1String(key)) : QString();
}

std::optional<qint64> SNSUser::readNumber(const fnd::Value &d, const char *key) {
    return d.contains(QLatin1String(key)) ? std::optional<qint64>(d.integerForKey(QLatin1String(key))) : std::nullopt;
}

std::optional<bool> SNSUser::readFlag(const fnd::Value &d, const char *key) {
    return d.contains(QLatin1String(key)) ? std::optional<bool>(d.boolForKey(QLatin1String(key))) : std::nullopt;
}
