/*
 * Sends the caller's parameters unchanged to the share log and leaves the outcome to the base
 * class.
 */
#include "SnsLogRequest3.h"

#include "ApiLog.h"
#include "AppLog.h"
#include "Session.h"
#include "SongContext.h"

SnsLogRequest3 *SnsLogRequest3::send(const fnd::Value &parameters, Session *session) {
    auto *r = new SnsLogRequest3();
    r->allocContext(session ? session : Session::sharedSession());
    // The returned pointer is valid just until the request ends, so callers should not keep it.
    r->setDeletesItselfWhenDone(true);   // finished, failed or cancelled: it goes
    r->doAPI(QStringLiteral("content.log.snslog"), parameters);
    return r;
}

bool SnsLogRequest3::afterRequest(int status) {
    appLog(QStringLiteral("SnsLogRequest observeValueForKeyPath"));
    return RequestObj::afterRequest(status);
}
