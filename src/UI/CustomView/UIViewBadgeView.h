#pragma once
// The badge operations every view has: put a UIBadgeView on a view, update it, take it away.

#include <QRectF>
#include <QString>

namespace ui {
class View;
}
class UIBadgeView;

namespace badgeView {

// In the frame (view width / 2 + 10, view height / 2, 40, 20).
UIBadgeView *showBadgeView(ui::View *view, const QString &text);
// The view's last badge gets the text; else a new badge with the rectangle is added, with the
// view as its delegate and user interaction off (taps go to the view).
UIBadgeView *showBadgeView(ui::View *view, const QString &text, const QRectF &frame);
// The chat views' form: the view's last badge gets the text; else a new badge is added in the
// frame (view width / 2 + 20, view height / 2 - 10, 30, 20). The rectangle is not used.
UIBadgeView *showBadgeViewBadgeString(ui::View *view, const QRectF &unused, const QString &text);
// Removes every badge of the view.
void hideBadgeView(ui::View *view);
// The view's badges in subview order.
QList<UIBadgeView *> badgesOf(ui::View *view);

}  // namespace badgeView
