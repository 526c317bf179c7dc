/*
 * Lays out one post as a picture above a 44-point strip with two text lines, and refills that
 * layout for whichever post it is given. The constructor creates the subviews once, with frames
 * computed from the view's size at that moment; fill() then sets content, visibility and the
 * places along the name line. Because a view can be filled again for another post, fill() decides
 * each optional mark both ways, shown or hidden, so none lingers from the post before.
 */
#include "FlexWeiboView.h"

#include "FlexCell.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "MyUIImageView.h"
#include "PostRowText.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

FlexWeiboView::FlexWeiboView(const QRectF &frame) : ui::View(frame) {
    const double w = frame.width(), h = frame.height();
    setBackgroundColor(Qt::white);
    avatar_ = new UIAsyncImageView(QRectF(0, 0, w, h - 44));
    avatar_->setDefaultImage(ui::Image::named(QStringLiteral("mainpage_default_room")));
    avatar_->setDefaultImage();
    avatar_->m_pImageView()->setContentMode(ui::ContentMode::ScaleAspectFill);
    avatar_->m_pImageView()->setClipsToBounds(true);
    addSubview(avatar_);
    videoFlag_ = new ui::ImageView(QRectF(w - 36, 4, 32, 16));
    videoFlag_->setImage(ui::Image::named(QStringLiteral("mainpage_video")));
    addSubview(videoFlag_);
    // For a height of 194 the picture ends at 150, the name line starts at 152 and the song line
    // runs from 172 to 192.
    const double y = h - 42;
    nickName_ = postrow::addLabel(this, QRectF(4, y, 60, 20), 13, QColor(60, 60, 60));
    gender_ = new ui::ImageView(QRectF(68, y + 4, 12, 12));
    addSubview(gender_);
    levelImage_ = new UIAsyncImageView(QRectF(84, y + 2, 28, 16));
    levelImage_->setUserInteractionEnabled(false);
    addSubview(levelImage_);
    levelName_ = new UIAsyncImageView(QRectF(0, 0, 0, 0));
    levelName_->setHidden(true);
    addSubview(levelName_);
    authImage_ = new ui::ImageView(QRectF(112, y + 2, 16, 16));
    authImage_->setImage(ui::Image::named(QStringLiteral("mainpage_auth")));
    addSubview(authImage_);
    songName_ = postrow::addLabel(this, QRectF(4, y + 20, w - 8, 20), 12, QColor(140, 140, 140));
    // Lies over the last 56 points of the song line, so it starts hidden; fill() leaves it alone.
    peopleCount_ = postrow::addLabel(this, QRectF(w - 60, y + 20, 56, 20), 11, QColor(140, 140, 140));
    peopleCount_->setHidden(true);
}

void FlexWeiboView::fill(WeiBo &post, double capPlain, double capVerified) {
    avatar_->setImageLoadStype(UIAsyncImageView::StyleCropTop);
    FlexCell::loadPicture(avatar_, post.face_original(), ui::Image::named(QStringLiteral("mainpage_default_room")));
    const bool verified = post.isAuthAccount();
    // The verified mark is not among the views handed over here; it is placed below from the level
    // badge's position, so this call has to come first.
    FlexCell::fitName(nickName_, post.nickname(), verified ? capVerified : capPlain, {gender_, levelImage_});
    authImage_->setHidden(!verified);
    if (verified)
        postrow::moveX(authImage_, levelImage_->x() + levelImage_->width());
    songName_->setText(post.song_name());
    nickName_->setText(post.nickname());
    gender_->setImage(ui::Image::named(post.gender() == 1 ? QStringLiteral("weibo_male_small.png")
                                                          : QStringLiteral("weibo_female_small.png")));
    videoFlag_->setHidden(!post.isVideo());
    // An empty level skips the badge load, so an old picture may remain in the view; hiding it
    // keeps it from showing.
    levelImage_->setHidden(post.level().isEmpty());
    if (!post.level().isEmpty())
        FlexCell::loadBadge(levelImage_, post.getLevelImage(0));
}
