/*
 * Keeps badges as ordinary subviews of the view they mark, with no record elsewhere: showing,
 * updating and hiding all find them again through badgesOf, which looks at direct subviews only.
 */
#include "UIViewBadgeView.h"

#include "UIBadgeView.h"

namespace badgeView {

QList<UIBadgeView *> badgesOf(ui::View *view) {
    QList<UIBadgeView *> out;
    for (ui::View *v : view->subviews())
        if (auto *b = qobject_cast<UIBadgeView *>(v))
            out << b;
    return out;
}

UIBadgeView *showBadgeView(ui::View *view, const QString &text) {
    // A view of 100 x 40 gets its badge at (60, 20).
    return showBadgeView(view, text, QRectF(view->width() / 2 + 10, view->height() / 2, 40, 20));
}

UIBadgeView *showBadgeView(ui::View *view, const QString &text, const QRectF &frame) {
    const QList<UIBadgeView *> badges = badgesOf(view);
    // A badge already there keeps its place; the frame passed in counts only for a new one.
    if (!badges.isEmpty()) {
        badges.last()->setBadgeString(text);
        return badges.last();
    }
    auto *badge = new UIBadgeView(frame);
    badge->setDelegate(view);
    badge->setUserInteractionEnabled(false);
    view->addSubview(badge);
    badge->setBadgeString(text);
    return badge;
}

UIBadgeView *showBadgeViewBadgeString(ui::View *view, const QRectF &, const QString &text) {
    return showBadgeView(view, text, QRectF(view->width() / 2 + 20, view->height() / 2 - 10, 30, 20));
}

void hideBadgeView(ui::View *view) {
    // The loop runs over a separate list, so removing badges does not disturb the iteration.
    for (UIBadgeView *b : badgesOf(view))
        b->removeFromSuperviewAndDelete();
}

}  // namespace badgeView
