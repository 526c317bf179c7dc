// What the zone's tiles and buttons open.

#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "BlackList.h"
#include "Button.h"
#include "Gift.h"
#include "Image.h"
#include "ImageView.h"
#include "JQPhotoScrollViewController.h"
#include "Notification.h"
#include "Screen.h"
#include "PhotoAlbum.h"
#include "PhotoViewController.h"
#include "Room.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "StringCustom.h"
#include "UIAsyncImageView.h"
#include "Window.h"
#include "ZoneText.h"

using namespace userzone;

// ---- actions ----

void UserDetailViewController::onNewsButtonClick(ui::View *sender) {
    // The more, message and money buttons share this handler and are told apart by pointer. The
    // more button leads to the login page for an anonymous viewer, to the level web page for the
    // owner, and to the black list sheet for anyone else.
    if (sender == moreButton) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
        } else if (isOwnAccount()) {
            KBaseViewController *page = ScreenFactory::create(
                QStringLiteral("WebViewController"), fnd::Value{{"nib", QString("WebView")}, {"url", m_account->copy()->getLevelWebViewUrl()}});
            page->setTitle(QStringLiteral("等级"));
            push(page);
        } else {
            showActionSheetViewBlackList();
        }
    } else if (sender == photosButton) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
        } else if (!isOwnAccount()) {
            // The chat page needs both the other user's id and his name, taken from the account
            // this zone shows.
            SVTallyxLog::mcEvent(3, QStringLiteral("private_message_click"), QStringLiteral("send_private_message"));
            push(ScreenFactory::create(QStringLiteral("NewChatViewController"),
                                       fnd::Value{{"privateMessageFromID", m_account->uid()}, {"userName", m_account->nickName()}}));
        }
    } else if (sender == moneyBtn) {
        appLog(QStringLiteral("进入账户界面"));
        push(ScreenFactory::create(QStringLiteral("RechargeViewController"), fnd::Value{{"nib", QString("RechargeViewController")}}));
    }
}

void UserDetailViewController::showBalance(std::int64_t coins) {
    // The button is made in buildHeader. A balance that comes before it exists is not drawn here,
    // but buildHeader draws the account's stored balance itself.
    if (moneyBtn)
        moneyBtn->setTitle(QStringLiteral("  %1").arg(custom::moneyFormat(coins)));
}

void UserDetailViewController::sendGetBalance() {
    // One Gift object is made on first use and kept, because its status changes arrive after this
    // method has returned.
    if (!gift_)
        gift_ = std::make_unique<Gift>();
    // The answer can come after the zone is closed. The guarded pointer turns null then, and the
    // callback stops before touching members.
    QPointer<UserDetailViewController> self(this);
    // The observer is attached before the request is sent, so no status change of this request is
    // missed.
    gift_->initWithObserverContext(this, &kBalanceContext, [self](const fnd::KeyChange &c) {
        const int status = statusOf(c);
        // Statuses other than 3 and 4 are ignored. 4 is handled as a failure, which is logged and
        // leaves the old balance on the button; 3 goes on to read the new balance.
        if (!self || !self->gift_ || (status != 3 && status != 4))
            return;
        if (status == 4) {
            appLog(QStringLiteral("balance failed: %1").arg(self->gift_->error().code()));
            return;
        }
        // The account is updated as well as the button, so a later drawing from the account shows
        // the same number. Without an account the button still gets it.
        if (self->m_account)
            self->m_account->setBalance(self->gift_->balance);
        self->showBalance(self->gift_->balance);
    });
    gift_->SendGetMyBalance();
}

