// The live room screen, bottom bar and menu: the bar, the room menu, reports, family, invitations, the user card and score.
#include "VideoLivingViewController.h"
#include "VideoLivingViewController-internal.h"

#include "ActionSheet.h"
#include "ActionSheetBadge.h"
#include "AlertView.h"
#include "AppLog.h"
#include "AudienceViewController.h"
#include "Button.h"
#include "Font.h"
#include "Label.h"
#include "ChatTableView.h"
#include "FeedBack.h"
#include "Image.h"
#include "LiveUser.h"
#include "ModelSupport.h"
#include "Notification.h"
#include "RQAlertPrompt.h"
#include "Room.h"
#include "RoomGiftStage.h"
#include "RoomInvitation.h"
#include "RequestObj.h"
#include "RoomMenu.h"
#include "RoomUserBar.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "ScoreShowView.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "SocketBanzou.h"
#include "SocketUser.h"
#include "UIMenuBar.h"
#include "UserHeadViewController.h"
#include "UIViewBadgeView.h"
#include "UserDefaults.h"
#include "VideoLivingSession.h"
#include "NavigationController.h"
#include "WaitMicViewController.h"
#include <QPointer>
#include <algorithm>
#include <cmath>

using namespace livingroom;

// ---------------------------------------------------------------- the face: bottom bar and menu

void VideoLivingViewController::addBottomBar() {
    ui::View *content = view();
    // The bar takes the bottom 40 points; the chat pager ends above it.
    constexpr double kBarHeight = 40;
    // The pager keeps at least 100 points of height. With its top at 300, a view 480 high puts the
    // bar at 440, while a view 420 high puts it at 400 and not at 380.
    const double top = std::max(chatScroll_->frame().top() + 100, content->bounds().height() - kBarHeight);
    QRectF chat = chatScroll_->frame();
    chat.setBottom(top);
    chatScroll_->setFrame(chat);
    // The lists have frames of their own, so they are cut to the pager's new height here; the mask
    // makes them follow its later changes.
    for (ChatTableView *list : lists_) {
        QRectF f = list->frame();
        f.setHeight(chat.height());
        list->setFrame(f);
        list->setAutoresizingMask(ui::FlexibleHeight);
    }
    chatScroll_->setAutoresizingMask(ui::FlexibleHeight);
    auto *bar = new ui::View(QRectF(0, top, 320, kBarHeight));
    // The bar keeps its height and its distance from the bottom edge when the view is resized,
    // while the pager above it takes up the difference.
    bar->setAutoresizingMask(ui::FlexibleTopMargin);
    bar->setBackgroundColor(QColor(40, 34, 52));
    content->addSubview(bar);
    const QStringList titles{QStringLiteral("聊天"), QStringLiteral("礼物"), QStringLiteral("排麦"), QStringLiteral("听众"),
                             QStringLiteral("更多"), QStringLiteral("邀请")};
    QPointer<VideoLivingViewController> self(this);
    for (int i = 0; i < 6; ++i) {
        auto *b = new ui::Button(QRectF(i * 320.0 / 6, 0, 320.0 / 6, bar->frame().height()));
        b->setTitle(titles[i]);
        b->setTitleColor(Qt::white);
        b->setFont(ui::Font::systemFontOfSize(14));
        // The tag is the index plus one, and buttomButtonPressed() and bottomButton() both count
        // on it.
        b->setTag(i + 1);
        b->addTarget(this, [self, i](ui::Control *) {
            if (self)
                self->buttomButtonPressed(i + 1);
        }, ui::ControlEventTouchUpInside);
        bar->addSubview(b);
        bottomButtons_[size_t(i)] = b;
    }
    // The fifth button, which opens the room menu, is kept under its own name because it carries
    // the badge.
    moreButton2_ = bottomButtons_[4];
}

ui::Button *VideoLivingViewController::bottomButton(int tag) const {
    return tag >= 1 && tag <= 6 ? bottomButtons_[size_t(tag - 1)] : nullptr;
}

// Gives 0 as long as there is no gift stage.
int VideoLivingViewController::freeGiftInterval() const { return giftStage_ ? giftStage_->freeGiftInterval() : 0; }

// Passing true makes the buttons usable and false disables them.
void VideoLivingViewController::forbiddenBottomButton(bool enabled) {
    // The invitations (tag 6) need no room behind them.
    for (int tag = 1; tag <= 5; ++tag)
        if (ui::Button *b = bottomButton(tag))
            b->setEnabled(enabled);
}

