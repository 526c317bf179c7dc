#pragma once
// ui::Slider: a value between a minimum and a maximum chosen by dragging the thumb (an image or
// a drawn knob) along a track (minimum and maximum track images or colours). Sends value
// changed while dragging (continuous) or at the end.

#include "Control.h"

namespace ui {

class Slider : public Control {
    Q_OBJECT
public:
    explicit Slider(const QRectF &frame = QRectF());
    double value() const { return value_; }
    void setValue(double v, bool animated = false);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v) { min_ = v; setValue(value_); }
    double maximumValue() const { return max_; }
    void setMaximumValue(double v) { max_ = v; setValue(value_); }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }
    void setThumbImage(const Image &image, unsigned state = ControlStateNormal);
    Image thumbImage() const { return thumb_; }
    void setMinimumTrackImage(const Image &image, unsigned state = ControlStateNormal) { (void)state; minTrack_ = image; update(); }
    void setMaximumTrackImage(const Image &image, unsigned state = ControlStateNormal) { (void)state; maxTrack_ = image; update(); }
    QColor minimumTrackTintColor() const { return minColor_; }
    void setMinimumTrackTintColor(const QColor &c) { minColor_ = c; update(); }
    QColor maximumTrackTintColor() const { return maxColor_; }
    void setMaximumTrackTintColor(const QColor &c) { maxColor_ = c; update(); }
    QRectF thumbRect() const;
    QRectF trackRect() const;
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    bool beginTracking(const Touch &touch) override;
    bool continueTracking(const Touch &touch) override;
    void endTracking(const Touch &touch) override;

private:
    void follow(const Touch &touch);
    double value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true, changed_ = false;
    Image thumb_, minTrack_, maxTrack_;
    QColor minColor_ = QColor(0, 122, 255), maxColor_ = QColor(183, 183, 183);
};

}  // namespace ui
