/*
 * Holds a view's corner, border and shadow settings and runs two kinds of animation on it. A
 * transition covers the view with a child item that paints a picture of the old look, then blends
 * it into a picture of the new look taken on a later turn of the event loop. A keyframe animation
 * is a child object that feeds presentation values to the view and at the end puts the model value
 * back, unless its end state is to be held. Both hang on the view as children, and that is how the
 * remove methods find them; no separate list is kept.
 */
#include "Layer.h"

#include "Animator.h"
#include "KeyframeAnimation.h"
#include "View.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

// Negative values become 0, and layerChanged() tells the view about the new setting, as in the
// other setters that store their value here.
void Layer::setCornerRadius(double r) { cornerRadius_ = std::max(0.0, r); view_->layerChanged(); }
void Layer::setMaskedCorners(unsigned corners) { maskedCorners_ = corners & AllCorners; view_->layerChanged(); }

QPainterPath Layer::roundedPath(const QRectF &rect, double radius) const {
    QPainterPath p;
    // Limited to half the shorter side, so that opposite arcs cannot overlap: radius 30 on a
    // 100x40 rect becomes 20. An empty rect ends up with 0 and takes the plain path below.
    radius = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (radius <= 0) {
        p.addRect(rect);
        return p;
    }
    if (maskedCorners_ == AllCorners) {
        p.addRoundedRect(rect, radius, radius);
        return p;
    }
    const double d = 2 * radius;
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // Clockwise from the top-left corner; a square corner is a plain point.
    if (maskedCorners_ & CornerTopLeft) {
        // Qt counts angles counter-clockwise from three o'clock, so 180 with a sweep of -90 runs
        // clockwise from the left edge to the top one. arcTo() first draws a line from the current
        // point to the arc's start, which gives the straight edges between corners.
        p.moveTo(l, t + radius);
        p.arcTo(QRectF(l, t, d, d), 180, -90);
    } else {
        p.moveTo(l, t);
    }
    if (maskedCorners_ & CornerTopRight)
        p.arcTo(QRectF(r - d, t, d, d), 90, -90);
    else
        p.lineTo(r, t);
    if (maskedCorners_ & CornerBottomRight)
        p.arcTo(QRectF(r - d, b - d, d, d), 0, -90);
    else
        p.lineTo(r, b);
    if (maskedCorners_ & CornerBottomLeft)
        p.arcTo(QRectF(l, b - d, d, d), 270, -90);
    else
        p.lineTo(l, b);
    p.closeSubpath();
    return p;
}

void Layer::setBorderWidth(double w) { borderWidth_ = std::max(0.0, w); view_->layerChanged(); }
void Layer::setBorderColor(const QColor &c) { borderColor_ = c; view_->layerChanged(); }
// Clipping is kept by the view alone, so the layer and the view cannot disagree about it.
bool Layer::masksToBounds() const { return view_->clipsToBounds(); }
void Layer::setMasksToBounds(bool m) { view_->setClipsToBounds(m); }
void Layer::setShadowColor(const QColor &c) { shadowColor_ = c; view_->layerChanged(); }
void Layer::setShadowOpacity(double o) { shadowOpacity_ = std::clamp(o, 0.0, 1.0); view_->layerChanged(); }
void Layer::setShadowOffset(const QPointF &o) { shadowOffset_ = o; view_->layerChanged(); }
void Layer::setShadowRadius(double r) { shadowRadius_ = std::max(0.0, r); view_->layerChanged(); }

