/*
 * Builds one comment row and refills it for the post it is handed. The constructor lays the views
 * out in a fixed template geometry; the first fill with a post records the heights and positions
 * it needs from there, and fills compute from that record instead of from the views' current
 * sizes, so growth does not add up when a row is reused. The comment text comes from content(),
 * which has to be set before the fill, and its measured height is kept in a cache shared by the
 * rows of a thread. Taps on the face and on the comment button go out through the cell's delegate.
 */
#include "WeiboCellComment.h"

#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "PostRowText.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCellDelegate.h"

#include <QCache>
#include <QFont>

#include <algorithm>
#include <cmath>

using postrow::moveY;
using postrow::resizeH;
using postrow::right;

namespace {

// The height a text needs in the comment label, measured once per text, font and width: filling
// a row reads it twice, and rows scrolling back into view show texts measured before.
struct CommentTextKey {
    QString text;
    // The string from QFont::key(), so separate font objects with the same attributes share an
    // entry.
    QString font;
    double width;
    bool operator==(const CommentTextKey &o) const { return width == o.width && text == o.text && font == o.font; }
};
// Hashes the same three fields that operator== compares; a field added to one must be added to the
// other, or equal keys could miss each other.
size_t qHash(const CommentTextKey &k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.width); }

double commentTextHeight(const QString &text, const ui::Font &font, double width) {
    // One cache per thread, so no lock is needed. Each entry has the default cost of 1, so it
    // holds up to 2048 texts; past that the least recently used are dropped and measured again
    // when next needed.
    thread_local QCache<CommentTextKey, double> measured(2048);
    CommentTextKey key{text, font.qfont().key(), width};
    if (const double *hit = measured.object(key))
        return *hit;
    const double h = postrow::textHeight(text, font, width);
    // The cache owns the new double and may delete it, hence the return of the local h. The key is
    // moved from here and must not be read afterwards.
    measured.insert(std::move(key), new double(h));
    return h;
}

}  // namespace

WeiboCellComment::WeiboCellComment(const QString &reuseIdentifier) : WeiboBaseCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kTemplateHeight));
    buildTemplate();
}

WeiboCellComment::~WeiboCellComment() = default;

// The layout: a 320 x 90 row; the text label holds one line of 14-point text.
void WeiboCellComment::buildTemplate() {
    ui::View *c = contentView();
    c->setFrame(QRectF(0, 0, 320, kTemplateHeight));
    const QColor grey(150, 150, 150);

    userFace1_ = new UIAsyncImageView(QRectF(10, 10, 36, 36));
    userFace1_->setImageLoadStype(UIAsyncImageView::StyleCircle);
    c->addSubview(userFace1_);
    nameLabel_ = postrow::addLabel(c, QRectF(54, 10, 120, 18), 13, QColor(46, 112, 176));
    gender_ = new ui::ImageView(QRectF(181, 13, 12, 12));
    c->addSubview(gender_);
    levelImage_ = new UIAsyncImageView(QRectF(198, 12, 24, 14));
    c->addSubview(levelImage_);
    authImg_ = new ui::ImageView(QRectF(227, 12, 14, 14));
    authImg_->setImage(ui::Image::named(QStringLiteral("weibo_auth_small")));
    c->addSubview(authImg_);
    timeLabel_ = postrow::addLabel(c, QRectF(250, 10, 60, 18), 11, grey);
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);

    commentBackgroundView_ = new ui::View(QRectF(54, 32, 256, 28));
    commentBackgroundView_->setBackgroundColor(QColor(246, 246, 246));
    commentBackgroundView_->layer()->setCornerRadius(4);
    c->addSubview(commentBackgroundView_);
    commentLabel_ = postrow::addLabel(c, QRectF(60, 36, 244, 20), 14, QColor(50, 50, 50));
    // Zero lifts the line limit, so the text can wrap once setNewView makes the label taller.
    commentLabel_->setNumberOfLines(0);

    commentSignImageView_ = new ui::ImageView(QRectF(256, 67, 14, 12));
    commentSignImageView_->setImage(ui::Image::named(QStringLiteral("weibo_comment_sign")));
    c->addSubview(commentSignImageView_);
    commentSignLabel_ = postrow::addLabel(c, QRectF(272, 65, 36, 16), 12, grey);
    commentSignLabel_->setText(QStringLiteral("回复"));
    // Covers both the sign image and its label, and is added after them so that it lies on top and
    // takes the tap for either.
    commentButton_ = new UIAsyncImageView(QRectF(250, 60, 64, 26));
    commentButton_->setDefaultImage(ui::Image());
    c->addSubview(commentButton_);

    seperateLineView_ = new ui::View(QRectF(0, kTemplateHeight - 1, 320, 1));
    seperateLineView_->setBackgroundColor(QColor(225, 225, 225));
    // Keeps the line at the bottom edge when the content view becomes taller than the template.
    seperateLineView_->setAutoresizingMask(ui::FlexibleTopMargin);
    c->addSubview(seperateLineView_);

    userFace1_->addTarget(this, &WeiboCellComment::faceButtonClicked, ui::ControlEventTouchUpInside);
    commentButton_->addTarget(this, &WeiboCellComment::onCommentButtonClicked, ui::ControlEventTouchUpInside);
}