void VideoLivingViewController::buttomButtonPressed(int tag) {
    // Handled before the login check, so a guest can open the invitations too. The other buttons
    // send a guest to hasNotLogin().
    if (tag == 6) {
        showShareView();
        return;
    }
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    const fnd::Value push{{"type", 4}};
    switch (tag) {
    case 1:
        // Index 1 is the private chat. It needs somebody on the mic other than myself; in the
        // other cases a tip is shown and the text view stays closed.
        if (hatView_->selectIndex() == 1) {
            if (!onMicUser_ || onMicUser_->uid.isEmpty()) {
                uninstallTips(QStringLiteral("没有人在表演，请选择私聊对象"));
            } else if (onMicUser_->uid == myUid()) {
                uninstallTips(QStringLiteral("不能与自己私聊"));
            } else {
                // The recipient is set before the text view opens, so that the line is written to
                // the singer named in its prompt.
                messageToUserID_ = onMicUser_->uid;
                showTextView(QString(), QStringLiteral("悄悄地 @%1:").arg(onMicUser_->name), true);
            }
        } else {
            // Cleared for a public line, or the recipient of an earlier private one would still be
            // set.
            messageToUserID_ = QStringLiteral("");
            showTextView(QString(), QString(), false);
        }
        break;
    case 2: {
        // The gift screen opens even when nobody performs. The singer's name and song are added
        // just for a positive uid; otherwise a tip says that the mic is empty.
        fnd::Value setup{{"nib", QString("SendGiftViewController")}, {"userID", onMicUser_ ? onMicUser_->uid : QString()},
                         {"roomId", roomId()}, {"giftTimeLimit", freeGiftInterval()}};
        if (onMicUser_ && isPositiveNumber(onMicUser_->uid)) {
            setup.set(QStringLiteral("userName"), onMicUser_->name);
            setup.set(QStringLiteral("giftBanzouID"), onMicUser_->banzou ? onMicUser_->banzou->bzid : QString());
        } else {
            uninstallTips(QStringLiteral("当前麦上没有用户表演。"));
        }
        common::pushController(this, ScreenFactory::create(QStringLiteral("SendGiftViewController"), setup), push);
        break;
    }
    case 3:
    case 4: {
        const QString name = tag == 3 ? QStringLiteral("WaitMicViewController") : QStringLiteral("AudienceViewController");
        // The set-up passes the room as a dictionary, from which the panel makes its own object.
        // That object is replaced below, before the panel is pushed.
        KBaseViewController *panel = ScreenFactory::create(name, fnd::Value{{"nib", name}, {"room", videoRoom_->toDict()}});
        // The panels work on the room itself, not on the copy their set-up made: a deputy appointed
        // or removed there (or on a card they open) is the room's at once.
        if (auto *audience = qobject_cast<AudienceViewController *>(panel))
            audience->setCurrentRoom(videoRoom_);
        else if (auto *queue = qobject_cast<WaitMicViewController *>(panel))
            queue->setCurrentRoom(videoRoom_);
        common::pushController(this, panel, push);
        break;
    }
    case 5:
        showRoomMenu();
        break;
    default:
        break;
    }
}

void VideoLivingViewController::showRoomMenu() {
    const QString me = myUid();
    // The facts are collected anew each time the menu opens, so a changed role, relation or switch
    // shows in the next menu.
    RoomMenu::Facts f;
    // This comes first because the family facts below depend on it: when it is false, they do not
    // touch family_, which may be null.
    f.familyRoom = family_ && !family_->fid.isEmpty();
    // An empty uid is ruled out, since it would otherwise equal an owner field that has not been
    // filled in.
    f.familyOwner = f.familyRoom && !me.isEmpty() && family_->familyOwner == me;
    f.familyDeputy = f.familyRoom && family_->isDeputyAdmin(me);
    f.myRoom = videoRoom_->isMyRoom();
    f.allowVideo = videoRoom_->allowVideo;
    f.relation = f.familyRoom ? family_->familyRelationType : 0;
    f.showFreeGifts = VideoLivingSession::showConfigRestrictKey(0);
    f.playGiftSounds = VideoLivingSession::showConfigRestrictKey(1);
    f.applyVideoOpened = fnd::UserDefaults::standard().boolForKey(QStringLiteral("firstShowApplyVideo"));
    f.newApplications = Notification::sharedNotification()->intNewApplyFamilyCount;
    const QList<RoomMenu::Entry> entries = RoomMenu::entries(f);
    if (entries.isEmpty())
        return;
    QStringList titles;
    for (const RoomMenu::Entry &e : entries)
        titles << e.title;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(), titles);
    // Remembered so that clickedButtonAtIndex() can tell this sheet from others that report to the
    // same screen.
    menuSheet_ = sheet;
    sheet->showInView(view());
    // The titles were added in the order of the entries, so entry i is also button i.
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i].badge.isEmpty())
            sheetbadge::setButtonBadge(sheet, entries[i].badge, i);
}

