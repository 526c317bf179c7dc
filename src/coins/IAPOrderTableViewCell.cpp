/*
 * Lays out one product row in the constructor and afterwards changes only its three texts in
 * drawCell, so frames, fonts and colours carry over when the cell is reused.
 */
#include "IAPOrderTableViewCell.h"

#include "CoinLook.h"
#include "Font.h"
#include "IAPProduct.h"
#include "ImageView.h"
#include "Label.h"
#include "Layer.h"
#include "StringCustom.h"

IAPOrderTableViewCell::IAPOrderTableViewCell() : ui::TableViewCell(StyleDefault, QStringLiteral("IAPOrderTableViewCell")) {
    setFrame(QRectF(0, 0, 300, kRowHeight));
    ui::View *c = contentView();
    c->setBackgroundColor(Qt::white);
    signIconImgView_ = CoinLook::coinIcon(QRectF(10, 14, 24, 24));
    c->addSubview(signIconImgView_);
    coinCount_ = new ui::Label(QRectF(42, 7, 140, 22));
    coinCount_->setFont(ui::Font::boldSystemFontOfSize(17));
    coinCount_->setTextColor(CoinLook::coinColour());
    c->addSubview(coinCount_);
    coinInfo_ = new ui::Label(QRectF(42, 29, 160, 16));
    coinInfo_->setFont(ui::Font::systemFontOfSize(12));
    coinInfo_->setTextColor(QColor(128, 128, 128));
    c->addSubview(coinInfo_);
    rmbBackgroundImgView_ = new ui::ImageView(QRectF(214, 12, 76, 28));
    rmbBackgroundImgView_->setBackgroundColor(CoinLook::priceColour());
    rmbBackgroundImgView_->layer()->setCornerRadius(4);
    c->addSubview(rmbBackgroundImgView_);
    // The label has the same rectangle as the tag and is added after it, which puts the white
    // price on top of the colour.
    rmbCount_ = new ui::Label(QRectF(214, 12, 76, 28));
    rmbCount_->setFont(ui::Font::boldSystemFontOfSize(15));
    rmbCount_->setTextColor(Qt::white);
    rmbCount_->setTextAlignment(ui::TextAlignment::Center);
    c->addSubview(rmbCount_);
}

// Every text is written on each call, so a reused row shows nothing of its previous product. A
// price of 6 reads "￥6".
void IAPOrderTableViewCell::drawCell(const IAPProduct &product) {
    coinCount_->setText(CoinLook::coins(product.productCoinCount));
    rmbCount_->setText(QStringLiteral("￥%1").arg(product.productPrice));
    coinInfo_->setText(product.productDesc);
}
