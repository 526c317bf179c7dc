/*
 * Draws a tappable square thumbnail whose picture is cropped and scaled ahead of time to the exact
 * pixels of the view. An image set directly or delivered by the loader is kept whole in source_,
 * and fitPicture derives the displayed copy from it again whenever the size changes. Taps go to
 * the controller with the view's tag as the index.
 */
#include "JQThumbView.h"

#include "ImageView.h"
#include "JQThumbsViewController.h"
#include "Layer.h"

#include <QHash>
#include <QImage>

namespace {
// Points to pixels on the phone-sized screen.
constexpr double kScreenScale = 2.0;

// `image` aspect-filled into a square of `pixels`, its middle kept, at the screen's scale.
ui::Image filled(const ui::Image &image, const QSize &pixels) {
    // Expanding makes the shorter side match and the longer one overflow: 400 x 300 into 150 x 150
    // becomes 200 x 150, and the copy then starts at x = 25.
    const QImage scaled = image.qimage().scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QImage cropped = scaled.copy((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2,
                                       pixels.width(), pixels.height());
    return ui::Image(cropped.convertToFormat(QImage::Format_ARGB32_Premultiplied), kScreenScale);
}

ui::Image fittedToSquare(const ui::Image &image, const QSizeF &points) {
    const QSize pixels = (points * kScreenScale).toSize();
    // These pass through unchanged: there is nothing to scale, the view has no size yet, the
    // pixels already match, or the image is of a kind that must not be cropped.
    if (image.isNull() || image.isPlaceholder() || image.isStretchable() || pixels.isEmpty() || image.qimage().size() == pixels)
        return image;
    // Every square waiting for its picture shows the same placeholder: it is fitted once for all
    // (a few recent fits are kept; the grid's own pictures pass through once each).
    static QHash<qint64, ui::Image> recent;
    const qint64 key = image.qimage().cacheKey();
    // One size is kept per picture, so a hit also has to match the wanted pixels; otherwise the
    // new fit replaces the old one.
    if (auto it = recent.constFind(key); it != recent.constEnd() && it->qimage().size() == pixels)
        return *it;
    // The whole table is emptied at eight entries, which bounds the memory without tracking age.
    if (recent.size() >= 8)
        recent.clear();
    const ui::Image out = filled(image, pixels);
    recent.insert(key, out);
    return out;
}
}  // namespace

JQThumbView::JQThumbView(const QRectF &frame) : ui::Button(frame) {
    addTarget(this, &JQThumbView::didTouch, ui::ControlEventTouchUpInside);
    setClipsToBounds(true);
    picture_ = new ui::ImageView(bounds());
    picture_->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture_->setClipsToBounds(true);
    picture_->setUserInteractionEnabled(false);
    addSubview(picture_);
}

void JQThumbView::layoutSubviews() {
    ui::Button::layoutSubviews();
    picture_->setFrame(bounds());
    // Refits only after a real size change, so repeated layouts cost no scaling.
    if (bounds().size() != fittedFor_)
        fitPicture();
}

void JQThumbView::setThumbImage(const ui::Image &image) {
    source_ = image;
    fitPicture();
}

void JQThumbView::fitPicture() {
    // Records the size even when there is no picture yet, so layoutSubviews can tell when the fit
    // is out of date. Fitting starts from source_, never from an earlier crop, so growing the view
    // loses no detail.
    fittedFor_ = bounds().size();
    picture_->setImage(fittedToSquare(source_, fittedFor_));
}

void JQThumbView::setHasBorder(bool hasBorder) {
    if (hasBorder) {
        layer()->setBorderColor(QColor::fromRgbF(0.85, 0.85, 0.85, 1.0));
        layer()->setBorderWidth(1.0);
    } else {
        layer()->setBorderColor(QColor());
        layer()->setBorderWidth(0);
    }
}

void JQThumbView::setImageWithURL(const QString &url, const ui::Image &placeholder) {
    image_.show(url, placeholder, [this](const ui::Image &image) { setThumbImage(image); });
}

void JQThumbView::didTouch() {
    // The owner must set the tag to the photo's index; without a controller the tap does nothing.
    if (controller_)
        controller_->didSelectThumbAtIndex(tag());
}
