#pragma once
// BigImageView: one square tile of the picture grids. The picture fills it; a darker strip at the
// bottom carries the title and a name line; small marks sit in the corners (chorus badge top left,
// add-to-play-list, gender or lock top right). The grids fill and show what a tile needs.

#include "View.h"

class UIAsyncImageView;
namespace ui {
class Image;
class Button;
class ImageView;
class Label;
}  // namespace ui

class BigImageView : public ui::View {
    Q_OBJECT
public:
    explicit BigImageView(const QRectF &frame = QRectF());

    UIAsyncImageView *faceView = nullptr;
    ui::View *defaultBGView = nullptr;
    ui::Label *titleLabel = nullptr;
    ui::View *titleBgView = nullptr;
    ui::Label *nameLabel = nullptr;
    ui::Label *signLabel = nullptr;
    ui::Label *countLabel = nullptr;
    ui::Label *countNumberLabel = nullptr;
    ui::ImageView *likeIconView = nullptr;
    ui::ImageView *genderIconView = nullptr;
    ui::ImageView *hechangIconView = nullptr;
    UIAsyncImageView *addToPlayListIconView = nullptr;
    ui::Button *addToPlayListIconBtn = nullptr;

    // The picture every tile shows while its own is missing.
    static QString defaultImageName() { return QStringLiteral("bigimage_default"); }
    // `image` cut to the shape of `points` (its middle) and resampled once to twice that size:
    // drawn at the screen's scale 2 it goes to the screen pixel for pixel, where a picture of
    // another size would be resampled on every frame.
    static ui::Image fitted(const ui::Image &image, const QSizeF &points);

    void layoutSubviews() override;

private:
    QSizeF fittedFor_;   // the size the default picture was last fitted to
};
