/*
 * Moves view properties from their old to their new values over time. While an animate block runs,
 * its animator is on top of a stack and record() collects one track per view and property, making
 * itself that property's owner in the view. start() then runs one 0 to 1 driver whose ticks write
 * interpolated presentation values. The owner stored in the view decides who may write, so a newer
 * animator can take a property over. finish() settles the views, destroys the animator and reports
 * to the completion.
 */
#include "Animator.h"

#include "View.h"

#include <QColor>
#include <QCoreApplication>
#include <QRectF>
#include <QTransform>
#include <QVariantAnimation>

namespace ui {
namespace {
// Animate blocks can nest, hence a stack: each push() needs its pop(), after which the outer
// block's animator is current again. The stack holds plain pointers and does not own them.
QList<Animator *> &stack() {
    static QList<Animator *> s;
    return s;
}
bool g_instant = false;

double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

// An animator belongs to the application: one still playing when the application goes (its
// screen closed mid-slide, a repeating one whose views are gone) goes with it.
Animator::Animator(double duration, double delay, unsigned options)
    : QObject(QCoreApplication::instance()), duration_(std::max(0.0, duration)), delay_(std::max(0.0, delay)),
      options_(options) {
    // Bits 16 and 17 of the options pick the curve: 2 << 16 gives 2, so OutQuad. With neither bit
    // set the motion eases in and out.
    switch ((options >> 16) & 3) {
    case 1: curve_ = QEasingCurve(QEasingCurve::InQuad); break;
    case 2: curve_ = QEasingCurve(QEasingCurve::OutQuad); break;
    case 3: curve_ = QEasingCurve(QEasingCurve::Linear); break;
    default: curve_ = QEasingCurve(QEasingCurve::InOutQuad); break;
    }
}

// Matters when the animator dies before finish(): the views must not keep an owner that is gone.
// The completion is not called on this path.
Animator::~Animator() {
    for (Track &t : tracks_)
        if (t.active && t.view && t.view->animationOwner(t.property) == this)
            t.view->setAnimationOwner(t.property, nullptr);
}

Animator *Animator::current() { return stack().isEmpty() ? nullptr : stack().last(); }
void Animator::push(Animator *a) { stack().append(a); }
void Animator::pop() {
    if (!stack().isEmpty())
        stack().removeLast();
}
bool Animator::instant() { return g_instant; }
void Animator::setInstant(bool on) { g_instant = on; }

void Animator::record(View *view, int property, const QVariant &from, const QVariant &to) {
    for (Track &t : tracks_)
        if (t.view == view && t.property == property) {
            // A second change in the same block keeps the first start value: 0 to 50, then 50 to
            // 100, plays as one move from 0 to 100.
            t.to = to;
            return;
        }
    if (Animator *old = view->animationOwner(property); old && old != this)
        old->drop(view, property);
    view->setAnimationOwner(property, this);
    tracks_.push_back({view, property, from, to, true});
}

void Animator::drop(View *view, int property) {
    for (Track &t : tracks_)
        if (t.active && t.view == view && t.property == property) {
            // The track stays in the list but is skipped from now on. The driver keeps running, so
            // the completion still comes at the planned time, with false.
            t.active = false;
            finished_ = false;
            if (view->animationOwner(property) == this)
                view->setAnimationOwner(property, nullptr);
        }
}

QVariant Animator::interpolate(const QVariant &from, const QVariant &to, double t) {
    switch (to.typeId()) {
    case QMetaType::QPointF: {
        const QPointF a = from.toPointF(), b = to.toPointF();
        return QPointF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t));
    }
    case QMetaType::QRectF: {
        const QRectF a = from.toRectF(), b = to.toRectF();
        return QRectF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                      lerp(a.height(), b.height(), t));
    }
    case QMetaType::QTransform: {
        const QTransform a = from.value<QTransform>(), b = to.value<QTransform>();
        // The six affine entries are blended one by one, not as an angle. From identity to a half
        // turn, m11 and m22 go from 1 to -1 and are 0 midway, so the view shrinks to a point and
        // grows again.
        return QVariant::fromValue(QTransform(lerp(a.m11(), b.m11(), t), lerp(a.m12(), b.m12(), t),
                                              lerp(a.m21(), b.m21(), t), lerp(a.m22(), b.m22(), t),
                                              lerp(a.dx(), b.dx(), t), lerp(a.dy(), b.dy(), t)));
    }
    case QMetaType::QColor: {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        return QColor::fromRgbF(float(lerp(a.redF(), b.redF(), t)), float(lerp(a.greenF(), b.greenF(), t)),
                                float(lerp(a.blueF(), b.blueF(), t)), float(lerp(a.alphaF(), b.alphaF(), t)));
    }
    default:
        return lerp(from.toDouble(), to.toDouble(), t);
    }
}

void Animator::start(std::function<void(bool)> completion) {
    completion_ = std::move(completion);
    const bool repeatForever = options_ & AnimationOptionRepeat;
    // On this path finish() deletes the animator, so a caller must not use its pointer after
    // start() returns.
    if (g_instant || (duration_ + delay_ <= 0 && !repeatForever)) {
        finish();
        return;
    }
    driver_ = new QVariantAnimation(this);
    driver_->setStartValue(0.0);
    driver_->setEndValue(1.0);
    // One run covers delay and duration together: 0.2 s and 0.3 s give 500 ms. A repeating
    // animation therefore waits out the delay again in each loop.
    driver_->setDuration(std::max(1, int((duration_ + delay_) * 1000)));
    if (repeatForever)
        driver_->setLoopCount(-1);
    connect(driver_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { tick(v.toDouble()); });
    connect(driver_, &QVariantAnimation::finished, this, [this] { finish(); });
    driver_->start();
}

void Animator::tick(double progress) {
    const double total = duration_ + delay_;
    const double time = progress * total;
    if (time < delay_)
        return;
    // With a delay of 0.2 and a duration of 0.3, progress 0.7 is 0.35 s, so t is 0.5. The test for
    // zero duration avoids a division by zero.
    double t = duration_ > 0 ? std::clamp((time - delay_) / duration_, 0.0, 1.0) : 1.0;
    // The way out and the way back share one duration: t = 0.75 becomes 0.5 on the return.
    if (options_ & AnimationOptionAutoreverse)
        t = t < 0.5 ? t * 2 : 2 - t * 2;
    const double e = curve_.valueForProgress(t);
    for (Track &tr : tracks_)
        if (tr.active && tr.view && tr.view->animationOwner(tr.property) == this)
            tr.view->setPresentation(tr.property, interpolate(tr.from, tr.to, e));
}

void Animator::finish() {
    if (done_)
        return;
    done_ = true;
    for (Track &tr : tracks_) {
        if (tr.active && tr.view && tr.view->animationOwner(tr.property) == this) {
            tr.view->setAnimationOwner(tr.property, nullptr);
            // Takes the view's model value instead of the last tick, since an autoreversing run
            // ends back at the start value.
            tr.view->setPresentation(tr.property, tr.view->modelValue(tr.property));
        }
    }
    // The completion and its flag are moved to locals because the object may be gone when they are
    // used.
    auto done = std::move(completion_);
    const bool finished = finished_;
    // With a driver, this call comes from the driver's own finished signal, and the driver is a
    // child of this object, so deletion must wait for the event loop.
    if (driver_)
        deleteLater();
    else
        delete this;
    if (done)
        done(finished);
}

}  // namespace ui
