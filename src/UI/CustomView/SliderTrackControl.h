#pragma once
// SliderTrackControl: the plain slider inside KUISlider: a thumb picture that the finger moves
// along the width, a value between minimumValue and maximumValue (0..1 by default), value-changed
// actions while it moves (continuous) and track pictures drawn left and right of the thumb.

#include "Control.h"

class SliderTrackControl : public ui::Control {
    Q_OBJECT
public:
    explicit SliderTrackControl(const QRectF &frame = QRectF());

    double value() const { return value_; }
    void setValue(double v) { setValue(v, false); }
    void setValue(double v, bool animated);
    double minimumValue() const { return min_; }
    void setMinimumValue(double v) { min_ = v; setValue(value_); }
    double maximumValue() const { return max_; }
    void setMaximumValue(double v) { max_ = v; setValue(value_); }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool c) { continuous_ = c; }
    void setThumbImage(const ui::Image &image, unsigned state = ui::ControlStateNormal);
    ui::Image thumbImage() const { return thumb_; }
    void setMinimumTrackImage(const ui::Image &image) { minTrack_ = image; update(); }
    void setMaximumTrackImage(const ui::Image &image) { maxTrack_ = image; update(); }
    QSizeF thumbSize() const;
    // The thumb's rectangle for the current value.
    QRectF thumbRect() const;

    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    bool beginTracking(const ui::Touch &touch) override;
    bool continueTracking(const ui::Touch &touch) override;
    void endTracking(const ui::Touch &touch) override;

private:
    void moveTo(const QPointF &p);
    double value_ = 0, min_ = 0, max_ = 1;
    bool continuous_ = true;
    ui::Image thumb_, minTrack_, maxTrack_;
};
