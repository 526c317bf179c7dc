#include "BoardLoading.h"

#include "Dispatch.h"
#include "Session.h"
#include "SessionProfile.h"
#include "StudioText.h"

namespace {

fnd::SerialQueue &cacheQueue() {
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("board-cache"));   // lives until exit
    return *queue;
}

}  // namespace

void BoardLoading::readCached(int slot, QObject *owner, std::function<void(const fnd::Value &)> done) {
    // Only the stored value is read off the main thread; the board model and its lists are made
    // on the main thread, where their requests and the screens live.
    const QString key = SessionProfile::keyString(slot);
    QPointer<QObject> guard(owner);
    cacheQueue().async([guard, key, done = std::move(done)] {
        const fnd::Value stored = key.isNull() ? fnd::Value() : Session::sharedSession()->valueForKeyPath(key);
        fnd::mainAsync([guard, stored, done] {
            if (!guard)
                return;
            for (const fnd::Value &e : stored.items())
                if (e.isDictionary() && e.QVMStringForKey("uid") == QLatin1String("0")) {
                    done(e);
                    return;
                }
            done(fnd::Value());
        });
    });
}

QString BoardLoading::networkProblemText() {
    const QString key = QStringLiteral("NetWorking Proplem");
    const QString text = StudioText::localized(key);
    return text.isEmpty() ? key : text;
}
