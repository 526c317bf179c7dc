#include "BoardLoading.h"

#include "Session.h"
#include "StudioText.h"

void BoardLoading::readCached(int slot, QObject *owner, std::function<void(const fnd::Value &)> done) {
    // The board model and its lists are made on the main thread, where their requests and the
    // screens live: only the stored value is read off it.
    Session::sharedSession()->readCachedEntry(slot, QStringLiteral("0"), owner, std::move(done));
}

QString BoardLoading::networkProblemText() {
    const QString key = QStringLiteral("NetWorking Proplem");
    const QString text = StudioText::localized(key);
    return text.isEmpty() ? key : text;
}
