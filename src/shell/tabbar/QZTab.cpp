/*
 * Loads a tab's pictures and paints its selected look. The constructor loads both icon states,
 * layoutSubviews keeps the current one in the middle through image insets, and drawRect adds the
 * dark ground only while the tab is selected.
 */
#include "QZTab.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

QZTab::QZTab(const QString &iconImageName) : ui::Button(QRectF()) {
    setAdjustsImageWhenHighlighted(false);
    background_ = ui::Image::named(QStringLiteral("QZTabBarController.bundle/tab-background.png"));
    rightBorder_ = ui::Image::named(QStringLiteral("QZTabBarController.bundle/tab-right-border.png"));
    setBackgroundColor(Qt::transparent);
    if (!iconImageName.isEmpty()) {
        setImage(ui::Image::named(iconImageName));
        setImage(ui::Image::named(selectedImageName(iconImageName)), ui::ControlStateSelected);
    }
}

// A dot starts an extension only after the last slash: "a.bundle/b.png" gives
// "a.bundle/b-selected.png", while the dot in the folder name of "a.bundle/b" does not count.
QString QZTab::selectedImageName(const QString &iconImageName) {
    const int dot = iconImageName.lastIndexOf(QLatin1Char('.'));
    const int slash = iconImageName.lastIndexOf(QLatin1Char('/'));
    if (dot <= slash)
        return iconImageName + QStringLiteral("-selected.");
    return QStringLiteral("%1-selected.%2").arg(iconImageName.left(dot), iconImageName.mid(dot + 1));
}

void QZTab::setHighlighted(bool) {}   // a tab never shows a highlight

void QZTab::boundsSizeChanged(const QSizeF &oldSize) {
    ui::Button::boundsSizeChanged(oldSize);
    update();
}

void QZTab::layoutSubviews() {
    const QSizeF image = currentImage().size();
    // A 31-point-wide image in a 100-point tab gets floor(50 - 15.5) = 34, so the insets stay
    // whole numbers.
    const double v = std::floor(height() / 2 - image.height() / 2);
    const double h = std::floor(width() / 2 - image.width() / 2);
    const ui::EdgeInsets centred{v, h, v, h};
    if (!(imageEdgeInsets() == centred))
        setImageEdgeInsets(centred);
    ui::Button::layoutSubviews();
}

void QZTab::drawRect(QPainter *painter, const QRectF &rect) {
    ui::Button::drawRect(painter, rect);
    if (!isSelected())
        return;
    background_.draw(painter, QRectF(QPointF(0, 2), background_.size()));
    rightBorder_.draw(painter, QRectF(QPointF(width() - rightBorder_.size().width(), 2), rightBorder_.size()));
    const double w = width(), h = height();
    // Painted after the two pictures, so it covers whatever part of them reaches below the middle.
    painter->fillRect(QRectF(0, h / 2, w, h / 2), QColor(24, 24, 24));
    painter->fillRect(QRectF(0, h / 2, 0.5, h / 2), QColor(14, 14, 14));
    painter->fillRect(QRectF(w - 0.5, h / 2, 0.5, h / 2), QColor(14, 14, 14));
}
