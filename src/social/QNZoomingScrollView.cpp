/*
 * Builds a photo's page from three stacked views: a tap catcher at the back, the picture over it
 * and a spinner on top. setPhoto() drops the old picture and calls displayImage(), which asks the
 * browser for the new one and then either sets the zoom limits or spins; a later displayImage()
 * call picks the picture up once the browser has it. The page is its own scroll delegate and the
 * tap delegate of both inner views, so drags and taps come back here and reach the browser as
 * requests to keep, toggle or hide its controls.
 */
#include "QNZoomingScrollView.h"

#include "ActivityIndicatorView.h"
#include "Image.h"
#include "QNCaptionView.h"
#include "QNPhoto.h"
#include "QNPhotoBrowser.h"
#include "QNTapDetectingImageView.h"
#include "QNTapDetectingView.h"
#include "Screen.h"
#include "Touch.h"

#include <algorithm>
#include <cmath>

QNZoomingScrollView::QNZoomingScrollView(QNPhotoBrowser *browser) : photoBrowser_(browser) {
    // Added first so that it lies under the picture and catches the taps that miss it.
    tapView_ = new QNTapDetectingView(bounds());
    tapView_->setTapDelegate(this);
    tapView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tapView_->setBackgroundColor(Qt::black);
    addSubview(tapView_);

    photoImageView_ = new QNTapDetectingImageView(QRectF());
    photoImageView_->setTapDelegate(this);
    photoImageView_->setContentMode(ui::ContentMode::Center);
    photoImageView_->setBackgroundColor(Qt::black);
    addSubview(photoImageView_);

    spinner_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::WhiteLarge);
    // layoutSubviews() relies on this: it places the spinner only while it is not hidden.
    spinner_->setHidesWhenStopped(true);
    spinner_->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleLeftMargin | ui::FlexibleBottomMargin | ui::FlexibleRightMargin);
    addSubview(spinner_);

    setBackgroundColor(Qt::black);
    setDelegate(this);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setDecelerationRate(0.99);   // the fast rate
    setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
}

QNZoomingScrollView::~QNZoomingScrollView() = default;

void QNZoomingScrollView::setPhoto(QNPhoto *photo) {
    // The old picture must go first, because displayImage() returns at once while one is set.
    photoImageView_->setImage(ui::Image());
    photo_ = photo;
    // Shows the picture when the photo has it, else spins until the browser hands it over.
    displayImage();
}

// Lets go of the photo, which turns displayImage() into a no-op until the next setPhoto(), and
// deletes the caption strip. The old picture stays in its view until setPhoto() clears it.
void QNZoomingScrollView::prepareForReuse() {
    photo_ = nullptr;
    if (captionView_)
        captionView_->removeFromSuperviewAndDelete();
    captionView_ = nullptr;
}

bool QNZoomingScrollView::showsImage() const { return !photoImageView_->image().isNull() && !photoImageView_->isHidden(); }

// Can be called repeatedly: with a picture already set it changes nothing, so the user's zoom and
// position are kept.
void QNZoomingScrollView::displayImage() {
    if (!photo_ || !photoImageView_->image().isNull())
        return;
    // Zoom goes back to 1 before the new frame is set, since the picture is zoomed by its
    // transform and its frame has to start at the image's own size.
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    setContentSize(QSizeF(0, 0));
    const ui::Image image = photoBrowser_ ? photoBrowser_->imageForPhoto(photo_) : ui::Image();
    if (!image.isNull()) {
        spinner_->stopAnimating();
        photoImageView_->setImage(image);
        photoImageView_->setHidden(false);
        photoImageView_->setFrame(QRectF(QPointF(0, 0), image.size()));
        setContentSize(image.size());
        setMaxMinZoomScalesForCurrentBounds();
    } else {
        photoImageView_->setHidden(true);
        spinner_->startAnimating();
    }
    setNeedsLayout();
}

// Only the spinner stops. The photo is kept and the picture view stays hidden, so a later
// displayImage() can still try again.
void QNZoomingScrollView::displayImageFailure() { spinner_->stopAnimating(); }

