#pragma once
// A request that owns itself: reports a failed upload to the share log ("content.log.snslog")
// and deletes itself once the request has finished or failed.

#include "RequestObj.h"

class Session;

class SnsLogRequest3 : public RequestObj {
    Q_OBJECT
public:
    // Starts the report; the object lives until its request ends. Null session: the shared one.
    static SnsLogRequest3 *send(const fnd::Value &parameters, Session *session = nullptr);

    bool afterRequest(int status) override;

private:
    SnsLogRequest3() = default;
};
