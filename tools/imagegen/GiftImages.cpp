// The live room's gift pictures: the gift box that stands in while a gift's own picture loads,
// the small coin beside prices and the sound mark of gifts that play a sound. Flat shapes of our
// own at scale 2 into images/gifts/.

#include "Canvas2x.h"
#include "ServerPictures.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

void drawGiftImages(const QString &imagesDir) {
    const QString dir = imagesDir + "/gifts";
    QDir().mkpath(dir);
    const QColor accent(233, 84, 107);
    const QColor gold(244, 180, 42);

    // A wrapped box with a ribbon and a bow, 70 x 70 points (the grid's picture size).
    Canvas2x::save(dir + "/purcharse_gift_default@2x.png", {70, 70}, paintGiftBox);

    // A gold coin with a darker rim, 14 x 14 points.
    Canvas2x::save(dir + "/gift_coin@2x.png", {14, 14}, [&](QPainter &p) {
        p.setPen(QPen(gold.darker(130), 1));
        p.setBrush(gold);
        p.drawEllipse(QRectF(1, 1, 12, 12));
        p.setPen(QPen(QColor(255, 244, 200), 1.2));
        p.drawEllipse(QRectF(4, 4, 6, 6));
    });

    // A speaker with one wave on a round white badge, 16 x 16 points.
    Canvas2x::save(dir + "/gift_sound@2x.png", {16, 16}, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        QPainterPath speaker;
        speaker.moveTo(3.5, 6.5);
        speaker.lineTo(5.5, 6.5);
        speaker.lineTo(8.5, 4);
        speaker.lineTo(8.5, 12);
        speaker.lineTo(5.5, 9.5);
        speaker.lineTo(3.5, 9.5);
        speaker.closeSubpath();
        p.setBrush(accent);
        p.drawPath(speaker);
        p.setPen(QPen(accent, 1.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
    });
}