ui::ActionSheet *VideoLivingViewController::menuSheet() const { return static_cast<ui::ActionSheet *>(menuSheet_.data()); }

ui::ActionSheet *VideoLivingViewController::reportSheet() const { return static_cast<ui::ActionSheet *>(reportSheet_.data()); }

void VideoLivingViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // A sheet that is neither the room menu nor the report list belongs to the base class, and so
    // does a null one.
    if (!sheet || (sheet != menuSheet() && sheet != reportSheet())) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    if (buttonIndex == sheet->cancelButtonIndex())
        return;
    // The choice is passed on by its title and not by its index, because the entries differ with
    // the role of the user and the kind of room.
    menuAction(sheet->buttonTitleAtIndex(buttonIndex));
}

// Serves both sheets, with the button's title as the key. The texts compared here must therefore
// stay the same as those on the buttons: a title that matches no branch is just logged.
void VideoLivingViewController::menuAction(const QString &title) {
    // The fixed report reasons are checked first; one of them sends the report at once, without a
    // further question.
    for (const char *reason : RoomMenu::kReportReasons)
        if (title == QString::fromUtf8(reason)) {
            reportUser(title);
            logIfMask4("clickedButtonAtIndex is %s", title.toUtf8().constData());
            return;
        }
    // Used within this call and not stored, so capturing this directly needs no guard.
    auto web = [this](const QString &url, const QString &webTitle) {
        KBaseViewController *page = ScreenFactory::create(QStringLiteral("WebViewController"), fnd::Value{{"nib", QString("WebView")}, {"url", url}});
        if (page)
            page->setTitle(webTitle);
        common::pushView(this, page);
    };
    if (title == QString::fromUtf8(RoomMenu::kOtherReason)) {
        showReportAlert();
    } else if (title == QStringLiteral("退出该家族")) {
        // Leaving has a consequence of 7 days, so it is confirmed first. The tag tells the alert's
        // handler which question was answered.
        auto *alert = new ui::AlertView(QString(), QStringLiteral("退出家族7日内不能再加入或创建家族，确认退出吗？"), this, QStringLiteral("确定"),
                                        {QStringLiteral("取消")});
        alert->setTag(kAlertQuitFamily);
        alert->show();
    } else if (title == QStringLiteral("审核中") || title == QStringLiteral("申请加入")) {
        applyFamily();
    } else if (title == QStringLiteral("家族房间设置")) {
        pushManageRoomViewController(3);
    } else if (title == QStringLiteral("家族信息") || title == QStringLiteral("房间信息")) {
        web(videoRoom_->getRoomWebViewUrl(), title);
    } else if (title == QStringLiteral("成员申请")) {
        // Opening the applications counts as having seen them: both counters go to zero and the
        // badge is removed before the screen is pushed.
        if (family_)
            family_->familyApplyCount = 0;
        Notification::sharedNotification()->intNewApplyFamilyCount = 0;
        badgeView::hideBadgeView(moreButton2_);
        common::pushView(this, ScreenFactory::create(QStringLiteral("FamilyApplyViewController"),
                                                     fnd::Value{{"currentRoom", family_ ? family_->toDictWithFamily() : fnd::Value()}}));
    } else if (title == QStringLiteral("家族成员")) {
        common::pushView(this, ScreenFactory::create(QStringLiteral("FamilyMemberViewController"),
                                                     fnd::Value{{"currentRoom", family_ ? family_->toDictWithFamily() : fnd::Value()}}));
    } else if (title == QStringLiteral("房间设置")) {
        pushManageRoomViewController(1);
    } else if (title == QStringLiteral("举报")) {
        ReportIllegalRoom();
    } else if (title == QStringLiteral("禁止显示免费礼物") || title == QStringLiteral("显示免费礼物")) {
        // Key 0 holds whether free gifts are shown and key 1, below, whether gift sounds play. The
        // comparison gives the new value: the title that offers to show them stores true, the one
        // that forbids them false.
        VideoLivingSession::configRestrictKey(0, title == QStringLiteral("显示免费礼物"));
    } else if (title == QStringLiteral("禁止播放礼物声音") || title == QStringLiteral("播放礼物声音")) {
        VideoLivingSession::configRestrictKey(1, title == QStringLiteral("播放礼物声音"));
    } else if (title == QStringLiteral("申请视频房")) {
        // Stored before showMoreButtonBadge() is called below, which reads this flag and then
        // takes the badge off in my own room.
        fnd::UserDefaults::standard().setBool(true, QStringLiteral("firstShowApplyVideo"));
        KBaseViewController *page = ScreenFactory::create(
            QStringLiteral("WebViewController"),
            fnd::Value{{"nib", QString("WebView")}, {"url", videoRoom_->getRoomApplyVideoUrl()}, {"isHideNavigationBar", false}});
        common::pushView(this, page);
        showMoreButtonBadge();
    }
    logIfMask4("clickedButtonAtIndex is %s", title.toUtf8().constData());
}

