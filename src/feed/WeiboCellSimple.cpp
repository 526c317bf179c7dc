#include "WeiboCellSimple.h"

#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "PostRowText.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCellDelegate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCircleFace = 256;
// The right edge of the row's text, and the room it leaves before the chorus counter.
constexpr double kTextRight = 305;
constexpr double kCounterGap = 4;
constexpr int kWordsOnlyLines = 5;   // what fits above the time in a row of words only

UIAsyncImageView *simpleFace(ui::View *parent, const QRectF &frame) {
    auto *f = new UIAsyncImageView(frame);
    f->setImageLoadStype(kCircleFace);
    parent->addSubview(f);
    return f;
}


}  // namespace

WeiboCellSimple::WeiboCellSimple(const QString &reuseIdentifier) : WeiboWorkCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kHeight));
    buildTemplate();
}

WeiboCellSimple::~WeiboCellSimple() = default;

void WeiboCellSimple::buildTemplate() {
    ui::View *c = contentView();
    c->setFrame(QRectF(0, 0, 320, kHeight));
    const QColor grey(140, 140, 140), dark(60, 60, 60), nameColor(46, 112, 176);
    shadowBackgroundImgView_ = new ui::ImageView(QRectF(5, 4, 310, kHeight - 8));
    shadowBackgroundImgView_->setBackgroundColor(Qt::white);
    c->addSubview(shadowBackgroundImgView_);

    albumPic_ = new UIAsyncImageView(QRectF(14, 14, 96, 96));
    c->addSubview(albumPic_);
    videoFlag_ = addVideoFlag(c, QRectF(84, 88, 24, 20));
    songNameLabel_ = postrow::addLabel(c, QRectF(120, 14, 185, 22), 15, dark);
    singleView_ = new ui::View(QRectF(120, 40, 185, 28));
    c->addSubview(singleView_);
    faceSingle0_ = simpleFace(singleView_, QRectF(0, 0, 28, 28));
    nameSingle0_ = postrow::addLabel(singleView_, QRectF(34, 4, 150, 20), 13, nameColor);
    doubleView_ = new ui::View(QRectF(120, 40, 185, 28));
    c->addSubview(doubleView_);
    faceDouble0_ = simpleFace(doubleView_, QRectF(0, 0, 28, 28));
    nameDouble0_ = postrow::addLabel(doubleView_, QRectF(32, 4, 58, 20), 13, nameColor);
    faceDouble1_ = simpleFace(doubleView_, QRectF(94, 0, 28, 28));
    nameDouble1_ = postrow::addLabel(doubleView_, QRectF(126, 4, 58, 20), 13, nameColor);
    contentLabel_ = postrow::addLabel(c, QRectF(120, 72, 185, 38), 13, dark);
    contentLabel_->setNumberOfLines(2);
    signTimeLabel_ = postrow::addLabel(c, QRectF(14, 120, 100, 20), 11, grey);

    rectView_ = new ui::View(QRectF(120, 120, 130, 24));
    c->addSubview(rectView_);
    image4View_ = postrow::addIcon(rectView_, QRectF(0, 4, 16, 16), QStringLiteral("weibo_count_listen"));
    listenCount_ = postrow::addLabel(rectView_, QRectF(18, 2, 24, 20), 12, grey);
    image3View_ = postrow::addIcon(rectView_, QRectF(44, 4, 16, 16), QStringLiteral("weibo_count_like"));
    favoriteCount_ = postrow::addLabel(rectView_, QRectF(62, 2, 24, 20), 12, grey);
    image1View_ = postrow::addIcon(rectView_, QRectF(88, 4, 16, 16), QStringLiteral("weibo_count_reply"));
    replyCount_ = postrow::addLabel(rectView_, QRectF(106, 2, 24, 20), 12, grey);
    image2View_ = postrow::addIcon(c, QRectF(254, 124, 16, 16), QStringLiteral("weibo_count_forward"));
    forwardCount_ = postrow::addLabel(c, QRectF(272, 122, 20, 20), 12, grey);
    image5View_ = postrow::addIcon(c, QRectF(254, 96, 16, 16), QStringLiteral("weibo_count_chorus"));
    hcCount_ = postrow::addLabel(c, QRectF(272, 94, 30, 20), 12, grey);

    rankImageView_ = new ui::ImageView(QRectF(6, 6, 30, 30));
    c->addSubview(rankImageView_);
    rankLabel_ = postrow::addLabel(rankImageView_, QRectF(0, 5, 30, 20), 12, Qt::white);
    rankLabel_->setTextAlignment(ui::TextAlignment::Center);
    rankImageView_->setHidden(true);

    const ui::View *group[6] = {replyCount_, image1View_, favoriteCount_, image3View_, listenCount_, image4View_};
    for (int i = 0; i < 6; ++i)
        groupFrames_[i] = group[i]->frame();
    rectFrame_ = rectView_->frame();
    rectCenter_ = rectFrame_.center();
    textFrame_ = contentLabel_->frame();

    albumPic_->addTarget(this, &WeiboCellSimple::albumClicked, ui::ControlEventTouchUpInside);
    for (UIAsyncImageView *f : {faceSingle0_, faceDouble0_, faceDouble1_})
        f->addTarget(this, &WeiboCellSimple::faceClicked, ui::ControlEventTouchUpInside);
}

