/*
 * Lays out a post row from a template of frames that is built once and edited again on each fill.
 * cell4ForWeibo resets what the former post changed, passes the post to one of three fill methods
 * (own recording, repost of a recording, neither), and finally places names and counts by their
 * measured widths. It reads content() and detalHeight_, so both have to be set before the call.
 * heightForWeibo computes the row's height separately from the background's, so the numbers in
 * both places have to change together. Taps go to the delegate with the picture view that carries
 * the post.
 */
#include "WeiboCell4.h"

#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "PostRowText.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCellDelegate.h"

#include <algorithm>
#include <cmath>

using postrow::moveY;
using postrow::resizeH;
using postrow::right;
using postrow::moveX;

namespace {

constexpr int kFaceStyle = 128;   // circle with a white border and a shadow
constexpr double kDownViewHeight = 254;

ui::Image background() { return postrow::decoration(QStringLiteral("weibo_background")).stretchable(5, 5); }
ui::Image bubble() { return postrow::decoration(QStringLiteral("weibo_origin_background_bubble")).stretchable(50, 11); }


UIAsyncImageView *face(ui::View *parent, const QRectF &frame) {
    auto *f = new UIAsyncImageView(frame);
    f->setImageLoadStype(kFaceStyle);
    parent->addSubview(f);
    return f;
}

using postrow::countOrZero;

}  // namespace

// The label and the two height calculations share this font; a different one in either place would
// make rows too short or too tall for their text.
ui::Font WeiboCell4::textFont() { return ui::Font::systemFontOfSize(14); }

WeiboCell4::WeiboCell4(const QString &reuseIdentifier) : WeiboWorkCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kTemplateHeight));
    buildTemplate();
}

WeiboCell4::~WeiboCell4() = default;

