/*
 * Carries out what the user does with the post being played: liking it, following or messaging its
 * author, opening a user's page or the post's screen, and sharing it. A like changes the page at
 * once and sends a heart through three chained animation steps. Sharing starts in showShareView,
 * whose menu items carry a tag that clickAction turns into a message to QQ or WeChat or into the
 * app's own repost composer. Actions that need the source post give up without one. Screens are
 * pushed from the page's root controller where there is one of the right type.
 */
#include "PlayerPostActions.h"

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
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "iVelum.h"

#include <QBuffer>
#include <QPointer>
#include <cmath>

// Shows the like before the server has answered: the count, the heart and the disabled button
// change now, and likePending_ marks the like as still open. A work already in likedDict_, looked
// up by fcid, gets a toast and no request.
void PlayerPostActions::onFavButtonClick() {
    const auto source = page_.sourcePost();
    if (!source) {
        logIfMask4("onFavButtonClick Not Weibo");
        return;
    }
    if (page_.likedDict_ && page_.likedDict_->contains(source->fcid())) {
        page_.toast(QStringLiteral("您已经喜欢过了"));
        page_.event(QStringLiteral("favourite_button_click"), QStringLiteral("have_faved"));
        return;
    }
    // The earlier request is cancelled before its object is replaced, so that it does not go on
    // beside the like.
    if (page_.weiboAPI_)
        page_.weiboAPI_->cancelRequest();
    page_.weiboAPI_ = RequestObj::makeShared<WeiBo>();
    page_.weiboAPI_->setTid(source->tid());
    page_.weiboAPI_->setFcid(source->fcid());
    page_.doAction(PlayerViewController::kLikeRequest);
    page_.likePending_ = true;
    // Counts up from the text on screen: "12" becomes "13", while text that is not a plain number
    // reads as 0 and becomes "1".
    page_.favNumberLabel_->setText(QString::number(page_.favNumberLabel_->text().toInt() + 1));
    firstAnimation();
    page_.favButton_->setEnabled(false);
    page_.event(QStringLiteral("favourite_button_click"), QStringLiteral("success"));
}

// First of three steps, each started by the end of the one before: the heart grows to the middle
// of the page, resetView shrinks it back to the button, and disappearAnimation removes it.
void PlayerPostActions::firstAnimation() {
    const ui::Image image = ui::Image::named(QStringLiteral("player_favanimation.png"));
    QSizeF size = image.size();
    if (size.isEmpty())
        size = QSizeF(30, 30);
    // A heart still in flight is used again instead of adding a second one.
    if (!page_.m_viewFocus) {
        // The button's position is relative to the control view, so both offsets are added: a
        // control view at (0, 400) with the button at (20, 10) starts the heart at (20, 410). The
        // frame is kept for the way back in resetView.
        page_.heartStart_ = QRectF(QPointF(page_.playControlView_->x() + page_.favButton_->x(), page_.playControlView_->y() + page_.favButton_->y()), size);
        auto *heart = new ui::ImageView(page_.heartStart_);
        heart->setImage(image);
        // Lets touches through to the controls the heart passes over.
        heart->setUserInteractionEnabled(false);
        page_.view()->addSubview(heart);
        page_.m_viewFocus = heart;
    }
    page_.m_viewFocus->setAlpha(0);
    QPointer<PlayerViewController> self(&page_);
    const QPointF centre = page_.view()->bounds().center();
    ui::View::animate(
        0.5, 0, ui::AnimationOptionCurveEaseIn,
        [self, size, centre] {
            if (!self || !self->m_viewFocus)
                return;
            self->m_viewFocus->setAlpha(1);
            QRectF grown(QPointF(), size * 2.5);
            grown.moveCenter(centre);
            self->m_viewFocus->setFrame(grown);
        },
        [self](bool) {
            if (self)
                self->actions_->resetView();
        });
}

void PlayerPostActions::resetView() {
    if (!page_.hasViews())
        return;
    QPointer<PlayerViewController> self(&page_);
    ui::View::animate(
        0.5,
        [self] {
            if (!self || !self->m_viewFocus)
                return;
            self->m_viewFocus->setFrame(self->heartStart_);
            self->m_viewFocus->setAlpha(0);
            self->favButton_->setImage(ui::Image::named(QStringLiteral("player_fav.png")));
        },
        [self](bool) {
            if (self)
                self->disappearAnimation();
        });
}

