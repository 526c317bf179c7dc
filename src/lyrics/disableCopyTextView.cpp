/*
 * Draws one block of wrapped text inside a scroll view and keeps the scrollable height equal to
 * the measured text height. Changes of text, font or layout measure again through
 * updateContentSize, while colour and alignment just repaint, because they do not move the line
 * breaks. Measuring and drawing must use the same wrap width and inset, or the last lines could
 * fall outside the scroll range.
 */
#include "disableCopyTextView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

disableCopyTextView::disableCopyTextView(const QRectF &frame) : ui::ScrollView(frame) {
    setBackgroundColor(Qt::white);
    setShowsHorizontalScrollIndicator(false);
}

void disableCopyTextView::setText(const QString &text) {
    text_ = text;
    updateContentSize();
    setContentOffset(QPointF(0, 0));
    setNeedsDisplay();
}

void disableCopyTextView::setFont(const ui::Font &font) {
    font_ = font;
    updateContentSize();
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

void disableCopyTextView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    updateContentSize();
}

void disableCopyTextView::updateContentSize() {
    double h = 2 * kInset;
    if (!text_.isEmpty()) {
        const QFontMetricsF fm(font_.qfont());
        // The width alone sets the line breaks; the huge height just leaves room for long texts.
        // With a view width of 300 the wrap width is 284, and text measuring 100.2 gives 16 + 101
        // = 117. The clamp to 1 covers a view narrower than its two insets.
        const QRectF box(0, 0, std::max(1.0, width() - 2 * kInset), 1.0e7);
        h += std::ceil(fm.boundingRect(box, Qt::TextWordWrap, text_).height());
    }
    setContentSize(QSizeF(width(), h));
}

void disableCopyTextView::drawRect(QPainter *painter, const QRectF &rect) {
    if (!text_.isEmpty()) {
        // Content coordinates: the bounds' origin is the scroll offset.
        const QRectF box(kInset, kInset, std::max(1.0, width() - 2 * kInset), 1.0e7);
        const int flags = Qt::TextWordWrap | Qt::AlignTop |
                          (alignment_ == ui::TextAlignment::Center  ? Qt::AlignHCenter
                           : alignment_ == ui::TextAlignment::Right ? Qt::AlignRight
                                                                    : Qt::AlignLeft);
        painter->save();
        painter->setFont(font_.qfont());
        const ui::Layer *l = layer();
        if (l->shadowOpacity() > 0) {
            QColor shadow = l->shadowColor();
            // No blur is drawn: a radius above 0 merely weakens the shadow, so an opaque colour at
            // opacity 1 ends up with alpha 0.6.
            shadow.setAlphaF(float(shadow.alphaF() * l->shadowOpacity() * (l->shadowRadius() > 0 ? 0.6 : 1.0)));
            painter->setPen(shadow);
            painter->drawText(box.translated(l->shadowOffset()), flags, text_);
        }
        painter->setPen(textColor_);
        painter->drawText(box, flags, text_);
        painter->restore();
    }
    ui::ScrollView::drawRect(painter, rect);
}
