/*
 * Lets the user pan and zoom a picture behind a square frame and hands the framed part to a
 * delegate. viewDidLoad stacks the scroll view, the dimmed bands, the frame and the toolbar in
 * that order. Finishing takes a snapshot of the view and cuts the frame's area out of it, so the
 * result is what the screen shows rather than a cut of the source picture. The cropper does not
 * close itself; both buttons only report to the delegate.
 */
#include "ImageCropper.h"

#include "BarButtonItem.h"
#include "ImageCropperDelegate.h"
#include "ImageView.h"
#include "Label.h"
#include "Layer.h"
#include "Screen.h"
#include "ScrollView.h"
#include "Toolbar.h"

#include <cmath>

ImageCropper::ImageCropper(const ui::Image &image, QObject *parent) : KBaseViewController(parent), image_(image) {}

void ImageCropper::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // A navigation of the app's own may later wrap this view under its drawn bar; everything is
    // laid out in this view.
    ui::View *root = view();
    root->setBackgroundColor(Qt::black);
    const double W = root->width(), H = root->height();

    auto *scroll = new ui::ScrollView(QRectF(std::floor((W - kSide) / 2), std::floor((H - kSide) / 2), kSide, kSide));
    scroll->setBackgroundColor(Qt::black);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setDelegate(this);
    imageView_ = new ui::ImageView(QRectF(QPointF(0, 0), image_.size()));
    imageView_->setImage(image_);
    scroll->addSubview(imageView_);
    scroll->setContentSize(image_.size());
    scroll->setMaximumZoomScale(2.0);
    // The picture's width fills the frame at the least zoom (a missing picture stays at 1).
    const double minimum = image_.size().width() > 0 ? kSide / image_.size().width() : 1.0;
    // The least zoom is capped at the maximum of 2.0. With a side of 320, a picture 640 wide gets
    // 0.5, while one 100 wide would need 3.2 and gets 2.0.
    scroll->setMinimumZoomScale(std::min(minimum, 2.0));
    scroll->setZoomScale(scroll->minimumZoomScale());
    root->addSubview(scroll);
    scrollView_ = scroll;

    // The height left above and below the square: a view 480 high with a side of 320 gives two
    // bands of 80, at 0 and at 400.
    const double shade = (H - kSide) / 2;
    cropFrame_ = new ui::View(QRectF(0, shade, kSide, kSide));
    cropFrame_->setBackgroundColor(Qt::transparent);
    cropFrame_->layer()->setBorderColor(Qt::white);
    cropFrame_->layer()->setBorderWidth(2);
    for (const QRectF &r : {QRectF(0, 0, W, shade), QRectF(0, shade + kSide, W, shade)}) {
        auto *dim = new ui::View(r);
        dim->setBackgroundColor(Qt::black);
        dim->setAlpha(0.5);
        dim->setUserInteractionEnabled(false);
        root->addSubview(dim);
    }
    // The frame lies over the scroll view, so it must let touches through or the picture could not
    // be dragged or pinched.
    cropFrame_->setUserInteractionEnabled(false);
    root->addSubview(cropFrame_);

    auto *cancel = new ui::BarButtonItem(ui::BarButtonItem::SystemItemCancel);
    cancel->addTarget(this, &ImageCropper::cancelCropping, ui::ControlEventTouchUpInside);
    auto *done = new ui::BarButtonItem(ui::BarButtonItem::SystemItemDone);
    done->addTarget(this, &ImageCropper::finishCropping, ui::ControlEventTouchUpInside);
    auto *title = new ui::Label(QRectF(0, 0, 160, 44));
    title->setText(QStringLiteral("Move and Scale"));
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setBackgroundColor(Qt::transparent);
    bar_ = new ui::Toolbar(QRectF(0, H - 44, kSide, 44));
    bar_->setBarStyle(ui::Toolbar::BarStyleBlackTranslucent);
    bar_->setItems({cancel, ui::BarButtonItem::flexibleSpace(), title, ui::BarButtonItem::flexibleSpace(), done});
    root->addSubview(bar_);
}

ui::View *ImageCropper::viewForZoomingInScrollView(ui::ScrollView *) { return imageView_; }

void ImageCropper::cancelCropping() {
    if (delegate_)
        delegate_->imageCropperDidCancel(this);
}

void ImageCropper::finishCropping() {
    // The frame is created in viewDidLoad, so before that there is nothing to cut and the delegate
    // is not called.
    if (!cropFrame_)
        return;
    // What the screen shows under the frame, without the frame's border.
    cropFrame_->setHidden(true);
    const double scale = ui::Screen::mainScreen().scale();
    ui::View *root = cropFrame_->superview();
    const ui::Image shot = root->snapshot(scale);
    // Shown again before the delegate is called, so the screen is whole whatever the delegate does
    // next.
    cropFrame_->setHidden(false);
    // The frame is a direct subview of the view in the snapshot, so its rectangle is already in
    // that view's coordinates.
    const QRectF r = cropFrame_->frame();
    const ui::Image framed = shot.cropped(r);
    if (delegate_)
        delegate_->imageCropperDidFinishCroppingWithImage(this, framed);
}
