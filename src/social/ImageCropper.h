#pragma once
// ImageCropper: moves and zooms one picture under a 320 x 320 frame in the middle of the screen;
// Done hands the framed square (as the screen shows it) to the delegate, Cancel only says so.

#include "Image.h"
#include "KBaseViewController.h"
#include "ScrollViewDelegate.h"

#include <QPointer>

class ImageCropperDelegate;
namespace ui {
class ImageView;
class ScrollView;
class Toolbar;
class View;
}  // namespace ui

class ImageCropper : public KBaseViewController, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr double kSide = 320;

    explicit ImageCropper(const ui::Image &image, QObject *parent = nullptr);
    // Not owned; must outlive the cropper or be cleared first.
    void setDelegate(ImageCropperDelegate *delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void cancelCropping();
    void finishCropping();
    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override;

    ui::ScrollView *scrollView() const { return scrollView_; }
    ui::ImageView *imageView() const { return imageView_; }
    ui::View *cropFrame() const { return cropFrame_; }
    ui::Toolbar *bar() const { return bar_; }

private:
    ui::Image image_;
    ImageCropperDelegate *delegate_ = nullptr;
    QPointer<ui::ScrollView> scrollView_;
    QPointer<ui::ImageView> imageView_;
    QPointer<ui::View> cropFrame_;
    QPointer<ui::Toolbar> bar_;
};
