/*
 * Draws an on/off switch and flips it when a touch ends inside. The state is stored before value
 * changed is sent, so targets read the new one; setOn alone sends nothing.
 */
#include "Switch.h"

#include <QPainter>

namespace ui {

// Only the origin of `frame` is used.
Switch::Switch(const QRectF &frame) : Control(QRectF(frame.topLeft(), QSizeF(79, 27))) {}

void Switch::setOn(bool on, bool) {
    on_ = on;
    update();
}

void Switch::endTracking(const Touch &) {
    if (!isTouchInside())
        return;
    setOn(!on_);
    sendActionsForControlEvents(ControlEventValueChanged);
}

void Switch::drawRect(QPainter *p, const QRectF &rect) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const double r = rect.height() / 2;
    p->setPen(QPen(QColor(200, 200, 200), 1));
    p->setBrush(on_ ? tint_ : QColor(235, 235, 235));
    p->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    // At 79 x 27 the knob's square starts at 79 - 27 = 52 when on and at 0 when off.
    const double x = on_ ? rect.right() - rect.height() : rect.left();
    p->setBrush(Qt::white);
    p->setPen(QPen(QColor(180, 180, 180), 1));
    p->drawEllipse(QRectF(x + 1, rect.top() + 1, rect.height() - 2, rect.height() - 2));
    p->restore();
}

}  // namespace ui