// The template: a 320 x 355 row whose background fills it; the lower block holds the origin
// bubble of a repost, the placeholders of the recording block and the counts bar.
void WeiboCell4::buildTemplate() {
    ui::View *c = contentView();
    c->setFrame(QRectF(0, 0, 320, kTemplateHeight));
    const QColor grey(140, 140, 140), dark(60, 60, 60), nameColor(46, 112, 176);

    allBackground_ = new ui::ImageView(QRectF(0, 0, 320, kTemplateHeight));
    allBackground_->setImage(background());
    // The white shows where the bundle has no background picture, since decoration then returns an
    // empty image.
    allBackground_->setBackgroundColor(Qt::white);
    c->addSubview(allBackground_);

    userFaceOrigin0_ = face(c, QRectF(10, 10, 36, 36));
    userNameOrigin0_ = postrow::addLabel(c, QRectF(52, 18, 150, 20), 13, nameColor);
    userFaceOrigin1_ = face(c, QRectF(52, 10, 36, 36));
    userNameOriginAnd_ = postrow::addLabel(c, QRectF(180, 18, 16, 20), 13, dark);
    userNameOrigin1_ = postrow::addLabel(c, QRectF(94, 18, 80, 20), 13, nameColor);
    timeLabel_ = postrow::addLabel(c, QRectF(230, 18, 80, 20), 11, grey);
    timeLabel_->setTextAlignment(ui::TextAlignment::Right);

    contentBackgroundButton_ = new KTableViewButton(QRectF(10, 52, 300, 40));
    c->addSubview(contentBackgroundButton_);
    contentLabel_ = postrow::addLabel(c, QRectF(15, 54, kTextLabelWidth, kTextLabelHeight), 14, dark);
    contentLabel_->setFont(textFont());
    contentLabel_->setNumberOfLines(0);
    // The label lies over the background button, so it lets touches through to the button below.
    contentLabel_->setUserInteractionEnabled(false);
    contentDetailButton_ = new KTableViewButton(QRectF(270, 90, 40, 16));
    c->addSubview(contentDetailButton_);

    downView_ = new ui::View(QRectF(10, 96, 300, kDownViewHeight));
    c->addSubview(downView_);

    replyView_ = new ui::View(QRectF(0, 0, 300, 254));
    downView_->addSubview(replyView_);
    forwardBackground_ = new ui::ImageView(QRectF(0, 0, 300, 212));
    forwardBackground_->setBackgroundColor(QColor(244, 245, 247));
    forwardBackground_->layer()->setCornerRadius(6);
    replyView_->addSubview(forwardBackground_);
    forwardImage0View_ = face(replyView_, QRectF(10, 14, 28, 28));
    forwardNickName0_ = postrow::addLabel(replyView_, QRectF(44, 18, 120, 20), 13, nameColor);
    forwardImage1View_ = face(replyView_, QRectF(44, 14, 28, 28));
    forwardNickNameAnd_ = postrow::addLabel(replyView_, QRectF(170, 18, 16, 20), 13, dark);
    forwardNickName1_ = postrow::addLabel(replyView_, QRectF(78, 18, 80, 20), 13, nameColor);
    // This view stays empty: its origin marks where fillRepost puts albumView_, below the line
    // with the original author's name.
    albumForward_ = new ui::View(QRectF(10, 48, 280, 150));
    replyView_->addSubview(albumForward_);

    originView_ = new ui::View(QRectF(0, 0, 300, 170));
    downView_->addSubview(originView_);
    // The counterpart of albumForward_ for a post with its own recording. albumView_ itself is a
    // child of downView_, so it can move between the two places and stay visible when replyView_
    // or originView_ is hidden.
    albumOriginal_ = new ui::View(QRectF(10, 6, 280, 150));
    originView_->addSubview(albumOriginal_);

    albumView_ = new ui::View(QRectF(10, 6, 280, 150));
    downView_->addSubview(albumView_);
    albumBackground_ = new ui::ImageView(QRectF(0, 0, 280, 150));
    albumBackground_->setBackgroundColor(QColor(245, 245, 245));
    albumView_->addSubview(albumBackground_);
    albumPic_ = new UIAsyncImageView(QRectF(8, 8, 134, 134));
    albumView_->addSubview(albumPic_);
    videoFlag_ = addVideoFlag(albumView_, QRectF(114, 118, 24, 20));
    albumSongNameBackground_ = new ui::ImageView(QRectF(150, 8, 122, 30));
    albumView_->addSubview(albumSongNameBackground_);
    albumSongName_ = postrow::addLabel(albumView_, QRectF(154, 12, 116, 22), 14, dark);
    albumPlay_ = new ui::Button(QRectF(226, 96, 44, 44));
    albumPlay_->setImage(ui::Image::named(QStringLiteral("weibo_play")));
    albumView_->addSubview(albumPlay_);

    // The counts bar: reply, like and listen counts pack towards the right from the reply
    // count's right edge; the forward and chorus counts stand on their own.
    rectView_ = new ui::View(QRectF(0, kRecordingBlockHeight, 300, 30));
    downView_->addSubview(rectView_);
    image4View_ = postrow::addIcon(rectView_, QRectF(10, 7, 16, 16), QStringLiteral("weibo_count_listen"));
    listenCount_ = postrow::addLabel(rectView_, QRectF(28, 5, 30, 20), 12, grey);
    image3View_ = postrow::addIcon(rectView_, QRectF(62, 7, 16, 16), QStringLiteral("weibo_count_like"));
    favoriteCount_ = postrow::addLabel(rectView_, QRectF(80, 5, 30, 20), 12, grey);
    image1View_ = postrow::addIcon(rectView_, QRectF(114, 7, 16, 16), QStringLiteral("weibo_count_reply"));
    replyCount_ = postrow::addLabel(rectView_, QRectF(132, 5, 30, 20), 12, grey);
    image2View_ = postrow::addIcon(rectView_, QRectF(200, 7, 16, 16), QStringLiteral("weibo_count_forward"));
    forwardCount_ = postrow::addLabel(rectView_, QRectF(218, 5, 30, 20), 12, grey);
    image5View_ = postrow::addIcon(rectView_, QRectF(252, 7, 16, 16), QStringLiteral("weibo_count_chorus"));
    hcCount_ = postrow::addLabel(rectView_, QRectF(270, 5, 28, 20), 12, grey);

    // It starts at the same place as downView_; cell4ForWeibo shows one of the two and hides the
    // other.
    deleteView_ = new ui::View(QRectF(10, 96, 300, 92));
    c->addSubview(deleteView_);
    deleteBackgroundImgView_ = new ui::ImageView(QRectF(0, 0, 300, 92));
    deleteBackgroundImgView_->setBackgroundColor(QColor(244, 245, 247));
    deleteBackgroundImgView_->layer()->setCornerRadius(6);
    deleteView_->addSubview(deleteBackgroundImgView_);
    deleteImageView_ = new ui::ImageView(QRectF(20, 24, 260, 50));
    deleteImageView_->setImage(ui::Image::named(QStringLiteral("weibo_origin_deleted")));
    deleteView_->addSubview(deleteImageView_);
    deleteView_->setHidden(true);

    for (UIAsyncImageView *f : {userFaceOrigin0_, userFaceOrigin1_, forwardImage0View_, forwardImage1View_})
        f->addTarget(this, &WeiboCell4::asyUserHeadClicked, ui::ControlEventTouchUpInside);
    albumPic_->addTarget(this, &WeiboCell4::asyAlbumClicked, ui::ControlEventTouchUpInside);
    albumPlay_->addTarget(this, &WeiboCell4::asyAlbumClicked, ui::ControlEventTouchUpInside);
}

