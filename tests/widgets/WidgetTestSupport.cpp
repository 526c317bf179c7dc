#include "WidgetTestSupport.h"

#include "TestSupport.h"
#include "View.h"

#include <QBuffer>
#include <QDir>

namespace wt {

InstantAnimations::InstantAnimations() { ui::View::setAnimationsInstant(true); }
InstantAnimations::~InstantAnimations() { ui::View::setAnimationsInstant(false); }

QImage coordinateImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(y % 256, x % 256, 128));
    return img;
}

QByteArray pngBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

QString saveGallery(const ui::View *view, const QString &name) {
    const QString dir = sv::test::artifactDir() + "/widgets";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    view->snapshot(2.0).writeTo(path);
    return path;
}

}  // namespace wt
