/*
 * Turns what the WeChat and QQ apps send to this app into alerts, notifications and log lines.
 * onReq chooses a handler by the request's "source" text, and onResp chooses one by platform code.
 * Links take an extra step: takeWeChatURL builds a request dictionary from the address and passes
 * it through onReq like any other request. The object keeps no state of its own between calls.
 */
#include "WezzleAndQozzleDelegateObj.h"

#include "AlertView.h"
#include "ApiLog.h"
#include "NotificationCenter.h"
#include "SNSCenter.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

void snsShowAlert(const QString &title, const QString &message, const QString &button) {
    // When SNSCenter::alert is set it replaces the dialog altogether, and no AlertView is created.
    if (SNSCenter::alert) {
        SNSCenter::alert(title, message, button);
        return;
    }
    auto *alert = new ui::AlertView(title, message, nullptr, button);
    alert->show();
}

}  // namespace

void WezzleAndQozzleDelegateObj::onReq(const fnd::Value &request) {
    const QString source = request.QVMStringForKey(QStringLiteral("source"));
    if (source == QLatin1String("weixin"))
        WXReq(request);
    else if (source == QLatin1String("qq"))
        QQReq(request);
}

void WezzleAndQozzleDelegateObj::onResp(int platform, const fnd::Value &response) {
    if (platform == SNSPlatformWeChat)
        onWXResp(response);
    else if (platform == SNSPlatformQQApp)
        onQQResp(response);
}

void WezzleAndQozzleDelegateObj::WXReq(const fnd::Value &request) {
    if (request.QVMStringForKey(QStringLiteral("kind")) != QLatin1String("showMessage"))
        return;
    fnd::Value info = fnd::Value::dictionary();
    info.set(QStringLiteral("roomid"), request.QVMStringForKey(QStringLiteral("extInfo")));
    info.set(QStringLiteral("data"), request.value(QStringLiteral("fileData")));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_wx_req"), nullptr, info);
}

void WezzleAndQozzleDelegateObj::onWXResp(const fnd::Value &response) {
    // Only a "send" response can turn this false. A response of any other type posts a result of
    // true, whatever its errCode, and shows no alert.
    bool ok = true;
    if (response.QVMStringForKey(QStringLiteral("type")) == QLatin1String("send")) {
        ok = response.integerForKey(QStringLiteral("errCode")) == 0;
        snsShowAlert(QStringLiteral("发送结果"), QStringLiteral("发送%1").arg(ok ? QStringLiteral("成功") : QStringLiteral("失败")),
                  QStringLiteral("确定"));
    }
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_wx_resp"), nullptr, fnd::Value{{"result", ok}});
}

void WezzleAndQozzleDelegateObj::onQQResp(const fnd::Value &response) {
    if (response.integerForKey(QStringLiteral("type")) != 2)
        return;
    snsShowAlert(response.QVMStringForKey(QStringLiteral("result")), response.QVMStringForKey(QStringLiteral("errorDescription")),
              QStringLiteral("确定"));
}

void WezzleAndQozzleDelegateObj::isOnlineResponse(const fnd::Value &response) {
    apiLog(QStringLiteral("isOnlineResponse %1").arg(response.description()));
}

bool WezzleAndQozzleDelegateObj::takeWeChatURL(const QUrl &url) {
    // The host part of the link names the action. For a showmessage link with extinfo=12 and
    // data=ab, the request carries extInfo "12" and fileData as the bytes of "ab", and WXReq then
    // posts them as "roomid" and "data".
    const QString host = url.host().toLower();
    const QUrlQuery query(url);
    if (host == QLatin1String("showmessage")) {
        onReq(fnd::Value{{"source", "weixin"},
                         {"kind", "showMessage"},
                         {"extInfo", query.queryItemValue(QStringLiteral("extinfo"), QUrl::FullyDecoded)},
                         {"fileData", query.queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded).toUtf8()}});
        return true;
    }
    if (host == QLatin1String("getmessage")) {
        onReq(fnd::Value{{"source", "weixin"}, {"kind", "getMessage"}});
        return true;
    }
    // An unknown action still counts as understood, though nothing is posted for it; only a link
    // without a host gives false.
    return !host.isEmpty();
}

bool WezzleAndQozzleDelegateObj::takeQQURL(const QUrl &url) { return !url.host().isEmpty(); }

void WezzleAndQozzleDelegateObj::handleSendResult(int code) {
    QString text;
    switch (code) {
    case -1: text = QStringLiteral("发送失败"); break;
    case 1: text = QStringLiteral("未安装手机QQ"); break;
    case 2: text = QStringLiteral("API接口不支持"); break;
    // These three codes share one message, so the user cannot tell them apart.
    case 3:
    case 4:
    case 5: text = QStringLiteral("发送参数错误"); break;
    case 6: text = QStringLiteral("App未注册"); break;
    // Code 0 and any code not listed above return here, before the alert.
    default: return;
    }
    snsShowAlert(QStringLiteral("Error"), text, QStringLiteral("取消"));
}