int WeiboCell4::getLabelWidth(const ui::Label *label) { return postrow::labelTextWidth(label); }

int WeiboCell4::textExtra(const QString &content) {
    const double needed = postrow::textHeight(content, textFont(), kTextLabelWidth);
    // The fraction is cut off and shorter texts give 0: a text needing 50.6 points more than the
    // template label yields 50, one needing less yields 0.
    return std::max(0, int(needed - kTextLabelHeight));
}

double WeiboCell4::heightForWeibo(const WeiBo &post, const QString &content) {
    // Unlike textExtra this keeps the fraction, so 50.6 extra points add 50.6 to the row.
    const double e = std::max(0.0, postrow::textHeight(content, textFont(), kTextLabelWidth) - kTextLabelHeight);
    double h = kTemplateHeight + e;
    const auto origin = post.replyTo();
    // A repost of a recording needs the full template height, and this test comes before the
    // deleted one, so it wins when both hold.
    if (origin && origin->hasSong())
        return h;
    // 355 - 162 = 193, the background height cell4ForWeibo sets for a deleted post.
    if (post.isDeleted())
        return h - 162;
    // With its own recording a post gives up 45 points, 355 - 45 = 310, as it has no line for an
    // original author. Without one the recording block goes too.
    return h - 45 - (post.hasSong() ? 0 : kRecordingBlockHeight);
}

void WeiboCell4::captureTemplate() {
    // The values are taken on the first fill, while the views still stand where buildTemplate put
    // them. Reading them again on a reused row would add the last post's shift to the next one.
    if (commentBackgroundButtonHeight_ || commentLabelHeight_ || yDownView_ || heightAllBackground_ || yRectView_)
        return;
    commentBackgroundButtonHeight_ = int(contentBackgroundButton_->height());
    commentLabelHeight_ = int(contentLabel_->height());
    yDownView_ = int(downView_->y());
    heightAllBackground_ = int(allBackground_->height());
    yRectView_ = int(rectView_->y());
    timeRightX_ = int(right(timeLabel_));
}

void WeiboCell4::clearFace(UIAsyncImageView *face, const QString &imageName) {
    face->setImage(ui::Image::named(imageName));
    face->setUrl(QString());
    // With no post attached, asyUserHeadClicked ignores a tap on this face.
    face->customObject = nullptr;
}