void WeiboCellSimple::clearSongViews() {
    for (UIAsyncImageView *f : {albumPic_, faceSingle0_, faceDouble0_, faceDouble1_}) {
        f->setImage(ui::Image::named(QStringLiteral("avatar_default")));
        f->setUrl(QString());
        f->customObject = nullptr;
    }
    videoFlag_->setHidden(true);
    signTimeLabel_->setText(QString());
    for (ui::Label *l : {nameSingle0_, nameDouble0_, nameDouble1_, hcCount_})
        l->setText(QString());
    singleView_->setHidden(true);
    doubleView_->setHidden(true);
}

void WeiboCellSimple::cellForWeibo(WeiBo *post, const ui::IndexPath &) {
    if (!post)
        return;
    WeiBo &w = *post;
    shadowBackgroundImgView_->setImage(postrow::decoration(QStringLiteral("weibo_background")).stretchable(7, 7));
    contentLabel_->setText(content());
    faceDouble1_->setUserInteractionEnabled(true);
    // A row reused for a post without a song must not keep the last post's picture and faces.
    clearSongViews();
    // Every post says when it was made; a forward or comment carries no recording of its own, so
    // its row shows the work it points at (picture, song, singer) beside its own text and time.
    signTimeLabel_->setText(w.addtime().isEmpty() ? QString() : date::dateStringSinceNow(w.addtime()));
    WeiBo *shown = w.songPost();
    songNameLabel_->setText(shown ? shown->song_name() : w.song_name());
    // The chorus counter belongs to a chorus or an invitation: any other row would show a lone
    // icon beside the text.
    bool chorusCounter = false;
    if (shown) {
        WeiBo &s = *shown;
        albumPic_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
        albumPic_->LoadImage(s.hasCover() ? s.cover_url() : s.face());
        albumPic_->customObject = shown;
        videoFlag_->setHidden(!s.isVideo());
        doubleView_->setHidden(false);
        singleView_->setHidden(false);
        if (s.isTogether() || s.isInvited()) {
            chorusCounter = true;
            singleView_->setHidden(true);
            faceDouble0_->LoadImage(s.face_small());
            faceDouble0_->customObject = shown;
            nameDouble0_->setText(s.nickname());
            if (const auto partner = s.combinedBy()) {
                hcCount_->setText(postrow::countOrZero(partner->hcCount()));
                if (partner->isDeleted()) {
                    nameDouble1_->setText(QStringLiteral("已删除"));
                    faceDouble1_->setUserInteractionEnabled(false);
                } else {
                    faceDouble1_->LoadImage(partner->face_small());
                    faceDouble1_->customObject = partner.get();
                    nameDouble1_->setText(partner->nickname());
                }
            } else {
                hcCount_->setText(postrow::countOrZero(s.hcCount()));
                faceDouble1_->setImage(ui::Image::named(QStringLiteral("weibo_cell3_default_face")));
                nameDouble1_->setText(QStringLiteral("邀请"));
            }
        } else {
            doubleView_->setHidden(true);
            faceSingle0_->LoadImage(s.face_small());
            faceSingle0_->customObject = shown;
            nameSingle0_->setText(s.nickname());
        }
    }
    hcCount_->setHidden(!chorusCounter);
    image5View_->setHidden(!chorusCounter);
    // Without a work to show the row has no picture: an empty one would stand where nothing is,
    // and the words take its place from the top down to the time.
    albumPic_->setHidden(!shown);
    QRectF text = shown ? textFrame_
                        : QRectF(albumPic_->x(), albumPic_->y(), 0, signTimeLabel_->y() - kCounterGap - albumPic_->y());
    contentLabel_->setNumberOfLines(shown ? 2 : kWordsOnlyLines);
    // The text ends before the chorus counter where it shows, or the counter stands on its words.
    text.setWidth((chorusCounter ? image5View_->x() - kCounterGap : kTextRight) - text.x());
    if (!shown)   // the words start at the top, not in the middle of their room
        text.setHeight(std::min(text.height(), std::ceil(postrow::textHeight(content(), contentLabel_->font(), text.width()))));
    contentLabel_->setFrame(text);
    // A forward shows the work it forwards, and so the work's counts: the forward's own listens
    // and likes were moved onto the work when it was read.
    const WeiBo &counted = *w.countsPost();
    forwardCount_->setText(counted.forwards());
    replyCount_->setText(counted.replys());
    favoriteCount_->setText(counted.likedCount());
    listenCount_->setText(counted.listenedCount());
    layCounters();
}

