// The four pictures of the (hidden) tab-button bar: its background, a selected tab's background
// and right border, and the arrow over the selected tab. Dark greys, as the bar's own drawing.

#include "Canvas2x.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

void savePicture(const QString &dir, const QString &name, QSizeF points, const std::function<void(QPainter &)> &paint) {
    Canvas2x::save(dir + "/" + name, points, paint);
}

}  // namespace

void drawTabBarImages(const QString &imagesDir) {
    const QString dir = imagesDir + "/QZTabBarController.bundle";
    QDir().mkpath(dir);
    savePicture(dir, "tab-bar-background@2x.png", {320, 49}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 25);
        g.setColorAt(0, QColor(70, 70, 70));
        g.setColorAt(1, QColor(40, 40, 40));
        p.fillRect(QRectF(0, 0, 320, 25), g);
        p.fillRect(QRectF(0, 0, 320, 1), QColor(96, 96, 96));
    });
    savePicture(dir, "tab-background@2x.png", {100, 45}, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 23);
        g.setColorAt(0, QColor(58, 58, 58));
        g.setColorAt(1, QColor(34, 34, 34));
        p.fillRect(QRectF(0, 0, 100, 23), g);
    });
    savePicture(dir, "tab-right-border@2x.png", {1, 45}, [](QPainter &p) {
        p.fillRect(QRectF(0, 0, 1, 45), QColor(14, 14, 14));
    });
    savePicture(dir, "tab-arrow@2x.png", {18, 9}, [](QPainter &p) {
        QPainterPath path;
        path.moveTo(0, 9);
        path.lineTo(9, 0);
        path.lineTo(18, 9);
        path.closeSubpath();
        p.fillPath(path, QColor(70, 70, 70));
    });
}
