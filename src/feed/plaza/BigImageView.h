#pragma once
// BigImageView: one square tile of the picture grids. The picture fills it; a darker strip at the
// bottom carries the title and a name line; small marks sit in the corners (chorus badge top left,
// add-to-play-list, gender or lock top right). The grids fill and show what a tile needs.

#include "View.h"

class UIAsyncImageView;
namespace ui {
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

    void layoutSubviews() override;
};