// Replies, likes and listens, each right of its icon, laid out right to left as one group whose
// width follows the texts, centred where the template centred it.
void WeiboCellSimple::layCounters() {
    ui::View *group[6] = {replyCount_, image1View_, favoriteCount_, image3View_, listenCount_, image4View_};
    rectView_->setFrame(rectFrame_);
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        const QRectF t = groupFrames_[i];
        auto *label = qobject_cast<ui::Label *>(group[i]);
        const int delta = label ? postrow::labelTextWidth(label) - int(t.width()) : 0;
        group[i]->setFrame(QRectF(t.x() - delta - sum, t.y(), t.width() + delta, t.height()));
        sum += delta;
    }
    const double left = image4View_->x();
    const double width = postrow::right(replyCount_) - left;
    rectView_->setFrame(QRectF(rectCenter_.x() - width / 2, rectFrame_.y(), width, rectFrame_.height()));
    for (ui::View *v : group)
        postrow::moveX(v, v->x() - left);
}

void WeiboCellSimple::showRank(bool on, int row) {
    rankImageView_->setHidden(!on);
    rankLabel_->setHidden(!on);
    if (!on)
        return;
    if (row >= 0 && row < 3) {
        rankImageView_->setImage(ui::Image::named(QStringLiteral("weibo_rank%1").arg(row + 1)));
        rankLabel_->setHidden(true);
    } else {
        rankImageView_->setImage(ui::Image::named(QStringLiteral("weibo_rank")));
        rankLabel_->setText(QString::number(row + 1));
    }
}

void WeiboCellSimple::albumClicked(ui::Control *sender) {
    if (WeiboCellDelegate *d = weiboCellDelegate())
        d->weiboCellAlbumClicked(nullptr, sender);
}

void WeiboCellSimple::faceClicked(ui::Control *sender) {
    auto *face = qobject_cast<UIAsyncImageView *>(sender);
    if (!face || !face->customObject)
        return;
    if (WeiboCellDelegate *d = weiboCellDelegate())
        d->weiboCellFaceClicked(nullptr, sender);
}
