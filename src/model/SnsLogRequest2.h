#pragma once
// A fire-and-forget report of a post or share outcome to the share log ("content.log.snslog"):
// "type" ("weixin" or "localWeibo"), "success" ("yes" or "no") and "info" (the error text, or
// the empty text). The request owns itself and goes once it has finished, failed or been
// cancelled; nothing waits for it.

#include "RequestObj.h"

class SnsLogRequest2 : public RequestObj {
    Q_OBJECT
public:
    // The record as it travels: {"type", "success"} plus "info" for a failure.
    static fnd::Value record(const QString &type, bool success, const QString &info = QString());
    static SnsLogRequest2 *send(const QString &type, bool success, const QString &info = QString());

private:
    SnsLogRequest2() = default;
};
