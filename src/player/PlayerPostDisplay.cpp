/*
 * Fills the player page with the current item's singer, counts, chorus partner, texts and photos,
 * and sends the page's requests for them. Nothing is kept here beyond a reference to the page: the
 * labels, request objects and flags are the page's own fields. A request goes out through
 * doAction, its observer hands the status to onRequestStatus, and that updates the same views that
 * updateView filled from stored data. The user block is laid out top down: UpdateUserInfoView
 * picks singleView or chorusView, which measures its text and passes the resulting bottom edge to
 * layoutListenLine. Replies can arrive late, so they are compared with the shown work, or dropped
 * with the request object they belonged to.
 */
#include "PlayerPostDisplay.h"

#include "PlayerViewController.h"

#include "AccompanyDownload.h"
#include "Account.h"
#include "ActivityIndicatorView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "CustomUIActionSheet.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "Label.h"
#include "LikedTable.h"
#include "LyricScrollView.h"
#include "NotificationCenter.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SVTallyxLog.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScreenRootView.h"
#include "ScrollView.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "SongQueue.h"
#include "StringDate.h"
#include "StringFrame.h"
#include "StudioText.h"
#include "TapGestureRecognizer.h"
#include "ThirdPlatformSnsLog.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "UserInfoViewController.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "iVelum.h"

#include <QBuffer>
#include <QPointer>
#include <cmath>

namespace {

// Width of the text on one line at the label's own height and font, so the label must have both
// before this is asked. Rounded up: a frame a fraction of a point too narrow could cut the last
// character.
double textWidth(ui::Label *label, const QString &text) {
    return std::ceil(frame::getStringWidthWithHeight(text, label->height(), label->font().qfont()));
}

}  // namespace

// Two posts are in play: the item being played, and the source that sourceOf derives from it.
// Face, counts and liked state come from the source, the chorus partner from the played item.
void PlayerPostDisplay::updateView() {
    const auto post = page_.currentPost();
    const auto source = PlayerViewController::sourceOf(post);
    if (source) {
        page_.singerInfoView_->setHidden(false);
        page_.headView_->setHidden(false);
        page_.userHeadImageView_->setHidden(false);
        page_.userCircleImageView_->setHidden(false);
        page_.userHeadImageView_->LoadImage(source->face());
        // Counts are strings and may be empty, which is shown as "0". These are the stored values;
        // the counts request further down replaces them when its reply arrives.
        page_.favNumberLabel_->setText(source->likedCount().isEmpty() ? QStringLiteral("0") : source->likedCount());
        page_.commentNumberLabel_->setText(source->replys().isEmpty() ? QStringLiteral("0") : source->replys());
        // Likes are looked up by fcid, the same key that onRequestStatus adds after a successful
        // like.
        const bool liked = page_.likedDict_ && page_.likedDict_->contains(source->fcid());
        page_.favButton_->setImage(ui::Image::named(liked ? QStringLiteral("player_fav.png") : QStringLiteral("player_disfav.png")));

        // The chorus flag is set when either post says so. The partner's picture needs more: an
        // item that is still an open invitation (invited but not together) shows none, even if the
        // flag is set.
        page_.isInvite_ = source->isInvited() || source->isTogether() || post->isTogether();
        const bool ownInvitation = post->isInvited() && !post->isTogether();
        if (page_.isInvite_ && !ownInvitation && post->combinedBy()) {
            page_.combinHeadImageView_->setHidden(false);
            page_.combyCricleImageView_->setHidden(false);
            page_.combinHeadImageView_->LoadImage(post->combinedBy()->face());
        } else {
            page_.combinHeadImageView_->setHidden(true);
            page_.combyCricleImageView_->setHidden(true);
        }
        // Counts as deleted only for a finished chorus: an invitation is excluded first, and a
        // source without a partner gives false instead of being read through null.
        page_.isDeleted_ = page_.isInvite_ && !source->isInvited() && source->combinedBy() && source->combinedBy()->isDeleted();
        loadShareImage(source.get());
        doAction(PlayerViewController::kCountsRequest);
    } else {
        // Without a source the singer's views are hidden, not emptied, and both flags are reset so
        // that nothing from the previous item carries over.
        page_.singerInfoView_->setHidden(true);
        page_.headView_->setHidden(true);
        page_.isInvite_ = false;
        page_.isDeleted_ = false;
    }
    // Runs with or without a source, since the accompaniment details and the download belong to
    // the item and not to its singer block.
    page_.getBanzouDetail();
    page_.linkDownloader();
}

