/*
 * Builds a post row once and refills it as often as needed. The subviews are not kept in fields:
 * creation gives each a tag, and the update finds them again by tag in the content view. Setting a
 * new post therefore changes nothing on screen until one of these two methods runs.
 */
#include "KMostPopularUserTableViewCell.h"

#include "Account.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"

namespace {

// The tag is what lets updateTableViewCell find the label later; the caller adds the label to a
// view.
ui::Label *popularLabel(const QRectF &frame, const ui::Font &font, const QColor &colour, int tag) {
    auto *label = new ui::Label(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setAutoresizingMask(ui::FlexibleWidth);
    label->setShadowColor(QColor::fromRgbF(0.9, 0.9, 0.9));
    label->setShadowOffset(QPointF(0, 1));
    label->setBackgroundColor(Qt::transparent);
    label->setTextAlignment(ui::TextAlignment::Left);
    label->setTag(tag);
    return label;
}

}  // namespace

KMostPopularUserTableViewCell::KMostPopularUserTableViewCell(const QString &reuseIdentifier)
    : ui::TableViewCell(StyleDefault, reuseIdentifier) {}

KMostPopularUserTableViewCell::~KMostPopularUserTableViewCell() = default;

void KMostPopularUserTableViewCell::createMostPopularWeiboCell() {
    ui::View *content = contentView();
    // The picture stands for the whole set: all five views are added together, so finding it means
    // a reused cell needs no second set.
    if (!content->viewWithTag(PictureTag)) {
        auto *picture = new UIAsyncImageView(QRectF(5, 5, 50, 50));
        picture->setImageLoadStype(UIAsyncImageView::StyleRounded);
        picture->setTag(PictureTag);
        content->addSubview(picture);
        auto *mark = new ui::ImageView(QRectF(75, 40, 16, 16));
        mark->setImage(ui::Image::named(QStringLiteral("mainpage_favorite.png")));
        mark->setTag(LikeMarkTag);
        content->addSubview(mark);
        const ui::Image more = ui::Image::named(QStringLiteral("findSong_more.png"));
        // The frame is half the image's size, so an 18 by 26 image gets a 9 by 13 frame.
        auto *arrow = new ui::ImageView(QRectF(280, 30, more.size().width() / 2, more.size().height() / 2));
        arrow->setImage(more);
        arrow->setTag(ArrowTag);
        content->addSubview(arrow);
        content->addSubview(popularLabel(QRectF(95, 38, 120, 20), ui::Font::systemFontOfSize(14), Qt::blue, LikedCountTag));
        content->addSubview(popularLabel(QRectF(75, 17, 120, 20), ui::Font::boldSystemFontOfSize(19), Qt::gray, NameTag));
    }
    updateTableViewCell();
}

void KMostPopularUserTableViewCell::updateTableViewCell() {
    ui::View *content = contentView();
    auto *picture = qobject_cast<UIAsyncImageView *>(content->viewWithTag(PictureTag));
    auto *count = qobject_cast<ui::Label *>(content->viewWithTag(LikedCountTag));
    auto *name = qobject_cast<ui::Label *>(content->viewWithTag(NameTag));
    // Before createMostPopularWeiboCell has run the lookups give null, and the update leaves the
    // row as it is.
    if (!picture || !count || !name)
        return;
    // Without a post the row shows nothing of the post it showed before.
    picture->LoadImage(weibo_ ? weibo_->singer_pic_small() : QString());
    // A forward's row stands for the work it forwards: the work's likes.
    count->setText(weibo_ ? weibo_->countsPost()->likedCount() : QString());
    name->setText(weibo_ ? weibo_->singerName() : QString());
}
