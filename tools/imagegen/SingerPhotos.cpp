// The room people's album photos: a singer with a microphone on a stage under a spotlight, with
// the crowd's lights below, in flat shapes of our own. Each photo has its own colours, light and
// pose, so a slideshow of them visibly changes.

#include "SingerPhotos.h"

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

constexpr QSizeF kSize(320, 270);

QColor hue(int h, int s, int v) { return QColor::fromHsv(((h % 360) + 360) % 360, s, v); }

void drawPhoto(QPainter &p, int n) {
    const double w = kSize.width(), h = kSize.height();
    const int base = 200 + n * 53;
    // The hall: dark at the top, the stage's colour below.
    QLinearGradient hall(0, 0, 0, h);
    hall.setColorAt(0, hue(base, 120, 40));
    hall.setColorAt(1, hue(base + 30, 160, 120));
    p.fillRect(QRectF(0, 0, w, h), hall);
    // The spotlight's cone and its pool on the floor.
    const double x = w * (0.35 + 0.06 * (n % 5));
    QPainterPath cone;
    cone.moveTo(x - 18, 0);
    cone.lineTo(x + 18, 0);
    cone.lineTo(x + 90, h * 0.86);
    cone.lineTo(x - 90, h * 0.86);
    cone.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 220, 46));
    p.drawPath(cone);
    QRadialGradient pool(QPointF(x, h * 0.86), 100);
    pool.setColorAt(0, QColor(255, 245, 210, 150));
    pool.setColorAt(1, QColor(255, 245, 210, 0));
    p.setBrush(pool);
    p.drawEllipse(QPointF(x, h * 0.86), 100, 22);
    // The singer: head, body and the arm raising the microphone (left or right by the photo).
    const QColor coat = hue(base + 150, 170, 200);
    const double side = n % 2 ? 1 : -1;
    p.setBrush(QColor(250, 222, 196));
    p.drawEllipse(QPointF(x, h * 0.36), 17, 19);
    p.setBrush(hue(base + 10, 60, 60));
    p.drawChord(QRectF(x - 19, h * 0.36 - 23, 38, 34), 0, 180 * 16);   // hair
    p.setBrush(coat);
    QPainterPath body;
    body.moveTo(x - 24, h * 0.47);
    body.lineTo(x + 24, h * 0.47);
    body.lineTo(x + 34, h * 0.86);
    body.lineTo(x - 34, h * 0.86);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(QPen(coat, 11, Qt::SolidLine, Qt::RoundCap));
    const QPointF shoulder(x + side * 20, h * 0.5);
    const QPointF hand(x + side * 14, h * 0.40);
    p.drawLine(shoulder, QPointF(x + side * 34, h * 0.56));
    p.drawLine(QPointF(x + side * 34, h * 0.56), hand);
    p.setPen(QPen(QColor(60, 60, 66), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hand, hand + QPointF(-side * 6, -12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 46));
    p.drawEllipse(hand + QPointF(-side * 7, -15), 5, 6);
    // The crowd's lights in the dark below the stage.
    for (int i = 0; i < 14; ++i) {
        const double lx = (i * 37 + n * 19) % int(w);
        const double ly = h * 0.9 + (i * 13 % 20);
        p.setBrush(hue(base + i * 25, 120, 255).lighter(110));
        p.drawEllipse(QPointF(lx, ly), 2.5, 2.5);
    }
    // Sparkles in the air.
    p.setBrush(QColor(255, 255, 255, 150));
    for (int i = 0; i < 9; ++i)
        p.drawEllipse(QPointF((i * 71 + n * 29) % int(w), 20 + (i * 43 + n * 11) % int(h * 0.45)), 1.6, 1.6);
}

}  // namespace

void drawSingerPhotos(const QString &dir) {
    QDir().mkpath(dir);
    for (int n = 1; n <= kSingerPhotos; ++n)
        Canvas2x::save(dir + QStringLiteral("/photo%1.jpg").arg(n), kSize, [n](QPainter &p) { drawPhoto(p, n); }, Qt::black,
                       "JPG", 85);
}