namespace {

// Draws the old look of a view over its new look while a transition runs.
class TransitionOverlay : public QGraphicsObject {
public:
    TransitionOverlay(View *view, const Transition &t, const Image &old)
        : QGraphicsObject(view), view_(view), t_(t), old_(old) {
        // Puts the overlay above siblings with a lower z, so that it hides the live view's child
        // items.
        setZValue(1e9);
        // Pushed or swollen pictures reach past the view's bounds during the transition; this cuts
        // them off there.
        setFlag(ItemClipsToShape, true);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override { return view_ ? view_->presentationBounds() : QRectF(); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override {
        const QRectF r = boundingRect();
        // Until begin() has run, the view may already show its new state; the old picture covers
        // it so that the change does not flash up early.
        if (!started_) {
            old_.draw(p, r);
            return;
        }
        const double w = r.width(), h = r.height();
        const double e = progress_;
        QPointF dOld, dNew;   // offsets of the old and new looks
        switch (t_.subtype) {
        // At a width of 320 and progress 0.25 the new look sits at 240 and the old one at -80, so
        // their edges meet at 240. Each type below uses the offsets it needs: Push both, MoveIn
        // the new one, Reveal the old one.
        case Transition::FromRight: dNew = {w * (1 - e), 0}; dOld = {-w * e, 0}; break;
        case Transition::FromLeft: dNew = {-w * (1 - e), 0}; dOld = {w * e, 0}; break;
        case Transition::FromTop: dNew = {0, -h * (1 - e)}; dOld = {0, h * e}; break;
        case Transition::FromBottom: dNew = {0, h * (1 - e)}; dOld = {0, -h * e}; break;
        }
        // Hides the live view below, which would otherwise show through wherever the two pictures
        // are transparent or leave a gap.
        p->fillRect(r, Qt::black);
        switch (t_.type) {
        case Transition::Fade:
        default:
            // The new look is drawn at full strength and only the old one fades above it. With
            // both partly transparent, the black would darken the middle of the fade.
            new_.draw(p, r);
            old_.draw(p, r, 1 - e);
            break;
        case Transition::Push:
            old_.draw(p, r.translated(dOld));
            new_.draw(p, r.translated(dNew));
            break;
        case Transition::MoveIn:
            old_.draw(p, r);
            new_.draw(p, r.translated(dNew));
            break;
        case Transition::Reveal:
            new_.draw(p, r);
            old_.draw(p, r.translated(dOld));
            break;
        case Transition::Cube: {
            // A turning box seen from the front: each face squeezes towards the shared edge.
            const bool horizontal = t_.subtype == Transition::FromRight || t_.subtype == Transition::FromLeft;
            QRectF ro = r, rn = r;
            if (horizontal) {
                // The two widths add up to w, so the faces share one edge: at 320 wide and
                // progress 0.25 the old face has 240 and the new one 80.
                const double wo = w * (1 - e), wn = w * e;
                if (t_.subtype == Transition::FromRight) { ro = QRectF(r.left(), r.top(), wo, h); rn = QRectF(r.left() + wo, r.top(), wn, h); }
                else { rn = QRectF(r.left(), r.top(), wn, h); ro = QRectF(r.left() + wn, r.top(), wo, h); }
            } else {
                const double ho = h * (1 - e), hn = h * e;
                if (t_.subtype == Transition::FromBottom) { ro = QRectF(r.left(), r.top(), w, ho); rn = QRectF(r.left(), r.top() + ho, w, hn); }
                else { rn = QRectF(r.left(), r.top(), w, hn); ro = QRectF(r.left(), r.top() + hn, w, ho); }
            }
            // The old face dims from 1 to 0.6 while the new one brightens from 0.6 to 1, both
            // against the black behind them.
            old_.draw(p, ro, 1 - 0.4 * e);
            new_.draw(p, rn, 0.6 + 0.4 * e);
            break;
        }
        case Transition::RippleEffect: {
            // A swell that settles: the new look grows from 1.06 to 1 while the old fades.
            const double s = 1.06 - 0.06 * e;
            const QRectF rs(r.center().x() - w * s / 2, r.center().y() - h * s / 2, w * s, h * s);
            new_.draw(p, rs);
            old_.draw(p, r, 1 - e);
            break;
        }
        }
    }
    void begin() {
        if (!view_)
            return;
        // Hidden while the snapshot is taken, so that the overlay's old picture does not end up in
        // the new one.
        setVisible(false);
        // Taken at the old picture's scale, so that both have the same sharpness.
        new_ = view_->snapshot(old_.scale());
        setVisible(true);
        started_ = true;
        auto *a = new QVariantAnimation(this);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setDuration(std::max(1, int(t_.duration * 1000)));
        a->setEasingCurve(t_.curve == AnimationCurve::Linear ? QEasingCurve::Linear
                          : t_.curve == AnimationCurve::EaseIn ? QEasingCurve::InQuad
                          : t_.curve == AnimationCurve::EaseOut ? QEasingCurve::OutQuad : QEasingCurve::InOutQuad);
        QObject::connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            progress_ = v.toDouble();
            update();
        });
        // Once the overlay is deleted the live view shows again, by then equal to the last picture
        // drawn.
        QObject::connect(a, &QVariantAnimation::finished, this, [this] { deleteLater(); });
        a->start();
        update();
    }

private:
    QPointer<View> view_;
    Transition t_;
    Image old_, new_;
    bool started_ = false;
    double progress_ = 0;
};

}  // namespace

