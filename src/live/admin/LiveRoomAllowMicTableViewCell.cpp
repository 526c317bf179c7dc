/*
 * Draws one user row for both allow-mic lists. The constructor creates every subview once; the two
 * draw methods reduce their user types to the same plain values and pass them to one fill step,
 * which sets pictures and text, shows one of the three right-hand items and then lays out the name
 * and its marks. Because the table reuses cells, filling has to overwrite whatever the previous
 * row left. A tap travels back as a small dictionary with the kind of button and its row.
 */
#include "LiveRoomAllowMicTableViewCell.h"

#include "Account.h"
#include "AllowMicCellDelegate.h"
#include "AppLog.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "Layer.h"
#include "LiveUser.h"
#include "SocketUser.h"
#include "UIAsyncImageView.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kNameX = 64;
constexpr double kMarkGap = 4;
constexpr double kButtonX = 246;
// Dark text on the outlined button picture, as on the other people and song rows.
const QColor kButtonText(106, 102, 107);

// Both buttons of a row come from here with the same frame, one on top of the other, so at most
// one may be visible; fill() sees to that.
KTableViewButton *rowButton(ui::View *in, const QString &title) {
    auto *b = new KTableViewButton(QRectF(kButtonX, 15, 62, 28));
    b->setTitle(title);
    b->setTitleColor(kButtonText);
    b->setFont(ui::Font::systemFontOfSize(13));
    b->setBackgroundImage(ui::Image::named(QStringLiteral("findSong_botton")));
    in->addSubview(b);
    return b;
}
}  // namespace

LiveRoomAllowMicTableViewCell::LiveRoomAllowMicTableViewCell(const QString &reuseIdentifier)
    : ui::TableViewCell(StyleDefault, reuseIdentifier) {
    setSelectionStyle(SelectionStyleNone);
    setBackgroundColor(Qt::transparent);
    ui::View *c = contentView();
    avatar_ = new UIAsyncImageView(QRectF(10, 7, 44, 44));
    avatar_->layer()->setCornerRadius(4);
    avatar_->layer()->setMasksToBounds(true);
    // This picture view can act as a control with targets; here it takes no touches.
    avatar_->setUserInteractionEnabled(false);
    c->addSubview(avatar_);
    nickName_ = new ui::Label(QRectF(kNameX, 19, 100, 20));
    nickName_->setFont(ui::Font::systemFontOfSize(15));
    nickName_->setTextColor(QColor(50, 50, 50));
    nickName_->setBackgroundColor(Qt::transparent);
    c->addSubview(nickName_);
    // The x of 0 in this and the next two marks is a placeholder; ajustCell() places them after
    // the name.
    genderImage_ = new ui::ImageView(QRectF(0, 23, 12, 12));
    c->addSubview(genderImage_);
    levelImage_ = new UIAsyncImageView(QRectF(0, 21, 28, 16));
    levelImage_->setUserInteractionEnabled(false);
    c->addSubview(levelImage_);
    authImage_ = new ui::ImageView(QRectF(0, 22, 14, 14));
    authImage_->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    c->addSubview(authImage_);
    addButton_ = rowButton(c, QStringLiteral("添加"));
    deleteButton_ = rowButton(c, QStringLiteral("删除"));
    // One handler serves both buttons and tells them apart by the sender.
    for (KTableViewButton *b : {addButton_, deleteButton_})
        b->addTarget(this, &LiveRoomAllowMicTableViewCell::onButtonClicked, ui::ControlEventTouchUpInside);
    // Wide enough for its whole text at the right edge, where the buttons sit.
    alreadyInWhiteList_ = new ui::Label(QRectF(228, 19, 84, 20));
    alreadyInWhiteList_->setText(QStringLiteral("已在名单中"));
    alreadyInWhiteList_->setFont(ui::Font::systemFontOfSize(13));
    alreadyInWhiteList_->setTextColor(QColor(150, 150, 150));
    alreadyInWhiteList_->setTextAlignment(ui::TextAlignment::Right);
    alreadyInWhiteList_->setBackgroundColor(Qt::transparent);
    c->addSubview(alreadyInWhiteList_);
    // Lies on the bottom edge of the row, from 54 to 58, and stays hidden until the table marks
    // the row as the last.
    shadowImage_ = new ui::ImageView(QRectF(0, kRowHeight - 4, 320, 4));
    shadowImage_->setImage(ui::Image::named(QStringLiteral("findSong_shadow")));
    shadowImage_->setHidden(true);
    c->addSubview(shadowImage_);
}

