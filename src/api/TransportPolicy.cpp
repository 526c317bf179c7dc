/*
 * Answers two independent questions: whether a request key is on the password list, and whether a
 * URL's channel is private. Nothing is sent or blocked here.
 */
#include "TransportPolicy.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

bool TransportPolicy::carriesPassword(const QString &apiKey) {
    static const QStringList keys = {QStringLiteral("content.user.login"), QStringLiteral("content.common.exchange"),
                                     QStringLiteral("content.common.register"), QStringLiteral("content.common.validate"),
                                     QStringLiteral("content.user.bind")};
    // The match is exact and case-sensitive.
    return keys.contains(apiKey);
}

bool TransportPolicy::isPrivateChannel(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString TransportPolicy::refusalText() { return QStringLiteral("连接不安全，未发送密码"); }