// Prepares the picture used for sharing. A reply has its cover taken from the post it answers;
// another post uses its own.
void PlayerPostDisplay::loadShareImage(WeiBo *post) {
    WeiBo *cover = post->replyTo() ? post->replyTo().get() : post;
    page_.shareImage_ = QImage();
    if (page_.shareWeixinImageView_)
        page_.shareWeixinImageView_->deleteLater();
    // A view of its own, outside the page's tree: it only fetches the picture.
    auto *loader = new UIAsyncImageView(QRectF(0, 0, 100, 100));
    // The page becomes the parent, so a loader that is still waiting goes away with the page. The
    // previous loader was released just before, which leaves one at a time.
    loader->setParent(&page_);
    page_.shareWeixinImageView_ = loader;
    // The default picture stands in until the download is done. It also stays after a failure,
    // because the error callback does nothing and a picture that can't be decoded is not stored.
    page_.shareImage_ = ui::Image::named(QStringLiteral("defaultImage")).qimage();
    QPointer<PlayerViewController> self(&page_);
    QPointer<UIAsyncImageView> guard(loader);
    loader->LoadImage(
        QStringLiteral("%1&sns=weixin").arg(cover->cover_url_data()),
        [self, guard](const ui::Image &image) {
            // The callback may run after the page has gone or after a newer item has started its
            // own loader. Comparing with the page's current loader keeps an old cover from
            // replacing the new one.
            if (!self || !guard || self->shareWeixinImageView_ != guard)
                return;
            // The picture is passed through JPEG at half quality, so the stored share image is the
            // compressed form and not the one downloaded.
            const QByteArray jpeg = image.jpegData(0.5);
            QImage decoded;
            if (decoded.loadFromData(jpeg, "JPEG"))
                self->shareImage_ = decoded;
        },
        [](const ImageError &) {});
}

