#pragma once
// ImageCropView: the user moves and zooms a picture (up to 2.5 times) behind a fixed 320 x 320
// window and confirms; the part under the window comes back as a square picture at scale 2
// through the crop delegate (weak). The view does not close itself.

#include "Image.h"
#include "ScrollViewDelegate.h"
#include "View.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class ScrollView;
}
class ImageCropView;

// What "cropView:didSelectedWithInfo:" hands over: "originImage", "cropImage", "cropRect".
struct ImageCropInfo {
    ui::Image originImage;
    ui::Image cropImage;
    QRectF cropRect;   // the cropped part, in points of the displayed (aspect-fitted) picture
};

class ImageCropDelegate {
public:
    virtual ~ImageCropDelegate() = default;
    virtual void cropView(ImageCropView *view, const ImageCropInfo &info) = 0;
    virtual void cropViewDidCancel(ImageCropView *view) = 0;
};

class ImageCropView : public ui::View, public ui::ScrollViewDelegate {
    Q_OBJECT
public:
    explicit ImageCropView(const QRectF &frame = QRectF());

    ui::Image editImage() const { return editImage_; }
    void setEditImage(const ui::Image &image);
    QObject *cropDelegate() const { return cropDelegate_; }
    void setCropDelegate(QObject *d) { cropDelegate_ = d; }
    int cropType = 0;
    ui::Image backgroundImage;

    void adjustContentInset();
    void okClicked();
    void cancelClicked();

    ui::ImageView *imageView() const { return imageView_; }
    ui::Button *okButton() const { return ok_; }
    ui::Button *cancelButton() const { return cancel_; }
    ui::View *toolBarView() const { return toolBar_; }
    ui::ScrollView *scrollView() const { return scrollView_; }
    ui::View *windowView() const { return window_; }
    ui::View *topMaskView() const { return topMask_; }
    ui::View *bottomMaskView() const { return bottomMask_; }

    ui::View *viewForZoomingInScrollView(ui::ScrollView *) override;
    void scrollViewDidEndZooming(ui::ScrollView *, ui::View *view, double scale) override;
    void scrollViewDidScroll(ui::ScrollView *) override;

private:
    void setupView();
    QSizeF displayedSize(const QRectF &frame) const;
    ui::Image editImage_;
    QPointer<QObject> cropDelegate_;
    ui::ScrollView *scrollView_ = nullptr;
    ui::ImageView *imageView_ = nullptr;
    ui::View *window_ = nullptr;
    ui::View *topMask_ = nullptr;
    ui::View *bottomMask_ = nullptr;
    ui::View *toolBar_ = nullptr;
    ui::Button *cancel_ = nullptr;
    ui::Button *ok_ = nullptr;
};
