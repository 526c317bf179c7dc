#pragma once
// SNSDelegate: the listener of an SNS hub. Both operations are optional: a listener overrides
// what it needs, and says through answersOnOAuth / answersOnSNSAPI whether it answers at all
// (the hub drops a token the server refused only for a listener that hears sign-in outcomes).
//
// The hub keeps its listener weakly: a listener that is also a QObject is never called after it
// is destroyed. Everything runs on the main thread.

#include "Value.h"

class SNSDelegate {
public:
    virtual ~SNSDelegate() = default;

    // An authorisation of `platform` ended.
    virtual void onOAuth(int platform, bool isFailed) { (void)platform; (void)isFailed; }
    // A service call (share, user information) of `platform` ended; `retValue` is what the
    // service answered (a dictionary as a rule) or the error's information.
    virtual void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) {
        (void)platform; (void)retValue; (void)isFailed;
    }

    virtual bool answersOnOAuth() const { return true; }
    virtual bool answersOnSNSAPI() const { return true; }
};
