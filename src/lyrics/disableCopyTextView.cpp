#include "disableCopyTextView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

disableCopyTextView::disableCopyTextView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(Qt::white);
    setClipsToBounds(true);
}

void disableCopyTextView::setText(const QString &text) {
    text_ = text;
    offset_ = 0;
    setNeedsDisplay();
}

void disableCopyTextView::setFont(const ui::Font &font) {
    font_ = font;
    setNeedsDisplay();
}

void disableCopyTextView::setTextColor(const QColor &c) {
    textColor_ = c;
    setNeedsDisplay();
}

void disableCopyTextView::setTextAlignment(ui::TextAlignment a) {
    alignment_ = a;
    setNeedsDisplay();
}

bool disableCopyTextView::canPerformAction(const QString &, QObject *) const { return false; }

double disableCopyTextView::contentHeight() const {
    if (text_.isEmpty())
        return 2 * kInset;
    const QFontMetricsF fm(font_.qfont());
    const QRectF box(0, 0, std::max(1.0, width() - 2 * kInset), 1.0e7);
    const QRectF used = fm.boundingRect(box, Qt::TextWordWrap, text_);
    return std::ceil(used.height()) + 2 * kInset;
}

void disableCopyTextView::setContentOffset(double y) {
    const double limit = std::max(0.0, contentHeight() - height());
    offset_ = std::clamp(y, 0.0, limit);
    setNeedsDisplay();
}

void disableCopyTextView::drawRect(QPainter *painter, const QRectF &) {
    if (text_.isEmpty())
        return;
    const QRectF b = bounds();
    const QRectF box(b.x() + kInset, b.y() + kInset - offset_, std::max(1.0, b.width() - 2 * kInset), 1.0e7);
    const int flags = Qt::TextWordWrap | Qt::AlignTop |
                      (alignment_ == ui::TextAlignment::Center  ? Qt::AlignHCenter
                       : alignment_ == ui::TextAlignment::Right ? Qt::AlignRight
                                                                : Qt::AlignLeft);
    painter->save();
    painter->setFont(font_.qfont());
    const ui::Layer *l = layer();
    if (l->shadowOpacity() > 0) {
        QColor shadow = l->shadowColor();
        shadow.setAlphaF(float(shadow.alphaF() * l->shadowOpacity() * (l->shadowRadius() > 0 ? 0.6 : 1.0)));
        painter->setPen(shadow);
        painter->drawText(box.translated(l->shadowOffset()), flags, text_);
    }
    painter->setPen(textColor_);
    painter->drawText(box, flags, text_);
    painter->restore();
}

void disableCopyTextView::touchesBegan(const ui::Touch &touch) { lastTouch_ = touch.locationInView(this); }

void disableCopyTextView::touchesMoved(const ui::Touch &touch) {
    const QPointF p = touch.locationInView(this);
    setContentOffset(offset_ - (p.y() - lastTouch_.y()));
    lastTouch_ = p;
}

void disableCopyTextView::touchesEnded(const ui::Touch &) {}
