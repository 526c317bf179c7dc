/*
 * Scrolls two identical labels through a clipped view. Each pass puts the first label at the left
 * edge and the second one text length plus gap behind it, then a repeating timer calls the step
 * that shifts both by the same amount. When the second label reaches the left edge, a zero-delay
 * call starts the next pass, which puts the first label in that same place, so the jump can't be
 * seen. Both labels must always carry the same text, font and colour for this to work.
 */
#include "KUIMovingLabel.h"

#include "ImageView.h"
#include "UnderLineLabel.h"

#include <cmath>

KUIMovingLabel::KUIMovingLabel(const QRectF &frame) : ui::View(frame) { createView(); }

KUIMovingLabel::~KUIMovingLabel() {
    // The timer and the delayed call both run lambdas that hold a plain this pointer, so both are
    // cancelled before the object goes.
    frameTimer_.invalidate();
    fnd::cancelPrevious(this);
}

void KUIMovingLabel::createView() {
    label_ = new UnderLineLabel(bounds());
    backgroundImageView_ = new ui::ImageView(bounds());
    // The second copy starts one view width to the right, where clipping hides it.
    label2_ = new UnderLineLabel(bounds().translated(width(), 0));
    for (UnderLineLabel *l : {label_, label2_}) {
        l->setShouldUnderline(true);
        l->setBackgroundColor(Qt::transparent);
    }
    addSubview(backgroundImageView_);
    addSubview(label_);
    addSubview(label2_);
    setClipsToBounds(true);
}

QString KUIMovingLabel::text() const { return label_->text(); }
void KUIMovingLabel::setText(const QString &text) {
    label_->setText(text);
    label2_->setText(text);
}
ui::Font KUIMovingLabel::textFont() const { return label_->font(); }
void KUIMovingLabel::setTextFont(const ui::Font &font) {
    label_->setFont(font);
    label2_->setFont(font);
}
QColor KUIMovingLabel::textColor() const { return label_->textColor(); }
void KUIMovingLabel::setTextColor(const QColor &color) {
    label_->setTextColor(color);
    label2_->setTextColor(color);
}

double KUIMovingLabel::textWidth() const {
    // The huge bounds and the limit of one line give the unwrapped width, rounded up to a whole
    // point.
    return std::ceil(label_->font().sizeOfText(label_->text(), QSizeF(1e6, 1e6), 1).width());
}

bool KUIMovingLabel::isMoving() const { return frameTimer_.isValid(); }

void KUIMovingLabel::startMoving() {
    // Clears a running timer and a queued pass first, so a second start can't leave two motions
    // going.
    stopMoving();
    pass();
}

void KUIMovingLabel::stopMoving() {
    frameTimer_.invalidate();
    fnd::cancelPrevious(this, "pass");
    const QRectF f = label_->frame();
    label_->setFrame(QRectF(0, f.y(), textWidth(), f.height()));
}

void KUIMovingLabel::pass() {
    const double w = textWidth();
    const double W = width();
    // A 300-point text in a 200-point view with gap 20 gives L = 300 and puts the second label at
    // 320. A 100-point text gives L = 200, equal to the view width, and the method returns below
    // with no timer started.
    const double L = std::max(w, W);
    const QRectF f1 = label_->frame(), f2 = label2_->frame();
    label_->setFrame(QRectF(0, f1.y(), L, f1.height()));
    label2_->setFrame(QRectF(L + gap_, f2.y(), L, f2.height()));
    if (speed_ == 0 || L <= W)
        return;
    passLength_ = L;
    passDuration_ = L / speed_;
    passStart_ = fnd::Scheduler::instance().now();
    frameTimer_.start(this, 1.0 / kFrameRate, true, [this]() { step(); });
}

void KUIMovingLabel::step() {
    const double t = fnd::Scheduler::instance().now() - passStart_;
    // Progress comes from the clock, not from a count of ticks, so late ticks don't slow the
    // motion. The cap makes the last step land exactly at the end of the pass.
    const double progress = passDuration_ > 0 ? std::min(1.0, t / passDuration_) : 1.0;
    // With length 300 and gap 20, half way the shift is 160 and the labels stand at -160 and 160;
    // at the end they stand at -320 and 0.
    const double shift = (passLength_ + gap_) * progress;
    const QRectF f1 = label_->frame(), f2 = label2_->frame();
    label_->setFrame(QRectF(-shift, f1.y(), passLength_, f1.height()));
    label2_->setFrame(QRectF(passLength_ + gap_ - shift, f2.y(), passLength_, f2.height()));
    if (progress >= 1.0) {
        frameTimer_.invalidate();
        // The name "pass" is what lets stopMoving cancel this call while it is still waiting.
        fnd::afterDelay(this, 0, [this]() { pass(); }, "pass");
    }
}
