/*
 * Stacks the views of one picture tile and places them by the tile's size. The constructor creates
 * the views, hides the optional marks and runs the first layout; a grid then sets pictures and
 * texts and unhides what it needs. Each later layout moves the views to the new bounds, and a
 * changed size also has the default picture cut again, with fittedFor_ remembering the last size.
 */
#include "BigImageView.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "UIAsyncImageView.h"

#include <QPainter>

namespace {

ui::Label *whiteLabel(double size) {
    auto *label = new ui::Label();
    label->setBackgroundColor(Qt::transparent);
    label->setTextColor(Qt::white);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setShadowColor(QColor(0, 0, 0, 150));
    label->setShadowOffset(QPointF(0, 1));
    return label;
}

}  // namespace

BigImageView::BigImageView(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(Qt::transparent);
    setClipsToBounds(true);
    defaultBGView = new ui::View();
    // Faint: in front of a header tile it only veils the picture.
    defaultBGView->setBackgroundColor(QColor(255, 255, 255, 40));
    addSubview(defaultBGView);
    // Views added later lie in front: the picture covers defaultBGView, and the strip, texts and
    // marks lie over the picture.
    faceView = new UIAsyncImageView();
    faceView->setImageLoadStype(UIAsyncImageView::StyleCropMiddle);
    faceView->setDefaultImage(ui::Image::named(defaultImageName()));
    faceView->setDefaultImage();
    addSubview(faceView);
    titleBgView = new ui::View();
    titleBgView->setBackgroundColor(QColor(0, 0, 0, 110));
    addSubview(titleBgView);
    titleLabel = whiteLabel(12);
    addSubview(titleLabel);
    nameLabel = whiteLabel(10);
    addSubview(nameLabel);
    signLabel = whiteLabel(10);
    // signLabel takes the same line of the strip as nameLabel, so it starts hidden to keep the two
    // texts from overlapping.
    signLabel->setHidden(true);
    addSubview(signLabel);
    likeIconView = new ui::ImageView();
    likeIconView->setImage(ui::Image::named(QStringLiteral("weibo_rank")));
    likeIconView->setHidden(true);
    addSubview(likeIconView);
    countLabel = whiteLabel(10);
    countLabel->setHidden(true);
    addSubview(countLabel);
    countNumberLabel = whiteLabel(10);
    countNumberLabel->setTextAlignment(ui::TextAlignment::Right);
    countNumberLabel->setHidden(true);
    addSubview(countNumberLabel);
    genderIconView = new ui::ImageView();
    genderIconView->setHidden(true);
    addSubview(genderIconView);
    hechangIconView = new ui::ImageView();
    hechangIconView->setHidden(true);
    addSubview(hechangIconView);
    addToPlayListIconView = new UIAsyncImageView();
    addToPlayListIconView->setHidden(true);
    addSubview(addToPlayListIconView);
    addToPlayListIconBtn = new ui::Button();
    addToPlayListIconBtn->setHidden(true);
    addSubview(addToPlayListIconBtn);
    // Gives the views their frames at once and fits the default picture; with an empty frame the
    // fitting waits for a later layout with a real size.
    layoutSubviews();
}

ui::Image BigImageView::fitted(const ui::Image &image, const QSizeF &points) {
    // A null image has nothing to cut, and an empty size would break the division by the width
    // below; both cases hand the image back as it is.
    if (image.isNull() || points.isEmpty())
        return image;
    constexpr double kScreenScale = 2;
    const QSize pixels(qRound(points.width() * kScreenScale), qRound(points.height() * kScreenScale));
    const QImage &source = image.qimage();
    if (source.size() == pixels && image.scale() == kScreenScale)
        return image;
    // The middle band of the source in the target's shape.
    const double sw = source.width(), sh = source.height();
    const double aspect = points.height() / points.width();
    QRectF band(0, 0, sw, sh);
    // For a 100 x 100 target, a 200 x 300 source has sh / sw = 1.5 > 1 and keeps a band 200 high
    // from y 50; a 300 x 200 source loses 50 at the left and at the right instead.
    if (sh / sw > aspect)
        band = QRectF(0, (sh - sw * aspect) / 2, sw, sw * aspect);
    else
        band = QRectF((sw - sh / aspect) / 2, 0, sh / aspect, sh);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), source, band);
    p.end();
    return ui::Image(out, kScreenScale);
}

void BigImageView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    defaultBGView->setFrame(QRectF(0, 0, w, h));
    faceView->setFrame(QRectF(0, 0, w, h));
    // Resampling is costly, so it runs only when the size has changed, not in each layout pass.
    // The new default is put on show only while hasImage is false, so that a picture already set
    // stays.
    if (QSizeF(w, h) != fittedFor_ && w > 0 && h > 0) {
        fittedFor_ = QSizeF(w, h);
        faceView->setDefaultImage(fitted(ui::Image::named(defaultImageName()), fittedFor_));
        if (!faceView->hasImage())
            faceView->setDefaultImage();
    }
    // In a tile of 103 x 103 the strip starts at y 69, the title at 70 and the name line at 86;
    // the name ends at x 84, just short of the gender icon at 86.
    titleBgView->setFrame(QRectF(0, h - 34, w, 34));
    titleLabel->setFrame(QRectF(5, h - 33, w - 10, 16));
    nameLabel->setFrame(QRectF(5, h - 17, w - 24, 14));
    signLabel->setFrame(QRectF(5, h - 17, w - 10, 14));
    likeIconView->setFrame(QRectF(w - 46, h - 15, 12, 12));
    countLabel->setFrame(QRectF(w - 32, h - 16, 30, 14));
    // Overlaps the corner used by likeIconView and countLabel; all three start hidden.
    countNumberLabel->setFrame(QRectF(w - 50, h - 16, 46, 14));
    genderIconView->setFrame(QRectF(w - 17, h - 15, 12, 12));
    hechangIconView->setFrame(QRectF(3, 3, 22, 22));
    addToPlayListIconView->setFrame(QRectF(w - 29, 3, 26, 26));
    addToPlayListIconBtn->setFrame(QRectF(w - 29, 3, 26, 26));
}
