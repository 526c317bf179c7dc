/*
 * Turns images into PNG or JPEG bytes in memory, with every public function ending in encoded(),
 * which saves through a buffer laid over the returned array.
 */
#include "TestPicture.h"

#include <QBuffer>
#include <QImage>

namespace sv::test {

namespace {
QByteArray encoded(const QImage &image, const char *format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}
}  // namespace

QByteArray pngOf(const QImage &image) { return encoded(image, "PNG", -1); }

QByteArray jpegOf(const QImage &image, int quality) { return encoded(image, "JPEG", quality); }

QByteArray pngOf(const QColor &colour, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    // A new QImage's pixels are uninitialised until filled.
    image.fill(colour);
    return pngOf(image);
}

}  // namespace sv::test