void PlayerPostActions::disappearAnimation() {
    if (page_.m_viewFocus)
        page_.m_viewFocus->removeFromSuperviewAndDelete();
    // Clearing the pointer makes firstAnimation build a new heart for the next like.
    page_.m_viewFocus = nullptr;
}

// One button with two uses: for an author already followed it opens a chat, otherwise it sends the
// follow request.
void PlayerPostActions::onFocusBtnClicked() {
    const auto post = page_.currentPost();
    const auto source = PlayerViewController::sourceOf(post);
    Session *session = Session::sharedSession();
    auto *container = qobject_cast<KBaseViewController *>(page_.rootViewController());
    // A uid of "0" counts as no author, just like an empty one.
    if (!source || source->uid() == QLatin1String("0") || source->uid().isEmpty())
        return;
    // A guest is sent to the login screen; the tap is not repeated after that and has to be made
    // again.
    if (session->isAnonymous()) {
        if (container)
            container->pushLoginView();
        return;
    }
    if (post->isMe())
        return;
    if (page_.m_isFollowed) {
        KBaseViewController *chat = ScreenFactory::create(
            QStringLiteral("NewChatViewController"),
            fnd::Value{{"privateMessageFromID", source->uid()}, {"userName", source->nickname()}});
        KBaseViewController::lastPushed = chat;
        common::pushView(container ? static_cast<ui::ViewController *>(container) : &page_, chat);
        return;
    }
    common::showActivityIndicator(&page_);
    page_.doAction(PlayerViewController::kFollowRequest);
}

// Tag 2 stands for the user who combined the work, any other tag for the source post's author. If
// that user is missing no page opens, but the click is still logged, for example as
// PlayerVC_userHead_2.
void PlayerPostActions::onHeadClick(int tag) {
    const auto post = page_.currentPost();
    if (!post)
        return;
    const auto target = tag == 2 ? post->combinedBy() : PlayerViewController::sourceOf(post);
    auto *container = qobject_cast<KBaseViewController *>(page_.rootViewController());
    if (target && container)
        container->pushUserZoneViewWithUid(target->uid());
    page_.event(QStringLiteral("headClick"), QStringLiteral("%1_%2").arg(QStringLiteral("PlayerVC_userHead")).arg(tag));
}

void PlayerPostActions::commentOrForward(int tag) {
    if (tag == 1) {
        const auto post = page_.currentPost();
        auto *detail = new UserInfoViewController;
        detail->setWeibo(post.get());
        KBaseViewController::lastPushed = detail;
        common::pushView(page_.rootViewController() ? page_.rootViewController() : &page_, detail);
    } else if (tag == 2) {
        showShareView();
    }
}

void PlayerPostActions::showShareView() {
    QList<UIMenuBarItem *> items;
    for (const WorkShare::Target &target : WorkShare::targets(page_.isVideoWeibo())) {
        QPointer<PlayerViewController> self(&page_);
        // The closure needs its own copy of the tag, because the target is gone once the loop has
        // ended.
        const int tag = target.tag;
        auto *item = new UIMenuBarItem(target.title, &page_, ui::Image::named(target.image), [self, tag](ui::Control *) {
            if (self)
                self->clickAction(tag);
        });
        if (item->containView())
            item->containView()->setTag(tag);
        items << item;
    }
    // An open menu is dismissed before its pointer is replaced, or it would stay on screen with
    // nothing here left to close it.
    if (page_.menuBar_)
        page_.menuBar_->dismiss();
    page_.menuBar_ = new UIMenuBar(QRectF(0, 0, page_.view()->width(), 0), items);
    page_.menuBar_->show();
}

void PlayerPostActions::uninstallTips(const QString &text) { page_.toast(text); }

