/*
 * Lays out and fills one reusable ranking row. The constructor creates the subviews once with
 * fixed heights and provisional positions; ajustRoomRankCell then sets the content for a user and
 * places number, name and badges from left to right by measured text width. Since a row is filled
 * again for other users, each fill also resets what the previous one may have left.
 */
#include "LiveRoomRankCellView.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "LiveUser.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kGap = 4;

// Rounds the measured width up to whole points so the last glyph is not cut, then caps it at
// maxWidth. The huge size lets the text be measured unwrapped.
double textWidth(const ui::Label *label, const QString &text, double maxWidth) {
    return std::min(maxWidth, std::ceil(label->font().sizeOfText(text, QSizeF(1e6, 1e6), 1).width()));
}
}  // namespace

LiveRoomRankCellView::LiveRoomRankCellView(const QString &reuseIdentifier) : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kRowHeight));
    ui::View *c = contentView();
    c->setBackgroundColor(Qt::white);
    avatar_ = new UIAsyncImageView(QRectF(10, 8, 45, 45));
    avatar_->setUserInteractionEnabled(false);
    c->addSubview(avatar_);
    number_ = new ui::Label(QRectF(65, 12, 30, 20));
    number_->setFont(ui::Font::boldSystemFontOfSize(15));
    number_->setTextColor(QColor(201, 72, 188));
    number_->setBackgroundColor(Qt::transparent);
    c->addSubview(number_);
    name_ = new ui::Label(QRectF(95, 12, 100, 20));
    name_->setFont(ui::Font::systemFontOfSize(15));
    name_->setTextColor(QColor(60, 60, 60));
    name_->setBackgroundColor(Qt::transparent);
    c->addSubview(name_);
    gender_ = new ui::ImageView(QRectF(0, 16, 12, 12));
    c->addSubview(gender_);
    level_ = new UIAsyncImageView(QRectF(0, 14, 28, 16));
    level_->setUserInteractionEnabled(false);
    c->addSubview(level_);
    auth_ = new ui::ImageView(QRectF(0, 14, 16, 16));
    auth_->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    c->addSubview(auth_);
    score_ = new ui::Label(QRectF(65, 35, 200, 18));
    score_->setFont(ui::Font::systemFontOfSize(13));
    score_->setTextColor(QColor(130, 120, 140));
    score_->setBackgroundColor(Qt::transparent);
    c->addSubview(score_);
}

void LiveRoomRankCellView::ajustRoomRankCell(const std::shared_ptr<LiveUser> &user, int rankNumber) {
    if (!user)
        return;
    // The default picture goes in first, so a reused row does not show the former user's face
    // while the new one loads or when there is none.
    avatar_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    if (!user->face.isEmpty())
        avatar_->LoadImage(user->face, ui::Image::named(QStringLiteral("avatar_default")));
    gender_->setImage(ui::Image::named(user->gender == 1 ? QStringLiteral("weibo_male_small@2x") : QStringLiteral("weibo_female_small@2x")));
    level_->setImage(ui::Image());
    level_->setHidden(user->levelImageUrl.isEmpty());
    if (!user->levelImageUrl.isEmpty())
        level_->LoadImage(user->levelImageUrl, ui::Image());
    // rankNumber counts from 0, so row 0 shows "1.".
    const QString number = QStringLiteral("%1.").arg(rankNumber + 1);
    number_->setText(number);
    number_->setFrame(QRectF(65, 12, textWidth(number_, number, 60), 20));
    const double nameX = number_->frame().right() + kGap;
    name_->setText(user->name);
    name_->setFrame(QRectF(nameX, 12, std::max(0.0, textWidth(name_, user->name, kMaxNameWidth)), 20));
    double x = name_->frame().right() + kGap;
    gender_->setFrame(QRectF(x, 16, 12, 12));
    x += 12 + kGap;
    level_->setFrame(QRectF(x, 14, 28, 16));
    // A hidden level badge gives up its space. With a number 14 wide and a name 50 wide, the name
    // starts at 83, gender at 137 and level at 153; the verification mark lands at 185, or at 153
    // without a level.
    x += level_->isHidden() ? 0 : 28 + kGap;
    auth_->setFrame(QRectF(x, 14, 16, 16));
    auth_->setHidden(!user->isAuthAccount());
    score_->setText(QStringLiteral("最高得分: %1").arg(user->highscore));
}
