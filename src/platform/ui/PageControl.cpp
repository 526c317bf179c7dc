/*
 * Draws the dots 16 points apart around the centre and turns a lifted touch into a step of one
 * page. Drawing and hit testing each compute the dot positions, so a new spacing has to go into
 * both.
 */
#include "PageControl.h"

#include <QPainter>

namespace ui {

PageControl::PageControl(const QRectF &frame) : Control(frame) {}

void PageControl::endTracking(const Touch &touch) {
    if (!isTouchInside() || pages_ < 2)
        return;
    const double x = touch.locationInView(this).x();
    const double dotX = bounds().center().x() - pages_ * 8 + current_ * 16 + 8;
    // With 3 pages and the centre at 160 the dots stand at 144, 160 and 176; on page 1 a tap at
    // 150 goes to page 0. A step past either end sends nothing.
    const int next = x < dotX ? current_ - 1 : current_ + 1;
    if (next >= 0 && next < pages_) {
        current_ = next;
        update();
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void PageControl::drawRect(QPainter *p, const QRectF &rect) {
    if (pages_ == 0 || (pages_ == 1 && hidesSingle_))
        return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    const double left = rect.center().x() - pages_ * 8;
    for (int i = 0; i < pages_; ++i) {
        p->setBrush(i == current_ ? current_dot_ : dot_);
        p->drawEllipse(QPointF(left + i * 16 + 8, rect.center().y()), 3.5, 3.5);
    }
    p->restore();
}

}  // namespace ui
