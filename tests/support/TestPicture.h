#pragma once
// Pictures for tests that upload, serve or pick one: an image as the PNG bytes the app would send.

#include <QByteArray>
#include <QColor>

class QImage;

namespace sv::test {

QByteArray pngOf(const QImage &image);
// A `side`-point square of one colour, as PNG.
QByteArray pngOf(const QColor &colour, int side = 64);

}  // namespace sv::test