void WeiboCell4::cell4ForWeibo(WeiBo *post, const ui::IndexPath &indexPath) {
    if (!post)
        return;
    WeiBo &w = *post;
    captureTemplate();
    // A negative detalHeight_ counts as no extra height. Everything below the text moves down by
    // d, and the background grows by it.
    const int d = std::max(0, detalHeight_);

    if (w.isDeleted()) {
        deleteView_->setHidden(false);
        deleteBackgroundImgView_->setImage(bubble());
        moveY(deleteView_, yDownView_ + d);
        downView_->setHidden(true);
        // The deleted notice ends at 96 + 92 = 188, which leaves 5 points of background below it
        // before d is added to both.
        resizeH(allBackground_, 193 - allBackground_->y() + d);
        allBackground_->setImage(background());
        userNameOriginAnd_->setText(QString());
        userNameOrigin1_->setText(QString());
    } else {
        deleteView_->setHidden(true);
        downView_->setHidden(false);
        userNameOriginAnd_->setText(QStringLiteral("和 "));
    }

    // These three may have been switched off for the post shown before; the fill methods below
    // turn them off again where needed.
    hcCount_->setHidden(false);
    image5View_->setHidden(false);
    userFaceOrigin1_->setUserInteractionEnabled(true);

    const ui::Image avatar = ui::Image::named(QStringLiteral("avatar_default"));
    // The default picture replaces the former post's faces and cover at once, so they do not show
    // while the new ones load.
    for (UIAsyncImageView *f : {userFaceOrigin0_, userFaceOrigin1_, forwardImage0View_, forwardImage1View_, albumPic_})
        f->setImage(avatar);
    albumPic_->customObject = post;
    forwardBackground_->setImage(bubble());

    userFaceOrigin0_->setImageLoadStype(kFaceStyle);
    userFaceOrigin0_->LoadImage(w.face());
    userFaceOrigin0_->customObject = post;
    userNameOrigin0_->setText(w.nickname());

    // A post without a time shows none rather than the start of 1970.
    timeLabel_->setText(w.addtime().isEmpty() ? QString() : date::dateStringSinceNow(w.addtime()));
    const int timeWidth = getLabelWidth(timeLabel_);
    // The right edge stays at 310 while the width follows the text: a time 46 points wide starts
    // at 264. layAuthorLine later uses that left edge as the limit for the names, so the time has
    // to be placed first.
    timeLabel_->setFrame(QRectF(timeRightX_ - timeWidth, timeLabel_->y(), timeWidth, timeLabel_->height()));

    contentLabel_->setText(content());
    contentDetailButton_->indexPath = indexPath;
    contentBackgroundButton_->indexPath = indexPath;
    calucateComment(contentLabel_);
    // The button grows by d from its template height, while calucateComment fits the label to the
    // text itself.
    resizeH(contentBackgroundButton_, commentBackgroundButtonHeight_ + d);
    moveY(downView_, yDownView_ + d);
    resizeH(downView_, kDownViewHeight);   // a row without a recording shortened it

    // Folding is not offered: the whole text always shows.
    contentDetailButton_->setHidden(true);
    contentBackgroundButton_->setUserInteractionEnabled(false);
    // This comes after d was computed, so it has no effect on the present fill.
    if (detalHeight_ == -1)
        detalHeight_ = 0;

    const auto origin = w.replyTo();
    // The post's own recording is tested first, so a post that has one and also answers a post
    // with one is shown as a work of its own.
    if (w.hasSong())
        fillOwnRecording(w, d);
    else if (origin && origin->hasSong())
        fillRepost(w, *origin, d);
    else
        fillWithoutRecording(w, d);
    // A repost shows the work it reposts, and so the work's counts.
    const WeiBo &counted = *w.countsPost();
    forwardCount_->setText(counted.forwards());
    replyCount_->setText(counted.replys());
    favoriteCount_->setText(counted.likedCount());
    listenCount_->setText(counted.listenedCount());

    // Both calls come last because they measure the texts and look at the hidden flags set by the
    // fill methods; run earlier, they would lay out the former post's names and counts.
    ajustFaceAndName();
    layCountsBar();
}

