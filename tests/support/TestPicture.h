#pragma once
// Pictures for tests that upload, serve or pick one: an image as the PNG or JPEG bytes the app
// would send.

#include <QByteArray>
#include <QColor>

class QImage;

namespace sv::test {

QByteArray pngOf(const QImage &image);
// A `side`-point square of one colour, as PNG.
QByteArray pngOf(const QColor &colour, int side = 64);
// The image as JPEG bytes at `quality` (0-100; -1 for the encoder's default).
QByteArray jpegOf(const QImage &image, int quality = -1);

}  // namespace sv::test