void LiveRoomAllowMicTableViewCell::setShowsShadow(bool shown) { shadowImage_->setHidden(!shown); }

void LiveRoomAllowMicTableViewCell::drawAllocMicCell(const LiveUser &user, const QString &state, const ui::IndexPath &indexPath) {
    fill(user.face, user.name, user.gender, user.levelImageUrl, user.isAuthAccount(), state, indexPath);
}

void LiveRoomAllowMicTableViewCell::drawSearchPeopleCell(Account &user, const QString &state, const ui::IndexPath &indexPath) {
    fill(user.face(), user.nickName(), user.gender(), user.getLevelImage(0, false), user.isAuthAccount(), state, indexPath);
}

void LiveRoomAllowMicTableViewCell::fill(const QString &face, const QString &name, int gender, const QString &levelUrl,
                                         bool verified, const QString &state, const ui::IndexPath &indexPath) {
    const ui::Image noFace = ui::Image::named(QStringLiteral("avatar_default"));
    // The default face goes in first: a reused cell would otherwise keep the previous user's face
    // when this one has none, or until the new one has loaded.
    avatar_->setImage(noFace);
    if (!face.isEmpty())
        avatar_->LoadImage(face, noFace);
    nickName_->setText(name);
    // Any gender value other than 1 gets the female mark.
    genderImage_->setImage(ui::Image::named(gender == 1 ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
    // Drops the previous row's level picture, so it cannot stand beside the new name while the new
    // one loads.
    levelImage_->setImage(ui::Image());
    levelImage_->setHidden(levelUrl.isEmpty());
    if (!levelUrl.isEmpty())
        levelImage_->LoadImage(levelUrl);
    authImage_->setHidden(!verified);
    const bool add = state == QLatin1String("add"), del = state == QLatin1String("del");
    addButton_->setHidden(!add);
    deleteButton_->setHidden(!del);
    alreadyInWhiteList_->setHidden(add || del);
    // The buttons stay with the cell while the cell moves between rows, so the row they report is
    // renewed at each draw.
    addButton_->indexPath = deleteButton_->indexPath = indexPath;
    addButton_->row = deleteButton_->row = indexPath.row;
    // Comes last because the layout reads the new name and which marks are hidden.
    ajustCell();
}

void LiveRoomAllowMicTableViewCell::ajustCell() {
    // Room for the name: up to the buttons, less the three marks and their gaps.
    const double marks = genderImage_->width() + levelImage_->width() + authImage_->width() + 4 * kMarkGap;
    // The marks take 12 + 28 + 14 and four gaps of 4, 70 in all, which leaves 246 - 64 - 70 = 112
    // for the name. Hidden marks are counted too, so the limit is the same in every row. A name of
    // full width ends at 176, and the last mark then ends at 242, a gap short of the buttons.
    const double room = std::max(0.0, kButtonX - kNameX - marks);
    // Measured in a practically unbounded box and rounded up, so a fraction of a point does not
    // cut the last character.
    const double text = std::ceil(nickName_->font().sizeOfText(nickName_->text(), QSizeF(1e6, 1e6), 1).width());
    QRectF name = nickName_->frame();
    name.setWidth(std::min(text, room));
    nickName_->setFrame(name);
    double x = name.right() + kMarkGap;
    for (ui::View *mark : {static_cast<ui::View *>(genderImage_), static_cast<ui::View *>(levelImage_),
                           static_cast<ui::View *>(authImage_)}) {
        QRectF f = mark->frame();
        f.moveLeft(x);
        mark->setFrame(f);
        // A hidden mark is placed but takes no space. With a name ending at 114 the gender mark
        // covers 118 to 130; if the level is hidden, the verified mark starts at 134 in its stead.
        if (!mark->isHidden())
            x = f.right() + kMarkGap;
    }
}

void LiveRoomAllowMicTableViewCell::onButtonClicked(ui::Control *sender) {
    QString type;
    if (sender == addButton_) {
        appLog(QStringLiteral("_addButton"));
        type = QStringLiteral("add");
    } else if (sender == deleteButton_) {
        appLog(QStringLiteral("_deleteButton"));
        type = QStringLiteral("del");
    }
    auto *button = qobject_cast<KTableViewButton *>(sender);
    // When the screen is gone the cast gives null and the tap is dropped. A row of -1 stands for a
    // sender that is not one of the row buttons.
    if (auto *d = dynamic_cast<AllowMicCellDelegate *>(micDelegate_.data()))
        d->allowMicCellButtonClicked(fnd::Value{{"type", type}, {"row", button ? button->indexPath.row : -1}});
}
