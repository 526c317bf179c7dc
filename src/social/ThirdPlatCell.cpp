/*
 * Lays out a row for an account from another platform: face, name, gender, nickname and a button.
 * The constructor builds the views once on top of the shared room row frame, and cellForAccount()
 * fills them for each account. The button's title and the shadow's visibility are not set by
 * cellForAccount(), so they keep whatever they had when a row is reused.
 */
#include "ThirdPlatCell.h"

#include "Account.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "Layer.h"
#include "RoomRowParts.h"
#include "UIAsyncImageView.h"
#include "UserTotalRankingCell.h"

namespace {
// Left edge of the text column; the name, gender icon and nickname are placed from it.
constexpr double kPlatTextX = 88;
}

ThirdPlatCell::ThirdPlatCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    const roomrow::RowFrame row = roomrow::buildRow(this, kHeight, 14);
    strip_ = row.strip;
    head_ = row.cover;
    ui::View *c = contentView();
    name_ = roomrow::label(c, QRectF(kPlatTextX, 14, 130, 20), 15, QColor(60, 52, 80));
    gender_ = new ui::ImageView(QRectF(kPlatTextX, 40, 14, 14));
    gender_->setContentMode(ui::ContentMode::ScaleAspectFit);
    c->addSubview(gender_);
    nickNameTips_ = roomrow::label(c, QRectF(kPlatTextX + 20, 39, 40, 16), 12, QColor(150, 144, 160));
    nickNameTips_->setText(QStringLiteral("昵称："));
    // The caption runs from 108 to 148, where this label starts; it ends at 232, short of the
    // button at 238.
    nickName_ = roomrow::label(c, QRectF(kPlatTextX + 60, 39, 84, 16), 12, QColor(110, 80, 160));
    button_ = new KTableViewButton(QRectF(238, 26, 68, 30));
    button_->setTitleColor(Qt::white, ui::ControlStateNormal);
    button_->setTitleColor(QColor(220, 220, 220), ui::ControlStateDisabled);
    button_->titleLabel()->setFont(ui::Font::systemFontOfSize(14));
    button_->setBackgroundColor(QColor(150, 110, 200));
    button_->layer()->setCornerRadius(4);
    c->addSubview(button_);
    auto *line = new ui::View(QRectF(0, kHeight - 1, 320, 1));
    line->setBackgroundColor(QColor(230, 226, 236));
    c->addSubview(line);
    // Lies over the dividing line and starts hidden.
    auto *shadow = new ui::ImageView(QRectF(0, kHeight - 4, 320, 4));
    shadow->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    shadow->setHidden(true);
    c->addSubview(shadow);
    shadow_ = shadow;
}

void ThirdPlatCell::cellForAccount(const Account &user) {
    UserTotalRankingCell::loadFace(head_, user.face_original());
    gender_->setImage(ui::Image::named(user.isFemale() ? QStringLiteral("weibo_female_small.png")
                                                       : QStringLiteral("weibo_male_small.png")));
    name_->setText(user.nickName());
    // A second nickname marks the account as a member. Without one the caption and label are both
    // hidden, and with one both are shown again, since a reused row may come from the other case.
    const bool member = !user.nickName2().isEmpty();
    nickName_->setText(member ? user.nickName2() : QString());
    nickName_->setHidden(!member);
    nickNameTips_->setHidden(!member);
}
