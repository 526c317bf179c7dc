/*
 * Builds the share menu's targets and the link a share carries. A chosen tag yields platform and
 * scene, the scene picks the WeChat template, and shareLink fills that template with the scrambled
 * pair.
 */
#include "WorkShare.h"

#include "KURL.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "StringCustom.h"

QList<WorkShare::Target> WorkShare::targets(bool video) {
    const int v = video ? kVideoFlag : 0;
    // The flag is added to the scene, so a video's timeline tag has low bits 0x401. The last three
    // tags have zero high bits: platformOf gives 0 for them and sceneOf the number itself.
    return {
        {QStringLiteral("微信朋友"), QStringLiteral("share_Icon.png"), (SNSPlatformWeChat << 16) | (0 + v)},
        {QStringLiteral("微信朋友圈"), QStringLiteral("share_IconFriends.png"), (SNSPlatformWeChat << 16) | (1 + v)},
        {QStringLiteral("QQ"), QStringLiteral("share_QQ.png"), (SNSPlatformQQ << 16) | 0x101},
        {QStringLiteral("新浪微博"), QStringLiteral("share_SinaWeibo"), 3},
        {QStringLiteral("腾讯微博"), QStringLiteral("share_tencentWeibo"), 4},
        {QStringLiteral("Sonvela"), QStringLiteral("share_Sonvela"), 5},
    };
}

QString WorkShare::shareParameter(const QString &fcid, int platform) {
    return custom::base64EncodeXOR(QStringLiteral("fcid=%1&type=%2").arg(fcid, SNSCenter::typeToString(platform)));
}

QString WorkShare::shareLink(const SNSContent &templates, const QString &keyPath, const QString &fcid, int platform) {
    const QString base = templates.valueForKeyPath(keyPath).toString();
    if (base.isEmpty())
        return QString();
    KURL url(base);
    // A fresh dictionary, so the link carries no pair left from before.
    url.getParameter = fnd::Value::dictionary();
    url.getParameter.set(QStringLiteral("Sonvela"), shareParameter(fcid, platform));
    return url.urlEncode();
}

QString WorkShare::weChatKeyPath(int scene) {
    return scene != 0 ? QStringLiteral("wx_friends.fanchang.url") : QStringLiteral("wx_friend.fanchang.url");
}
