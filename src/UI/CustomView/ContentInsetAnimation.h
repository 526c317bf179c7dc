#pragma once
// Animated content-inset changes of the lists (pull-to-refresh headers, the load-more tail, the
// keyboard insets). The inset takes its new value at once, so it reads back the final value as
// the screens expect; what moves over the duration is the content: when the offset lies outside
// the range the new inset allows (a header closing after loading), it slides into that range.
// A drag in progress is never fought, and a bounce that the scroll view started against the old
// inset (a release in the same turn) is redirected to the new range. Instant animations
// (View::setAnimationsInstant) move the content at once.

#include "Geometry.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;

namespace ui {
class ScrollView;
}

class ContentInsetAnimation : public QObject {
    Q_OBJECT
public:
    static void animate(ui::ScrollView *scrollView, const ui::EdgeInsets &inset, double duration);
    // The offset the inset allows that is nearest to `offset`.
    static QPointF clampToInset(const ui::ScrollView *scrollView, const QPointF &offset, const ui::EdgeInsets &inset);

private:
    explicit ContentInsetAnimation(ui::ScrollView *scrollView);
    void settle(double duration, const ui::EdgeInsets &oldInset, bool afterRelease);
    void stop();

    QPointer<ui::ScrollView> scrollView_;
    QPointer<QVariantAnimation> running_;
};
