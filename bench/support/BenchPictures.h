#pragma once
// Pictures for the benchmarks that load images: a square JPEG (quality 85) of one colour with its
// number drawn in white, so every picture decodes to something different and a wrong picture in a
// tile shows. The hue walks round the colour wheel with the number.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace benchsupport {

inline QByteArray numberedJpeg(int number, int side, int saturation, int value, int pointSize) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((number * 37) % 360, saturation, value));
    QPainter p(&img);
    p.setPen(Qt::white);
    p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), pointSize));
    p.drawText(img.rect(), Qt::AlignCenter, QString::number(number));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 85);
    return bytes;
}

}  // namespace benchsupport