void WeiboCell4::fillOwnRecording(WeiBo &w, int d) {
    albumView_->setHidden(false);
    videoFlag_->setHidden(!w.isVideo());
    userNameOriginAnd_->setText(QStringLiteral("和"));
    replyView_->setHidden(true);
    originView_->setHidden(false);
    albumSongName_->setText(w.song_name());
    albumView_->setOrigin(albumOriginal_->frame().topLeft());
    // Brings the counts bar back to its template place, since a repost or a post without a
    // recording moves it.
    moveY(rectView_, yRectView_);
    // 355 - 45 + d, the same sum as in heightForWeibo.
    resizeH(allBackground_, heightAllBackground_ + d - 45);
    allBackground_->setImage(background());

    QString fallback;
    if (const auto partner = w.combinedBy()) {
        hcCount_->setText(countOrZero(partner->hcCount()));
        userFaceOrigin1_->setHidden(false);
        userNameOrigin1_->setHidden(false);
        userNameOriginAnd_->setHidden(false);
        if (partner->isDeleted()) {
            // The deleted partner's face stays visible as the default picture but cannot be
            // tapped, and its name and joining word disappear.
            clearFace(userFaceOrigin1_, QStringLiteral("avatar_default"));
            userFaceOrigin1_->setUserInteractionEnabled(false);
            userNameOrigin1_->setHidden(true);
            userNameOriginAnd_->setHidden(true);
        } else {
            userFaceOrigin1_->LoadImage(partner->face());
            userFaceOrigin1_->customObject = partner.get();
            userNameOrigin1_->setText(partner->nickname());
        }
        albumPic_->LoadImage(w.hasCover() ? w.cover_url() : w.face());
        return;
    }
    if (w.isInvited()) {
        hcCount_->setText(countOrZero(w.hcCount()));
        clearFace(userFaceOrigin1_, QStringLiteral("weibo_cell3_default_face"));
        userFaceOrigin1_->setHidden(false);
        fallback = w.face();
    } else {
        hcCount_->setHidden(true);
        image5View_->setHidden(true);
        userFaceOrigin1_->setHidden(true);
        fallback = w.getSongPic();
    }
    // With its name hidden, the second face still takes up space in layLine; a hidden second face
    // does not.
    userNameOrigin1_->setHidden(true);
    userNameOriginAnd_->setHidden(true);
    albumPic_->LoadImage(w.hasCover() ? w.cover_url() : fallback);
}

// A post that carries no recording, own or reposted: a reused row must not keep the block, the
// second face or the counts of the post it showed before.
void WeiboCell4::fillWithoutRecording(WeiBo &w, int d) {
    videoFlag_->setHidden(true);
    replyView_->setHidden(true);
    originView_->setHidden(true);
    albumView_->setHidden(true);
    albumSongName_->setText(QString());
    clearFace(albumPic_, QStringLiteral("avatar_default"));
    clearFace(userFaceOrigin1_, QStringLiteral("avatar_default"));
    clearFace(forwardImage0View_, QStringLiteral("avatar_default"));
    clearFace(forwardImage1View_, QStringLiteral("avatar_default"));
    for (ui::View *v : std::initializer_list<ui::View *>{userFaceOrigin1_, userNameOrigin1_, userNameOriginAnd_, hcCount_, image5View_})
        v->setHidden(true);
    userNameOrigin1_->setText(QString());
    hcCount_->setText(QString());
    // No recording block: the counts bar comes up under the text and the row ends below it.
    const int block = int(kRecordingBlockHeight);
    // Both terms come from kRecordingBlockHeight, so the bar lands at y 0 of the lower block,
    // which the next line cuts to the bar's 30 points.
    moveY(rectView_, yRectView_ - block);
    resizeH(downView_, rectView_->y() + rectView_->height());
    // A deleted post keeps the 193-point background that cell4ForWeibo has already given it.
    if (!w.isDeleted()) {
        resizeH(allBackground_, heightAllBackground_ + d - 45 - block);
        allBackground_->setImage(background());
    }
}

