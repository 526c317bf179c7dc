/*
 * Paints the whole track first and the done part over it: at progress 0.4 a bar 150 points wide is
 * filled for 60. An image that is set replaces its tint.
 */
#include "ProgressView.h"

#include <QPainter>

namespace ui {

ProgressView::ProgressView(Style) : View(QRectF(0, 0, 150, 2)) { setUserInteractionEnabled(false); }

void ProgressView::drawRect(QPainter *p, const QRectF &rect) {
    const QRectF done(rect.left(), rect.top(), rect.width() * progress_, rect.height());
    if (!trackImage_.isNull()) trackImage_.draw(p, rect); else p->fillRect(rect, track_);
    if (!progressImage_.isNull()) progressImage_.draw(p, done); else p->fillRect(done, tint_);
}

}  // namespace ui
