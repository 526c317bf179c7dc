/*
 * Builds the load-more view and drives its states from the scroll events that its owner forwards.
 * Dragging moves it between Normal and Pulling around 65 points past the end of the content. A
 * release at or beyond that distance tells the delegate, enters Loading and opens an inset of 60,
 * which the finished call closes again. Text, arrow and spinner follow the state through setState,
 * which stores the new state last so that its Normal case can still see the old one.
 */
#include "PYXMoreTableTailView.h"

#include "ActivityIndicatorView.h"
#include "ContentInsetAnimation.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "PYXRefreshTableHeaderView.h"
#include "ScrollView.h"

#include <algorithm>
#include <cmath>

PYXMoreTableTailView::PYXMoreTableTailView(const QRectF &frame)
    : PYXMoreTableTailView(frame, "blueArrow.png", QColor(126, 116, 144)) {}

PYXMoreTableTailView::PYXMoreTableTailView(const QRectF &frame, const QString &arrowImageName,
                                           const QColor &textColor)
    : ui::View(frame) {
    const double W = width();
    auto *picture = new ui::ImageView(QRectF(QPointF(0, 0), ui::Image::named("default_bg").size()));
    picture->setImage(ui::Image::named("default_bg"));
    addSubview(picture);
    setAutoresizingMask(ui::FlexibleWidth);
    setBackgroundColor(QColor(226, 231, 237));
    auto *container = new ui::View(QRectF(0, 0, W, 480));
    container->setBackgroundColor(Qt::transparent);
    addSubview(container);
    lastUpdatedLabel_ = PYXRefreshTableHeaderView::addStatusLabel(container, QRectF(0, 0, W, 20),
                                                                  ui::Font::systemFontOfSize(12), textColor);
    statusLabel_ = PYXRefreshTableHeaderView::addStatusLabel(container, QRectF(0, 18, W, 20),
                                                             ui::Font::boldSystemFontOfSize(13), textColor);
    arrow_ = new ui::ImageView(QRectF(25, 10, 30, 55));
    arrow_->setContentMode(ui::ContentMode::ScaleAspectFit);
    arrow_->setImage(ui::Image::named(arrowImageName));
    container->addSubview(arrow_);
    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner_->setFrame(QRectF(25, 8, 20, 20));
    container->addSubview(spinner_);
    // Must come after the labels, arrow and spinner exist, because setState writes to them.
    setState(Normal);
}

void PYXMoreTableTailView::refreshLastUpdatedDate() { lastUpdatedLabel_->setText(QString()); }

void PYXMoreTableTailView::setState(State s) {
    switch (s) {
    case Pulling:
        statusLabel_->setText(QString::fromUtf8("松开即可加载更多"));
        ui::View::animate(0.18, [this]() { arrow_->setTransform(ui::rotation(M_PI)); });
        break;
    case Normal:
        statusLabel_->setText(QString::fromUtf8("上拉可以加载更多"));
        spinner_->stopAnimating();
        // state_ still holds the previous state here, so the arrow turns back with an animation
        // only when it comes from Pulling.
        PYXRefreshTableHeaderView::showArrowForNormal(arrow_, state_ == Pulling);
        refreshLastUpdatedDate();
        break;
    case Loading:
        statusLabel_->setText(QString::fromUtf8("加载中..."));
        spinner_->startAnimating();
        arrow_->setHidden(true);
        break;
    }
    state_ = s;
}

bool PYXMoreTableTailView::delegateIsLoading() {
    // The cast gives null when the delegate is unset, destroyed or does not implement the
    // interface, and each of these counts as not loading.
    auto *d = dynamic_cast<PYXMoreTableTailDelegate *>(delegate_.data());
    return d ? d->pyxMoreTableTailDataSourceIsLoading(this) : false;
}

double PYXMoreTableTailView::pastEnd(ui::ScrollView *sv) {
    // Distance from the content's end to the visible bottom edge: offset 500, height 400 and
    // content 800 give 100; negative while the end is still below the edge.
    return sv->contentOffset().y() + sv->height() - sv->contentSize().height();
}

void PYXMoreTableTailView::pyxMoreScrollViewDidScroll(ui::ScrollView *sv) {
    const double p = pastEnd(sv);
    if (state_ == Loading) {
        // While loading, the inset follows the overshoot between 0 and 60: 30 gives 30, 90 gives
        // 60.
        sv->setContentInset(ui::EdgeInsets{0, 0, std::min(std::max(p, 0.0), 60.0), 0});
        return;
    }
    if (!sv->isDragging())
        return;
    const bool loading = delegateIsLoading();
    // Both comparisons are strict, so at exactly 65 the state stays as it is.
    if (state_ == Pulling && p > 0 && p < 65 && !loading)
        setState(Normal);
    else if (p > 65 && state_ == Normal && !loading)
        setState(Pulling);
    if (sv->contentInset().top != 0)
        sv->setContentInset(ui::EdgeInsets{});
}

void PYXMoreTableTailView::pyxMoreScrollViewDidEndDragging(ui::ScrollView *sv) {
    // The release is judged by distance and the delegate's answer, not by state_, and exactly 65
    // counts.
    if (pastEnd(sv) >= 65 && !delegateIsLoading()) {
        if (auto *d = dynamic_cast<PYXMoreTableTailDelegate *>(delegate_.data()))
            d->pyxMoreTableTailDidTriggerMore(this);
        setState(Loading);
        ContentInsetAnimation::animate(sv, ui::EdgeInsets{0, 0, 60, 0}, 0.2);
    }
}

void PYXMoreTableTailView::pyxMoreScrollViewDataSourceDidFinishedLoading(ui::ScrollView *sv) {
    ContentInsetAnimation::animate(sv, ui::EdgeInsets{}, 0.3);
    setState(Normal);
}
