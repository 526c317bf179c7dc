/*
 * Turns a circle with the pull and keeps it turning on a timer while loading. Each forwarded
 * scroll stores the previous and current offset, updates the state during a drag and calls
 * rotateCircle, which the timer also calls between scrolls. A release far enough tells the
 * delegate and starts the timer; the finished call stops it and resets the circle.
 */
#include "PYXSimpleRefreshTableHeaderView.h"

#include "Image.h"
#include "ImageView.h"
#include "ScrollView.h"

#include <cmath>

namespace {
// Shared by all instances, so each header's step also moves the angle from which the others
// continue.
int g_rotation = 0;
}

int PYXSimpleRefreshTableHeaderView::rotationCounter() { return g_rotation; }
void PYXSimpleRefreshTableHeaderView::resetRotationCounter() { g_rotation = 0; }

PYXSimpleRefreshTableHeaderView::PYXSimpleRefreshTableHeaderView(const QRectF &frame) : ui::View(frame) {
    setAutoresizingMask(ui::FlexibleWidth);
    setBackgroundColor(Qt::transparent);
    circle_ = new ui::ImageView(QRectF(14, 500, 30, 30));
    circle_->setImage(ui::Image::named("refreshCircle"));
    addSubview(circle_);
    state_ = PYXRefreshTableHeaderView::Normal;
}

PYXSimpleRefreshTableHeaderView::~PYXSimpleRefreshTableHeaderView() { timer_.invalidate(); }

bool PYXSimpleRefreshTableHeaderView::delegateIsLoading() {
    auto *d = dynamic_cast<PYXRefreshTableHeaderDelegate *>(delegate_.data());
    return d ? d->pyxRefreshTableHeaderDataSourceIsLoading(this) : false;
}

void PYXSimpleRefreshTableHeaderView::pyxRefreshScrollViewDidScroll(ui::ScrollView *scrollView) {
    scrollView_ = scrollView;
    const double y = scrollView->contentOffset().y();
    oldOffset_ = newOffset_;
    // Cutting to whole points makes a move from -10.2 to -10.8 count as no move, and rotateCircle
    // then keeps the last direction.
    newOffset_ = int(y);
    if (state_ != PYXRefreshTableHeaderView::Loading && scrollView->isDragging()) {
        const bool loading = delegateIsLoading();
        if (state_ == PYXRefreshTableHeaderView::Pulling && y > offsetHeight_ - 65 && y < offsetHeight_ && !loading)
            state_ = PYXRefreshTableHeaderView::Normal;
        else if (state_ == PYXRefreshTableHeaderView::Normal && y < offsetHeight_ - 65 && !loading)
            state_ = PYXRefreshTableHeaderView::Pulling;
    }
    rotateCircle();
}

void PYXSimpleRefreshTableHeaderView::rotateCircle() {
    if (oldOffset_ > newOffset_) {
        g_rotation += 2;
        directionUp_ = false;
    } else if (oldOffset_ < newOffset_) {
        g_rotation -= 2;
        directionUp_ = true;
    } else {
        g_rotation += directionUp_ ? -2 : 2;
    }
    // 64 counts of pi/32 make a full turn: a counter of 15 gives -16 * pi/32, a quarter turn.
    const double angle = -((g_rotation % 64) + 1) * M_PI / 32;
    const double y = scrollView_ ? scrollView_->contentOffset().y() : 0;
    double shift = 0;
    // Cancels the scroll beyond 70 points: with offsetHeight_ 0, y = -100 gives a shift of -30,
    // and y = -70 gives 0, so the circle does not jump when the shift sets in.
    if (state_ == PYXRefreshTableHeaderView::Loading || y - offsetHeight_ < -70)
        shift = y + 70 - offsetHeight_;
    QTransform t;
    // Translating before rotating keeps the shift vertical whatever the angle; the other order
    // would swing it round.
    t.translate(0, shift);
    t.rotateRadians(angle);
    circle_->setTransform(t);
}

void PYXSimpleRefreshTableHeaderView::pyxRefreshScrollViewDidEndDragging(ui::ScrollView *scrollView) {
    scrollView_ = scrollView;
    const double y = scrollView->contentOffset().y();
    // The test for y < 0 matters once offsetHeight_ exceeds 65: with 100, y = 20 is under the
    // limit of 35 but does not trigger.
    if (y < 0 && y <= offsetHeight_ - 65 && !delegateIsLoading()) {
        if (auto *d = dynamic_cast<PYXRefreshTableHeaderDelegate *>(delegate_.data()))
            d->pyxRefreshTableHeaderDidTriggerRefresh(this);
        state_ = PYXRefreshTableHeaderView::Loading;
        startTimer();
    }
}

void PYXSimpleRefreshTableHeaderView::startTimer() {
    // Stops a running timer first, so repeated starts do not add up.
    timer_.invalidate();
    timer_.start(this, 0.018, true, [this]() { rotateCircle(); });
}

void PYXSimpleRefreshTableHeaderView::closeTimer() { timer_.invalidate(); }

void PYXSimpleRefreshTableHeaderView::pyxRefreshScrollViewDataSourceDidFinishedLoading(ui::ScrollView *scrollView) {
    // Stopped before the animation, as a later tick would overwrite the circle's transform.
    closeTimer();
    scrollView_ = scrollView;
    QPointer<ui::ImageView> circle(circle_);
    ui::View::animate(0.25, [circle]() {
        if (circle)
            circle->setTransform(ui::rotation(2 * M_PI));
    });
    state_ = PYXRefreshTableHeaderView::Normal;
}
