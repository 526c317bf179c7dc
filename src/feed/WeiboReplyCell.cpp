/*
 * Lays out one row of the comment list and refills it as the row is reused. The constructor builds
 * each view once at template size and stores the template's heights and offsets. The list then
 * sets the texts, the two growth values and the answered mark, and last calls cell4ForWeibo, which
 * derives positions from the stored numbers and the growths, not from what the previous fill left
 * behind. A touch on the face goes back through the cell delegate.
 */
#include "WeiboReplyCell.h"

#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "PostRowText.h"
#include "StringDate.h"
#include "UIAsyncImageView.h"
#include "WeiBo.h"
#include "WeiboCellDelegate.h"

using postrow::moveY;
using postrow::resizeH;

WeiboReplyCell::WeiboReplyCell(const QString &reuseIdentifier) : WeiboWorkCell(reuseIdentifier) {
    setFrame(QRectF(0, 0, 320, kTemplateHeight));
    buildTemplate();
}

WeiboReplyCell::~WeiboReplyCell() = default;

// H = 170: the top part (face, name, time, one line of text) is 85 high, the origin block starts
// at 78 with the recording block (82) below it; a text-only origin block is 42 high, so such a row
// is 132.
void WeiboReplyCell::buildTemplate() {
    ui::View *c = contentView();
    c->setFrame(QRectF(0, 0, 320, kTemplateHeight));
    const QColor grey(140, 140, 140), dark(60, 60, 60), nameColor(46, 112, 176);
    // The white background is 170 - 82 = 88 high, the row without its recording block. Fills add
    // the height of the block they show to it.
    allBackground_ = new ui::ImageView(QRectF(0, 0, 320, kTemplateHeight - 82));
    allBackground_->setBackgroundColor(Qt::white);
    c->addSubview(allBackground_);
    face_ = new UIAsyncImageView(QRectF(10, 10, 36, 36));
    face_->setImageLoadStype(128);
    c->addSubview(face_);
    nickName_ = postrow::addLabel(c, QRectF(54, 12, 150, 20), 13, nameColor);
    replyTime_ = postrow::addLabel(c, QRectF(210, 12, 100, 20), 11, grey);
    replyTime_->setTextAlignment(ui::TextAlignment::Right);
    replyed_ = postrow::addLabel(c, QRectF(250, 32, 60, 16), 11, QColor(233, 84, 107));
    replyed_->setText(QStringLiteral("已回复"));
    replyed_->setTextAlignment(ui::TextAlignment::Right);
    repleyText_ = postrow::addLabel(c, QRectF(54, 48, 256, 22), 14, dark);
    repleyText_->setNumberOfLines(0);

    originView_ = new ui::View(QRectF(54, 78, 256, 82));
    c->addSubview(originView_);
    // Added first, so the bubble lies behind songView_ and commentOnly_. Those two share the same
    // corner, and a fill that shows originView_ hides one of them.
    originBackground_ = new ui::ImageView(QRectF(0, 0, 256, 82));
    originBackground_->setBackgroundColor(QColor(244, 245, 247));
    originBackground_->layer()->setCornerRadius(6);
    originView_->addSubview(originBackground_);
    songView_ = new ui::View(QRectF(0, 0, 256, 82));
    originView_->addSubview(songView_);
    albumPic_ = new UIAsyncImageView(QRectF(8, 9, 64, 64));
    songView_->addSubview(albumPic_);
    videoFlag_ = addVideoFlag(songView_, QRectF(46, 51, 24, 20));
    songName_ = postrow::addLabel(songView_, QRectF(82, 14, 166, 22), 14, dark);
    songCreateTime_ = postrow::addLabel(songView_, QRectF(82, 44, 166, 18), 11, grey);
    commentOnly_ = new ui::View(QRectF(0, 0, 256, 42));
    originView_->addSubview(commentOnly_);
    commentText_ = postrow::addLabel(commentOnly_, QRectF(8, 10, 240, 22), 13, grey);
    commentText_->setNumberOfLines(0);

    // The geometry is read back from the views just built, so a changed frame above carries into
    // the fills. It has to be read here, before a fill resizes anything.
    backgroundH_ = allBackground_->height();
    replyTextH_ = repleyText_->height();
    originY_ = originView_->y();
    songH_ = songView_->height();
    commentOnlyH_ = commentOnly_->height();
    commentTextH_ = commentText_->height();
    face_->addTarget(this, &WeiboReplyCell::asyUserHeadClicked, ui::ControlEventTouchUpInside);
}

