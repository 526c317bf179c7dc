#pragma once
// How every picture of the generator is made: painted in points on a canvas of twice the size
// (the "@2x" pictures), antialiased, and written to a file.

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

class Canvas2x {
public:
    Canvas2x() = delete;

    // Paints `paint` on a canvas of `points` at scale 2 filled with `ground` (an opaque ground
    // makes a picture without alpha) and writes it to `path` as `format` at `quality`; with
    // `palette`, a flat picture is stored with 256 colours. Says so on standard error when the
    // file cannot be written.
    static void save(const QString &path, QSizeF points, const std::function<void(QPainter &)> &paint,
                     const QColor &ground = Qt::transparent, const char *format = "PNG", int quality = -1,
                     bool palette = false);

    // The pictures' lettering at `px` pixels.
    static QFont font(double px, bool bold);

    // A speech bubble: the rounded `box` with a tail pointing up from its top edge to y 1,
    // centred at `tailX` and `tailHalfWidth` either side at its base, outlined in `line` and
    // filled with `fill`.
    static void bubble(QPainter &p, const QRectF &box, double radius, double tailX, double tailHalfWidth,
                       const QColor &line, const QColor &fill);
};
