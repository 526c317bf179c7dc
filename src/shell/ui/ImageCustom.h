#pragma once
// Image operations (the "custom" group): crops in points at the image's scale, scaling,
// watermarks and logos, overlays and text, and a view rendered to a small upload picture.

#include "Font.h"
#include "Image.h"

#include <QColor>
#include <QRectF>

namespace ui {
class View;
}

namespace custom {

ui::Image defaultImage();   // "avatar_default", loaded once
// The part inside `rect` (points, top-left origin), as (rect size x scale) pixels.
ui::Image getSubImage(const ui::Image &image, const QRectF &rect);
ui::Image getSubImage(const ui::Image &image, const QRectF &rect, const QSizeF &toSize);
ui::Image getSubImage(const ui::Image &image, const QRectF &rect, double factor);
ui::Image scaleToSize(const ui::Image &image, const QSizeF &size);
ui::Image addWaterMark(const ui::Image &image);
// Twice the image's point size in pixels, the logo at twice its size 6 pixels from the top left.
ui::Image addImageLogo(const ui::Image &image, const ui::Image &logo);
ui::Image addImage(const ui::Image &base, const ui::Image &overlay);
ui::Image addText(const ui::Image &image, const QString &text, const QRectF &rect, const ui::Font &font, const QColor &color);
ui::Image hightlightImage(const ui::Image &image);
// Renders the view clipped to `rect`, saves it as "liveTemp_upload.jpg" (quality 0.5) in
// Caches/Session and returns it scaled to 140 x 212.
ui::Image imageFromView(ui::View *view, const QRectF &rect);

}  // namespace custom