void WeiboCell4::fillRepost(WeiBo &w, WeiBo &o, int d) {
    albumView_->setHidden(false);
    videoFlag_->setHidden(!o.isVideo());
    userNameOriginAnd_->setText(QStringLiteral("和"));
    resizeH(allBackground_, heightAllBackground_ + d);
    allBackground_->setImage(background());
    replyView_->setHidden(false);
    originView_->setHidden(true);
    // The reposter stands alone on the author line; the second singer, if there is one, appears on
    // the original's line inside replyView_.
    userNameOriginAnd_->setHidden(true);
    albumSongName_->setText(o.song_name());
    // The picture carries the repost, not the original, so album and play taps report the post
    // this row stands for. The faces in replyView_ carry the original and its partner instead.
    albumPic_->customObject = &w;
    albumView_->setOrigin(albumForward_->frame().topLeft());
    albumPic_->LoadImage(o.hasCover() ? o.cover_url() : o.face());
    // cell4ForWeibo has just set the lower block back to 254 high, so this gives 254 - 30 - 5 =
    // 219. Without that reset a row reused after a post without a recording would place the bar
    // too high.
    const int rectY = int(downView_->height() - rectView_->height() - 5);
    moveY(rectView_, rectY);
    appLog(QStringLiteral("rect1y is %1").arg(rectY));

    if (const auto partner = w.combinedBy()) {
        userFaceOrigin1_->setHidden(true);
        userNameOrigin1_->setHidden(true);
        forwardImage0View_->LoadImage(o.face());
        forwardImage0View_->customObject = &o;
        forwardNickName0_->setText(o.nickname());
        forwardNickName1_->setHidden(false);
        forwardImage1View_->setHidden(false);
        forwardNickNameAnd_->setHidden(false);
        forwardImage1View_->setUserInteractionEnabled(true);
        hcCount_->setText(countOrZero(partner->hcCount()));
        const auto originPartner = o.combinedBy();
        if (originPartner && originPartner->isDeleted()) {
            clearFace(forwardImage1View_, QStringLiteral("avatar_default"));
            forwardImage1View_->setUserInteractionEnabled(false);
            forwardNickName1_->setHidden(true);
            forwardNickNameAnd_->setHidden(true);
        } else {
            forwardImage1View_->customObject = partner.get();
            forwardImage1View_->LoadImage(partner->face());
            forwardNickName1_->setText(partner->nickname());
            forwardNickNameAnd_->setText(QStringLiteral("和"));
        }
    } else if (o.isInvited()) {
        hcCount_->setText(countOrZero(o.hcCount()));
        userNameOrigin1_->setHidden(true);
        userFaceOrigin1_->setHidden(true);
        forwardImage0View_->LoadImage(o.face());
        forwardImage0View_->customObject = &o;
        clearFace(forwardImage1View_, QStringLiteral("weibo_cell_default_hechanguser_icon"));
        forwardImage1View_->setHidden(false);
        forwardNickName0_->setText(o.nickname());
        forwardNickName1_->setHidden(true);
        forwardNickNameAnd_->setHidden(true);
    } else {
        // A solo original has no second singer and no chorus count, so all their views are hidden.
        for (ui::View *v : std::initializer_list<ui::View *>{hcCount_, image5View_, forwardNickName1_, forwardImage1View_,
                                                             userFaceOrigin1_, userNameOrigin1_, forwardNickNameAnd_})
            v->setHidden(true);
        forwardImage0View_->LoadImage(o.face());
        forwardImage0View_->customObject = &o;
        forwardImage1View_->customObject = nullptr;
        albumSongName_->setText(o.song_name());
        forwardNickName0_->setText(o.nickname());
    }
}

