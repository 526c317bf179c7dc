/*
 * Switches view animations to instant for the life of an object, draws test pictures and writes
 * views to PNG files.
 */
#include "WidgetTestSupport.h"

#include "TestSupport.h"
#include "TestPicture.h"
#include "View.h"
#include "Window.h"

#include <QDir>

namespace wt {

InstantAnimations::InstantAnimations() { ui::View::setAnimationsInstant(true); }
// Sets false, not the value from before, so guards should not be nested.
InstantAnimations::~InstantAnimations() { ui::View::setAnimationsInstant(false); }

QImage coordinateImage(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(y % 256, x % 256, 128));
    return img;
}


QString saveGallery(const ui::View *view, const QString &name) {
    const QString dir = sv::test::artifactDir() + "/widgets";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name + ".png";
    // Through the window's scene where there is one, so rounded clipping shows as on screen.
    if (ui::Window *w = view->window()) {
        const QImage all = w->renderImage(2.0);
        const QRectF r = view->convertRectToView(view->bounds(), nullptr);
        // The picture has two pixels per point, so the frame is doubled: a view at (10, 40) of 300
        // by 20 is cut out at (20, 80) as 600 by 40.
        all.copy(QRectF(r.x() * 2, r.y() * 2, r.width() * 2, r.height() * 2).toRect()).save(path);
        return path;
    }
    view->snapshot(2.0).writeTo(path);
    return path;
}

}  // namespace wt
