// The file browser's kind icons (folder, audio, video, picture, text, web page, PDF, unknown) and
// the app's own icon, which a share without a cover sends and the desktop entry shows. Flat shapes
// of our own: the kind icons at scale 2 into images/browser/, the app icon into images/ and, at
// the desktop's sizes, into desktop/.

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

void paintAppIcon(QPainter &p, double side);

namespace {

// A sheet with a folded corner, tinted, with a short word on it (29 x 29 points, the table
// row's icon size).
void sheetIcon(const QString &dir, const QString &name, const QColor &tint, const QString &word) {
    Canvas2x::save(dir + "/" + name + "@2x.png", {29, 29}, [&](QPainter &p) {
        QPainterPath sheet;
        sheet.moveTo(6, 2);
        sheet.lineTo(18, 2);
        sheet.lineTo(24, 8);
        sheet.lineTo(24, 27);
        sheet.lineTo(6, 27);
        sheet.closeSubpath();
        p.setPen(QPen(tint.darker(120), 1));
        p.setBrush(QColor(250, 250, 252));
        p.drawPath(sheet);
        QPainterPath fold;
        fold.moveTo(18, 2);
        fold.lineTo(18, 8);
        fold.lineTo(24, 8);
        p.drawPath(fold);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(3, 14, 23, 10), 2, 2);
        p.setPen(Qt::white);
        p.setFont(Canvas2x::font(7, true));
        p.drawText(QRectF(3, 14, 23, 10), Qt::AlignCenter, word);
    });
}

}  // namespace

// The app icon in a square of `side` points: a rounded pink-red tile with a white microphone and
// two notes.
void paintAppIcon(QPainter &p, double side) {
    p.save();
    p.scale(side / 60.0, side / 60.0);
    QLinearGradient g(0, 0, 60, 60);
    g.setColorAt(0, QColor(245, 110, 130));
    g.setColorAt(1, QColor(190, 50, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 60, 60), 13, 13);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(24, 12, 12, 22), 6, 6);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(19, 20, 22, 20), 180 * 16, 180 * 16);
    p.drawLine(QPointF(30, 40), QPointF(30, 47));
    p.drawLine(QPointF(24, 48), QPointF(36, 48));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(12, 38), 3.2, 2.6);
    p.drawRect(QRectF(14, 24, 1.6, 14));
    p.drawEllipse(QPointF(48, 32), 3.2, 2.6);
    p.drawRect(QRectF(50, 18, 1.6, 14));
    p.restore();
}

void drawBrowserImages(const QString &imagesDir) {
    const QString dir = imagesDir + "/browser";
    QDir().mkpath(dir);
    Canvas2x::save(dir + "/Folder@2x.png", {29, 29}, [](QPainter &p) {
        p.setPen(QPen(QColor(200, 150, 40), 1));
        p.setBrush(QColor(245, 200, 90));
        p.drawRoundedRect(QRectF(2, 5, 11, 6), 2, 2);
        p.drawRoundedRect(QRectF(2, 8, 25, 17), 2, 2);
    });
    sheetIcon(dir, "mp3", QColor(233, 84, 107), QStringLiteral("MP3"));
    sheetIcon(dir, "mp4", QColor(150, 90, 210), QStringLiteral("MP4"));
    sheetIcon(dir, "jpg", QColor(60, 170, 120), QStringLiteral("JPG"));
    sheetIcon(dir, "rtf", QColor(90, 140, 220), QStringLiteral("TXT"));
    sheetIcon(dir, "html", QColor(230, 130, 50), QStringLiteral("HTML"));
    sheetIcon(dir, "pdf", QColor(210, 60, 50), QStringLiteral("PDF"));
    sheetIcon(dir, "unknown", QColor(170, 170, 178), QStringLiteral("?"));

    Canvas2x::save(imagesDir + "/Icon@2x.png", {60, 60}, [](QPainter &p) { paintAppIcon(p, 60); });
    Canvas2x::save(imagesDir + "/Icon.png", {30, 30}, [](QPainter &p) { paintAppIcon(p, 30); });
}

// The same icon for the desktop's launchers, at the hicolor theme's usual sizes (pixels).
void drawDesktopIcons(const QString &dir) {
    QDir().mkpath(dir);
    for (int px : {48, 64, 128, 256})
        Canvas2x::save(dir + QStringLiteral("/sonvela-%1.png").arg(px), {px / 2.0, px / 2.0},
                       [px](QPainter &p) { paintAppIcon(p, px / 2.0); });
}
