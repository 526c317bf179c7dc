#include "Toolbar.h"

#include <QPainter>

namespace ui {

Toolbar::Toolbar(const QRectF &frame) : View(QRectF(frame.topLeft(), QSizeF(frame.width() > 0 ? frame.width() : 320, 44))) {}

void Toolbar::setItems(const QList<View *> &items, bool) {
    for (View *v : items_)
        if (!items.contains(v))
            v->removeFromSuperviewAndDelete();
    items_ = items;
    for (View *v : items_)
        addSubview(v);
    setNeedsLayout();
}

void Toolbar::layoutSubviews() {
    if (items_.isEmpty())
        return;
    const double slot = width() / items_.size();
    for (int i = 0; i < items_.size(); ++i) {
        View *v = items_[i];
        const QSizeF s = v->bounds().size().isEmpty() ? QSizeF(slot - 10, 30) : v->bounds().size();
        v->setFrame(QRectF(i * slot + (slot - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()));
    }
}

void Toolbar::drawRect(QPainter *p, const QRectF &rect) {
    if (!background_.isNull())
        background_.draw(p, rect);
    else
        p->fillRect(rect, QColor(247, 247, 247));
    p->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 0.5), QColor(178, 178, 178));
}

}  // namespace ui
