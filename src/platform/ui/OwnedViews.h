#pragma once
// ui::OwnedViews: the views a holder was handed to show now and then: a screen's bar items and
// toolbar items, the buttons of a drawn bar, a browser's pages. The holder owns them whether they
// show or not (one taken off may be shown again) and deletes those still alive when it goes,
// wherever they show then: a view showing one of them only lends it its place, and a view that
// goes takes such a child off rather than deleting it (View's destructor asks isHeld). A view has
// one owner at a time: handed to another holder (a bar's buttons moved onto the screen's own
// bar), it is that one's.

#include <QList>
#include <QPointer>

namespace ui {

class View;

class OwnedViews {
public:
    OwnedViews() = default;
    OwnedViews(const OwnedViews &) = delete;
    OwnedViews &operator=(const OwnedViews &) = delete;
    ~OwnedViews();

    // Takes `view` over, from whichever holder owned it before.
    void own(View *view);
    bool owns(View *view) const;
    // Deletes every owned view still alive; the list is empty after.
    void deleteAll();

    // Whether some holder owns `view` now.
    static bool isHeld(const View *view);
    // A view being destroyed (by anyone): its holder lets it go.
    static void viewGone(const View *view);

private:
    struct Held {
        const View *address;   // the view's address, also once the view is gone
        QPointer<View> view;
    };
    void forget(const View *address);
    QList<Held> held_;
};

}  // namespace ui