// Fits the picture to the page and starts it at that scale. A 1280x960 picture on a 320x480 page
// gives 0.25 and 0.5; the smaller, 0.25, shows it whole as 320x240. Must run after the image and
// its frame are set.
void QNZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
    setMaximumZoomScale(1);
    setMinimumZoomScale(1);
    setZoomScale(1);
    const ui::Image image = photoImageView_->image();
    if (image.isNull())
        return;
    const QSizeF boundsSize = bounds().size();
    // Bounds, not the frame: they keep the picture's unzoomed size.
    const QSizeF imageSize = photoImageView_->bounds().size();
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return;
    const double xScale = boundsSize.width() / imageSize.width();
    const double yScale = boundsSize.height() / imageSize.height();
    double minScale = std::min(xScale, yScale);
    // A picture smaller than the page is never enlarged to fit it.
    if (xScale > 1 && yScale > 1)
        minScale = 1.0;
    const double screenScale = ui::Screen::mainScreen().scale();
    const double maxScale = 2.0 / (screenScale > 0 ? screenScale : 1.0);
    // The maximum may not fall below the minimum. With a screen scale of 3 it would be 0.67, while
    // a small picture has a minimum of 1, so both become 1 and the picture cannot be zoomed.
    setMaximumZoomScale(std::max(maxScale, minScale));
    setMinimumZoomScale(minScale);
    setZoomScale(minScale);
    setNeedsLayout();
}

void QNZoomingScrollView::layoutSubviews() {
    // The bounds move with the scroll offset, so the tap view is put back under the visible part
    // on each layout.
    tapView_->setFrame(bounds());
    if (!spinner_->isHidden()) {
        spinner_->setFrame(QRectF(std::floor((bounds().width() - spinner_->width()) / 2), std::floor((bounds().height() - spinner_->height()) / 2),
                                  spinner_->width(), spinner_->height()));
    }
    ui::ScrollView::layoutSubviews();
    // Centred while smaller than the page.
    const QSizeF boundsSize = bounds().size();
    QRectF frameToCenter = photoImageView_->frame();
    // Each axis is centred by itself: a 320x240 picture on a 320x480 page gets left 0 and top 120.
    // Once an axis fills the page its offset is 0 and scrolling takes over.
    frameToCenter.moveLeft(frameToCenter.width() < boundsSize.width() ? std::floor((boundsSize.width() - frameToCenter.width()) / 2) : 0);
    frameToCenter.moveTop(frameToCenter.height() < boundsSize.height() ? std::floor((boundsSize.height() - frameToCenter.height()) / 2) : 0);
    // The picture is zoomed by its transform: move its centre, its bounds stay the picture's size.
    if (frameToCenter != photoImageView_->frame())
        photoImageView_->setCenter(frameToCenter.center());
}

ui::View *QNZoomingScrollView::viewForZoomingInScrollView(ui::ScrollView *) { return photoImageView_; }

// The controls stay up while a finger drags; the end of the drag starts the hiding delay again.
void QNZoomingScrollView::scrollViewWillBeginDragging(ui::ScrollView *) {
    if (photoBrowser_)
        photoBrowser_->cancelControlHiding();
}

void QNZoomingScrollView::scrollViewWillBeginZooming(ui::ScrollView *, ui::View *) {
    if (photoBrowser_)
        photoBrowser_->cancelControlHiding();
}

void QNZoomingScrollView::scrollViewDidEndDragging(ui::ScrollView *, bool) {
    if (photoBrowser_)
        photoBrowser_->hideControlsAfterDelay();
}

void QNZoomingScrollView::handleSingleTap(const QPointF &) {
    if (photoBrowser_)
        photoBrowser_->toggleControlsAfterTap();
}

void QNZoomingScrollView::handleDoubleTap(const QPointF &point) {
    if (photoBrowser_)
        photoBrowser_->cancelPendingCalls();   // the single tap before it must not toggle
    // At the maximum it zooms out. Otherwise the one-point rectangle asks for far more zoom than
    // allowed, so the scroll view stops at its maximum around the tapped point.
    if (zoomScale() >= maximumZoomScale())
        setZoomScale(minimumZoomScale(), true);
    else
        zoomToRect(QRectF(point, QSizeF(1, 1)), true);
    if (photoBrowser_)
        photoBrowser_->hideControlsAfterDelay();
}

// Taps on the picture and beside it share the same two handlers. Triple taps are not overridden
// here and do nothing.
void QNZoomingScrollView::viewSingleTapDetected(ui::View *view, const ui::Touch &touch) { handleSingleTap(touch.locationInView(view)); }
void QNZoomingScrollView::viewDoubleTapDetected(ui::View *view, const ui::Touch &touch) { handleDoubleTap(touch.locationInView(view)); }
void QNZoomingScrollView::imageViewSingleTapDetected(ui::ImageView *view, const ui::Touch &touch) { handleSingleTap(touch.locationInView(view)); }
void QNZoomingScrollView::imageViewDoubleTapDetected(ui::ImageView *view, const ui::Touch &touch) { handleDoubleTap(touch.locationInView(view)); }
