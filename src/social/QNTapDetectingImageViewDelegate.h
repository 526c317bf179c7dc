#pragma once
// What a tap-detecting image view reports: a single, double or triple tap ending on it. Every
// call is optional.

namespace ui {
class ImageView;
class Touch;
}  // namespace ui

class QNTapDetectingImageViewDelegate {
public:
    virtual ~QNTapDetectingImageViewDelegate() = default;
    virtual void imageViewSingleTapDetected(ui::ImageView *, const ui::Touch &) {}
    virtual void imageViewDoubleTapDetected(ui::ImageView *, const ui::Touch &) {}
    virtual void imageViewTripleTapDetected(ui::ImageView *, const ui::Touch &) {}
};
