/*
 * Shows who is on the mic, or a single line saying that nobody is performing. showSinger() redraws
 * the whole bar from its arguments: it places the video switch first, then picks between the two
 * states, then fills in the singer and moves the marks behind the name. The bar keeps the singer
 * it shows, so a later tap on the avatar can ask for that same person. The level badge arrives
 * later, when its picture has loaded.
 */
#include "RoomUserBar.h"

#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "SocketBanzou.h"
#include "SocketUser.h"
#include "UIAsyncImageView.h"

#include <QPointer>

#include <cmath>

namespace {
// True for a positive whole number. An empty text, "abc", "0" and a number too large for 64 bits
// are no singer.
bool isSingerUid(const QString &uid) {
    bool ok = false;
    return uid.toLongLong(&ok) > 0 && ok;
}

ui::Label *barLabel(const QRectF &frame, double size, const QColor &colour) {
    auto *l = new ui::Label(frame);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(colour);
    return l;
}

void shiftBarX(ui::View *v, double dx) {
    QRectF f = v->frame();
    f.translate(dx, 0);
    v->setFrame(f);
}
}  // namespace

RoomUserBar::RoomUserBar(const QRectF &frame) : ui::View(frame) {
    setBackgroundColor(QColor(0, 0, 0, 120));
    head_ = new UIAsyncImageView(QRectF(6, 4, 36, 36));
    head_->setImageLoadStype(UIAsyncImageView::StyleCircle);
    addSubview(head_);
    name_ = barLabel(QRectF(48, 4, 80, 18), 14, Qt::white);
    addSubview(name_);
    gender_ = new ui::ImageView(QRectF(132, 6, 14, 14));
    addSubview(gender_);
    level_ = new UIAsyncImageView(QRectF(150, 5, 30, 16));
    addSubview(level_);
    auth_ = new ui::ImageView(QRectF(184, 5, 16, 16));
    auth_->setImage(ui::Image::named(QStringLiteral("userinfo_SonvelaAuth_Min")));
    addSubview(auth_);
    songName_ = barLabel(QRectF(48, 24, 170, 16), 12, QColor(220, 220, 220));
    addSubview(songName_);
    songTime_ = barLabel(QRectF(222, 24, 44, 16), 12, QColor(220, 220, 220));
    addSubview(songTime_);
    moren_ = barLabel(QRectF(10, 12, 240, 20), 14, QColor(220, 220, 220));
    moren_->setText(QStringLiteral("当前没有人在表演"));
    addSubview(moren_);
    videoOff_ = new ui::Button(QRectF(frame.width() - 40, kRankTop, 32, 32));
    addSubview(videoOff_);
    // The switch's usual place is remembered, because a match room moves it and other rooms need
    // it back.
    videoTop_ = videoOff_->frame().top();
}

bool RoomUserBar::pointInside(const QPointF &point) const {
    if (ui::View::pointInside(point))
        return true;
    // The point is in the bar's coordinates, so a spot above the bar has a negative y. A hidden
    // switch takes no touches there.
    return !videoOff_->isHidden() && videoOff_->frame().contains(point);
}

QString RoomUserBar::songLength(double bztimeMs) {
    // A negative, infinite or NaN length counts as 0 and reads "00:00". 245000 ms gives 4 minutes
    // and 245 % 60 = 5 seconds, so "04:05".
    const qint64 ms = std::isfinite(bztimeMs) && bztimeMs > 0 ? qint64(bztimeMs) : 0;
    return QString::asprintf("%02lld:%02lld", ms / 60000, (ms / 1000) % 60);
}

void RoomUserBar::showSinger(const std::shared_ptr<SocketUser> &singer, bool video, bool canPlayVideo, bool matchRoom) {
    videoOff_->setHidden(!video);
    videoOff_->setImage(ui::Image::named(canPlayVideo ? QStringLiteral("VideoRoom_closeVideo") : QStringLiteral("VideoRoom_openVideo")));
    QRectF v = videoOff_->frame();
    // With a switch 32 high the top becomes 6 - 32 - 5 = -31, which leaves 5 points between it and
    // the ranking button.
    if (matchRoom && video)
        v.moveTop(kRankTop - v.height() - 5);
    else if (!matchRoom)
        v.moveTop(videoTop_);
    videoOff_->setFrame(v);

    const bool someone = singer && isSingerUid(singer->uid);
    // The verified mark is not in this list, as it also depends on the singer's account.
    for (ui::View *w : std::initializer_list<ui::View *>{head_, songTime_, songName_, gender_, name_, level_})
        w->setHidden(!someone);
    moren_->setHidden(someone);
    singer_ = someone ? singer : nullptr;
    if (!someone) {
        auth_->setHidden(true);
        return;
    }
    head_->LoadImage(singer->face);
    songTime_->setText(songLength(singer->banzou ? singer->banzou->bztime : 0));
    songName_->setText(singer->banzou ? singer->banzou->name : QString());
    gender_->setImage(ui::Image::named(singer->gender == 1 ? QStringLiteral("weibo_male_small.png") : QStringLiteral("weibo_female_small.png")));
    // Measured without a real width limit, rounded up so that the last character is not cut, and
    // then capped.
    const double width = std::min(kNameMaxWidth, std::ceil(name_->font().sizeOfText(singer->name, QSizeF(1e6, 1e6), 1).width()));
    QRectF n = name_->frame();
    // The shift is taken from the name's present width, so repeated calls do not add up. From 80
    // to 100 the gender mark goes from 132 to 152; a next name 60 wide moves it by -40, to 112.
    const double dx = width - n.width();
    n.setWidth(width);
    name_->setFrame(n);
    for (ui::View *w : std::initializer_list<ui::View *>{gender_, level_, auth_})
        shiftBarX(w, dx);
    auth_->setHidden(!singer->isAuthAccount());
    // The level badge shows once its picture is there (no stand-in picture for a missing one).
    level_->setHidden(true);
    if (!singer->level.isEmpty()) {
        QPointer<UIAsyncImageView> level(level_);
        level_->LoadImage(SocketUser::getLevelImageUrl(singer->level), [level](const ui::Image &) {
            if (level)
                level->setHidden(false);
        }, [](const ImageError &) {});
    }
    name_->setText(singer->name);
}
