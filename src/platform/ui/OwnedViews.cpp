#include "OwnedViews.h"

#include "View.h"

#include <QHash>

#include <utility>

namespace ui {

namespace {
// Who owns each held view (views and holders live on the main thread). A view leaves it as it is
// destroyed, so an address here is always a live view's.
QHash<const View *, OwnedViews *> &owners() {
    static QHash<const View *, OwnedViews *> o;
    return o;
}
}  // namespace

OwnedViews::~OwnedViews() { deleteAll(); }

void OwnedViews::own(View *view) {
    if (!view || owns(view))
        return;
    OwnedViews *&owner = owners()[view];
    if (owner && owner != this)
        owner->forget(view);
    owner = this;
    held_.append(Held{view, view});
}

bool OwnedViews::owns(View *view) const {
    for (const Held &h : held_)
        if (h.address == view && h.view)
            return true;
    return false;
}

bool OwnedViews::isHeld(const View *view) { return owners().contains(view); }

void OwnedViews::viewGone(const View *view) {
    const auto it = owners().constFind(view);
    if (it == owners().cend())
        return;
    OwnedViews *holder = *it;
    owners().erase(it);
    holder->forget(view);
}

void OwnedViews::forget(const View *address) {
    held_.removeIf([address](const Held &h) { return h.address == address; });
}

void OwnedViews::deleteAll() {
    const QList<Held> held = std::exchange(held_, {});
    for (const Held &h : held) {
        auto it = owners().find(h.address);
        if (it != owners().end() && *it == this)
            owners().erase(it);
    }
    // One may hold another (a title view holding a button): each goes once, through its guard.
    for (const Held &h : held)
        if (h.view) {
            h.view->removeFromSuperview();
            delete h.view.data();
        }
}

}  // namespace ui