void VideoLivingViewController::ReportIllegalRoom() {
    QStringList reasons;
    // The fixed reasons keep their order and the free text choice comes last. menuAction()
    // receives whichever is tapped, since the sheet is remembered in reportSheet_.
    for (const char *reason : RoomMenu::kReportReasons)
        reasons << QString::fromUtf8(reason);
    reasons << QString::fromUtf8(RoomMenu::kOtherReason);
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(), reasons);
    reportSheet_ = sheet;
    sheet->showInView(view());
}

void VideoLivingViewController::showReportAlert() {
    receiveKeybordNotification_ = false;
    auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), this, QStringLiteral("取消"), QStringLiteral("提交"));
    // The tag lets the prompt's handler know that the text entered is a report reason.
    prompt->setTag(kPromptReport);
    prompt->show();
}

void VideoLivingViewController::reportUser(const QString &reason) {
    // One report object serves the whole life of the screen; its fields are written again for each
    // report.
    if (!feedBack_)
        feedBack_ = new FeedBack(this);
    // The report names the room's owner, not the singer. The user object in the room is preferred,
    // then the one this screen holds; with neither, the plain owner uid goes out with an empty
    // nickname.
    const auto owner = videoRoom_->ownerSocketUser ? videoRoom_->ownerSocketUser : roomOwnerUser_;
    feedBack_->reportReason = reason;
    feedBack_->toUid = owner ? owner->uid : videoRoom_->owner;
    feedBack_->toNickname = owner ? owner->name : QString();
    feedBack_->fromUid = myUid();
    feedBack_->roomID = roomId();
    // The thanks wait for the server: a report that did not arrive must not read as sent.
    QPointer<VideoLivingViewController> self(this);
    // Observing starts before the request is sent, so that no change of status is missed. Statuses
    // other than finished and failed show nothing.
    feedBack_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (!self || !self->feedBack_)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished)
            self->uninstallTips(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"));
        else if (status == kFailed)
            self->errorTip(self->feedBack_->error().code());
    });
    feedBack_->reportIssue(3);
}

// ---------------------------------------------------------------- the face: family

void VideoLivingViewController::initFamily() {
    // Without a family there is no relation to ask for, and a guest has no uid to ask with.
    if (videoRoom_->fid.isEmpty() || Session::sharedSession()->isAnonymous())
        return;
    getFamilyRelationShipWithUid(myUid());
}

