/*
 * Builds the crop view on the first appearance and lets one shared flag settle whether the crop or
 * the cancel answers the opener, then pops the screen.
 */
#include "CropImageViewController.h"

#include "ScreenCommon.h"

CropImageViewController::CropImageViewController(QObject *parent) : KBaseViewController(parent) {}

void CropImageViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    // The picture is read only here, so it must be set before the first appearance.
    if (!cropView_) {
        cropView_ = new ImageCropView(view()->bounds());
        cropView_->setAutoresizingMask(ui::FlexibleHeight);
        cropView_->setEditImage(cropImage_);
        cropView_->setCropDelegate(this);
        view()->addSubview(cropView_);
    }
    common::hideTabBar(this, true);
    common::hideNavBar(this, true);
}

void CropImageViewController::cropView(ImageCropView *, const ImageCropInfo &info) {
    // One answer per crop: a second tap while the screen closes hands nothing more.
    if (done_)
        return;
    done_ = true;
    if (finish_) {
        // Calling a copy keeps the running callable alive even if the opener replaces finish_ from
        // inside it.
        const Finish finish = finish_;
        finish(info.cropImage);
    }
    common::popView(this);
}

void CropImageViewController::cropViewDidCancel(ImageCropView *) {
    if (done_)
        return;
    done_ = true;
    if (failed_) {
        const Block failed = failed_;
        failed();
    }
    common::popView(this);
}