// Tells whether a count tile may open its list, and shows the toast itself when it may not, so
// callers just stop on false. Without an account it returns false silently.
bool UserDetailViewController::checkHaveChangeToPush(ui::View *sender) {
    if (!m_account)
        return false;
    QString count, key;
    if (sender == asyncVFans) {
        count = m_account->fansCount();
        key = QStringLiteral("Fan Count Is Zero");
    } else if (sender == asyncVFavourites) {
        count = m_account->favoriteCount();
        key = QStringLiteral("Favorite Count Is Zero");
    } else if (sender == asyncVFollowes) {
        count = m_account->followCount();
        key = QStringLiteral("Follow Count Is Zero");
    } else if (sender == asyncVLikeMe) {
        count = m_account->likedCount();
        key = QStringLiteral("Like Count Is Zero");
    } else {
        // A view that isn't one of the four count tiles has no count to check and may open.
        return true;
    }
    // The counts are strings. toLongLong gives 0 for an empty or non-numeric one, so \"12\" opens
    // the list while \"\" and \"0\" both end in the toast.
    if (count.toLongLong() > 0)
        return true;
    ZoneText::toast(ZoneText::localized(key));
    return false;
}

// Shared handler of the follow button, the head image and the tiles made by makeTile. The account
// check at the top covers the calls below that read m_account without testing it, such as getFans,
// openAlbum and openRoom.
void UserDetailViewController::onFocus(ui::View *sender) {
    if (!m_account)
        return;
    if (sender == focusButton) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
            return;
        }
        // Nobody can follow himself, so a tap in the own account's zone ends here, before the
        // activity indicator is shown.
        if (isOwnAccount())
            return;
        common::showActivityIndicator(this);
        // A user on the viewer's black list is taken off it first, in the same tap that follows or
        // unfollows him.
        if (m_blackList && m_blackList->inMyBlackList)
            delBlackList();
        // The choice rests on the last known relationship. The flag is read here and not changed,
        // so it is not this branch that flips the button.
        if (!m_isFollowed) {
            SVTallyxLog::mcEvent(3, QStringLiteral("follow_click"), QStringLiteral("follow_someone"));
            doAction(ContextFollow);
        } else {
            SVTallyxLog::mcEvent(3, QStringLiteral("unfollow_click"), QStringLiteral("unfollow_someone"));
            doAction(ContextUnfollow);
        }
        return;
    }
    if (sender == userDetailHeadView) {
        // The tab bar goes away before the big card opens over the zone; onHeadViewButtonClicked
        // brings it back when the card closes.
        common::hideTabBar(this, true);
        imageClicked();
    } else if (sender == asyncVFans) {
        if (checkHaveChangeToPush(sender)) {
            SVTallyxLog::mcEvent(3, QStringLiteral("fans_click"), QStringLiteral("enter_fans_list"));
            getFans();
        }
    } else if (sender == asyncVFollowes) {
        if (checkHaveChangeToPush(sender)) {
            SVTallyxLog::mcEvent(3, QStringLiteral("follow_click"), QStringLiteral("enter_follow_list"));
            getFollowers();
        }
    } else if (sender == asyncVPhotoes) {
        openAlbum();
    } else if (sender == asyncVHechang) {
        const QString invites = m_account->inviteCount();
        // An empty count is treated like \"0\". The toast differs between the own zone and another
        // user's, as it speaks to or about the user.
        if (invites.isEmpty() || invites == QLatin1String("0")) {
            ZoneText::toast(ZoneText::localized(isMyZone_ ? QStringLiteral("You Not Have Hechang Invited")
                                                          : QStringLiteral("User Not Have Hechang Invited")));
            return;
        }
        SVTallyxLog::mcEvent(3, QStringLiteral("hechang_click"), QStringLiteral("enter_hechang_list"));
        onHeChangClick();
    } else if (sender == asyncVLikeMe) {
        // The gift list opens whatever the like count: a user may have gifts and no likes.
        appLog(QStringLiteral("礼物点击"));
        push(ScreenFactory::create(QStringLiteral("GiftViewController"), fnd::Value{{"nib", QString("GiftViewController")}, {"giftUserId", m_account->uid()}}));
    } else if (sender == asyncVFavourites) {
        if (checkHaveChangeToPush(sender)) {
            SVTallyxLog::mcEvent(3, QStringLiteral("favourite_click"), QStringLiteral("enter_favourite_list"));
            getFavorite();
        }
    } else if (sender == asyRoom) {
        openRoom();
    }
}

// The fans list opens from the fans button whatever the count (the tile checks it first).
void UserDetailViewController::getFans() { openPeopleList(0, QStringLiteral("Fans")); }