// The list must call this for each row, because cell4ForWeibo doesn't touch the mark and a reused
// cell would keep the one from its last row.
void WeiboReplyCell::setAnswered(bool answered) { replyed_->setHidden(!answered); }

// Expects setContent, setCommentOrigin and both growth setters to have run for this row. A null
// post leaves the cell as it was. The choice between work, text and nothing must match
// heightForWeibo in the list, or the content won't fit the row.
void WeiboReplyCell::cell4ForWeibo(WeiBo *post, const ui::IndexPath &) {
    if (!post)
        return;
    WeiBo &w = *post;
    // Negative growths count as 0, so a label never gets smaller than in the template.
    const int dr = std::max(0, detalReplyText_), dc = std::max(0, detalCommentText_);
    face_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
    face_->LoadImage(w.face());
    // asyUserHeadClicked does nothing without this object.
    face_->customObject = post;
    nickName_->setText(w.nickname());
    replyTime_->setText(w.addtime().isEmpty() ? QString() : date::dateStringSinceNow(w.addtime()));
    repleyText_->setText(content());
    resizeH(repleyText_, replyTextH_ + dr);
    // Undoes the hiding done by an earlier row that answered nothing.
    originView_->setHidden(false);
    const ui::Image background = postrow::decoration(QStringLiteral("weibo_background")).stretchable(5, 5);
    const ui::Image bubble = postrow::decoration(QStringLiteral("weibo_origin_background_bubble")).stretchable(50, 11);
    // Only the work branch sets this again, so a text row doesn't keep the previous row's work on
    // the picture.
    albumPic_->customObject = nullptr;
    // The work shown in the bubble: the row's own (the list plays it from the sheet), else the
    // answered post's. Every field is set for this row, so a reused cell shows nothing of the
    // row it drew before.
    const auto origin = w.replyTo();
    // The row's own recording wins over the one it answers. The answered post's recording counts
    // only while the row isn't marked deleted; a deleted row without its own recording falls to
    // the text branch.
    WeiBo *shownWork = w.hasSong() ? post : (origin && origin->hasSong() && !w.isDeleted() ? origin.get() : nullptr);
    if (shownWork) {
        WeiBo &o = *shownWork;
        videoFlag_->setHidden(!o.isVideo());
        // A text row may have left the bubble at another height, for example 42, so it goes back
        // to the 82 of the recording block.
        resizeH(originBackground_, songH_);
        songView_->setHidden(false);
        commentOnly_->setHidden(true);
        albumPic_->setImage(ui::Image::named(QStringLiteral("avatar_default")));
        albumPic_->LoadImage(o.hasCover() ? o.cover_url() : o.face());
        albumPic_->customObject = shownWork;
        songCreateTime_->setText(o.addtime().isEmpty() ? QString() : date::dateStringSinceNow(o.addtime()));
        songName_->setText(o.song_name());
        // With a reply that grows by 36, the background is 36 + 88 + 82 = 206 high and the origin
        // block moves from 78 to 114.
        resizeH(allBackground_, dr + backgroundH_ + songH_);
        moveY(originView_, originY_ + dr);
        resizeH(originView_, songH_);
    } else if (origin || w.isDeleted()) {
        songView_->setHidden(true);
        commentOnly_->setHidden(false);
        commentText_->setText(commentOrigin_);
        // The label, its container, the bubble and the row background all grow by the same dc.
        // With dc = 18 the container goes from 42 to 60, and the next lines take that height from
        // it.
        resizeH(commentText_, commentTextH_ + dc);
        resizeH(commentOnly_, commentOnlyH_ + dc);
        moveY(originView_, originY_ + dr);
        resizeH(originView_, commentOnly_->height());
        resizeH(originBackground_, commentOnly_->height());
        resizeH(allBackground_, dr + backgroundH_ + commentOnly_->height());
    } else {
        resizeH(allBackground_, dr + backgroundH_);
        originView_->setHidden(true);
    }
    allBackground_->setImage(background);
    originBackground_->setImage(bubble);
}

void WeiboReplyCell::asyUserHeadClicked(ui::Control *sender) {
    // The cast gives null for a sender of another type, which ends the call along with a face that
    // has no object yet.
    auto *f = qobject_cast<UIAsyncImageView *>(sender);
    if (!f || !f->customObject)
        return;
    if (WeiboCellDelegate *d = weiboCellDelegate())
        d->weiboCellFaceClicked(this, f);
}
