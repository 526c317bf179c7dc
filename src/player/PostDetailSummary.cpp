/*
 * Fills the strip under the post header with five cells and keeps it in step with the shown post.
 * A tap goes through the page to onButtonClick(), which acts at once or sends a request through
 * doAction(). Answers come back through an observer into statusChanged(), which stores the result
 * on the page and redraws the affected cell. build() has to run first, since updateView(),
 * showCounts() and statusChanged() do nothing while the page has no summary view. The page holds
 * the state, so a model or label here can vanish between two calls.
 */
#include "PostDetailSummary.h"

#include "UserInfoViewController.h"

#include "Account.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ContextError.h"
#include "ImageView.h"
#include "Label.h"
#include "Photo.h"
#include "PhotoList.h"
#include "PostDetailActions.h"
#include "PostDetailViews.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "iVelum.h"

#include <QPointer>

#include <algorithm>

using namespace postdetail;
using Kind = UserInfoViewController::SummaryRequest;
using Tag = UserInfoViewController::SummaryButton;

// Hangs the strip in head1_, so the post header must already exist. The width is shared equally:
// at 320 each cell is 64 wide and the album cell starts at 256.
void PostDetailSummary::build(double w) {
    UserInfoViewController &p = page_;
    p.summaryView_ = new ui::View(QRectF(0, kHeaderHeight, w, kSummaryHeight));
    p.summaryView_->setBackgroundColor(QColor(248, 248, 248));
    p.head1_->addSubview(p.summaryView_);
    const double cell = w / 5;
    const ui::Font font = ui::Font::systemFontOfSize(12);
    const QColor grey(90, 90, 90);
    auto cellButton = [&](int index) {
        auto *b = new ui::Button(QRectF(index * cell, 0, cell, kSummaryHeight));
        p.summaryView_->addSubview(b);
        return b;
    };
    // The label covers part of its button, so it gives up touches; otherwise a tap on the text
    // would not reach the button.
    auto centred = [&](ui::Button *b, double y, double h) {
        ui::Label *l = label(b, QRectF(0, y, b->width(), h), font, grey);
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setUserInteractionEnabled(false);
        return l;
    };
    // Follow (with the author's fans), favourite, comment, forward, then the album.
    for (int tag = Tag::FollowButton; tag <= Tag::ForwardButton; ++tag) {
        // Tags start at 1 and array slots at 0, so the follow button sits in slot 0 and the
        // forward button in slot 3. button() relies on the same shift.
        ui::Button *b = cellButton(tag - 1);
        b->setTag(tag);
        b->addTarget(&p, &UserInfoViewController::onBottomButtonClick, ui::ControlEventTouchUpInside);
        p.summaryButtons_[tag - 1] = b;
    }
    followLabel_ = centred(p.summaryButtons_[0], 12, 20);
    followLabel_->setText(QStringLiteral("关注"));
    p.focusonNumberLabel_ = centred(p.summaryButtons_[0], 12, 20);
    // An empty count centres the word alone until the fan count is known. This needs both labels
    // and the follow button in place, so it comes after them.
    showFans(QString());
    p.favNumberLabel_ = centred(p.summaryButtons_[1], 12, 20);
    p.commentNumberLabel_ = centred(p.summaryButtons_[2], 12, 20);
    p.forwardNumberLabel_ = centred(p.summaryButtons_[3], 12, 20);
    // The album cell has no tag and no slot in summaryButtons_, so button() cannot find it and its
    // tap bypasses onButtonClick().
    p.albumButton_ = cellButton(4);
    QPointer<UserInfoViewController> self(&p);
    p.albumButton_->addTarget(&p, [self](ui::Control *) {
        if (self)
            self->openAlbum();
    }, ui::ControlEventTouchUpInside);
    // "相册" and the album's photo count on one line, as "收藏0" beside it.
    p.photoNumberLabel_ = centred(p.albumButton_, 12, 20);
    showPhotoCount();
}

// An empty photoNumber_ leaves the bare word, while "12" gives "相册12".
void PostDetailSummary::showPhotoCount() {
    if (page_.photoNumberLabel_)
        page_.photoNumberLabel_->setText(QStringLiteral("相册%1").arg(page_.photoNumber_));
}

// Checks the range before indexing, so a tag outside the four buttons gives null. The result is
// also null once the page has cleared its outlets, so callers test it.
ui::Button *PostDetailSummary::button(int tag) const {
    return tag >= Tag::FollowButton && tag <= Tag::ForwardButton ? page_.summaryButtons_[tag - 1] : nullptr;
}

