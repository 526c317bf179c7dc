#pragma once
// SNSScript: what the SNS stand-in clients answer, per platform code, and what they were asked.
//
// Runs read the settings once (environment):
//   SV_SNS_AUTH       sign-in outcome: "approve", "cancel" (default), "fail", "expired" or
//                     "offline"; or per platform, "sina:approve,qq:cancel" (names: qq, qqweibo,
//                     sina, weixin, qqapp, renren)
//   SV_SNS_SHARE      request outcome: "ok", "fail" (default), "expired" (the token is refused),
//                     or a number: the service's error code (QQ "ret", Tencent Weibo "errcode",
//                     Sina "error_code", Renren "error_code"); per platform as above
//   SV_SNS_INSTALLED  the service apps on the device: "qqapp,weixin" (default: none)
//   SV_SNS_EXPIRES    lifetime of an approved token in seconds (default 7776000)
// A sign-in that is approved makes up a token and a user id that reach no service. The defaults
// refuse: a desktop run never pretends it signed in or shared.
//
// Tests set outcomes directly (they win over the settings) and read the calls back.

#include "Value.h"

#include <QString>

struct SNSScriptAuth {
    int kind = 1;                 // SNSAuthOutcome::Kind
    QString token;                // for a success: null makes one up
    QString userId;               // for a success: null makes one up
    double expiresIn = 7776000;   // seconds from now; may be negative (already expired)
    fnd::Value errorInfo;         // for a failure
};

struct SNSScriptReply {
    enum Kind { Ok = 0, Fail = 1, Expired = 2, Code = 3, Raw = 4 };
    int kind = Fail;
    int code = 0;                 // for Code: the service's error code
    fnd::Value raw;               // for Raw: the answer as it is (tests of malformed answers)
};

class SNSScript {
public:
    SNSScript() = delete;

    static SNSScriptAuth auth(int platform);
    static void setAuth(int platform, const SNSScriptAuth &outcome);
    static SNSScriptReply reply(int platform);
    static void setReply(int platform, const SNSScriptReply &outcome);
    static bool isInstalled(int platform);
    static void setInstalled(int platform, bool installed);
    // Every call the clients received, oldest first: {"platform", "call" ("authorize",
    // "logOut", "request", "sendToApp"), "api", "method", "params"}.
    static fnd::Value calls();
    static void record(int platform, const QString &call, const QString &api, const QString &method,
                       const fnd::Value &params);
    // Tests: forgets outcomes and calls; the settings are read again.
    static void reset();

    // The platform name used by the settings (qq, qqweibo, sina, weixin, qqapp, renren).
    static QString settingName(int platform);
};
