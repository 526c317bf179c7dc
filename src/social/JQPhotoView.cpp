/*
 * Shows one zoomable picture and sorts single taps from double taps. The page is its own scroll
 * delegate, so its zooming is handled here and not by the paging viewer. Pictures enter through
 * setImage, directly or from the remote loader, and the picture view is fitted to the bounds only
 * while the page is not zoomed. Around a rotation the viewer reads the centre and scale, changes
 * the frame and limits, then calls restoreCenterPoint, in that order.
 */
#include "JQPhotoView.h"

#include <algorithm>

#include "ActivityIndicatorView.h"
#include "ImageView.h"
#include "JQPhotoScrollViewController.h"
#include "Scheduler.h"
#include "Touch.h"

namespace {
const QString kToggleTag = QStringLiteral("toggleChromeDisplay");
}

JQPhotoView::JQPhotoView(const QRectF &frame) : ui::ScrollView(frame) {
    setDelegate(this);
    setMaximumZoomScale(2.5);
    setMinimumZoomScale(1.0);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    remote_.setUsesCache(false);
    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::WhiteLarge);
    spinner_->setFrame(QRectF(frame.width() / 2 - 17, frame.height() / 2 - 17, 34, 34));
    spinner_->startAnimating();
    addSubview(spinner_);
    imageView_ = new ui::ImageView(QRectF(QPointF(0, 0), frame.size()));
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    // Touches pass through the picture to the page, which counts the taps.
    imageView_->setUserInteractionEnabled(false);
    addSubview(imageView_);
}

// The delayed bar toggle captures this, so it must not outlive the page.
JQPhotoView::~JQPhotoView() { fnd::cancelPrevious(this); }

void JQPhotoView::setImage(const ui::Image &image) {
    imageView_->setImage(image);
    // Kept beside the displayed image because the viewer's savePhoto reads it; null until a
    // picture is set.
    underlyingImage_ = image;
    bringSubviewToFront(imageView_);
}

void JQPhotoView::setImageWithURL(const QString &url, const ui::Image &placeholder) {
    remote_.show(url, placeholder, [this](const ui::Image &image) { setImage(image); });
}

bool JQPhotoView::isZoomed() const { return zoomScale() != minimumZoomScale(); }

void JQPhotoView::setMaxMinZoomScalesForCurrentBounds() {
    // The picture view is laid out to the bounds at the minimum: 1 fits, 2.5 is the closest look.
    setMaximumZoomScale(2.5);
    setMinimumZoomScale(1.0);
    // While zoomed, the picture view's frame carries the zoom, and resetting it would lose the
    // enlargement.
    if (!isZoomed())
        imageView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
}

QPointF JQPhotoView::pointToCenterAfterRotation() const {
    // Dividing by the zoom makes the point independent of it. Offset (200, 100) in bounds of 320 x
    // 480 at zoom 2 has its centre at (360, 340), which is noted as (180, 170).
    const QPointF centre(contentOffset().x() + bounds().width() / 2, contentOffset().y() + bounds().height() / 2);
    const double scale = zoomScale() > 0 ? zoomScale() : 1.0;
    return QPointF(centre.x() / scale, centre.y() / scale);
}

double JQPhotoView::scaleToRestoreAfterRotation() const {
    const double scale = zoomScale();
    // The small tolerance lets a zoom that is off the minimum only by rounding count as not
    // zoomed.
    return scale <= minimumZoomScale() + 1e-9 ? 0 : scale;
}

QPointF JQPhotoView::maximumContentOffset() const {
    // Never below zero, so content smaller than the page still gives std::clamp a valid range.
    return QPointF(std::max(0.0, contentSize().width() - bounds().width()), std::max(0.0, contentSize().height() - bounds().height()));
}

void JQPhotoView::restoreCenterPoint(const QPointF &oldCenter, double oldScale) {
    // The zoom is set first because the largest offset depends on the zoomed content size. A noted
    // scale of 0 is clamped up to the minimum.
    setZoomScale(std::clamp(oldScale, minimumZoomScale(), maximumZoomScale()));
    const double scale = zoomScale();
    // The reverse of pointToCenterAfterRotation: point (180, 170) at zoom 2 in bounds of 480 x 320
    // gives offset (120, 180) before clamping.
    QPointF offset(oldCenter.x() * scale - bounds().width() / 2, oldCenter.y() * scale - bounds().height() / 2);
    const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
    offset.setX(std::clamp(offset.x(), lo.x(), hi.x()));
    offset.setY(std::clamp(offset.y(), lo.y(), hi.y()));
    setContentOffset(offset);
}

void JQPhotoView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    if (!isZoomed())
        imageView_->setFrame(QRectF(QPointF(0, 0), bounds().size()));
    spinner_->setFrame(QRectF(bounds().width() / 2 - 17, bounds().height() / 2 - 17, 34, 34));
}

QRectF JQPhotoView::zoomRectForScale(double scale, const QPointF &center) const {
    // The area that fills the page at this zoom: 320 x 480 at 2.5 gives 128 x 192, so a tap at
    // (100, 100) starts the rectangle at (36, 4). The scale must not be zero.
    const double w = frame().width() / scale, h = frame().height() / scale;
    return QRectF(center.x() - w / 2, center.y() - h / 2, w, h);
}

void JQPhotoView::zoomToLocation(const QPointF &point) {
    if (isZoomed())
        zoomToRect(QRectF(QPointF(0, 0), bounds().size()), true);
    else
        zoomToRect(zoomRectForScale(maximumZoomScale(), point), true);
}

void JQPhotoView::turnOffZoom() {
    // Not animated, unlike the double tap, as the viewer calls this while changing pages.
    if (isZoomed())
        zoomToRect(QRectF(QPointF(0, 0), bounds().size()), false);
}

void JQPhotoView::toggleChromeDisplay() {
    if (scroller_)
        scroller_->toggleChromeDisplay();
}

void JQPhotoView::touchesBegan(const ui::Touch &touch) {
    ui::ScrollView::touchesBegan(touch);
    if (touch.tapCount() == 2) {
        // The first tap has already scheduled a bar toggle; it is dropped as the second touch
        // lands, so a double tap only zooms.
        fnd::cancelPrevious(this, kToggleTag);
        zoomToLocation(touch.locationInView(imageView_));
    }
}

void JQPhotoView::touchesEnded(const ui::Touch &touch) {
    ui::ScrollView::touchesEnded(touch);
    // The wait leaves time for a second tap. The end of a double tap has count 2 and schedules
    // nothing.
    if (touch.tapCount() == 1)
        fnd::afterDelay(this, 0.5, [this] { toggleChromeDisplay(); }, kToggleTag);
}

ui::View *JQPhotoView::viewForZoomingInScrollView(ui::ScrollView *) { return imageView_; }
