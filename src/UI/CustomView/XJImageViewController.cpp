/*
 * Sets up a fixed-size view with a camera preview, recording from the moment the view loads.
 */
#include "XJImageViewController.h"

#include "Label.h"
#include "View.h"
#include "XJCameraFilter.h"

XJImageViewController::XJImageViewController() = default;

XJImageViewController::~XJImageViewController() = default;

void XJImageViewController::loadView() { setView(new ui::View(QRectF(0, 0, 320, 640))); }

void XJImageViewController::viewDidLoad() {
    // The result is tested because there may be no camera; the label is added afterwards, which
    // puts it above the preview.
    camera_ = XJCameraFilter::create(QSize(640, 480), XJCameraFilter::CameraPositionFront, true);
    if (camera_) {
        view()->addSubview(camera_->fotraneView());
        camera_->startRecordingMovie();
        camera_->switchFilter(1);
    }
    auto *label = new ui::Label(QRectF(0, 0, 320, 40));
    label->setText(QStringLiteral("aaaa"));
    label->setBackgroundColor(Qt::white);
    view()->addSubview(label);
}
