#pragma once
// Watches the "status" of a model's new request context for a screen: `handler` (a member of the
// screen) gets each status, and nothing arrives once the screen is gone.

#include "Session.h"
#include "SongContext.h"

#include <QPointer>

namespace social {

template <class Model, class Screen>
void watchStatus(Model &model, Screen *screen, void (Screen::*handler)(int)) {
    model.allocContext(Session::sharedSession());
    const QPointer<Screen> self(screen);
    model.context()->addObserver(screen, QStringLiteral("status"), [self, handler](const fnd::KeyChange &c) {
        if (self)
            (self.data()->*handler)(int(c.newValue.toInt64()));
    });
}

}  // namespace social