// Gets family_ ready and watches the request that the caller starts next. The kinds are 0 for
// reading the relation, 1 for applying and 2 for leaving. The caller must run this first, since it
// may be what creates family_.
void VideoLivingViewController::familyRequest(int kind) {
    if (!family_)
        family_ = new Room(this);
    // Filled in only when empty, so ids that the family already carries are kept.
    if (family_->fid.isEmpty())
        family_->fid = videoRoom_->fid;
    if (family_->rid.isEmpty())
        family_->rid = roomId();
    // The kind of the latest request, against which the observers check themselves. If a relation
    // lookup (0) is followed by an application (1), the lookup's observer finds 1 and stays
    // silent, and the answer is handled as an application.
    familyRequestKind_ = kind;
    QPointer<VideoLivingViewController> self(this);
    family_->initWithObserver(this, [self, kind](const fnd::KeyChange &c) {
        if (!self || !self->family_ || self->familyRequestKind_ != kind)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFailed) {
            // A failed lookup is not reported, because the user did not ask for it; a failed
            // application or departure is.
            if (kind != 0)
                self->errorTip(self->family_->error().code());
            return;
        }
        if (status != kFinished)
            return;
        if (kind == 1) {
            self->uninstallTips(QStringLiteral("申请该家族成功"));
            // The relation has changed, so it is read again. That sets the kind to 0, whose
            // success shows no tip and starts no further request, so the chain ends there.
            self->getFamilyRelationShipWithUid(self->myUid());
        } else if (kind == 2) {
            self->uninstallTips(QStringLiteral("退出家族成功"));
            self->getFamilyRelationShipWithUid(self->myUid());
        }
    });
}

void VideoLivingViewController::getFamilyRelationShipWithUid(const QString &uid) {
    familyRequest(0);
    family_->getFamilyRelationWithUid(uid);
}

void VideoLivingViewController::applyFamily() {
    familyRequest(1);
    family_->addApply();
}

void VideoLivingViewController::quitFromFaimly() {
    // Must come before the call below, which uses family_ and relies on the observer set here.
    familyRequest(2);
    family_->quitFaimly();
}

// Two things can put a badge on the button: applications waiting for a family owner or deputy and,
// in my own room, a video application page that has not been opened yet. Nothing is done before
// the bottom bar has been built.
void VideoLivingViewController::showMoreButtonBadge() {
    if (!moreButton2_)
        return;
    const QString me = myUid();
    Notification *n = Notification::sharedNotification();
    // At the title's top right, clear of its characters (over them it read as "1多").
    const double title = moreButton2_->titleLabel()->font().sizeOfText(moreButton2_->currentTitle(), QSizeF(1e6, 1e6), 1).width();
    // The title is centred, so its right end lies at half of the button's width plus half of its
    // own. A button 53.3 wide with a title of 28 gives (53.3 + 28) / 2 = 40.7, rounded up to 41.
    const QRectF frame(std::ceil((moreButton2_->width() + title) / 2), 0, 40, 20);
    if (family_ && !family_->fid.isEmpty() && !me.isEmpty() && (family_->familyOwner == me || family_->isDeputyAdmin(me)) &&
        n->intNewApplyFamilyCount > 0)
        badgeView::showBadgeView(moreButton2_, n->stringFromNewApplyFamilyCount(), frame);
    if (!videoRoom_->isMyRoom())
        return;
    // The reminder is no longer needed once the page has been opened or the room already allows
    // video.
    if (fnd::UserDefaults::standard().boolForKey(QStringLiteral("firstShowApplyVideo")) || videoRoom_->allowVideo)
        badgeView::hideBadgeView(moreButton2_);
    else
        badgeView::showBadgeView(moreButton2_, QStringLiteral("1"), frame);
}

// ---------------------------------------------------------------- the face: invitations

UIMenuBar *VideoLivingViewController::menuBar() const { return static_cast<UIMenuBar *>(menuBar_.data()); }

void VideoLivingViewController::showShareView() {
    // At most one menu stands at a time. Deleting a null pointer does nothing, so the first call
    // needs no check.
    delete menuBar_.data();
    QPointer<VideoLivingViewController> self(this);
    menuBar_ = RoomInvitation::show(view()->width(), this, [self](int tag) {
        if (self)
            self->clickAction(tag);
    });
}

// The share made for the tag has three outcomes: a refusal is shown as a tip, a platform other
// than 0 gets the message, and with neither nothing is sent. The menu is dismissed in each case.
void VideoLivingViewController::clickAction(int tag) {
    const SNSContent texts;
    const RoomInvitation::Share share = RoomInvitation::make(tag, roomId(), videoRoom_->name, texts);
    if (!share.refusal.isEmpty()) {
        QPointer<VideoLivingViewController> self(this);
        const QString text = share.refusal;
        // The menu is dismissed right away at the end of this method, and the tip follows half a
        // second later. The text is copied because the share is gone by then.
        fnd::Scheduler::instance().afterDelay(this, 0.5, [self, text] {
            if (self)
                self->uninstallTips(text);
        });
    } else if (share.platform != 0) {
        // Created at the first message and then kept as a member, so it outlives this call.
        if (!snsCenter_)
            snsCenter_ = std::make_unique<SNSCenter>();
        // A share without a picture name passes a null image and does not look one up.
        const QImage image = share.image.isEmpty() ? QImage() : ui::Image::named(share.image).qimage();
        snsCenter_->sendMessage(share.platform, share.message, QString(), share.title, image, share.imageUrl, share.musicUrl,
                                share.playUrl, share.scene);
    }
    if (UIMenuBar *menu = menuBar())
        menu->dismiss();
}

