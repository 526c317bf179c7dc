/*
 * Holds, behind one mutex, the scripted sign-in outcomes, request outcomes and installed apps,
 * plus a log of the calls received. The first lookup reads the environment into the same state,
 * and later lookups reuse it until a reset. For sign-ins and requests, an outcome set from code
 * beats the setting for that platform, which beats the setting for all platforms, and a refusal is
 * the last resort. Installed apps live in a single map, so there the latest write counts.
 */
#include "SNSScript.h"

#include "SNSClient.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace {

struct SnsScriptState {
    bool settingsRead = false;
    QHash<int, SNSScriptAuth> auth;
    QHash<int, SNSScriptReply> reply;
    QHash<int, bool> installed;
    fnd::Value calls = fnd::Value::array();
    // From the settings: per platform (0 = every platform).
    QHash<int, SNSScriptAuth> authSetting;
    QHash<int, SNSScriptReply> replySetting;
    // In seconds, 90 days; a sign-in outcome built from the settings or from the default takes its
    // lifetime from here.
    double expires = 7776000;
};

// This mutex is not recursive, so the public functions that lock it must not call one another
// while holding it. settingName takes no lock, which is why the parsing below can use it with the
// mutex held.
std::mutex g_snsScriptMutex;
SnsScriptState &snsScriptState() {
    static SnsScriptState s;
    return s;
}

int snsPlatformOfName(const QString &name) {
    for (int p = 1; p <= 6; ++p)
        if (SNSScript::settingName(p) == name)
            return p;
    // Not 0 for an unknown name, because 0 is the key that stands for all platforms.
    return -1;
}

// "value" or "name:value,name:value" -> platform (0 for all) -> value.
QHash<int, QString> snsSplitSetting(const QByteArray &raw) {
    // "fail" gives {0: fail}, "sina:approve,qq:cancel" gives {3: approve, 1: cancel}, and the two
    // forms mix: "ok,sina:expired" gives {0: ok, 3: expired}. When a platform occurs twice, the
    // later part replaces the earlier one.
    QHash<int, QString> out;
    const QString text = QString::fromUtf8(raw).trimmed().toLower();
    if (text.isEmpty())
        return out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            out.insert(0, part.trimmed());
            continue;
        }
        const int p = snsPlatformOfName(part.left(colon).trimmed());
        // A part with an unknown name is dropped and the others still count.
        if (p > 0)
            out.insert(p, part.mid(colon + 1).trimmed());
    }
    return out;
}

// The caller must hold the mutex.
void snsReadSettingsLocked(SnsScriptState &s) {
    if (s.settingsRead)
        return;
    s.settingsRead = true;
    bool ok = false;
    const double expires = qEnvironmentVariable("SV_SNS_EXPIRES").toDouble(&ok);
    // An unset, unparsable, zero or negative lifetime keeps the default. This has to come before
    // the sign-in settings, which copy s.expires into their outcomes.
    if (ok && expires > 0)
        s.expires = expires;
    const QHash<int, QString> auth = snsSplitSetting(qgetenv("SV_SNS_AUTH"));
    for (auto it = auth.begin(); it != auth.end(); ++it) {
        SNSScriptAuth a;
        a.expiresIn = s.expires;
        // The text is already trimmed and in lower case. A word that is not recognised ends as a
        // cancelled sign-in, so a typing error can't approve one.
        const QString &v = it.value();
        if (v == QLatin1String("approve"))
            a.kind = SNSAuthOutcome::Success;
        else if (v == QLatin1String("fail"))
            a.kind = SNSAuthOutcome::Failed;
        else if (v == QLatin1String("expired"))
            a.kind = SNSAuthOutcome::Expired;
        else if (v == QLatin1String("offline"))
            a.kind = SNSAuthOutcome::NoNetwork;
        else
            a.kind = SNSAuthOutcome::Cancelled;
        s.authSetting.insert(it.key(), a);
    }
    const QHash<int, QString> share = snsSplitSetting(qgetenv("SV_SNS_SHARE"));
    for (auto it = share.begin(); it != share.end(); ++it) {
        SNSScriptReply r;
        const QString &v = it.value();
        bool isNumber = false;
        const int code = v.toInt(&isNumber);
        if (v == QLatin1String("ok"))
            r.kind = SNSScriptReply::Ok;
        else if (v == QLatin1String("expired"))
            r.kind = SNSScriptReply::Expired;
        else if (isNumber) {
            // "0" counts as a success, while "21" becomes Code with 21 as the service's error
            // code. Text that is neither a known word nor a number falls through to Fail.
            r.kind = code == 0 ? SNSScriptReply::Ok : SNSScriptReply::Code;
            r.code = code;
        } else
            r.kind = SNSScriptReply::Fail;
        s.replySetting.insert(it.key(), r);
    }
    for (const QString &name : QString::fromUtf8(qgetenv("SV_SNS_INSTALLED")).toLower().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int p = snsPlatformOfName(name.trimmed());
        if (p > 0 && !s.installed.contains(p))
            s.installed.insert(p, true);
    }
}

}  // namespace

