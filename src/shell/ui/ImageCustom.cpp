/*
 * Makes new pictures out of given ones and leaves the inputs as they are. Cropping and scaling are
 * handed to ui::Image, and a crop with a target size crops first and scales after. The compositing
 * functions paint onto a fresh transparent canvas and wrap it as the result, so what they do not
 * cover stays clear. Rendering a view also writes the picture to the cache folder.
 */
#include "ImageCustom.h"

#include "Label.h"
#include "Paths.h"
#include "SystemLog.h"
#include "View.h"

#include <QDir>
#include <QPainter>

namespace custom {

ui::Image defaultImage() {
    static const ui::Image image = ui::Image::named("avatar_default");
    return image;
}

ui::Image getSubImage(const ui::Image &image, const QRectF &rect) { return image.cropped(rect); }

ui::Image getSubImage(const ui::Image &image, const QRectF &rect, const QSizeF &toSize) {
    return scaleToSize(getSubImage(image, rect), toSize);
}

ui::Image getSubImage(const ui::Image &image, const QRectF &rect, double factor) {
    return getSubImage(image, rect, QSizeF(rect.width() * factor, rect.height() * factor));
}

ui::Image scaleToSize(const ui::Image &image, const QSizeF &size) { return image.scaledToSize(size); }

ui::Image addWaterMark(const ui::Image &image) { return addImageLogo(image, ui::Image::named("sendWeibo_watermark")); }

ui::Image addImageLogo(const ui::Image &image, const ui::Image &logo) {
    const QSizeF s = image.size();
    // At least one pixel each way, because QPainter cannot paint on an empty QImage. The result
    // has scale 1.0, so a 100 x 50 point image becomes 200 x 100 points.
    QImage out(qMax(1, qRound(s.width() * 2)), qMax(1, qRound(s.height() * 2)), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.isNull())
        p.drawImage(QRectF(0, 0, out.width(), out.height()), image.qimage());
    if (!logo.isNull()) {
        const QSizeF ls = logo.size();
        p.drawImage(QRectF(6, 6, ls.width() * 2, ls.height() * 2), logo.qimage());
    }
    p.end();
    return ui::Image(out, 1.0);
}

ui::Image addImage(const ui::Image &base, const ui::Image &overlay) {
    const QSizeF s = base.size();
    QImage out(qMax(1, qRound(s.width())), qMax(1, qRound(s.height())), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    base.draw(&p, QRectF(0, 0, s.width(), s.height()));
    const QSizeF os = overlay.size();
    // The overlay sits in the bottom left corner at its own size: 30 high on a base of 100, it
    // starts at y 70.
    overlay.draw(&p, QRectF(0, s.height() - os.height(), os.width(), os.height()));
    p.end();
    return ui::Image(out, 1.0);
}

ui::Image addText(const ui::Image &image, const QString &text, const QRectF &rect, const ui::Font &font, const QColor &color) {
    const QSize s(int(image.size().width()), int(image.size().height()));
    QImage out(qMax(1, s.width()), qMax(1, s.height()), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    image.draw(&p, QRectF(0, 0, s.width(), s.height()));
    ui::Label::drawText(&p, rect, text, font, color, ui::TextAlignment::Left, 0, ui::LineBreakMode::WordWrap);
    p.end();
    return ui::Image(out, 1.0);
}

ui::Image hightlightImage(const ui::Image &image) {
    QImage out(image.pixelSize(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // On a transparent canvas exclusion has nothing to mix with, so the picture comes out in its
    // own colours at 70% opacity.
    p.setCompositionMode(QPainter::CompositionMode_Exclusion);
    p.setOpacity(0.7);
    p.drawImage(0, 0, image.qimage());
    p.end();
    return ui::Image(out, image.scale());
}

ui::Image imageFromView(ui::View *view, const QRectF &rect) {
    if (!view)
        return {};
    const QSizeF s = view->bounds().size();
    QImage out(qMax(1, qRound(s.width())), qMax(1, qRound(s.height())), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The clip limits what is painted, not the canvas: the picture keeps the view's full size and
    // is clear outside `rect`.
    p.setClipRect(rect);
    view->snapshot(1.0).draw(&p, QRectF(QPointF(0, 0), s));
    p.end();
    const ui::Image img(out, 1.0);
    const QString dir = fnd::paths::caches() + "/Session";
    QDir().mkpath(dir);
    const QString path = dir + "/liveTemp_upload.jpg";
    QFile f(path);
    // When the file cannot be opened, the scaled picture is still returned. A later call
    // overwrites the same file.
    if (f.open(QIODevice::WriteOnly))
        f.write(img.jpegData(0.5));
    fnd::systemLog(QString::fromUtf8("直播大图片:%1").arg(path));
    return img.scaledToSize(QSizeF(140, 212));
}

}  // namespace custom
