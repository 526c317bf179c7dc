/*
 * Runs the caller's painting on an in-memory image already scaled by two, then writes it out, so
 * the font and bubble helpers work in points.
 */
#include "Canvas2x.h"

#include <QPainterPath>

#include <QImage>
#include <QPainter>

#include <cstdio>

void Canvas2x::save(const QString &path, QSizeF points, const std::function<void(QPainter &)> &paint,
                    const QColor &ground, const char *format, int quality, bool palette) {
    const bool opaque = ground.alpha() == 255;
    // Fractions of a pixel are cut off: 24 points give 48 pixels, 12.3 give 24.
    QImage img(int(points.width() * 2), int(points.height() * 2),
               opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with uninitialised pixels.
    img.fill(ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(2, 2);
    paint(p);
    // The painter must release the image before it is converted or saved.
    p.end();
    if (palette)
        img = img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    if (!img.save(path, format, quality))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

QFont Canvas2x::font(double px, bool bold) {
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(int(px));
    f.setBold(bold);
    return f;
}

void Canvas2x::bubble(QPainter &p, const QRectF &box, double radius, double tailX, double tailHalfWidth,
                      const QColor &line, const QColor &fill) {
    QPainterPath body;
    body.addRoundedRect(box, radius, radius);
    QPainterPath tail;
    // The base lies half a point inside the box, at 7 for a top of 6.5, so the union outlines one
    // shape.
    tail.moveTo(tailX - tailHalfWidth, box.y() + 0.5);
    tail.lineTo(tailX, 1);
    tail.lineTo(tailX + tailHalfWidth, box.y() + 0.5);
    tail.closeSubpath();
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    p.drawPath(body.united(tail));
}
