#pragma once
// ui::Image: a decoded picture with a scale (2 for "@2x" files: its size in points is the pixel
// size divided by the scale) and optional stretch caps (nine-slice drawing). A value type, cheap
// to copy (the pixels are shared).
//
// Image::named(name) loads from the bundle's images/ folder, preferring "name@2x.png"; a bare
// name not found there is looked for in its subfolders (images/widgets/x.png answers "x"), a
// name with a folder ("widgets/x") by its path. The folder is indexed once (clearCache forgets
// the index too). A missing name gives a neutral grey placeholder (isPlaceholder()) and is
// logged once.

#include "Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;
class QPainterPath;

namespace ui {

class Image {
public:
    Image() = default;
    explicit Image(const QImage &image, double scale = 1.0);

    static Image named(const QString &name);
    static Image fromFile(const QString &path);      // "@2x" in the name gives scale 2
    static Image fromData(const QByteArray &data, double scale = 1.0);
    static void clearCache();

    bool isNull() const { return image_.isNull(); }
    explicit operator bool() const { return !isNull(); }
    bool isPlaceholder() const { return placeholder_; }
    QString name() const { return name_; }

    QSizeF size() const;            // points
    double scale() const { return scale_; }
    const QImage &qimage() const { return image_; }
    QSize pixelSize() const { return image_.size(); }

    // Stretching: the caps (in points) stay as they are, the middle stretches.
    Image stretchable(int leftCapWidth, int topCapHeight) const;
    Image resizable(const EdgeInsets &capInsets) const;
    bool isStretchable() const { return stretch_; }
    EdgeInsets capInsets() const { return caps_; }
    int leftCapWidth() const { return int(caps_.left); }
    int topCapHeight() const { return int(caps_.top); }

    // The part inside `rect` (points, top-left origin) at the image's scale.
    Image cropped(const QRectF &rect) const;
    // The whole image drawn into `size` (scale 1).
    Image scaledToSize(const QSizeF &size) const;
    Image blurred(double radius) const;    // Gaussian blur, radius in pixels

    QByteArray jpegData(double quality) const;   // quality 0..1
    QByteArray pngData() const;
    bool writeTo(const QString &path) const;     // by the file's extension

    // Draws into `target` (points): stretched by its caps when stretchable, else scaled to fill.
    void draw(QPainter *painter, const QRectF &target, double opacity = 1.0) const;
    // Draws into `target` (points, scaled to fill) only where it lies inside `outline` (a rounded
    // shape within `box`), from pixels masked once and kept, so no clip path is needed each frame.
    // False, with nothing drawn, for a stretchable picture or where the painter does not put the
    // box and the target on whole device pixels: the caller then clips and draws.
    bool drawInside(QPainter *painter, const QRectF &target, const QRectF &box, const QPainterPath &outline) const;

    bool operator==(const Image &o) const { return image_.cacheKey() == o.image_.cacheKey() && scale_ == o.scale_ && caps_ == o.caps_; }
    bool operator!=(const Image &o) const { return !(*this == o); }

private:
    QImage image_;
    double scale_ = 1.0;
    bool stretch_ = false;
    bool placeholder_ = false;
    EdgeInsets caps_;
    QString name_;
};

}  // namespace ui