void PlayerPostDisplay::UpdateUserInfoView() {
    const auto source = page_.sourcePost();
    if (!source)
        return;
    page_.userInfoHead1_->LoadImage(source->face());
    page_.userInfoNickname1_->setText(source->nickname());
    // Measured before the name is resized, so that the gender icon can be put back at the same
    // distance from the name's new right edge.
    const double gap = page_.userInfoGender1_->x() - page_.userInfoNickname1_->frame().right();
    // The name may grow only until the icon and 10 points of space still fit before the follow
    // button. With the button at 250, an icon 12 wide and the name starting at 60, the limit is
    // 250 - 12 - 10 - 60 = 168; a shorter name takes just its own width.
    const double maxWidth = page_.uesrInfoFocusBtn_->x() - page_.userInfoGender1_->width() - 10 - page_.userInfoNickname1_->x();
    QRectF nick = page_.userInfoNickname1_->frame();
    nick.setWidth(std::max(0.0, std::min(textWidth(page_.userInfoNickname1_, source->nickname()), maxWidth)));
    page_.userInfoNickname1_->setFrame(nick);
    QRectF gender = page_.userInfoGender1_->frame();
    // At least 4 points are kept between name and icon, also when the measured gap was smaller or
    // negative because the two overlapped.
    gender.moveLeft(nick.right() + std::max(4.0, gap));
    page_.userInfoGender1_->setFrame(gender);
    page_.userInfoGender1_->setImage(ui::Image::named(source->isMale() ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
    if (!source->level().isEmpty())
        page_.userInfoLevel1_->LoadImage(source->getLevelImage(0));
    // The verified and the level block exclude each other, so both are set in each branch: a
    // reused page would otherwise keep the one from the previous singer.
    if (source->isAuthAccount()) {
        page_.userInfoV_->setHidden(false);
        page_.userInfoNotV_->setHidden(true);
        page_.userInfoVContent_->setText(source->auth());
    } else {
        page_.userInfoV_->setHidden(true);
        page_.userInfoNotV_->setHidden(false);
        page_.userInfoLevelCount_->setText(QStringLiteral("%1级").arg(source->level()));
        page_.userInfoLevelName_->setText(source->levelName());
    }
    // Chorus is tested first because a chorus also has a song and would match the single branch as
    // well.
    if (source->hasSong() && source->isTogether()) {
        if (!source->combinedBy()->isDeleted())
            chorusView(source.get());
    } else if (source->hasSong()) {
        singleView(source.get());
    }
}

// Layout for a work by one singer: the text's height decides the block's height, and its bottom
// edge decides where the listen line goes.
void PlayerPostDisplay::singleView(WeiBo *post) {
    page_.userInfoWeiboView1_->setHidden(false);
    page_.userInfoWeiboView2_->setHidden(true);
    // The follow button is hidden on the user's own work, as nobody follows themselves.
    page_.uesrInfoFocusBtn_->setHidden(post->uid() == Session::sharedSession()->account()->uid());
    page_.userInfoWeiboLabel1_->setText(post->real_content());
    QRectF label = page_.userInfoWeiboLabel1_->frame();
    label.setHeight(frame::getStringHeightWithWidth(post->real_content(), label.width(), page_.userInfoWeiboLabel1_->font().qfont()));
    page_.userInfoWeiboLabel1_->setFrame(label);
    QRectF block = page_.userInfoWeiboView1_->frame();
    block.setHeight(label.bottom() + 4);
    page_.userInfoWeiboView1_->setFrame(block);
    // The frames are nested, so their tops are added up to get the text's bottom edge in the
    // scrolling content's coordinates. With tops of 200, 60 and 5 and a text 35 high, this is 300.
    const double height = page_.playerUserInfoView_->y() + block.y() + label.y() + label.height();
    page_.playerContentView_->setContentSize(QSizeF(page_.view()->width(), height));
    layoutListenLine(height);
}

// Layout for a chorus: the partner's face, name and text are shown in the second block. The post
// must have a partner, because it is read without a check here.
void PlayerPostDisplay::chorusView(WeiBo *post) {
    page_.userInfoWeiboView1_->setHidden(true);
    page_.userInfoWeiboView2_->setHidden(false);
    page_.userInfoWeiboView2_->setUserInteractionEnabled(true);
    page_.uesrInfoFocusBtn_->setHidden(post->uid() == Session::sharedSession()->account()->uid());
    const auto partner = post->combinedBy();
    page_.userInfoWeiboView2Head_->LoadImage(partner->face());
    page_.userInfoWeiboView2NickName_->setText(partner->nickname());
    // Taken before the name's frame changes, for the same reason as the gap beside the gender
    // icon.
    const double tagGap = page_.userInfoWeiboView2Yaoqing_->x() - page_.userInfoWeiboView2NickName_->frame().right();
    QRectF nick = page_.userInfoWeiboView2NickName_->frame();
    // Keeps the tag inside the block however long the name is. In a block 300 wide, with the name
    // at 50, a gap of 6 and a tag 40 wide, the name gets at most 204, and the tag then ends
    // exactly at 300.
    const double maxWidth = page_.userInfoWeiboView2_->width() - nick.x() - std::max(4.0, tagGap) - page_.userInfoWeiboView2Yaoqing_->width();
    nick.setWidth(std::max(0.0, std::min(textWidth(page_.userInfoWeiboView2NickName_, partner->nickname()), maxWidth)));
    page_.userInfoWeiboView2NickName_->setFrame(nick);
    QRectF tag = page_.userInfoWeiboView2Yaoqing_->frame();
    tag.moveLeft(nick.right() + std::max(4.0, tagGap));
    page_.userInfoWeiboView2Yaoqing_->setFrame(tag);
    page_.userInfoWeiboView2Content_->setText(partner->real_content());
    QRectF text = page_.userInfoWeiboView2Content_->frame();
    text.setHeight(frame::getStringHeightWithWidth(partner->real_content(), text.width(), page_.userInfoWeiboView2Content_->font().qfont()));
    page_.userInfoWeiboView2Content_->setFrame(text);
    QRectF block = page_.userInfoWeiboView2_->frame();
    block.setHeight(text.bottom() + 6);
    page_.userInfoWeiboView2_->setFrame(block);
    const double height = page_.playerUserInfoView_->y() + block.y() + text.y() + text.height();
    layoutListenLine(height);
    QRectF info = page_.playerUserInfoView_->frame();
    info.setHeight(info.height() + 45);
    page_.playerUserInfoView_->setFrame(info);
}

// Places the line with the listen count and the post's age under the text. The height is the
// text's bottom edge in the scrolling content's coordinates, as both callers compute it.
void PlayerPostDisplay::layoutListenLine(double height) {
    const auto source = page_.sourcePost();
    if (!source)
        return;
    QRectF line = page_.userInfoListenAndCreateTime_->frame();
    // The line lives inside the user block, so the block's own top is subtracted. With a height of
    // 300 and the block at 200, the line's top is 105 within the block, which is 305 in the
    // content.
    line.moveTop(height + 5 - page_.playerUserInfoView_->y());
    page_.userInfoListenAndCreateTime_->setFrame(line);
    const QString age = date::dateStringSinceNow(source->addtime());
    page_.userInfoListenCreateTime_->setText(age);
    const double ageWidth = textWidth(page_.userInfoListenCreateTime_, age);
    page_.userInfoListenCreateTime_->setFrame(QRectF(line.width() - 10 - ageWidth, 0, ageWidth, line.height()));
    const QString listen = QStringLiteral("收听  %1").arg(source->listenedCount().isEmpty() ? QStringLiteral("0") : source->listenedCount());
    page_.userInfoListenContent_->setText(listen);
    QRectF listenFrame = page_.userInfoListenContent_->frame();
    // The listen text ends at least 5 points before the age. With the age at 250 and the text
    // starting at 10, it gets at most 235; the outer limit keeps the width from going negative.
    listenFrame.setWidth(std::max(0.0, std::min(textWidth(page_.userInfoListenContent_, listen),
                                                page_.userInfoListenCreateTime_->x() - 5 - listenFrame.x())));
    page_.userInfoListenContent_->setFrame(listenFrame);
    QRectF info = page_.playerUserInfoView_->frame();
    // The block grows when the line would stick out below it, and otherwise keeps its height.
    info.setHeight(std::max(info.height(), line.bottom()));
    page_.playerUserInfoView_->setFrame(info);
    page_.userInfoView_->setFrame(QRectF(0, 0, info.width(), info.height()));
    page_.playerContentView_->setContentSize(QSizeF(page_.view()->width(), height + 5 + line.height()));
}

void PlayerPostDisplay::showCounts(const WeiBo &fresh) {
    // A like still on its way was already counted on screen; fresh counts keep it.
    int liked = fresh.likedCount().toInt();
    // The request's tid is compared too, so a pending like for another work adds nothing here. If
    // the server says 7 while this like is under way, 8 is shown.
    if (page_.likePending_ && page_.weiboAPI_ && page_.weiboAPI_->tid() == fresh.tid())
        ++liked;
    // Once the like has succeeded nothing is pending, but the server may still answer with an
    // older count. The floor is the number on screen at that moment: with a floor of 8, a reply of
    // 7 still shows 8 and a reply of 9 shows 9.
    if (fresh.tid() == page_.likedTid_)
        liked = std::max(liked, page_.likedFloor_);
    page_.favNumberLabel_->setText(QString::number(liked));
    page_.commentNumberLabel_->setText(fresh.replys().isEmpty() ? QStringLiteral("0") : fresh.replys());
}

void PlayerPostDisplay::takeCounts(const fnd::Value &counts) {
    const auto post = page_.currentPost();
    // The order matters: the counts are written into the post before the views are checked, so a
    // page without views still has them when updateView runs later.
    if (!post || !WeiBoCounts::apply(counts, *post) || !page_.hasViews())
        return;
    const auto source = PlayerViewController::sourceOf(post);
    // The labels show the source's counts, so an announcement with another tid may update the post
    // but leaves the labels alone.
    if (source && source->tid() == counts.QVMStringForKey(QStringLiteral("tid")))
        showCounts(*source);
}

// Starts the request of the given kind. A kind that lacks what it needs, such as a user id, a tid
// or a login, returns without sending and without a message.
void PlayerPostDisplay::doAction(int kind) {
    QPointer<PlayerViewController> self(&page_);
    // The observer holds the page weakly, so a status that comes after the page has gone is
    // dropped. The kind is captured because the reply handler has nothing else to tell requests
    // apart.
    auto observe = [self, kind](const fnd::KeyChange &c) {
        if (self)
            self->display_->onRequestStatus(kind, PlayerViewController::statusOf(c));
    };
    static int contexts[8];
    // Only the address is used, as an identity for the observer; static storage keeps it valid
    // after this call. The mask keeps the index within the eight entries.
    void *context = &contexts[kind & 7];
    Session *session = Session::sharedSession();
    switch (kind) {
    case PlayerViewController::kAlbumRequest: {
        QString uid, fcid;
        // The shown work's singer comes first. Without a source the logged-in user's own album is
        // used, and an anonymous session has none to ask for.
        if (const auto source = page_.sourcePost()) {
            uid = source->uid();
            fcid = source->fcid();
        } else if (!session->isAnonymous()) {
            uid = session->account()->uid();
        }
        if (uid.isEmpty())
            return;
        // The album of an earlier item must not land on this one: its request goes with it.
        showPhotoCount(0);
        // Replacing the object drops the previous request. The button was hidden just before, so
        // the old count isn't offered while the new album loads.
        page_.m_photoList = std::make_unique<PhotoList>();
        page_.m_photoList->setUid(uid);
        page_.m_photoList->initWithObserverContext(&page_, context, observe);
        if (!fcid.isEmpty())
            page_.m_photoList->refreshByFcid(fcid);
        else
            page_.m_photoList->refresh();
        return;
    }
    case PlayerViewController::kCountsRequest: {
        const auto source = page_.sourcePost();
        if (!source || source->tid().isEmpty())
            return;
        // The reply is read into a post of its own, so the shown one isn't overwritten; the tid
        // set here is what the reply is later checked against.
        page_.countsPost_ = std::make_unique<WeiBo>();
        page_.countsPost_->setTid(source->tid());
        page_.countsPost_->initWithObserverContext(&page_, context, observe);
        page_.countsPost_->refresh();
        return;
    }
    case PlayerViewController::kLikeRequest: {
        // Unlike the other kinds, this one uses an object that must already be filled in: its tid
        // and fcid are read again when the reply arrives.
        if (!page_.weiboAPI_)
            return;
        page_.weiboAPI_->initWithObserverContext(&page_, context, observe);
        page_.weiboAPI_->like();
        return;
    }
    case PlayerViewController::kFollowStateRequest:
    case PlayerViewController::kFollowRequest: {
        const auto source = page_.sourcePost();
        if (!source || session->isAnonymous() || source->uid() == QLatin1String("0") || source->uid().isEmpty())
            return;
        // Asking for the follow state and following share one object, so starting either replaces
        // the other if it is still waiting.
        page_.m_ur = std::make_unique<UserRelation>();
        page_.m_ur->initWithObserverContext(&page_, context, observe);
        if (kind == PlayerViewController::kFollowStateRequest)
            page_.m_ur->getRelationShipWithMe(session, source->uid());
        else
            page_.m_ur->followSomeOne(session, source->uid());
        return;
    }
    default:
        return;
    }
}

void PlayerPostDisplay::onRequestStatus(int kind, int status) {
    if (!page_.hasViews())
        return;
    // Only final states matter: 3 is treated as success and 4 as failure below, and other values
    // are ignored.
    if (status != 3 && status != 4)
        return;
    switch (kind) {
    case PlayerViewController::kAlbumRequest:
        if (!page_.m_photoList)
            return;
        if (status == 3) {
            page_.photoHasLoad_ = true;
            loadPhotos();
            showPhotoCount(page_.m_photoList->bimages() ? int(page_.m_photoList->bimages()->size()) : 0);
        } else {
            // Clearing the flag makes the next openAlbum ask again instead of opening a viewer.
            page_.photoHasLoad_ = false;
            showPhotoCount(0);
            page_.toast(ContextError::errorString(page_.m_photoList->error().code()));
        }
        return;
    case PlayerViewController::kCountsRequest:
        // A reply for a work that is no longer shown leaves the page alone.
        if (status != 3 || !page_.countsPost_ || !page_.isCurrentSource(page_.countsPost_->tid()))
            return;
        // A failed counts request is silent, since the labels already show the stored numbers.
        showCounts(*page_.countsPost_);
        return;
    case PlayerViewController::kLikeRequest: {
        if (!page_.weiboAPI_)
            return;
        // Cleared on either outcome and before the count is used again; left set, it would make
        // showCounts add the like a second time.
        page_.likePending_ = false;
        const bool shown = page_.isCurrentSource(page_.weiboAPI_->tid());
        if (status == 3) {
            // The like is remembered even if the user has moved on to another work, while the
            // label and the floor change only if the liked one is still shown.
            if (page_.likedDict_)
                page_.likedDict_->add(page_.weiboAPI_->fcid());
            if (shown) {
                page_.likedTid_ = page_.weiboAPI_->tid();
                // The label already includes this like, so its number is the lowest that later
                // replies may show.
                page_.likedFloor_ = page_.favNumberLabel_->text().toInt();
            }
            page_.favButton_->setEnabled(true);
            page_.event(QStringLiteral("favourite_button_click"), QStringLiteral("success"));
        } else {
            page_.disappearAnimation();
            if (shown) {
                // Takes back the like that was counted in advance, never going below zero, and
                // only on the work it was counted for.
                page_.favNumberLabel_->setText(QString::number(std::max(0, page_.favNumberLabel_->text().toInt() - 1)));
                page_.favButton_->setImage(ui::Image::named(QStringLiteral("player_disfav.png")));
            }
            page_.toast(ContextError::errorString(page_.weiboAPI_->error().code()));
            page_.favButton_->setEnabled(true);
        }
        return;
    }
    case PlayerViewController::kFollowStateRequest:
    case PlayerViewController::kFollowRequest:
        // Done before the checks below, so the indicator also goes away on a failure.
        common::hideActvityIndicator(&page_);
        if (!page_.m_ur)
            return;
        if (status == 4) {
            page_.toast(ContextError::errorString(page_.m_ur->error().code()));
            return;
        }
        // A successful follow means followed without asking again; for the state request the
        // answer is read from the reply.
        page_.m_isFollowed = kind == PlayerViewController::kFollowRequest ? true : page_.m_ur->follow;
        if (page_.m_isFollowed) {
            page_.uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_private@2x")));
            page_.uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_private_clicked@2x")), ui::ControlStateHighlighted);
        } else {
            page_.uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_focus@2x")));
            page_.uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_focus_clicked@2x")), ui::ControlStateHighlighted);
        }
        return;
    default:
        return;
    }
}

// Hands the album to the slideshow; a reply without a picture list is passed on as an empty list.
void PlayerPostDisplay::loadPhotos() {
    if (!page_.m_photoList)
        return;
    page_.backgroundView_->loadPhotos(page_.m_photoList->bimages().value_or(QList<Photo>()));
}

void PlayerPostDisplay::showPhotoCount(int count) {
    // No count on the picture without photos behind it: a bare "0" reads as nothing to a person.
    page_.photosNumberLabel_->setText(QString::number(count));
    page_.albumButton_->setHidden(count <= 0);
}

void PlayerPostDisplay::performTransition() { page_.backgroundView_->performTransition(); }

// Opens the viewer once an album has loaded. Before that the tap only sends the request, and its
// reply fills the slideshow and the count without opening the viewer.
void PlayerPostDisplay::openAlbum() {
    if (page_.photoHasLoad_ && page_.m_photoList) {
        const QList<Photo> big = page_.m_photoList->bimages().value_or(QList<Photo>());
        if (big.isEmpty()) {
            page_.toast(QStringLiteral("相册为空"));
            return;
        }
        KBaseViewController *viewer =
            ScreenFactory::create(QStringLiteral("PhotoViewController"), page_.m_photoList->albumScreenValues());
        KBaseViewController::lastPushed = viewer;
        ui::ViewController *presenter = page_.rootViewController() ? page_.rootViewController() : &page_;
        // The album pushes its viewer: it comes in a navigation of its own.
        presenter->presentViewController(new KNViewController(viewer), true);
    } else {
        doAction(PlayerViewController::kAlbumRequest);
    }
    page_.event(QStringLiteral("Album_click"), QStringLiteral("openAlbum"));
}

// Fades between the cover and the lyrics as the pager moves sideways; other scroll views that
// report here are ignored.
void PlayerPostDisplay::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (!page_.hasViews())
        return;
    if (scrollView != page_.LyricsScrollView_)
        return;
    const double w = page_.view()->width() > 0 ? page_.view()->width() : 320;
    // The part of the cover page still in view, held at zero once the lyrics are fully in. At a
    // width of 320 and an offset of 80 it is 240: the singer's views get 0.75, the lyrics 0.25 and
    // their backdrop 0.175, as that never goes above 0.7 of the lyrics' share.
    const double r = std::max(0.0, w - scrollView->contentOffset().x());
    page_.lybackView_->setAlpha((1 - r / w) * 0.7);
    page_.m_lyricView->setAlpha(1 - r / w);
    page_.headView_->setAlpha(r / w);
    page_.singerInfoView_->setAlpha(r / w);
}
