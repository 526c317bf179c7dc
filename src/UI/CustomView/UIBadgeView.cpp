/*
 * Draws a glossy pill with white text and passes a touch on it to the delegate. Horizontal
 * geometry follows from the measured text width, so setBadgeString, pillRect and drawRect each
 * measure afresh. A new text or shadow setting requests a repaint, and drawRect then picks the
 * fill from the parent cell's state and paints shadow, pill, outline, text and gloss in that
 * order.
 */
#include "UIBadgeView.h"

#if __has_include("TableViewCell.h")
#include "TableViewCell.h"
#define SV_HAS_CELL 1
#endif

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

UIBadgeView::UIBadgeView(const QRectF &frame) : ui::View(frame) { setBackgroundColor(Qt::transparent); }

void UIBadgeView::setBadgeString(const QString &text) {
    badgeString_ = text;
    width_ = unsigned(textWidth() + 16);
    update();
}

void UIBadgeView::setShadowEnabled(bool on) {
    shadow_ = on;
    update();
}

double UIBadgeView::textWidth() const {
    if (badgeString_.isEmpty())
        return 0;
    return font_.sizeOfText(badgeString_, QSizeF(1e6, 1e6), 1).width();
}

// Repeats the rectangle that drawRect builds for itself, so the two must change together. A text
// 20 wide gives W = 33 and a pill from x 2 to 31.
QRectF UIBadgeView::pillRect() const {
    const double W = textWidth() + 13;
    return QRectF(2, 2, W - 4, 17);
}

// False for an empty or destroyed parent, for one that is no table cell, and in builds without the
// cell header.
bool UIBadgeView::parentHighlighted() const {
#ifdef SV_HAS_CELL
    if (auto *cell = qobject_cast<ui::TableViewCell *>(parent_.data()))
        return cell->isHighlighted() || cell->isSelected();
#endif
    return false;
}

void UIBadgeView::touchesBegan(const ui::Touch &) {
    auto *d = dynamic_cast<UIBadgeViewDelegate *>(delegate_.data());
    if (!d)
        return;
    if (!d->selectedTab(superview()))
        d->onClick(superview());
}

// Qt counts arc angles anticlockwise, so a sweep of -90 turns clockwise; arcTo joins the arcs with
// straight edges. A radius above half the shorter side would make the corners overlap.
void UIBadgeView::drawRoundedRect(QPainterPath &path, const QRectF &r, double radius) {
    // From the middle of the left edge, an arc through each corner to the middle of the next edge.
    path.moveTo(r.left(), r.center().y());
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.arcTo(QRectF(r.right() - 2 * radius, r.bottom() - 2 * radius, 2 * radius, 2 * radius), 0, -90);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.closeSubpath();
}

void UIBadgeView::drawRect(QPainter *painter, const QRectF &) {
    const double tw = textWidth();
    width_ = unsigned(tw + 16);
    const double W = tw + 13;
    QColor fill;
    if (parentHighlighted())
        fill = badgeColorHighlighted_.isValid() ? badgeColorHighlighted_ : QColor(Qt::white);
    else
        fill = badgeColor_.isValid() ? badgeColor_ : QColor(31, 41, 255);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF pill(2, 2, W - 4, 17);
    // Without text the pill is 9 wide, so the radius drops from 8 to 4.5.
    const double radius = std::min(8.0, std::min(pill.width(), pill.height()) / 2);
    QPainterPath path;
    drawRoundedRect(path, pill, radius);
    if (shadow_) {
        QPainterPath shadowPath = path.translated(0, 1);
        painter->fillPath(shadowPath, QColor(0, 0, 0, 90));
    }
    painter->fillPath(path, fill);
    painter->setPen(QPen(Qt::white, 2));
    painter->drawPath(path);

    painter->setPen(Qt::white);
    painter->setFont(font_.qfont());
    // W - tw is 13 for any text, so the text starts at x = 7.
    painter->drawText(QRectF((W - tw) / 2 + 0.5, 1, W, 21), Qt::AlignLeft | Qt::AlignVCenter, badgeString_);

    // Gloss over the upper half.
    const QRectF glossRect(2, 1, W - 4, 10.5);
    QPainterPath gloss;
    const double top = std::min(8.0, glossRect.width() / 2), bottom = std::min(4.0, glossRect.width() / 2);
    gloss.moveTo(glossRect.left(), glossRect.top() + top);
    gloss.arcTo(QRectF(glossRect.left(), glossRect.top(), 2 * top, 2 * top), 180, -90);
    gloss.arcTo(QRectF(glossRect.right() - 2 * top, glossRect.top(), 2 * top, 2 * top), 90, -90);
    gloss.arcTo(QRectF(glossRect.right() - 2 * bottom, glossRect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 0,
                -90);
    gloss.arcTo(QRectF(glossRect.left(), glossRect.bottom() - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    gloss.closeSubpath();
    // The gradient spans 41 units but the gloss is 10.5 high, so about the first quarter shows,
    // fading from opaque white to roughly 0.2.
    QLinearGradient g(0, 1, 0, 42);
    const double stops[][2] = {{0, 1.0}, {0.1, 0.55}, {0.25, 0.2}, {0.4, 0.2}, {0.45, 0.15},
                               {0.5, 0.1}, {0.65, 0.1}, {0.75, 0.05}, {1.0, 0.05}};
    for (const auto &s : stops)
        g.setColorAt(s[0], QColor(255, 255, 255, int(s[1] * 255)));
    painter->setClipPath(gloss);
    painter->fillRect(glossRect, g);
    painter->restore();
}
