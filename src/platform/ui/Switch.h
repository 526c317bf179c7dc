#pragma once
// ui::Switch: an on/off control (79 x 27 points); a tap flips it and sends value changed.

#include "Control.h"

namespace ui {

class Switch : public Control {
    Q_OBJECT
public:
    explicit Switch(const QRectF &frame = QRectF());
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    QColor onTintColor() const { return tint_; }
    void setOnTintColor(const QColor &c) { tint_ = c; update(); }
    void drawRect(QPainter *painter, const QRectF &rect) override;

protected:
    void endTracking(const Touch &touch) override;

private:
    bool on_ = false;
    QColor tint_ = QColor(76, 217, 100);
};

}  // namespace ui
