/*
 * Lays out one 64-high row in fixed positions and binds an item's title and picture to it; the
 * stripe's image is left to the table that uses the cell.
 */
#include "SingerClassCell.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "RadioItem.h"
#include "UIAsyncImageView.h"
#include "ViewChat.h"

SingerClassCell::SingerClassCell(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 64));
    ui::View *c = contentView();
    // Added first so that it lies beneath the stripe, picture and title.
    backImageView_ = new ui::ImageView(QRectF(5, 2, 310, 60));
    c->addSubview(backImageView_);
    colorImageView_ = new ui::ImageView(QRectF(0, 0, 5, 64));
    c->addSubview(colorImageView_);
    singerPicImageView_ = new UIAsyncImageView(QRectF(14, 7, 50, 50));
    c->addSubview(singerPicImageView_);
    // Starts 12 to the right of the picture, which ends at 14 + 50 = 64, and is centred
    // vertically: 22 + 20 + 22 = 64.
    singerClassLabel_ = new ui::Label(QRectF(76, 22, 220, 20));
    singerClassLabel_->setFont(ui::Font::systemFontOfSize(16));
    singerClassLabel_->setTextColor(QColor(51, 51, 51));
    c->addSubview(singerClassLabel_);
    auto *selected = new ui::View(bounds());
    selected->setBackgroundColor(QColor(222, 219, 230));
    setSelectedBackgroundView(selected);
}

void SingerClassCell::cellForRadioItem(const RadioItem &item) {
    Chat::addChatImage(backImageView_, ui::Image::named(QStringLiteral("singerClass.png")), QPointF(3, 30));
    singerClassLabel_->setText(item.title);
    singerPicImageView_->setImageLoadStype(1024);
    singerPicImageView_->LoadImage(item.image);
}
