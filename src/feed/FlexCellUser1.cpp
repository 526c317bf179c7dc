/*
 * Lays out one live user's row at fixed positions and refills it for each item. setData resolves
 * the user first, then places the name and the signs beside it, then fills the room line, which
 * may have no room to show. The item goes to the base class last, and selectedBy sends that stored
 * item.
 */
#include "FlexCellUser1.h"

#include "Image.h"
#include "ImageView.h"
#include "KUIEventDelegate.h"
#include "Label.h"
#include "LiveUser.h"
#include "PostRowText.h"
#include "Room.h"
#include "UIAsyncImageView.h"

#include <algorithm>

FlexCellUser1::FlexCellUser1(const QString &reuseIdentifier) : FlexCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, 82));
    ui::View *c = contentView();
    c->setFrame(bounds());
    c->setBackgroundColor(Qt::white);
    colorImageView_ = new ui::ImageView(QRectF(0, 0, 6, 82));
    c->addSubview(colorImageView_);
    face_ = new UIAsyncImageView(QRectF(16, 11, 60, 60));
    face_->setDefaultImage(ui::Image::named(QStringLiteral("avatar_default")));
    face_->setDefaultImage();
    face_->setImageLoadStype(UIAsyncImageView::StyleCircle);
    face_->setUserInteractionEnabled(false);
    c->addSubview(face_);
    ownerName_ = postrow::addLabel(c, QRectF(86, 14, 120, 20), 15, QColor(50, 50, 50));
    userGender_ = new ui::ImageView(QRectF(210, 18, 12, 12));
    c->addSubview(userGender_);
    levelImageView_ = new UIAsyncImageView(QRectF(226, 16, 28, 16));
    levelImageView_->setUserInteractionEnabled(false);
    c->addSubview(levelImageView_);
    authImageView_ = new ui::ImageView(QRectF(254, 16, 16, 16));
    authImageView_->setImage(ui::Image::named(QStringLiteral("mainpage_auth")));
    c->addSubview(authImageView_);
    lockImage_ = new ui::ImageView(QRectF(86, 47, 12, 14));
    lockImage_->setImage(ui::Image::named(QStringLiteral("mainpage_lock")));
    c->addSubview(lockImage_);
    roomName_ = postrow::addLabel(c, QRectF(102, 44, 150, 20), 13, QColor(120, 120, 120));
    peopleCountLabel_ = postrow::addLabel(c, QRectF(250, 44, 60, 20), 12, QColor(150, 150, 150));
    peopleCountLabel_->setTextAlignment(ui::TextAlignment::Right);
    roomSignImageView_ = new ui::ImageView(QRectF(0, 0, 0, 0));
    c->addSubview(roomSignImageView_);
    roomID_ = postrow::addLabel(c, QRectF(0, 0, 0, 0), 10, Qt::gray);
    // Takes the last of the 82 points, so it separates this row from the next.
    auto *line = new ui::View(QRectF(0, 81, 320, 1));
    line->setBackgroundColor(QColor(230, 230, 232));
    c->addSubview(line);
}

QString FlexCellUser1::stripImageName(int index) {
    static const char *const kStrips[] = {"findSong_red.png", "findSong_yellow.png", "findSong_blue.png", "findSong_green.png",
                                          "findSong_purple.png"};
    // In C++ the remainder of a negative number is not positive, so 5 is added before the second
    // remainder. Index 7 gives 2 (blue); index -1 gives -1, then 4 (purple), so no int leads
    // outside the table.
    return QString::fromLatin1(kStrips[((index % 5) + 5) % 5]);
}

void FlexCellUser1::setData(const FlexRow &row) {
    const FlexItem item = row.value(0);
    const auto user = item ? item->as<LiveUser>() : nullptr;
    if (!user)
        return;
    const bool verified = user->isAuthAccount();
    authImageView_->setHidden(!verified);
    // The cap drops from 180 to 150 for a verified user, whose row also has to show the 16-point
    // mark.
    fitName(ownerName_, user->name, verified ? kNameCapVerified : kNameCap, {userGender_, levelImageView_});
    // Reads the badge's position after fitName, which was handed the badge, so that the mark
    // touches its right edge: a badge at 226 and 28 wide puts the mark at 254.
    postrow::moveX(authImageView_, levelImageView_->x() + levelImageView_->width());
    ownerName_->setText(user->name);
    loadBadge(levelImageView_, user->levelImageUrl);
    loadPicture(face_, user->face, ui::Image::named(QStringLiteral("avatar_default")));
    // Only the value 1 picks the male sign; every other value gets the female one.
    userGender_->setImage(ui::Image::named(user->gender == 1 ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
    // Null for a user without a room: the lock is then hidden and both texts are emptied, so a
    // reused row shows nothing of the previous room.
    const Room *room = user->room.get();
    lockImage_->setHidden(!room || !room->needPwd);
    roomName_->setText(room ? room->name : QString());
    // A negative count is shown as 0.
    peopleCountLabel_->setText(room ? QStringLiteral("%1人").arg(std::max(0, room->userCount)) : QString());
    colorImageView_->setImage(ui::Image::named(stripImageName(item->index)));
    FlexCell::setData(FlexRow{item});
}

void FlexCellUser1::selectedBy(ui::TableView *, int) {
    // The table and index arguments are ignored; without a stored item nothing is sent.
    if (const FlexItem item = data().value(0))
        send(FlexEvent{QStringLiteral("didselected"), QStringLiteral("liveuser"), item});
}
