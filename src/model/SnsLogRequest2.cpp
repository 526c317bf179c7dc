/*
 * Builds the outcome record of a share and sends it over the shared session in a request that
 * deletes itself.
 */
#include "SnsLogRequest2.h"

#include "Session.h"

fnd::Value SnsLogRequest2::record(const QString &type, bool success, const QString &info) {
    fnd::Value log = fnd::Value::dictionary();
    log.set("type", type);
    log.set("success", success ? "yes" : "no");
    if (!success)
        log.set("info", info.isNull() ? QStringLiteral("") : info);
    return log;
}

SnsLogRequest2 *SnsLogRequest2::send(const QString &type, bool success, const QString &info) {
    auto *r = new SnsLogRequest2();
    r->allocContext(Session::sharedSession());
    // Set before doAPI, so the request already owns itself however soon it ends; callers must not
    // delete it.
    r->setDeletesItselfWhenDone(true);
    r->doAPI(QStringLiteral("content.log.snslog"), record(type, success, info));
    return r;
}
