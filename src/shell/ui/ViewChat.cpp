/*
 * Adds a background image or a spinner to a view and finds it again by a tag computed from that
 * view, so no pointer to it has to be stored. Begin and stop calls for a spinner meet only through
 * this tag.
 */
#include "ViewChat.h"

#include "Screen.h"

#include "ActivityIndicatorView.h"
#include "ImageView.h"
#include "ScreenCommon.h"
#include "SystemLog.h"
#include "View.h"

namespace Chat {

void addChatImage(ui::View *view, const ui::Image &image, const QPointF &caps) {
    if (!view)
        return;
    const ui::Image stretched = image.stretchable(int(caps.x()), int(caps.y()));
    const int tag = common::identity(view);
    const QRectF frame(0, 0, view->width(), view->height());
    // An image view that is already there is updated, so repeated calls don't stack backgrounds
    // and a new size of the view is taken over.
    for (ui::View *v : view->subviews())
        if (v->tag() == tag)
            if (auto *iv = qobject_cast<ui::ImageView *>(v)) {
                iv->setImage(stretched);
                iv->setFrame(frame);
                return;
            }
    auto *iv = new ui::ImageView(frame);
    iv->setImage(stretched);
    iv->setTag(tag);
    view->insertSubview(iv, 0);
}

void beginIndicatorView(ui::View *view) {
    if (!view)
        return;
    const int tag = common::identity(view) + 1;
    // A second begin adds nothing, so one stop is enough.
    for (ui::View *v : view->subviews())
        if (v->tag() == tag)
            return;
    const QRectF f = view->frame();
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    // The centre is in the superview's coordinates: with frame (10, 20, 100, 50) it is (60, 45),
    // and taking off the origin gives (50, 25) inside the view.
    spinner->setCenter(view->center() - f.topLeft());
    spinner->setTag(tag);
    view->addSubview(spinner);
    spinner->startAnimating();
    fnd::systemLog(QString("beginIndicatorView x:%1 y:%2 width:%3 height:%4")
                       .arg(f.x(), 0, 'f', 6).arg(f.y(), 0, 'f', 6).arg(f.width(), 0, 'f', 6).arg(f.height(), 0, 'f', 6));
}

void stopShowIndicatorView(ui::View *view) {
    if (!view)
        return;
    const int tag = common::identity(view) + 1;
    for (ui::View *v : view->subviews())
        if (v->tag() == tag) {
            if (auto *s = qobject_cast<ui::ActivityIndicatorView *>(v))
                s->stopAnimating();
            v->removeFromSuperviewAndDelete();
            return;
        }
}

ui::Image snapshot(ui::View *view) { return view ? view->snapshot(ui::Screen::mainScreen().scale()) : ui::Image(); }

}  // namespace Chat