// Captures the template once, before any fill has resized a view. Zero means not yet captured, so
// the five tested values must be non-zero in the template (now 28, 20, 67, 65 and 10); with one at
// 0, each fill would capture again and take already grown sizes as the base.
void WeiboCellComment::rememberLayout() {
    if (bubbleHeight0_ && labelHeight0_ && signY0_ && signLabelY0_ && timeY0_)
        return;
    bubbleHeight0_ = commentBackgroundView_->height();
    labelHeight0_ = commentLabel_->height();
    signY0_ = commentSignImageView_->y();
    signLabelY0_ = commentSignLabel_->y();
    timeY0_ = timeLabel_->y();
    buttonY0_ = commentButton_->y();
}

// Gives the whole points the text needs beyond the template label, 0 when it fits: with a template
// height of 20, a text of 52.6 gives 52 - 20 = 32. It measures content(), not the label's own
// text, and needs rememberLayout to have run.
double WeiboCellComment::getDetalHeight(ui::Label *label) const {
    if (!label)
        return 0;
    const double t = commentTextHeight(content(), label->font(), label->width());
    return std::floor(std::max(t, labelHeight0_)) - labelHeight0_;
}

// Sizes are set from the template values, not added to the current ones, so repeated calls give
// the same result. With a growth and d of 32, the label becomes 52 high, the bubble 60, and the
// sign image and button move to y 99 and 92.
void WeiboCellComment::setNewView(double d) {
    const double labelGrowth = getDetalHeight(commentLabel_);
    resizeH(commentLabel_, labelHeight0_ + labelGrowth);
    resizeH(commentBackgroundView_, bubbleHeight0_ + labelGrowth);
    moveY(commentSignImageView_, signY0_ + d);
    moveY(commentButton_, buttonY0_ + d);
    moveY(commentSignLabel_, signLabelY0_);
}

void WeiboCellComment::cellCommentForWeibo(WeiBo *post, const ui::IndexPath &) {
    if (!post)
        return;
    resizeH(seperateLineView_, 1);
    rememberLayout();
    if (!post->hasSong() && !post->replyTo()) {
        nameLabel_->setText(post->nickname());
        commentLabel_->setText(content());
        setNewView(getDetalHeight(commentLabel_));

        QString time = date::dateStringSinceNow(post->addtime());
        // A missing or unformattable time shows a fixed text instead of an empty label.
        if (post->addtime().isEmpty() || time.isEmpty())
            time = QStringLiteral("刚刚");
        timeLabel_->setText(time);
        const double w = std::ceil(postrow::textWidth(time, timeLabel_->font()));
        // Shrinks the label to its text while its right edge stays at 310: a width of 41.3 is
        // rounded up to 42, giving x 268.
        timeLabel_->setFrame(QRectF(right(timeLabel_) - w, timeLabel_->y(), w, timeLabel_->height()));

        userFace1_->LoadImage(post->face());
        userFace1_->customObject = post;
        userFace1_->setImageLoadStype(UIAsyncImageView::StyleCircle);
        commentButton_->customObject = post;
    }
    // Has to follow the time label's placement, because the name's width limit is taken from that
    // label's x.
    layNameLine();
    genderImage_ = post->gender() == 1 ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small");
    gender_->setImage(ui::Image::named(genderImage_));
    authImg_->setHidden(!post->isAuthAccount());
    levelImage_->LoadImage(post->getLevelImage(0));
}

// The name takes its text width, at most what leaves room for the three signs before the time.
void WeiboCellComment::layNameLine() {
    const double w = postrow::textWidth(nameLabel_->text(), nameLabel_->font());
    const double limit = timeLabel_->x() - gender_->width() - authImg_->width() - levelImage_->width() - 7 - 5 - 5 - 5;
    nameLabel_->setSize(QSizeF(std::min(w, limit), nameLabel_->height()));
    // Each sign is placed from the right edge of the one before, so the order matters: a name 80
    // wide ends at 134, putting the signs at 141, 158 and 187. The auth sign comes last, so hiding
    // it leaves no gap.
    gender_->setOrigin(QPointF(right(nameLabel_) + 7, gender_->y()));
    levelImage_->setOrigin(QPointF(right(gender_) + 5, levelImage_->y()));
    authImg_->setOrigin(QPointF(right(levelImage_) + 5, authImg_->y()));
}

// Without a delegate the tap does nothing. The sender is passed along because the fill stores the
// post in its customObject.
void WeiboCellComment::faceButtonClicked(ui::Control *sender) {
    if (WeiboCellDelegate *d = weiboCellDelegate())
        d->weiboCellFaceClicked(this, sender);
}

void WeiboCellComment::onCommentButtonClicked(ui::Control *sender) {
    if (WeiboCellDelegate *d = weiboCellDelegate())
        d->weiboCellCommentClicked(this, sender);
}