void WeiboCell4::calucateComment(ui::Label *label) {
    if (!label)
        return;
    // Folded text shows one line at the template height. Unfolded text takes its measured height,
    // rounded up so that the last line is not clipped; an empty text gives height 0.
    if (folderContent_) {
        label->setFrame(QRectF(label->x(), label->y(), label->width(), commentLabelHeight_));
        label->setNumberOfLines(1);
        return;
    }
    label->setNumberOfLines(0);
    const double h = std::ceil(postrow::textHeight(content(), label->font(), label->width()));
    label->setFrame(QRectF(label->x(), label->y(), label->width(), h));
}

// Each view's left edge moves left by its own growth plus what the views before it grew, so
// the reply count keeps its right edge and the icons follow their counts.
void WeiboCell4::layCountsBar() {
    // Growth is measured against the present width, not the template's, so filling the row again
    // with equally wide counts moves nothing. It is negative when a count gets narrower.
    auto growth = [](ui::Label *l) { return getLabelWidth(l) - int(l->width()); };
    const int gReply = growth(replyCount_), gLike = growth(favoriteCount_), gListen = growth(listenCount_);
    const std::pair<ui::View *, int> order[] = {{replyCount_, gReply}, {image1View_, 0}, {favoriteCount_, gLike},
                                                {image3View_, 0},      {listenCount_, gListen}, {image4View_, 0}};
    int s = 0;
    for (const auto &[view, g] : order) {
        // From the template, a reply count 40 wide (growth 10) goes from 132 to 122 and still ends
        // at 162, and its icon goes from 114 to 104. A like count 20 wide (growth -10) then stays
        // at 80, now ending at 100, and the sum is back to 0.
        view->setFrame(QRectF(view->x() - g - s, view->y(), view->width() + g, view->height()));
        s += g;
    }
}

void WeiboCell4::ajustFaceAndName() {
    for (UIAsyncImageView *f : {userFaceOrigin0_, userFaceOrigin1_, forwardImage0View_, forwardImage1View_})
        f->setImageLoadStype(kFaceStyle);
    // The gaps are measured once, before layLine moves the names for the first time. In the
    // template all four are 6, for example 52 - (10 + 36) for the first author name.
    if (!gapA_ && !gapB_ && !gapC_ && !gapD_) {
        gapA_ = int(userNameOrigin0_->x() - right(userFaceOrigin0_));
        gapB_ = int(userNameOrigin1_->x() - right(userFaceOrigin1_));
        gapC_ = int(forwardNickName0_->x() - right(forwardImage0View_));
        gapD_ = int(forwardNickName1_->x() - right(forwardImage1View_));
    }
    layAuthorLine();
    layOriginLine();
}

