#pragma once
// What the board screens (the plaza tab and the older home page) share when they load a board:
// the stored board read from the session cache off the main thread and handed back on it, and
// the toast text of a failed load.

#include "Value.h"

#include <QObject>
#include <QPointer>

#include <functional>

class BoardLoading {
public:
    BoardLoading() = delete;
    // Reads cache slot `slot` on a background queue and calls `done` on the main thread with the
    // stored board of uid "0" (a null value when there is none), unless `owner` is gone by then.
    static void readCached(int slot, QObject *owner, std::function<void(const fnd::Value &board)> done);
    // The localized "NetWorking Proplem" text (the key itself when it has no translation).
    static QString networkProblemText();
};