// Call this before changing the view: the old look is captured during the call, the new one when
// the event loop next runs the timer below. The key is not used, since a view shows one transition
// at a time.
void Layer::addAnimation(const Transition &transition, const QString &) {
    // Recorded ahead of the early return, so the last transition and the count are kept even when
    // nothing is animated.
    lastTransition_ = transition;
    ++transitionCount_;
    if (transition.isNull() || Animator::instant() || transition.duration <= 0)
        return;
    // Only the newest transition shows.
    for (QGraphicsItem *child : view_->childItems())
        if (auto *o = dynamic_cast<TransitionOverlay *>(child))
            o->deleteLater(), o->setVisible(false);
    // The snapshot is an argument, so it is taken before the new overlay becomes a child. Earlier
    // overlays are already hidden by then, though deleteLater() has not yet removed them.
    auto *overlay = new TransitionOverlay(view_, transition, view_->snapshot(2.0));
    QPointer<QGraphicsObject> guard(overlay);
    // A zero timer leaves the caller the rest of this turn to change the view. With the overlay as
    // context, the call is dropped if the overlay is deleted first.
    QTimer::singleShot(0, overlay, [overlay] { overlay->begin(); });
}

namespace {

// Plays one keyframe animation as a child of the view. It ends through finish() alone, reached
// either from the running animation or from stop(), and it lives on after its end only while it
// holds the end state.
class KeyframePlayer : public QObject {
public:
    KeyframePlayer(View *view, KeyframeAnimation a, QString key)
        : QObject(view), view_(view), a_(std::move(a)), key_(std::move(key)) {
        setObjectName("keyframe:" + key_);
    }
    void start() {
        // In instant mode nothing runs over time: a held end state is applied at once, and the
        // completion is called before addAnimation() returns.
        if (Animator::instant()) {
            if (!a_.removedOnCompletion)
                apply(1.0);
            finish(true);
            return;
        }
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        anim_->setDuration(std::max(1, int(a_.duration * 1000)));
        anim_->setEasingCurve(a_.timing);
        // Above a million counts as endless, which Qt writes as -1. Fractions round up to whole
        // passes, so 2.5 plays 3 times, and 0 to 1 leaves the default single pass.
        if (a_.repeatCount > 1e6f)
            anim_->setLoopCount(-1);
        else if (a_.repeatCount > 1)
            anim_->setLoopCount(int(std::ceil(a_.repeatCount)));
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
        connect(anim_, &QVariantAnimation::finished, this, [this] { finish(true); });
        if (a_.beginDelay > 0)
            QTimer::singleShot(int(a_.beginDelay * 1000), anim_, [this] { anim_->start(); });
        else
            anim_->start();
    }
    void stop() { finish(false); }

private:
    // Gives the value at progress t, joining neighbouring values with straight lines. Without
    // values it gives 0, and a single value holds throughout.
    double along(const QList<double> &v, double t) const {
        if (v.isEmpty()) return 0;
        if (v.size() == 1) return v.first();
        const QList<double> &k = a_.keyTimes;
        // Key times count only when there is one for each value; otherwise the values are spread
        // evenly.
        if (k.size() == v.size()) {
            if (t <= k.first()) return v.first();
            if (t >= k.last()) return v.last();
            int i = 0;
            // Finds the segment that holds t and stops at the last one. With times 0, 0.2, 1 and
            // values 0, 10, 20, t 0.6 lands in the second segment and gives 10 + 10 * 0.4 / 0.8 =
            // 15.
            while (i + 2 < k.size() && t > k[i + 1])
                ++i;
            const double span = k[i + 1] - k[i];
            // Two equal key times make a jump; taking the later value avoids a division by zero.
            return span > 0 ? v[i] + (v[i + 1] - v[i]) * (t - k[i]) / span : v[i + 1];
        }
        const double pos = t * (v.size() - 1);
        // The index stops at the second last value so that i + 1 exists at t 1. With three values,
        // t 1 gives position 2 but index 1, and the sum comes out as the last value.
        const int i = std::min(int(pos), int(v.size()) - 2);
        return v[i] + (v[i + 1] - v[i]) * (pos - i);
    }
    void apply(double t) {
        if (!view_)
            return;
        // Folds the way there and back into one duration: 0.25 and 0.75 both become 0.5, and 1
        // becomes 0. A held end state is therefore the first value.
        if (a_.autoreverses)
            t = t < 0.5 ? 2 * t : 2 - 2 * t;
        switch (a_.property) {
        case KeyframeAnimation::Position: {
            QPointF p;
            if (!a_.path.isEmpty()) {
                p = a_.path.pointAtPercent(std::clamp(t, 0.0, 1.0));
            } else if (!a_.points.isEmpty()) {
                // The x and y values run through along() separately, so points follow the same key
                // times as plain values.
                QList<double> xs, ys;
                for (const QPointF &q : a_.points) { xs << q.x(); ys << q.y(); }
                p = QPointF(along(xs, t), along(ys, t));
            } else {
                return;
            }
            view_->setPresentation(View::PropCenter, p);
            break;
        }
        case KeyframeAnimation::Rotation: {
            QTransform r;
            r.rotateRadians(along(a_.values, t));
            // Qt applies the left factor first, so the rotation comes after the view's own
            // transform and adds to it instead of replacing it.
            view_->setPresentation(View::PropTransform, QVariant::fromValue(view_->transform() * r));
            break;
        }
        case KeyframeAnimation::Scale: {
            const double s = along(a_.values, t);
            view_->setPresentation(View::PropTransform, QVariant::fromValue(view_->transform() * QTransform::fromScale(s, s)));
            break;
        }
        case KeyframeAnimation::Opacity:
            view_->setPresentation(View::PropAlpha, along(a_.values, t));
            break;
        }
    }
    // Ends the animation once, with done false when it was taken off early. The completion runs on
    // the first call only; a later call can do no more than release a held end state.
    void finish(bool done) {
        if (finished_) {
            // Taken off after it ended: a held end state gives way to the model.
            if (!done && holding_) {
                holding_ = false;
                restoreModel();
                deleteLater();
            }
            return;
        }
        finished_ = true;
        // A held end state lasts until the animation is taken off.
        const bool hold = done && !a_.removedOnCompletion;
        if (!hold)
            restoreModel();
        // Copied and called last, with no member touched afterwards, because the callback may
        // delete the view and this player with it.
        auto c = a_.completion;
        if (hold)
            holding_ = true;
        else
            deleteLater();
        if (c)
            c(done);
    }
    // Writes the model's value over the animated one, for just the property this animation drove.
    void restoreModel() {
        if (!view_)
            return;
        const int prop = a_.property == KeyframeAnimation::Position ? View::PropCenter
                         : a_.property == KeyframeAnimation::Opacity ? View::PropAlpha : View::PropTransform;
        view_->setPresentation(prop, view_->modelValue(prop));
    }
    QPointer<View> view_;
    KeyframeAnimation a_;
    QString key_;
    QVariantAnimation *anim_ = nullptr;
    bool finished_ = false;
    bool holding_ = false;
};

}  // namespace

void Layer::addAnimation(const KeyframeAnimation &animation, const QString &key) {
    // A key names at most one running animation, so the earlier one is stopped and its completion
    // gets false. Animations with an empty key are not replaced and can run side by side.
    if (!key.isEmpty())
        removeAnimationForKey(key);
    auto *p = new KeyframePlayer(view_, animation, key);
    p->start();
}

// The name narrows the search, and the cast makes sure that the child is a player and not another
// object with that name. This is also how a held end state is let go.
void Layer::removeAnimationForKey(const QString &key) {
    for (QObject *o : view_->children())
        if (o->objectName() == "keyframe:" + key)
            if (auto *p = dynamic_cast<KeyframePlayer *>(o))
                p->stop();
}

void Layer::removeAllAnimations() {
    for (QObject *o : view_->children())
        if (auto *p = dynamic_cast<KeyframePlayer *>(o))
            p->stop();
    for (QGraphicsItem *child : view_->childItems())
        if (auto *ov = dynamic_cast<TransitionOverlay *>(child)) {
            // Hidden at once, since deleteLater() acts only when control is back in the event
            // loop. The live view shows its current state straight away.
            ov->setVisible(false);
            ov->deleteLater();
        }
}

}  // namespace ui
