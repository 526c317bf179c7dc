#pragma once
// WezzleAndQozzleDelegateObj: the one receiver of what the WeChat and QQ apps send back to this
// app: their requests (WeChat asking the app to show a shared message) and their responses to a
// send. A WeChat show-message request posts "notif_wx_req" {"roomid": the message's extension
// information, "data": its file data}; a get-message request is ignored. A WeChat answer to a
// send shows "发送结果" ("发送成功" / "发送失败"), then every WeChat response posts
// "notif_wx_resp" whose user info {"result": YES or NO} says whether it succeeded. A QQ app
// response of type 2 shows its result and error description.
//
// Requests and responses are dictionaries: {"source": "weixin" or "qq", "kind": "showMessage",
// "getMessage" or "send", "extInfo", "fileData"}; responses {"type", "errCode"} (WeChat) or
// {"type", "result", "errorDescription"} (QQ app).

#include "Value.h"

#include <QObject>

class QUrl;

class WezzleAndQozzleDelegateObj : public QObject {
    Q_OBJECT
public:
    WezzleAndQozzleDelegateObj() = default;

    void onReq(const fnd::Value &request);
    void onResp(int platform, const fnd::Value &response);
    void WXReq(const fnd::Value &request);
    void QQReq(const fnd::Value &request) { (void)request; }
    void onWXResp(const fnd::Value &response);
    void onQQResp(const fnd::Value &response);
    void isOnlineResponse(const fnd::Value &response);

    // A link the WeChat app (or the QQ app) opened this app with: "<scheme>://showmessage?
    // extinfo=..&data=.." or "<scheme>://getmessage". Answers whether it was understood.
    bool takeWeChatURL(const QUrl &url);
    bool takeQQURL(const QUrl &url);

    // The QQ app library's result code of a send, shown when it is an error.
    static void handleSendResult(int code);
};
