#pragma once
// ui::ImageView: shows an image by its content mode (scale to fill by default, aspect fit,
// aspect fill, centre...), stretchable images by their caps, or cycles through animation images.
// No touches by default.

#include "View.h"

class QTimer;

namespace ui {

class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(const QRectF &frame = QRectF());
    explicit ImageView(const Image &image);   // frame (0, 0, image size)

    Image image() const { return image_; }
    void setImage(const Image &image);
    Image highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(const Image &image) { highlightedImage_ = image; update(); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; update(); }
    // Buttons darken their image while pressed.
    void setDarkened(bool d) { darkened_ = d; update(); }

    QList<Image> animationImages() const { return frames_; }
    void setAnimationImages(const QList<Image> &images) { frames_ = images; }
    double animationDuration() const { return frameDuration_; }
    void setAnimationDuration(double seconds) { frameDuration_ = seconds; }
    int animationRepeatCount() const { return repeat_; }
    void setAnimationRepeatCount(int n) { repeat_ = n; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const;
    int currentFrame() const { return frame_; }

    QSizeF sizeThatFits(const QSizeF &size) const override;
    void drawRect(QPainter *painter, const QRectF &rect) override;
    bool roundsOwnDrawing() const override;
    // The rect an image of `imageSize` takes in `bounds` for a content mode.
    static QRectF rectForContentMode(ContentMode mode, const QSizeF &imageSize, const QRectF &bounds);

private:
    Image image_, highlightedImage_;
    QList<Image> frames_;
    double frameDuration_ = 0;
    int repeat_ = 0;
    int frame_ = -1;
    int played_ = 0;
    QTimer *timer_ = nullptr;
    bool highlighted_ = false, darkened_ = false;
};

}  // namespace ui
