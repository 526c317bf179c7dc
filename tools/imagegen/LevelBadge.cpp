/*
 * Builds a small transparent image with a gold tag and paints the label over it as line strokes.
 * The label is filtered first, so each of its characters has a case in strokesOf, which returns
 * points in a unit box. levelBadge then scales and shifts those points into the letter's cell and
 * draws them with one round pen. Nothing is kept between calls.
 */
#include "LevelBadge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace {

using Strokes = std::vector<std::vector<QPointF>>;

// Each letter as strokes in a unit box (y down); a lowercase v starts a third of the way down.
Strokes strokesOf(QChar c) {
    // Shared by the cases for 6 and 9, so a change to these points alters both digits.
    const Strokes six = {{{0.9, 0.05}, {0.5, 0}, {0.15, 0.2}, {0, 0.6}, {0.1, 0.9}, {0.5, 1}, {0.9, 0.9},
                          {1, 0.68}, {0.85, 0.48}, {0.5, 0.42}, {0.15, 0.5}, {0.02, 0.62}}};
    switch (c.unicode()) {
    case 'L': return {{{0, 0}, {0, 1}, {1, 1}}};
    case 'v': return {{{0, 0.35}, {0.5, 1}, {1, 0.35}}};
    case '0': return {{{0.5, 0}, {0.9, 0.1}, {1, 0.5}, {0.9, 0.9}, {0.5, 1}, {0.1, 0.9}, {0, 0.5}, {0.1, 0.1}, {0.5, 0}}};
    case '1': return {{{0.2, 0.2}, {0.6, 0}, {0.6, 1}}};
    case '2': return {{{0.02, 0.22}, {0.2, 0.04}, {0.5, 0}, {0.8, 0.04}, {0.98, 0.24}, {0.9, 0.45}, {0, 1}, {1, 1}}};
    case '3': return {{{0.05, 0.1}, {0.4, 0}, {0.85, 0.06}, {1, 0.25}, {0.8, 0.44}, {0.4, 0.48}},
                      {{0.4, 0.48}, {0.85, 0.54}, {1, 0.74}, {0.85, 0.94}, {0.4, 1}, {0, 0.9}}};
    case '4': return {{{0.75, 1}, {0.75, 0}, {0, 0.65}, {1, 0.65}}};
    case '5': return {{{0.95, 0}, {0.1, 0}, {0.05, 0.46}},
                      {{0.05, 0.46}, {0.45, 0.37}, {0.85, 0.45}, {1, 0.7}, {0.85, 0.93}, {0.45, 1}, {0.02, 0.9}}};
    case '6': return six;
    case '7': return {{{0, 0}, {1, 0}, {0.4, 1}}};
    case '8': return {{{0.5, 0}, {0.85, 0.08}, {0.9, 0.25}, {0.7, 0.44}, {0.5, 0.48}, {0.3, 0.44}, {0.1, 0.25}, {0.15, 0.08}, {0.5, 0}},
                      {{0.5, 0.48}, {0.9, 0.58}, {1, 0.76}, {0.88, 0.94}, {0.5, 1}, {0.12, 0.94}, {0, 0.76}, {0.1, 0.58}, {0.5, 0.48}}};
    case '9': {
        // A six turned half round.
        Strokes nine = six;
        for (auto &stroke : nine)
            for (QPointF &pt : stroke)
                pt = QPointF(1 - pt.x(), 1 - pt.y());
        return nine;
    }
    default: return {};
    }
}

}  // namespace

QImage levelBadge(const QString &level) {
    QString label = QStringLiteral("Lv");
    // isDigit also accepts decimal digits of other scripts, for which strokesOf has no strokes, so
    // the limit of 128 keeps just 0 to 9: "-12a" gives "Lv12".
    for (QChar c : level)
        if (c.isDigit() && c.unicode() < 128)
            label += c;
    QImage img(56, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on units are points, so the 1.3 pen below comes out 2.6 pixels wide.
    p.scale(2, 2);
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, QColor(250, 200, 70));
    g.setColorAt(1, QColor(230, 150, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 1.5, 27, 13), 4, 4);
    // Letters 8 points high, narrower as the label grows so three digits still fit, centred.
    const double advance = std::min(6.0, 23.0 / double(label.size()));
    const double width = advance * 0.68, height = 8;
    // The gap after the last letter is left out before halving. For "Lv3" advance is 6 and width
    // 4.08, so the text is 18 - 1.92 = 16.08 wide and runs from 5.96 to 22.04.
    const double left = 14 - (advance * double(label.size()) - (advance - width)) / 2;
    p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < label.size(); ++i) {
        const QPointF origin(left + i * advance, 4);
        for (const auto &stroke : strokesOf(label[i])) {
            QPainterPath path;
            for (size_t k = 0; k < stroke.size(); ++k) {
                const QPointF at = origin + QPointF(stroke[k].x() * width, stroke[k].y() * height);
                k == 0 ? path.moveTo(at) : path.lineTo(at);
            }
            p.drawPath(path);
        }
    }
    p.end();
    return img;
}
