#pragma once
// The full-screen cover crop: hosts one crop view over the picture the opener set, hands the
// cropped picture to `cropImageFinish` once and closes; a cancel runs `cropImageFailed` when set
// and closes. Appearing again (after a sheet or an alert covered it) keeps the same crop view,
// so the user's zoom and the picture stay as they were.

#include "Image.h"
#include "ImageCropView.h"
#include "KBaseViewController.h"

#include <functional>

class CropImageViewController : public KBaseViewController, public ImageCropDelegate {
    Q_OBJECT
public:
    using Finish = std::function<void(const ui::Image &)>;
    explicit CropImageViewController(QObject *parent = nullptr);

    ui::Image cropImage() const { return cropImage_; }
    void setCropImage(const ui::Image &image) { cropImage_ = image; }
    void setCropImageFinish(Finish finish) { finish_ = std::move(finish); }
    void setCropImageFailed(Block failed) { failed_ = std::move(failed); }
    ImageCropView *cropView() const { return cropView_; }

    void viewWillAppear(bool animated) override;
    void cropView(ImageCropView *view, const ImageCropInfo &info) override;
    void cropViewDidCancel(ImageCropView *view) override;

private:
    ui::Image cropImage_;
    Finish finish_;
    Block failed_;
    ImageCropView *cropView_ = nullptr;
    bool done_ = false;
};
