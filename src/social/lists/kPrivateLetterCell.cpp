/*
 * Draws one row of the private letter list, which is either a conversation or the "new
 * conversation" band. The constructor builds both sets of views on top of each other, and
 * hideAllSubview switches between them. cellForPrivateMessage fills the conversation set with the
 * other person's face and name, then fits the name and the unread badge into one shared width. It
 * also stores that person's uid, which onFaceClick later uses to open their zone.
 */
#include "kPrivateLetterCell.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "Label.h"
#include "PrivateMessage.h"
#include "ScreenCommon.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "ViewChat.h"
#include "Window.h"

#include <cmath>

namespace {
// Where the badge sits after the name label, and its padding around the count.
constexpr double kBadgeGap = 4;
constexpr double kBadgePad = 4;
}

kPrivateLetterCell::kPrivateLetterCell() : ui::TableViewCell(StyleDefault, QString::fromLatin1(kReuseIdentifier)) {
    setBackgroundColor(Qt::transparent);
    ui::View *content = contentView();

    // Added first so that the views added after it draw over its white.
    backImageView_ = new ui::ImageView(QRectF(0, 0, 320, 69));
    backImageView_->setBackgroundColor(Qt::white);
    content->addSubview(backImageView_);
    buttomImageView_ = new ui::ImageView(QRectF(0, 68, 320, 1));
    buttomImageView_->setBackgroundColor(QColor(214, 210, 222));
    content->addSubview(buttomImageView_);

    headerImageView_ = new UIAsyncImageView(QRectF(10, 10, 49, 49));
    headerImageView_->addTarget(this, [this](ui::Control *) { onFaceClick(); }, ui::ControlEventTouchUpInside);
    content->addSubview(headerImageView_);

    userNameLabel_ = new ui::Label(QRectF(68, 11, 100, 20));
    userNameLabel_->setFont(ui::Font::boldSystemFontOfSize(15));
    userNameLabel_->setTextColor(QColor(60, 52, 80));
    userNameLabel_->setBackgroundColor(Qt::transparent);
    content->addSubview(userNameLabel_);

    // The starting frames must agree with each other, because filling only moves them by
    // differences. The badge begins at 68 + 100 + 4 = 172, just past the 100 wide name, and is 8
    // wide around a count label of width 0.
    badge_ = new ui::View(QRectF(68 + 100 + kBadgeGap, 12, 2 * kBadgePad, 18));
    badge_->setBackgroundColor(Qt::transparent);
    countLabel_ = new ui::Label(QRectF(kBadgePad, 0, 0, 18));
    countLabel_->setFont(ui::Font::systemFontOfSize(12));
    countLabel_->setTextColor(Qt::white);
    countLabel_->setBackgroundColor(Qt::transparent);
    countLabel_->setTextAlignment(ui::TextAlignment::Center);
    badge_->addSubview(countLabel_);
    content->addSubview(badge_);

    timeLabel_ = new ui::Label(QRectF(210, 12, 98, 16));
    timeLabel_->setFont(ui::Font::systemFontOfSize(11));
    timeLabel_->setTextColor(QColor(150, 144, 160));
    timeLabel_->setBackgroundColor(Qt::transparent);
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(timeLabel_);

    contentLabel_ = new ui::Label(QRectF(68, 37, 222, 20));
    contentLabel_->setFont(ui::Font::systemFontOfSize(13));
    contentLabel_->setTextColor(QColor(110, 104, 120));
    contentLabel_->setBackgroundColor(Qt::transparent);
    content->addSubview(contentLabel_);

    // The disclosure arrow is drawn as a chevron glyph: the bundle has no picture of it.
    arrowImageView_ = new ui::ImageView(QRectF(296, 34, 14, 22));
    // A child of the arrow view, so hideAllSubview hides it along with its parent.
    auto *chevron = new ui::Label(QRectF(0, 0, 14, 22));
    chevron->setText(QStringLiteral("›"));
    chevron->setFont(ui::Font::systemFontOfSize(22));
    chevron->setTextColor(QColor(180, 172, 196));
    chevron->setBackgroundColor(Qt::transparent);
    arrowImageView_->addSubview(chevron);
    content->addSubview(arrowImageView_);

    // The new-conversation row: a picture and its words on a light band.
    newPrivateLetterImageView_ = new ui::ImageView(QRectF(0, 0, 320, 47));
    newPrivateLetterImageView_->setBackgroundColor(QColor(246, 244, 250));
    auto *icon = new ui::ImageView(QRectF(14, 8, 31, 31));
    icon->setImage(ui::Image::named(QStringLiteral("userzone_private_message")));
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    newPrivateLetterImageView_->addSubview(icon);
    auto *words = new ui::Label(QRectF(56, 0, 240, 47));
    words->setText(QStringLiteral("发起新私信"));
    words->setFont(ui::Font::systemFontOfSize(15));
    words->setTextColor(QColor(90, 70, 130));
    words->setBackgroundColor(Qt::transparent);
    newPrivateLetterImageView_->addSubview(words);
    auto *line = new ui::View(QRectF(0, 46, 320, 1));
    line->setBackgroundColor(QColor(214, 210, 222));
    newPrivateLetterImageView_->addSubview(line);
    content->addSubview(newPrivateLetterImageView_);
    // A new cell starts as a conversation row; the band appears only after hideAllSubview(true).
    newPrivateLetterImageView_->setHidden(true);
}