// ---------------------------------------------------------------- the face: user card and score

UserHeadViewController *VideoLivingViewController::userHeadVC() const {
    // The open card is looked up among the direct children and not stored, so there is no pointer
    // to keep up to date. Null means that there is no card.
    return findChild<UserHeadViewController *>(QString(), Qt::FindDirectChildrenOnly);
}

bool VideoLivingViewController::queuePanelShown() const {
    const ui::NavigationController *nav = navigationController();
    // True while the queue screen is on top. It is false when another screen covers it, and also
    // without a navigation controller.
    return nav && qobject_cast<WaitMicViewController *>(nav->topViewController());
}

void VideoLivingViewController::onMicUserHead() {
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    // The head carries the singer it shows.
    const auto *singer = userBar_ ? userBar_->shownSinger() : nullptr;
    // The uid comes from the singer the bar is showing, so the card matches the face that was
    // tapped. With an empty bar the tap does nothing.
    if (singer && !singer->uid.isEmpty())
        showHeadView(singer->uid);
}

void VideoLivingViewController::showHeadView(const QString &uid) {
    if (Session::sharedSession()->isAnonymous()) {
        hasNotLogin();
        return;
    }
    if (uid.isEmpty())
        return;
    // The card works on the room itself, so a deputy it appoints or removes is the room's at once.
    UserHeadViewController::showOver(this, videoRoom_, uid);
}

void VideoLivingViewController::kickUserFromRoom(const QString &uid) {
    // The request names both sides: uid is the user who removes, touid the one to be removed.
    videoRoom_->kickUserFromRoom(fnd::Value{{"cmd", "kickuser"}, {"uid", myUid()}, {"rid", roomId()}, {"touid", uid}});
}

ScoreShowView *VideoLivingViewController::scoreView() const { return static_cast<ScoreShowView *>(scoreView_.data()); }

void VideoLivingViewController::getRoomScoreInfo(const QString &uid) {
    if (!roomScore_)
        roomScore_ = ModelSupport::makeModel<LiveUser>();
    // The model is used again for each score, so the old observer and request are dropped before
    // the uid changes. Otherwise a late answer for the last singer could be shown as this one's.
    roomScore_->removeContextObserver(this);
    roomScore_->cancelRequest();
    roomScore_->uid = uid;
    roomScore_->rid = roomId();
    QPointer<VideoLivingViewController> self(this);
    // A weak pointer, because the model holds this observer: a shared one would make the model
    // keep itself alive.
    std::weak_ptr<LiveUser> weak = roomScore_;
    roomScore_->initWithObserver(this, [self, weak](const fnd::KeyChange &c) {
        const auto score = weak.lock();
        // An answer is dropped when the screen or the model is gone, when another model has taken
        // its place, or when the user is leaving the room.
        if (!self || !score || score != self->roomScore_ || self->isLeaveRoom_)
            return;
        const int status = int(c.newValue.toInt64());
        if (status == kFinished) {
            self->hideKeyBord();
            // A new score replaces the panel still on screen, so panels do not pile up.
            delete self->scoreView();
            ScoreShowView *panel = ScoreShowView::createView(self->view()->bounds());
            self->view()->addSubview(panel);
            panel->updateScoreView(score);
            // The panel owns a copy of the room, so its lifetime is not tied to the screen's own
            // object, and changes it makes to the copy's fields do not reach videoRoom_.
            panel->currentRoom = std::shared_ptr<Room>(self->videoRoom_->copy());
            panel->viewController = self.data();
            self->scoreView_ = panel;
        } else if (status == kFailed) {
            self->uninstallTips(QStringLiteral("获取该歌曲得分信息失败"));
        }
    });
    // Sent last, when the uid, the room id and the observer are in place.
    roomScore_->getRoomSongScore();
}