void UserDetailViewController::getFollowers() { openPeopleList(1, QStringLiteral("Followers")); }

// The people list of this zone's user: `type` 0 his fans, 1 those he follows.
void UserDetailViewController::openPeopleList(int type, const QString &titleKey) {
    // The title is looked up once and used twice, in the page's parameters and on the page itself.
    // m_account must be set, since its uid is read without a check; onFocus makes sure of that for
    // the tiles.
    const QString title = ZoneText::localized(titleKey);
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("UserTotalRankingViewController"),
        fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"title", title},
                   {"userList", fnd::Value{{"user_id", m_account->uid()}, {"type", type}}}});
    list->setTitle(title);
    push(list);
}

void UserDetailViewController::getPost() {
    // Posts, favourites and chorus invitations open the same page class; the \"list\" value
    // selects which of them it shows, and the uid says whose.
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                                      fnd::Value{{"nib", QString("WeiboTableView")}, {"list", QString("postList")}, {"uid", m_account->uid()}});
    list->setTitle(ZoneText::localized(QStringLiteral("Posted Message")));
    push(list);
}

void UserDetailViewController::getFavorite() {
    // The own zone asks for a different list name and gets a different title; the uid is passed in
    // both cases.
    const bool own = isMyZone_;
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("WeiboTableViewController"),
        fnd::Value{{"nib", QString("WeiboTableView")}, {"list", own ? QString("myFavoriteList") : QString("favoriteList")}, {"uid", m_account->uid()}});
    list->setTitle(ZoneText::localized(own ? QStringLiteral("My Favorite") : QStringLiteral("Ta's Favorite")));
    push(list);
}

void UserDetailViewController::onHeChangClick() {
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                                      fnd::Value{{"nib", QString("WeiboTableView")}, {"list", QString("heChangList")}, {"uid", m_account->uid()}});
    list->setTitle(QStringLiteral("Ta的合唱邀请"));
    push(list);
}

void UserDetailViewController::openAlbum() {
    // Decided by the pictures actually held in photos_, not by the account's picture count that
    // the tile's caption shows. A missing array is treated like an empty one.
    if (!photos_ || photos_->isEmpty()) {
        ZoneText::toast(ZoneText::localized(QStringLiteral("User Not Have Photos")));
        return;
    }
    SVTallyxLog::mcEvent(3, QStringLiteral("photo_click"), QStringLiteral("enter_photo_list"));
    auto *album = new PhotoViewController;
    // Both conditions must hold: the zone was opened as the own one and its account is the
    // signed-in user's.
    album->setIsMe(isMyZone_ && isOwnAccount());
    // Twelve pictures give the title \"12张\".
    album->setTitleName(QStringLiteral("%1张").arg(photos_->count()));
    album->setImagesArray(photos_);
    // The zone disappears under the album and, appearing again when it closes, shows its tab bar.
    PhotoViewController::present(this, album);
}

void UserDetailViewController::openRoom() {
    const std::shared_ptr<Room> room = m_account->room();
    // A room object alone isn't enough: one with an empty rid counts as no room, for the owner and
    // for visitors.
    const bool hasRoom = room && !room->rid.isEmpty();
    if (isOwnAccount()) {
        if (!hasRoom) {
            KBaseViewController *manage = ScreenFactory::create(QStringLiteral("ManageRoomViewController"),
                                                                fnd::Value{{"nib", QString("ManageRoomViewController")}, {"isCreateNewRoom", true}});
            // The action runs later, when the room form reports back, and the zone may be gone by
            // then.
            QPointer<UserDetailViewController> self(this);
            manage->setAction([self] {
                if (!self || !self->m_account)
                    return;
                // The room form saves the new room on the session's account; the zone's own copy
                // takes it from there before entering.
                Account *signedIn = Session::sharedSession()->account();
                // Nothing needs copying when the zone's account and the session's are the same
                // object. If the session's account has no room, the zone keeps the one it had.
                if (signedIn && signedIn != self->m_account.get() && signedIn->room())
                    self->m_account->setRoom(signedIn->room());
                const std::shared_ptr<Room> made = self->m_account->room();
                // Entering needs a room id, so a form that ends without a new room leaves the user
                // in the zone.
                if (made && !made->rid.isEmpty())
                    self->pushVideoLivingRoom(made->toDict());
            });
            push(manage);
        } else {
            pushVideoLivingRoom(room->toDict());
        }
        appLog(QStringLiteral("进入本人房间"));
        return;
    }
    // A visitor can't open a room for someone else, so he gets an alert where the owner gets the
    // creation form.
    if (!hasRoom) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("本人尚未开通房间, 请去其他地方转转"), nullptr, QStringLiteral("确定"));
        alert->show();
        return;
    }
    pushVideoLivingRoom(room->toDict());
    appLog(QStringLiteral("进入他人房间"));
}