// Draws what the post already carries, then asks for the rest; each answer redraws its own cell
// later.
void PostDetailSummary::updateView() {
    UserInfoViewController &p = page_;
    WeiBo *shown = p.shownPost();
    if (!shown || !p.summaryView_)
        return;
    // A guest has no follow relation to ask about, so that request is left out.
    if (!anonymous())
        doAction(int(Kind::Relation));
    showCounts();
    // The author's photo count comes with the author's album; a page moved to another author's
    // post shows no count until the new author's album has come.
    if (shown->uid() != photosOf_) {
        // Remembering the author here means a second update for the same author keeps the count on
        // screen while the photos are fetched again.
        photosOf_ = shown->uid();
        p.photoNumber_.clear();
    }
    showPhotoCount();
    doAction(int(Kind::Photos));
    // A fan count that came with the post saves the profile request.
    if (!shown->fansCount().isEmpty())
        showFans(shown->fansCount());
    else
        doAction(int(Kind::Profile));
    showFollowState();
}

void PostDetailSummary::showCounts() {
    UserInfoViewController &p = page_;
    WeiBo *shown = p.shownPost();
    if (!shown || !p.summaryView_)
        return;
    // The favourite count is text, and toInt() turns an empty or non-numeric one into 0, so the
    // cell reads "收藏0".
    p.favNumberLabel_->setText(QStringLiteral("收藏%1").arg(shown->favoriteCount().toInt()));
    p.commentNumberLabel_->setText(QStringLiteral("评论%1").arg(shown->replys()));
    p.forwardNumberLabel_->setText(QStringLiteral("转发%1").arg(shown->forwards()));
}

// Starts one request for the shown post's author. The kind travels with the observer, so
// statusChanged() knows which question an answer belongs to.
void PostDetailSummary::doAction(int kindValue) {
    UserInfoViewController &p = page_;
    const Kind kind = Kind(kindValue);
    WeiBo *shown = p.shownPost();
    if (!shown)
        return;
    // Handled before the author check because rereading the post needs no uid.
    if (kind == Kind::PostReread) {
        p.showWeibo();
        return;
    }
    const QString uid = shown->uid();
    // An empty uid or "0" names no author, so nothing is sent.
    if (uid.isEmpty() || uid == QLatin1String("0"))
        return;
    Session *session = Session::sharedSession();
    static int contexts[6];
    // Each kind uses the address of its own array element as its context; the int stored there is
    // not read. A new kind needs the array to stay large enough for its value.
    void *context = &contexts[kindValue];
    // Every request gets a model of its own: an answer for an earlier author dies with the model
    // it was sent on, and the observation never outlives the page.
    QPointer<UserInfoViewController> self(&p);
    // Captures the page weakly and reaches this object through it, because the page owns both.
    auto observe = [self, kindValue](const fnd::KeyChange &c) {
        if (self)
            self->summary_->statusChanged(kindValue, int(c.newValue.toInt64()));
    };
    switch (kind) {
    case Kind::Relation:
    case Kind::Follow:
    case Kind::Unfollow:
        // The three relation kinds share one slot, so starting one replaces the model of the one
        // before it. The observer is attached before the request goes out so that no status change
        // is missed.
        p.relation_ = std::make_unique<UserRelation>();
        p.relation_->initWithObserverContext(&p, context, observe);
        if (kind == Kind::Relation)
            p.relation_->getRelationShipWithMe(session, uid);
        else if (kind == Kind::Follow)
            p.relation_->followSomeOne(session, uid);
        else
            p.relation_->unfollowSomeOne(session, uid);
        return;
    case Kind::Profile:
        p.account_ = std::make_unique<Account>();
        p.account_->setUid(uid);
        // The uid and action are set before refresh(), which takes no author argument of its own.
        p.account_->setAction(1);
        p.account_->initWithObserverContext(&p, context, observe);
        p.account_->refresh(session);
        return;
    case Kind::Photos:
        p.photoList_ = std::make_unique<PhotoList>();
        p.photoList_->setUid(uid);
        p.photoList_->initWithObserverContext(&p, context, observe);
        p.photoList_->refresh();
        return;
    case Kind::PostReread:
        return;
    }
}

