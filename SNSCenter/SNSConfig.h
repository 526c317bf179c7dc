#pragma once
// SNSConfig: the outside services' application ids, keys, secrets and addresses, read once from
// the bundle's "sns_config.plist". They are configuration, never written in code and never
// logged; a missing file or key gives an empty value (the stand-in clients need none).
//
// Keys: "QQAppId", "TencentWeiboAppKey", "TencentWeiboAppSecret", "TencentWeiboRedirectURL",
// "SinaAppKey", "SinaAppSecret", "SinaRedirectURL", "SinaOfficialUid", "WeChatAppId",
// "RenrenAppId", "RenrenAppKey", "RenrenAppSecret", "WebSite" (the maker's web site, linked by a
// WeChat web-page share).

#include <QString>

class SNSConfig {
public:
    SNSConfig() = delete;

    static QString value(const QString &key);
    // Tests: read the file again (after pointing the bundle elsewhere), or set a value.
    static void reload();
    static void setValueForTests(const QString &key, const QString &value);
};