namespace {

// Scales of the first and second name when two names share a line of width `a`.
std::pair<double, double> shareLine(double w0, double w1, double a, double h) {
    double s0 = 1, s1 = 1;
    if (w0 + w1 <= a) {
    } else if (w0 > w1 && w1 < h) {
        s0 = (a - w1) / (w0 + w1);
    } else if (w0 <= w1 && w0 < h) {
        s1 = (a - w0) / (w0 + w1);
    } else {
        s0 = s1 = a / (w0 + w1);
    }
    return {std::min(1.0, s0), std::min(1.0, s1)};
}

// Places the names of one line after its faces. `bound1` limits a single name, `bound2` two;
// `gFirst` and `gSecond` are the line's two face-to-name gaps and `gTriple` the gap the shared
// width counts three times.
void layLine(ui::View *face0, ui::View *face1, ui::Label *name0, ui::Label *name1, ui::Label *joiner, int gFirst,
             int gSecond, int gTriple, double bound1, double bound2, bool alignFaces) {
    // With no second face the single name starts after the first one and may run up to bound1.
    if (face1->isHidden()) {
        name0->setFrame(QRectF(right(face0) + gSecond, name0->y(), bound1 - right(face0) - gSecond, name0->height()));
        return;
    }
    // On the original's line the second face also takes the top and size of the first; on the
    // author line it just moves sideways.
    if (alignFaces)
        face1->setFrame(QRectF(right(face0) + gSecond, face0->y(), face0->width(), face0->height()));
    else
        moveX(face1, right(face0) + gSecond);
    if (name1->isHidden()) {
        name0->setFrame(QRectF(right(face1) + gSecond, name0->y(), bound1 - right(face1) - gSecond, name0->height()));
        return;
    }
    const double w0 = WeiboCell4::getLabelWidth(name0), w1 = WeiboCell4::getLabelWidth(name1);
    const double j = WeiboCell4::getLabelWidth(joiner);
    // For faces ending at 88, a time label at 264, a joining word 14 wide and gaps of 6, the names
    // share 264 - 94 - 14 - 18 = 138 points, and h is 138 - 14 - 18 - 10 = 96.
    const double a = bound2 - (right(face1) + gFirst) - j - 3 * gTriple;
    const double h = a - j - 3 * gTriple - 10;
    const auto [s0, s1] = shareLine(w0, w1, a, h);
    // Each frame starts from the right edge of the one before, so the order matters. With those
    // numbers, names 60 and 50 wide fit unscaled: the first spans 94 to 154, the joining word 160
    // to 174 and the second name 180 to 230.
    name0->setFrame(QRectF(right(face1) + gSecond, name0->y(), s0 * w0, name0->height()));
    joiner->setFrame(QRectF(right(name0) + gSecond, joiner->y(), j, joiner->height()));
    name1->setFrame(QRectF(right(joiner) + gFirst, name1->y(), s1 * w1, name1->height()));
}

}  // namespace

void WeiboCell4::layAuthorLine() {
    // The left edge of the time label limits the names, so a longer time leaves them less room.
    const double t = timeLabel_->x();
    layLine(userFaceOrigin0_, userFaceOrigin1_, userNameOrigin0_, userNameOrigin1_, userNameOriginAnd_, gapA_, gapB_, gapA_,
            t, t, false);
}

void WeiboCell4::layOriginLine() {
    // The bounds are the lower block's and the time label's right edges, in the origin line's
    // own coordinates (its views sit inside the repost part of the lower block).
    const double r = downView_->convertPointToView(QPointF(downView_->width(), 0), replyView_).x();
    // The label's right edge at 310 becomes 300 here, as the lower block starts at x 10; that
    // equals r, the block's own width.
    const double tRight = contentView()->convertPointToView(QPointF(right(timeLabel_), 0), replyView_).x();
    layLine(forwardImage0View_, forwardImage1View_, forwardNickName0_, forwardNickName1_, forwardNickNameAnd_, gapC_, gapD_,
            gapD_, r, tRight, true);
}

void WeiboCell4::asyUserHeadClicked(ui::Control *sender) {
    auto *f = qobject_cast<UIAsyncImageView *>(sender);
    // Cleared faces carry no post and are ignored, as is any sender that is not a picture view.
    if (!f || !f->customObject)
        return;
    if (WeiboCellDelegate *d = weiboCellDelegate())
        d->weiboCellFaceClicked(this, f);
}

void WeiboCell4::asyAlbumClicked(ui::Control *sender) {
    if (!albumPic_->customObject)
        return;
    WeiboCellDelegate *d = weiboCellDelegate();
    if (!d)
        return;
    // Both controls share this handler. The play button carries no post of its own, so albumPic_
    // is passed in either case and the sender just decides which delegate method is called.
    if (sender == albumPlay_)
        d->weiboCellAddPlayListClicked(this, albumPic_);
    else
        d->weiboCellAlbumClicked(this, albumPic_);
}

void WeiboCell4::weiboCellButtonClicked(ui::Control *) { appLog(QStringLiteral("weiboCellButtonClickde")); }

void WeiboCell4::weiboCellPlayClicked(ui::Control *) { appLog(QStringLiteral("PLAY CLICKED\t")); }