// Acts on two statuses: 3 takes the result from the model, 4 leaves the old state in place. Other
// values are passed over, as is an answer that comes after the views have gone.
void PostDetailSummary::statusChanged(int kindValue, int status) {
    UserInfoViewController &p = page_;
    if ((status != 3 && status != 4) || !p.summaryView_)
        return;
    switch (Kind(kindValue)) {
    case Kind::Relation:
        // After status 4 the last known state stays and is simply drawn again.
        if (status == 3 && p.relation_)
            p.isFollowed_ = p.relation_->follow;
        showFollowState();
        return;
    case Kind::Follow:
    case Kind::Unfollow:
        // The indicator begun in onButtonClick() ends on both outcomes, before the new state is
        // drawn.
        p.actions_->endIndicator(button(Tag::FollowButton));
        // The new state follows from which request succeeded, not from a field of the answer: a
        // finished Follow sets true, a finished Unfollow false.
        if (status == 3)
            p.isFollowed_ = Kind(kindValue) == Kind::Follow;
        else
            iVelum::makeText(ContextError::errorString(p.relation_ ? p.relation_->error().code() : 0))->show();
        showFollowState();
        return;
    case Kind::Profile:
        // A profile without a fan count leaves the cell as it is rather than blanking it.
        if (status == 3 && p.account_ && !p.account_->fansCount().isEmpty())
            showFans(p.account_->fansCount());
        return;
    case Kind::Photos:
        if (status != 3 || !p.photoList_)
            return;
        // The list is replaced, not extended, so repeated requests do not pile up duplicates. A
        // missing list counts as empty and shows "相册0".
        p.photos_.clear();
        for (const Photo &photo : p.photoList_->bimages().value_or(QList<Photo>()))
            p.photos_.push_back(photo.url());
        p.photoNumber_ = QString::number(p.photos_.size());
        showPhotoCount();
        return;
    case Kind::PostReread:
        return;
    }
}

void PostDetailSummary::showFans(const QString &count) {
    // "关注" and the count on one line, centred together in the cell as "收藏0" is beside it; a
    // count too long for the cell is cut rather than pushed under the word.
    UserInfoViewController &p = page_;
    ui::Label *fans = p.focusonNumberLabel_;
    ui::Button *cell = button(Tag::FollowButton);
    // clearOutlets() nulls the fan label but not followLabel_, which belongs to this object, so
    // the fan label must be tested before followLabel_ is used.
    if (!fans || !followLabel_ || !cell)
        return;
    fans->setText(count);
    const double y = followLabel_->frame().y(), h = followLabel_->frame().height();
    const double wordWidth = followLabel_->sizeThatFits(QSizeF(cell->width(), h)).width();
    // In a 64-wide cell with a 24-wide word, a count of 30 fits: left is 5 and the count starts at
    // 29. A count of 50 is cut to 40, left becomes 0 and the pair fills the cell.
    const double countWidth =
        count.isEmpty() ? 0 : std::min(fans->sizeThatFits(QSizeF(cell->width(), h)).width(), cell->width() - wordWidth);
    const double left = std::max(0.0, (cell->width() - wordWidth - countWidth) / 2);
    followLabel_->setFrame(QRectF(left, y, wordWidth, h));
    fans->setFrame(QRectF(left + wordWidth, y, countWidth, h));
}

void PostDetailSummary::showFollowState() {
    // The cell carries its own "关注" and fan count; the player page's follow picture (a whole
    // "+ 关注" button) drawn behind them covered both, so the state shows as the cell's selection.
    if (ui::Button *follow = button(Tag::FollowButton))
        follow->setSelected(page_.isFollowed_);
}

