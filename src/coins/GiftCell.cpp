/*
 * Lays out the views once in the constructor and refills them for each record. cellType picks
 * between the two layouts and must be set before cellForGiftCell, which reads it to decide on the
 * picture and the second line.
 */
#include "GiftCell.h"

#include "Account.h"
#include "Font.h"
#include "Gift.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"

GiftCell::GiftCell() : ui::TableViewCell(StyleDefault, QStringLiteral("GiftCell")) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    ui::View *c = contentView();
    c->setBackgroundColor(Qt::white);
    // A four-point strip at the left edge; GiftTableView colours it by row.
    colorImageView_ = new ui::ImageView(QRectF(0, 0, 4, kRowHeight));
    c->addSubview(colorImageView_);
    headImageView_ = new UIAsyncImageView(QRectF(12, 8, 44, 44));
    // With interaction off, a tap on the face counts as a tap on the row.
    headImageView_->setUserInteractionEnabled(false);
    c->addSubview(headImageView_);
    userNameLabel_ = new ui::Label(QRectF(66, 10, 180, 20));
    userNameLabel_->setFont(ui::Font::systemFontOfSize(15));
    userNameLabel_->setTextColor(QColor(50, 49, 49));
    c->addSubview(userNameLabel_);
    sendTimeLabel_ = new ui::Label(QRectF(66, 32, 180, 18));
    sendTimeLabel_->setFont(ui::Font::systemFontOfSize(12));
    sendTimeLabel_->setTextColor(QColor(140, 140, 140));
    c->addSubview(sendTimeLabel_);
    giftImageView_ = new UIAsyncImageView(QRectF(256, 8, 44, 44));
    giftImageView_->setUserInteractionEnabled(false);
    giftImageView_->m_pImageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    c->addSubview(giftImageView_);
    // The shadow covers the bottom three points, from 57 to 60; the table hides it on other rows
    // than the last.
    lastCellShadow_ = new ui::ImageView(QRectF(0, kRowHeight - 3, 320, 3));
    lastCellShadow_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    c->addSubview(lastCellShadow_);
}

void GiftCell::cellForGiftCell(Gift &gift) {
    const Account *account = gift.account.get();
    // A record without an account gets an empty address and name, which also clears what a reused
    // cell showed before.
    headImageView_->LoadImage(account ? account->face() : QString(), ui::Image::named(QStringLiteral("avatar_default")));
    userNameLabel_->setText(account ? account->nickName() : QString());
    if (cellType == 1) {
        giftImageView_->setHidden(true);
        sendTimeLabel_->setText(QStringLiteral("消费了%1个悦币").arg(account ? account->giftvalue() : QString()));
        return;
    }
    // Undoes the hiding above, since a reused cell may last have shown a contributor.
    giftImageView_->setHidden(false);
    giftImageView_->LoadImage(gift.getGiftImageUrlByGid(gift.gid, 1), ui::Image::named(QStringLiteral("purcharse_gift_default")));
    sendTimeLabel_->setText(date::dateStringSinceNow(gift.recvtime));
}