QString SNSScript::settingName(int platform) {
    switch (platform) {
    case 1: return QStringLiteral("qq");
    case 2: return QStringLiteral("qqweibo");
    case 3: return QStringLiteral("sina");
    case 4: return QStringLiteral("weixin");
    case 5: return QStringLiteral("qqapp");
    case 6: return QStringLiteral("renren");
    default: return QString();
    }
}

SNSScriptAuth SNSScript::auth(int platform) {
    std::lock_guard lock(g_snsScriptMutex);
    SnsScriptState &s = snsScriptState();
    snsReadSettingsLocked(s);
    // Having an entry is what counts, not its content, so an outcome set from code wins even if it
    // equals the default.
    if (s.auth.contains(platform))
        return s.auth.value(platform);
    if (s.authSetting.contains(platform))
        return s.authSetting.value(platform);
    if (s.authSetting.contains(0))
        return s.authSetting.value(0);
    SNSScriptAuth a;
    a.kind = SNSAuthOutcome::Cancelled;
    a.expiresIn = s.expires;
    return a;
}

void SNSScript::setAuth(int platform, const SNSScriptAuth &outcome) {
    std::lock_guard lock(g_snsScriptMutex);
    // No need to read the settings first: they go into a separate map and can't overwrite this
    // entry.
    snsScriptState().auth.insert(platform, outcome);
}

SNSScriptReply SNSScript::reply(int platform) {
    std::lock_guard lock(g_snsScriptMutex);
    SnsScriptState &s = snsScriptState();
    snsReadSettingsLocked(s);
    if (s.reply.contains(platform))
        return s.reply.value(platform);
    if (s.replySetting.contains(platform))
        return s.replySetting.value(platform);
    // A default-constructed reply has the kind Fail, so without a script or setting requests are
    // refused.
    return s.replySetting.value(0, SNSScriptReply());
}

void SNSScript::setReply(int platform, const SNSScriptReply &outcome) {
    std::lock_guard lock(g_snsScriptMutex);
    snsScriptState().reply.insert(platform, outcome);
}

bool SNSScript::isInstalled(int platform) {
    std::lock_guard lock(g_snsScriptMutex);
    SnsScriptState &s = snsScriptState();
    snsReadSettingsLocked(s);
    return s.installed.value(platform, false);
}

void SNSScript::setInstalled(int platform, bool installed) {
    std::lock_guard lock(g_snsScriptMutex);
    SnsScriptState &s = snsScriptState();
    // The settings share this map, so they are read before the insert. The value given here then
    // replaces theirs, and false can hide an app that the environment lists.
    snsReadSettingsLocked(s);
    s.installed.insert(platform, installed);
}

fnd::Value SNSScript::calls() {
    std::lock_guard lock(g_snsScriptMutex);
    return snsScriptState().calls;
}

void SNSScript::record(int platform, const QString &call, const QString &api, const QString &method,
                       const fnd::Value &params) {
    std::lock_guard lock(g_snsScriptMutex);
    fnd::Value entry = fnd::Value::dictionary();
    entry.set(QStringLiteral("platform"), platform);
    entry.set(QStringLiteral("call"), call);
    entry.set(QStringLiteral("api"), api);
    entry.set(QStringLiteral("method"), method);
    entry.set(QStringLiteral("params"), params);
    snsScriptState().calls.append(entry);
}

void SNSScript::reset() {
    std::lock_guard lock(g_snsScriptMutex);
    // Replacing the whole state also clears settingsRead, so the next lookup parses the
    // environment afresh.
    snsScriptState() = SnsScriptState();
}
