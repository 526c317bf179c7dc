/*
 * Builds a fixed 300 by 67 cell once, then only swaps its two texts for each discount line.
 */
#include "CheaperCell.h"

#include "Cheap.h"
#include "CoinLook.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"

// The identifier must equal the one CheaperTableView dequeues with, or cells are not reused.
CheaperCell::CheaperCell() : ui::TableViewCell(StyleDefault, QStringLiteral("cheapCell")) {
    setFrame(QRectF(0, 0, 300, 67));
    ui::View *c = contentView();
    c->setBackgroundColor(QColor(255, 250, 236));
    icon_ = CoinLook::coinIcon(QRectF(10, 20, 26, 26));
    c->addSubview(icon_);
    coinCount_ = new ui::Label(QRectF(46, 10, 244, 22));
    coinCount_->setFont(ui::Font::boldSystemFontOfSize(15));
    coinCount_->setTextColor(CoinLook::priceColour());
    c->addSubview(coinCount_);
    coinInfo_ = new ui::Label(QRectF(46, 34, 244, 24));
    coinInfo_->setFont(ui::Font::systemFontOfSize(13));
    coinInfo_->setTextColor(QColor(90, 90, 90));
    coinInfo_->setNumberOfLines(2);
    c->addSubview(coinInfo_);
}

void CheaperCell::drawCell(const Cheap &cheap) {
    // Both labels are overwritten on each call, so a reused cell keeps no text from its former
    // row.
    coinCount_->setText(cheap.title);
    coinInfo_->setText(cheap.content);
}
