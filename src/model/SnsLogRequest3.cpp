#include "SnsLogRequest3.h"

#include "ApiLog.h"
#include "Session.h"
#include "SongContext.h"

SnsLogRequest3 *SnsLogRequest3::send(const fnd::Value &parameters) {
    auto *r = new SnsLogRequest3();
    r->allocContext(Session::sharedSession());
    r->setDeletesItselfWhenDone(true);   // finished, failed or cancelled: it goes
    r->doAPI(QStringLiteral("content.log.snslog"), parameters);
    return r;
}
