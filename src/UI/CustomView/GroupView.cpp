/*
 * Shows one subview by hiding the others whenever a view is set or brought forward. The map serves
 * only to find views by key; it holds them weakly, so a deleted view or an unknown key gives null,
 * which bringSubviewToFront ignores.
 */
#include "GroupView.h"

GroupView::GroupView(const QRectF &frame) : ui::View(frame) {}

void GroupView::setView(ui::View *view, const QString &key) {
    if (!view)
        return;
    keyViewMap_.insert(key, view);
    for (ui::View *v : subviews())
        v->setHidden(true);
    // Must follow the loop, which also hides this view if it is already a subview.
    view->setHidden(false);
    view->setFrame(bounds());
    addSubview(view);
}

void GroupView::bringSubviewToFront(ui::View *view) {
    if (!view)
        return;
    ui::View::bringSubviewToFront(view);
    for (ui::View *v : subviews())
        v->setHidden(v != view);
}

void GroupView::bringKeyViewToFront(const QString &key) { bringSubviewToFront(subviewWithKey(key)); }

ui::View *GroupView::subviewWithKey(const QString &key) const { return keyViewMap_.value(key); }

void GroupView::removeViewWithKey(const QString &key) { keyViewMap_.remove(key); }