void PostDetailSummary::onButtonClick(ui::Control *sender) {
    UserInfoViewController &p = page_;
    auto *pressed = qobject_cast<ui::Button *>(sender);
    if (!pressed)
        return;
    const int tag = pressed->tag();
    if (anonymous()) {
        iVelum::makeText(anonymousText())->show();
        // After login the same tap is replayed through the page, so the user need not press again.
        // Page and button are both held weakly because either may be gone by then, and the replay
        // passes the guest check again.
        QPointer<UserInfoViewController> self(&p);
        QPointer<ui::Button> again(pressed);
        p.pushLoginView([self, again] {
            if (!self)
                return;
            common::popToSelf(self, false);
            if (again)
                self->onBottomButtonClick(again);
        });
        return;
    }
    // w is the post the page was opened on, shown may be its origin. The author and favourite
    // checks use shown; the deletion checks below use w.
    WeiBo *w = p.weibo_.data();
    WeiBo *shown = p.shownPost();
    if (!w || !shown)
        return;
    // A temporary account, built only to ask whether the author is the signed-in user.
    Account author;
    author.setUid(shown->uid());
    author.checkAndSetName(shown->username());
    switch (tag) {
    case Tag::FollowButton:
        if (author.isMe()) {
            iVelum::makeText(QStringLiteral("您不能关注自己"))->show();
            return;
        }
        // Shown until statusChanged() ends it, so the button looks busy while the request runs.
        p.actions_->beginIndicator(pressed);
        doAction(int(p.isFollowed_ ? Kind::Unfollow : Kind::Follow));
        return;
    case Tag::FavouriteButton:
        if (isFavourited(shown->tid())) {
            iVelum::makeText(QStringLiteral("您已经收藏了"))->show();
            return;
        }
        // The heart starts at once and does not wait for the favourite request to succeed.
        firstAnimation();
        p.actions_->sendFavourite(false, {});
        return;
    case Tag::CommentButton:
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能评论"))->show();
            return;
        }
        // Ended by the page's viewWillAppear() when the user comes back from the composer.
        p.actions_->beginIndicator(pressed);
        p.commentAnimation();
        return;
    case Tag::ForwardButton:
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能分享"))->show();
            return;
        }
        p.actions_->openComposer(1, QString(), true);
        return;
    default:
        return;
    }
}

// The heart grows from the favourite button to the middle of the page, then shrinks back.
void PostDetailSummary::firstAnimation() {
    UserInfoViewController &p = page_;
    ui::Button *fav = p.favButton();
    if (!fav || !fav->superview())
        return;
    const ui::Image image = ui::Image::named(QStringLiteral("player_fav.png"));
    // Without the picture a 24 by 24 frame keeps the animation's geometry valid.
    const QSizeF size = image.isNull() ? QSizeF(24, 24) : image.size();
    // An existing heart is reused, so quick repeated calls do not stack several views.
    if (!p.viewFocus_) {
        // The button's y counts from its superview, so the superview's y is added before the heart
        // is placed in the page's view.
        auto *focus = new ui::ImageView(QRectF(QPointF(fav->x(), fav->y() + fav->superview()->y()), size));
        focus->setImage(image);
        focus->setUserInteractionEnabled(false);
        p.view()->addSubview(focus);
        p.viewFocus_ = focus;
    }
    QPointer<ui::View> focus = p.viewFocus_;
    QPointer<UserInfoViewController> self(&p);
    focus->setAlpha(0);
    const QPointF centre = p.view()->bounds().center();
    ui::View::animate(
        0.5, 0, ui::AnimationOptionCurveEaseIn,
        [focus, size, centre] {
            if (!focus)
                return;
            focus->setAlpha(1);
            // A 24 by 24 heart grows to 60 by 60 and is placed 30 left of and above the centre,
            // which keeps it centred.
            const QSizeF big = size * 2.5;
            focus->setFrame(QRectF(centre - QPointF(big.width() / 2, big.height() / 2), big));
        },
        [self](bool) {
            if (self)
                self->resetView();
        });
}

void PostDetailSummary::resetView() {
    UserInfoViewController &p = page_;
    ui::Button *fav = p.favButton();
    QPointer<ui::View> focus = p.viewFocus_;
    // With no button to return to, the heart is removed at once instead of being left in the
    // middle of the page.
    if (!focus || !fav || !fav->superview()) {
        disappearAnimation();
        return;
    }
    auto *heart = qobject_cast<ui::ImageView *>(focus.data());
    // Takes the size from the heart's own image, so it shrinks to the size it started with.
    const QSizeF size = heart && !heart->image().isNull() ? heart->image().size() : QSizeF(24, 24);
    const QRectF home(QPointF(fav->x(), fav->y() + fav->superview()->y()), size);
    QPointer<UserInfoViewController> self(&p);
    ui::View::animate(
        0.5, 0, ui::AnimationOptionCurveEaseIn,
        [focus, home] {
            if (!focus)
                return;
            focus->setAlpha(0);
            focus->setFrame(home);
        },
        [self](bool) {
            if (self)
                self->disappearAnimation();
        });
}

// Last step of the animation and also its early way out; calling it with no heart on screen is
// harmless.
void PostDetailSummary::disappearAnimation() {
    if (page_.viewFocus_)
        page_.viewFocus_->removeFromSuperviewAndDelete();
    page_.viewFocus_ = nullptr;
}
