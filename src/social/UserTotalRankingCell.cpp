#include "UserTotalRankingCell.h"

#include "Account.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "PostRowText.h"
#include "RoomRowParts.h"
#include "UIAsyncImageView.h"

#include <cmath>

namespace {
constexpr double kRankTextX = 88;
constexpr double kRankCounterY = 58;

ui::ImageView *rankIcon(ui::View *parent, const QRectF &frame, const char *name) {
    auto *v = new ui::ImageView(frame);
    v->setContentMode(ui::ContentMode::ScaleAspectFit);
    v->setImage(ui::Image::named(QString::fromLatin1(name)));
    parent->addSubview(v);
    return v;
}

// How much wider the label must get to show its text whole (negative: narrower).
double textGrowth(const ui::Label *label) {
    return std::ceil(label->font().sizeOfText(label->text(), QSizeF(1e6, 100), 1).width()) - label->frame().width();
}

void shiftView(ui::View *v, double dx, double dw = 0) {
    const QRectF f = v->frame();
    v->setFrame(QRectF(f.x() + dx, f.y(), f.width() + dw, f.height()));
}
}  // namespace

UserTotalRankingCell::UserTotalRankingCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    const roomrow::RowFrame row = roomrow::buildRow(this, kHeight, 14);
    strip_ = row.strip;
    face_ = row.cover;
    ui::View *c = contentView();
    name_ = roomrow::label(c, QRectF(kRankTextX, 9, 190, 20), 15, QColor(60, 52, 80));
    gender_ = rankIcon(c, QRectF(292, 12, 14, 14), "weibo_male_small");
    signature_ = roomrow::label(c, QRectF(kRankTextX, 33, 220, 18), 12, QColor(130, 124, 140));
    // The counter line as laid out before any count is known; filling moves it from here.
    const QColor grey(150, 144, 160);
    songIcon_ = rankIcon(c, QRectF(kRankTextX, kRankCounterY + 1, 13, 13), "userzone_product");
    songCount_ = roomrow::label(c, QRectF(kRankTextX + 16, kRankCounterY, 20, 15), 11, grey);
    listenIcon_ = rankIcon(c, QRectF(kRankTextX + 44, kRankCounterY + 1, 13, 13), "userInfo_listen");
    listenCount_ = roomrow::label(c, QRectF(kRankTextX + 60, kRankCounterY, 20, 15), 11, grey);
    likeIcon_ = rankIcon(c, QRectF(kRankTextX + 88, kRankCounterY + 1, 13, 13), "userzone_favourite");
    likeCount_ = roomrow::label(c, QRectF(kRankTextX + 104, kRankCounterY, 20, 15), 11, grey);
    auto *line = new ui::View(QRectF(0, kHeight - 1, 320, 1));
    line->setBackgroundColor(QColor(230, 226, 236));
    c->addSubview(line);
    shadow_ = rankIcon(c, QRectF(0, kHeight - 4, 320, 4), "findSong_shadow");
    shadow_->setHidden(true);
}

void UserTotalRankingCell::loadFace(UIAsyncImageView *view, const QString &url) {
    view->setUrl(QString());
    view->setDefaultImage();
    if (!url.isEmpty())
        view->LoadImage(url);
}

void UserTotalRankingCell::cellForAccount(const Account &user) {
    face_->setHighlighted(false);
    loadFace(face_, user.face());
    name_->setText(user.nickName());
    // Each icon stands with its number: a count the server left out reads "0".
    likeCount_->setText(postrow::countOrZero(user.likedCount()));
    signature_->setText(user.signature().isEmpty() ? user.defaultSign() : user.signature());
    songCount_->setText(postrow::countOrZero(user.topicCount()));
    listenCount_->setText(postrow::countOrZero(user.listenedCount()));
    gender_->setImage(ui::Image::named(user.isFemale() ? QStringLiteral("weibo_female_small.png")
                                                       : QStringLiteral("weibo_male_small.png")));
    // Each count takes the width its text needs and pushes what follows it; measured against the
    // current widths, so a reused row filled again lands where a new one would.
    const double d1 = textGrowth(songCount_);
    const double d2 = textGrowth(listenCount_);
    const double d3 = textGrowth(likeCount_);
    shiftView(songCount_, 0, d1);
    shiftView(listenIcon_, d1);
    shiftView(listenCount_, d1, d2);
    shiftView(likeIcon_, d1 + d2);
    shiftView(likeCount_, d1 + d2, d3);
}
