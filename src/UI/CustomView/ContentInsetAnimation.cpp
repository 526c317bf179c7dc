#include "ContentInsetAnimation.h"

#include "ScrollView.h"
#include "ScrollViewDelegate.h"
#include "View.h"

#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

ContentInsetAnimation::ContentInsetAnimation(ui::ScrollView *scrollView) : QObject(scrollView), scrollView_(scrollView) {}

QPointF ContentInsetAnimation::clampToInset(const ui::ScrollView *sv, const QPointF &offset, const ui::EdgeInsets &in) {
    const QSizeF content = sv->contentSize();
    const double maxX = std::max(-in.left, content.width() + in.right - sv->width());
    const double maxY = std::max(-in.top, content.height() + in.bottom - sv->height());
    return QPointF(std::clamp(offset.x(), -in.left, maxX), std::clamp(offset.y(), -in.top, maxY));
}

void ContentInsetAnimation::animate(ui::ScrollView *sv, const ui::EdgeInsets &inset, double duration) {
    if (!sv)
        return;
    const ui::EdgeInsets old = sv->contentInset();
    sv->setContentInset(inset);
    if (duration <= 0)
        return;
    auto *self = sv->findChild<ContentInsetAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    if (!self)
        self = new ContentInsetAnimation(sv);
    self->settle(duration, old, false);
    // A release calls its scroll delegate before the scroll view starts settling against the
    // old inset: look again once that has started.
    QPointer<ContentInsetAnimation> guard(self);
    QTimer::singleShot(0, self, [guard, duration, old] {
        if (guard)
            guard->settle(duration, old, true);
    });
}

void ContentInsetAnimation::stop() {
    // Forget the animation before stopping it: stopped on its last frame (a drag starting then)
    // it still says it finished, and its finished handler runs inside this call.
    if (QVariantAnimation *anim = running_) {
        running_ = nullptr;
        anim->stop();
        anim->deleteLater();
    }
}

void ContentInsetAnimation::settle(double duration, const ui::EdgeInsets &oldInset, bool afterRelease) {
    ui::ScrollView *sv = scrollView_;
    if (!sv || sv->isDragging())
        return;
    const QPointF now = sv->contentOffset();
    const ui::EdgeInsets inset = sv->contentInset();
    const QPointF target = clampToInset(sv, now, inset);
    if (afterRelease) {
        // Only a bounce (the content outside the old range) is the scroll view's to redirect; a
        // fling inside the range keeps going.
        if (!sv->isDecelerating() || clampToInset(sv, now, oldInset) == now)
            return;
    } else if (target == now) {
        return;
    }
    stop();
    // Taking over from the scroll view's own settling: its end is reported when ours ends.
    const bool tookOverDeceleration = sv->isDecelerating();
    sv->setContentOffset(now, false);   // ends the scroll view's own settling
    auto finished = [sv = QPointer<ui::ScrollView>(sv), tookOverDeceleration] {
        if (sv && tookOverDeceleration)
            if (ui::ScrollViewDelegate *d = sv->delegate())
                d->scrollViewDidEndDecelerating(sv);
    };
    if (ui::View::animationsInstant()) {
        sv->setContentOffset(target);
        finished();
        return;
    }
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(now);
    anim->setEndValue(target);
    anim->setDuration(int(duration * 1000));
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        ui::ScrollView *s = scrollView_;
        if (!s)
            return;
        if (s->isDragging()) {   // the finger wins
            stop();
            return;
        }
        s->setContentOffset(v.toPointF());
    });
    connect(anim, &QVariantAnimation::finished, this, [this, anim, finished] {
        if (running_ == anim)
            running_ = nullptr;
        anim->deleteLater();
        finished();
    });
    running_ = anim;
    anim->start();
}
