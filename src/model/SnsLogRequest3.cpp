#include "SnsLogRequest3.h"

#include "ApiLog.h"
#include "Session.h"
#include "SongContext.h"

SnsLogRequest3 *SnsLogRequest3::send(const fnd::Value &parameters) {
    auto *r = new SnsLogRequest3();
    r->allocContext(Session::sharedSession());
    r->context()->addObserver(r, QStringLiteral("status"), [r](const fnd::KeyChange &change) {
        const int s = int(change.newValue.toInt64());
        if (s == 3 || s == 4) {
            apiLogIfMask4(QStringLiteral("SnsLogRequest observeValueForKeyPath"));
            r->deleteLater();
        }
    });
    r->doAPI(QStringLiteral("content.log.snslog"), parameters);
    return r;
}