// Passing false shows the badge too, whatever the count, so cellForPrivateMessage has to run after
// it to hide the badge of a conversation with nothing new. Filling alone never takes the band
// away.
void kPrivateLetterCell::hideAllSubview(bool hide) {
    for (ui::View *v : std::initializer_list<ui::View *>{badge_, arrowImageView_, headerImageView_, userNameLabel_,
                                                         timeLabel_, contentLabel_, backImageView_, buttomImageView_})
        v->setHidden(hide);
    newPrivateLetterImageView_->setHidden(!hide);
}

void kPrivateLetterCell::cellForPrivateMessage(const PrivateMessage &m) {
    headerImageView_->setImageLoadStype(0);
    const bool mine = m.isFromMe();
    const QString face = mine ? m.toFace : m.fromFace;
    const QString name = mine ? m.toNickname : m.fromNickname;
    faceUid_ = mine ? m.toUid : m.fromUid;
    headerImageView_->LoadImage(face);

    contentLabel_->setText(m.message.left(500));
    timeLabel_->setText(date::dateStringSinceNow(m.createTime));
    userNameLabel_->setText(name);
    // The spaces are measured with the number, so they widen the badge beyond its fixed padding.
    const QString count = QStringLiteral(" %1 ").arg(m.newCount);
    countLabel_->setText(count);

    // The huge width keeps the text on one line while measuring, and rounding up keeps a
    // fractional width from cutting the last letter.
    double nameWidth = std::ceil(userNameLabel_->font().sizeOfText(name, QSizeF(1e6, 100), 1).width());
    const double countWidth =
        m.newCount != 0 ? std::ceil(countLabel_->font().sizeOfText(count, QSizeF(1e6, 100), 1).width()) : 0;
    // The badge takes its padding out of the shared room as well, so both stay within the limit.
    const double badgeRoom = countWidth > 0 ? countWidth + 2 * kBadgePad + kBadgeGap : 0;
    // The badge keeps its full size and the name gives way. A count 20 wide takes 20 + 8 + 4 = 32,
    // leaving the name at most kNameAndBadgeWidth - 32, and never less than zero.
    if (nameWidth + badgeRoom > kNameAndBadgeWidth)
        nameWidth = std::max(0.0, kNameAndBadgeWidth - badgeRoom);

    const QRectF nameFrame = userNameLabel_->frame();
    // Measured against the present frame, so a reused row lands right. A name going from 100 to 60
    // gives -40 and moves the badge from 172 to 132, which is again 68 + 60 + 4.
    const double delta = nameWidth - nameFrame.width();
    userNameLabel_->setFrame(QRectF(nameFrame.x(), nameFrame.y(), nameWidth, nameFrame.height()));

    badge_->setHidden(m.newCount == 0);
    const QRectF badgeFrame = badge_->frame();
    const QRectF countFrame = countLabel_->frame();
    // The width changes by the difference between new and old count, which preserves the padding:
    // 8 + 20 - 0 = 28, and a later count of 14 gives 28 + 14 - 20 = 22.
    badge_->setFrame(QRectF(badgeFrame.x() + delta, badgeFrame.y(), badgeFrame.width() + countWidth - countFrame.width(),
                            badgeFrame.height()));
    countLabel_->setFrame(QRectF(countFrame.x(), countFrame.y(), countWidth, countFrame.height()));
    Chat::addChatImage(badge_, ui::Image::named(QStringLiteral("privatemessage_tips")), QPointF(4, 8));
}

// Does nothing before a uid is known or while the cell is outside a window. The screen is looked
// up from the window's root at the time of the tap, as the cell holds no pointer to it; a top
// screen of another class is ignored.
void kPrivateLetterCell::onFaceClick() {
    if (faceUid_.isEmpty() || !window())
        return;
    if (auto *screen = qobject_cast<KBaseViewController *>(common::topController(window()->rootViewController())))
        screen->pushUserZoneViewWithUid(faceUid_);
}