void UserDetailViewController::imageClicked() {
    // In the own zone a tap on the head is for changing the picture, which needs a signed-in user;
    // in another user's zone it opens the big card.
    if (isMyZone_) {
        if (signedInUserIsAnonymous()) {
            pushLoginView();
            return;
        }
        uploadPhotoType = 0;
        showActionSheetView();
        return;
    }
    showInfoImage();
}

void UserDetailViewController::showActionSheetView() {
    auto *sheet = new ui::ActionSheet(QString(), this, ZoneText::localized(QStringLiteral("Cancel")), ZoneText::localized(QStringLiteral("PhoLibray")),
                                      {ZoneText::localized(QStringLiteral("Canmera")), ZoneText::localized(QStringLiteral("Check Original Image"))});
    // The tag identifies this sheet, since the zone passes itself as the delegate and shows other
    // sheets too.
    sheet->setTag(kPhotoSheetTag);
    // The sheet goes over the whole window when there is a key window, else over the zone's own
    // view.
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void UserDetailViewController::pushRecentLikeUserZone(const std::shared_ptr<Account> &account) {
    if (!account)
        return;
    // A new zone is pushed on top of this one, so going back returns to the user shown before.
    auto *zone = new UserDetailViewController;
    zone->setAccount(account);
    zone->setTitle(ZoneText::localized(QStringLiteral("User Zone")));
    push(zone);
}

void UserDetailViewController::onRefresh() {
    // Refused just when the account is anonymous and also has no real id. An anonymous account
    // with an id such as \"57\" is refreshed, and so is a zone that has no account yet.
    if (m_account && m_account->isAnonymous() && (m_account->uid().isEmpty() || m_account->uid() == QLatin1String("0"))) {
        ZoneText::toast(QStringLiteral("匿名用户不能操作"));
        return;
    }
    refresh();
}

void UserDetailViewController::onImageClick(ui::Control *sender) {
    auto *face = qobject_cast<UIAsyncImageView *>(sender);
    // A face in the likers row may carry no account. Then the cast yields null and the tap does
    // nothing.
    auto *liker = face ? qobject_cast<Account *>(face->customObject.data()) : nullptr;
    // The new zone gets a copy, so it doesn't work on the object that the face holds.
    if (liker)
        pushRecentLikeUserZone(liker->copy());
}

void UserDetailViewController::onRemindViewClicked() {
    appLog(QStringLiteral("提醒view点击"));
    QPointer<UserDetailViewController> self(this);
    // Both the view and the zone are guarded separately, because either can be deleted during the
    // one second fade.
    QPointer<ui::View> remind(remindView);
    ui::View::animate(1.0, [remind] { if (remind) remind->setAlpha(0); }, [self, remind](bool) {
        if (remind) {
            // Hiding comes before the alpha is restored, so the view doesn't flash up again. With
            // alpha back at 1, a later setHidden(false) is enough to show it.
            remind->setHidden(true);
            remind->setAlpha(1);
        }
        if (!self || !self->m_account)
            return;
        self->push(ScreenFactory::create(QStringLiteral("GiftViewController"),
                                         fnd::Value{{"nib", QString("GiftViewController")}, {"giftUserId", self->m_account->uid()}}));
        // The new gift count is cleared after the gift list has been pushed. If the zone was
        // closed during the fade, neither happens and the count stays.
        Notification::sharedNotification()->clearFromFromNewGiftCount();
    });
}