// Turns the menu tag into a platform. QQ and WeChat need their app installed and otherwise give a
// hint; any other platform goes to the composer, which needs a logged-in user.
void PlayerPostActions::clickAction(int tag) {
    const auto source = page_.sourcePost();
    auto *container = qobject_cast<KBaseViewController *>(page_.rootViewController());
    auto dismiss = [this] {
        if (page_.menuBar_)
            page_.menuBar_->dismiss();
    };
    if (!source) {
        dismiss();
        return;
    }
    const int platform = WorkShare::platformOf(tag);
    const QString nickname = source->nickname();
    const QString title = nickname + QStringLiteral(" - ") + source->song_name();
    SNSContent templates;
    QPointer<PlayerViewController> self(&page_);
    // Shows the hint half a second later, when the dismiss() at the end has already been called.
    // The page may close in that time, so it is checked again.
    auto later = [this, self](const QString &text) {
        fnd::afterDelay(&page_, 0.5, [self, text] {
            if (self)
                self->uninstallTips(text);
        });
    };
    if (platform == SNSPlatformQQ) {
        if (SNSCenter::isQQInstalled()) {
            const QString link = WorkShare::shareLink(templates, QStringLiteral("qq.fanchang.url"), source->fcid(), platform);
            logIfMask4("playUrl description %s", link.toUtf8().constData());
            const QString message = QStringLiteral("%1: \n%2 ( #Sonvela# 制作)").arg(source->real_content(), link);
            page_.snsCenter_->sendMessage(SNSPlatformQQ, message,
                                    QStringLiteral("%1 演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）").arg(nickname), title,
                                    page_.shareImage_, QStringLiteral("%1&sns=qqsso").arg(source->cover_url_data()), QString(),
                                    link, 257);
            // The log type is 0 for QQ and 1 for WeChat. It is sent once the message has been
            // handed over and does not show that the user finished sharing.
            sendThirdPlathomSNSLogWithTid(source->tid(), 0);
        } else {
            later(QStringLiteral("您还没有安装QQ"));
        }
    } else if (platform == SNSPlatformWeChat) {
        if (SNSCenter::isWXAppInstalled()) {
            // The scene picks the link's key path and also goes along as the last argument of
            // sendMessage, so the link and the destination belong together.
            const int scene = WorkShare::sceneOf(tag);
            const QString link = WorkShare::shareLink(templates, WorkShare::weChatKeyPath(scene), source->fcid(), platform);
            logIfMask4("playUrl description %s", link.toUtf8().constData());
            page_.snsCenter_->sendMessage(SNSPlatformWeChat, source->real_content(), QString(), title, page_.shareImage_,
                                    QStringLiteral("%1&sns=weixin").arg(source->cover_url_data()), link, link, scene);
            sendThirdPlathomSNSLogWithTid(source->tid(), 1);
        } else {
            later(QStringLiteral("您还没有安装微信"));
        }
    } else {
        if (Session::sharedSession()->isAnonymous()) {
            if (container) {
                // Logging in leads back to this container if it still exists. The repost is not
                // resumed; the user picks it from the menu again.
                QPointer<KBaseViewController> back(container);
                container->pushLoginView([back] {
                    if (back)
                        common::popToSelf(back);
                });
            }
            // This branch returns early and so has to close the menu itself.
            dismiss();
            return;
        }
        fnd::Value setup{{"nib", QString("PostMessageView")},
                         {"title", QString("转发歌曲")},
                         {"type", 1},
                         {"weiboId", source->tid()},
                         {"fcid", source->fcid()}};
        setup.set("outsideWeibo", source->toDict());
        // Exactly one of the two switches is set: tag 5 gives NOEnable, any other tag that gets
        // here gives sinaWeiboEnable.
        if (tag == 5)
            setup.set("NOEnable", true);
        else
            setup.set("sinaWeiboEnable", true);
        KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
        composer->setTitle(QStringLiteral("转发歌曲"));
        KBaseViewController::lastPushed = composer;
        common::pushView(container ? static_cast<ui::ViewController *>(container) : &page_, composer);
    }
    dismiss();
}

void PlayerPostActions::sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType) {
    if (!page_.thirdPlathomSnSLog_)
        page_.thirdPlathomSnSLog_ = std::make_unique<ThirdPlatformSnsLog>();
    // The logger is made on the first share and kept, but the session is handed over each time, so
    // a later share is not tied to the session of the first.
    page_.thirdPlathomSnSLog_->allocContext(Session::sharedSession());
    page_.thirdPlathomSnSLog_->sendThirdPlathomSNSLogWithTid(tid, snsType);
}
