/*
 * Carries out what the user does on a post's detail page: the bottom bar's five buttons, the
 * composer, the chorus list, the head taps, the report and the favourite. The state lives in the
 * page, reached through `page_`; the methods here read and change its members. Most work starts
 * from a tap, passes the login and deletion checks, and ends in a pushed screen, a toast or a
 * request. Callbacks that may run later hold the page by QPointer and do nothing once it is gone.
 */
#include "PostDetailActions.h"

#include "UserInfoViewController.h"

#include "ActionSheet.h"
#include "ActivityIndicatorView.h"
#include "AlertView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "FeedBack.h"
#include "Font.h"
#include "Image.h"
#include "ModelSession.h"
#include "PostDetailViews.h"
#include "RQAlertPrompt.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TextField.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <QPointer>

using namespace postdetail;

// The order of the titles fixes each button's place in `bottom_`, so both must change together.
// The buttons share the width equally: with w = 320 each is 64 wide and the fourth, at i = 3,
// starts at x = 192.
void PostDetailActions::buildBottomBar(double w, double h) {
    UserInfoViewController &p = page_;
    // Refresh, comment, forward, favourite, report.
    const QStringList titles{QStringLiteral("刷新"), QStringLiteral("评论"), QStringLiteral("转发"), QStringLiteral("收藏"),
                             QStringLiteral("举报")};
    // The strip below the bar, `kInputBarHeight` high, stays free. The flexible top margin keeps
    // the bar at the bottom when the parent's height changes.
    auto *bar = new ui::View(QRectF(0, h - kBottomBarHeight - kInputBarHeight, w, kBottomBarHeight));
    bar->setBackgroundColor(QColor(245, 245, 245));
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    p.view()->addSubview(bar);
    for (int i = 0; i < 5; ++i) {
        auto *b = new ui::Button(QRectF(i * w / 5, 0, w / 5, kBottomBarHeight));
        b->setTitle(titles[i]);
        b->setTitleColor(QColor(90, 90, 90));
        b->setFont(ui::Font::systemFontOfSize(13));
        b->addTarget(&p, &UserInfoViewController::onBottomBtnClicked, ui::ControlEventTouchUpInside);
        bar->addSubview(b);
        p.bottom_[i] = b;
    }
}

// `then` runs after the login view is popped, so a screen it pushes lands on this page and not on
// the login view. It may be empty.
void PostDetailActions::requireLogin(std::function<void()> then) {
    QPointer<UserInfoViewController> self(&page_);
    page_.pushLoginView([self, then = std::move(then)] {
        if (!self)
            return;
        common::popView(self, self);
        if (then)
            then();
    });
}

// Refresh is handled first because it needs neither a login nor a loaded post. For the other
// buttons an anonymous user is sent to log in; afterwards the replies are reloaded, and the tapped
// action is not resumed.
void PostDetailActions::onBottomBtnClicked(ui::Control *sender) {
    UserInfoViewController &p = page_;
    WeiBo *w = p.weibo_.data();
    if (sender == p.refreshBottomBtn()) {
        if (p.weiboListType_ == 1)
            p.refreshForwardList();
        else
            p.refreshReplyList();
        p.scrollViewToTopIndex();
        return;
    }
    if (anonymous()) {
        QPointer<UserInfoViewController> self(&p);
        requireLogin([self] {
            if (self)
                self->refreshReplyList();
        });
        return;
    }
    if (!w)
        return;
    if (sender == p.replyBottomBtn()) {
        // Only commenting and forwarding are refused for a deleted post; favourite and report do
        // not look at the deletion.
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能评论"))->show();
            return;
        }
        p.commentAnimation();
        SVTallyxLog::mcEvent(3, QStringLiteral("reply_click"), fnd::Value(QStringLiteral("userinfo_replyclick")));
    } else if (sender == p.forwardBottomBtn()) {
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能分享"))->show();
            return;
        }
        openComposer(1, QStringLiteral("转发歌曲"), true);
        SVTallyxLog::mcEvent(3, QStringLiteral("forward_click"), fnd::Value(QStringLiteral("userinfo_forwardclick")));
    } else if (sender == p.favouriteBottomBtn()) {
        favouriteClicked();
    } else if (sender == p.reportBtn()) {
        showActionSheetViewReport();
    }
}

// The button is disabled and shows a spinner while the request runs, so a second tap cannot send
// an opposite request in between.
void PostDetailActions::favouriteClicked() {
    UserInfoViewController &p = page_;
    ui::Button *button = p.favouriteBottomBtn();
    button->setEnabled(false);
    beginIndicator(button);
    // Decided once, before sending, and captured: by the time the callback runs, `sendFavourite`
    // has already rewritten the stored ids.
    const bool undo = isFavourited(p.weiboFavourite_ ? p.weiboFavourite_->tid() : QString());
    QPointer<UserInfoViewController> self(&p);
    sendFavourite(undo, [self, undo](bool ok) {
        if (!self || !self->favouriteBottomBtn())
            return;
        ui::Button *b = self->favouriteBottomBtn();
        self->actions_->endIndicator(b);
        b->setEnabled(true);
        if (!ok) {
            iVelum::makeText(undo ? QStringLiteral("取消收藏失败") : QStringLiteral("收藏失败"))->show();
            return;
        }
        // After an undo the empty image takes the favourited mark away.
        b->setBackgroundImage(undo ? ui::Image() : ui::Image::named(QStringLiteral("AccompanyInfo_favourited")));
    });
    if (!undo)
        SVTallyxLog::mcEvent(3, QStringLiteral("fav_click"), fnd::Value(QStringLiteral("userinfo_favclick")));
}

// Two posts go into the setup: `shownPost()` gives the ids, while `weibo_` travels whole as a
// dictionary. The two may differ, so don't swap them. Forwarding passes type 1, collecting a
// chorus type 7.
void PostDetailActions::openComposer(int type, const QString &title, bool withFcid) {
    UserInfoViewController &p = page_;
    WeiBo *w = p.weibo_.data();
    WeiBo *shown = p.shownPost();
    if (!w || !shown)
        return;
    fnd::Value setup{{"nib", QString("PostMessageView")}};
    setup.set("type", type);
    if (!title.isEmpty())
        setup.set("title", title);
    setup.set("weiboId", shown->tid());
    setup.set("outsideWeibo", w->toDict());
    if (withFcid)
        setup.set("fcid", shown->fcid());
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    if (!title.isEmpty())
        composer->setTitle(title);
    KBaseViewController::lastPushed = composer;
    common::pushController(&p, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
}

void PostDetailActions::onCollectChorusControlClicked() {
    WeiBo *w = page_.weibo_.data();
    if (!w)
        return;
    if (w->isDeleted()) {
        iVelum::makeText(QStringLiteral("原帖已被删除，不能分享"))->show();
        return;
    }
    openComposer(7, QStringLiteral("收录歌曲"), true);
}

// The first match wins: the post itself if it is an invitation, else the one a chorus was combined
// with, else an invitation it replies to.
void PostDetailActions::toFanchangView() {
    WeiBo *w = page_.weibo_.data();
    if (!w)
        return;
    WeiBo *chorus = nullptr;
    if (w->isInvited())
        chorus = w;
    else if (w->isTogether())
        chorus = w->combinedBy().get();
    else if (w->replyTo() && w->replyTo()->isInvited())
        chorus = w->replyTo().get();
    // A count that is no number parses as 0, so it gives the toast just as a missing chorus post
    // does.
    if (!chorus || chorus->hcCount().toLongLong() <= 0) {
        iVelum::makeText(QStringLiteral("这首歌还没有人合唱过"))->show();
        return;
    }
    const fnd::Value setup{{"nib", QString("WeiboTableView")}, {"list", QString("fanChangList")}, {"fcid", chorus->fcid()}};
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"), setup);
    list->setTitle(QStringLiteral("合唱列表"));
    KBaseViewController::lastPushed = list;
    common::pushView(&page_, list);
}

// Tag 2 stands for the chorus partner, any other tag for the shown post's author. Without a
// partner the uid stays empty and no screen opens, but the tap is still logged.
void PostDetailActions::onFaceViewClick(ui::Control *sender) {
    WeiBo *w = page_.weibo_.data();
    WeiBo *shown = page_.shownPost();
    if (!w || !shown || !sender)
        return;
    const int tag = sender->tag();
    QString uid = shown->uid();
    if (tag == 2)
        uid = w->combinedBy() ? w->combinedBy()->uid() : QString();
    if (!uid.isEmpty())
        page_.pushUserZoneViewWithUid(uid);
    SVTallyxLog::mcEvent(3, QStringLiteral("headClick"), fnd::Value(QStringLiteral("%1_%2").arg(QStringLiteral("userinfo_userHead")).arg(tag)));
}

// ---- report ----

void PostDetailActions::showActionSheetViewReport() {
    auto *sheet = new ui::ActionSheet(QString(), &page_, QStringLiteral("取消"), QString(), UserInfoViewController::reportReasons());
    sheet->setTag(UserInfoViewController::kReportSheetTag);
    sheet->showInView(page_.view());
}

// Returns whether the sheet was the report sheet, not whether a report was sent: a button that is
// no reason still returns true.
bool PostDetailActions::reportSheetClicked(ui::ActionSheet *sheet, int buttonIndex) {
    if (!sheet || sheet->tag() != UserInfoViewController::kReportSheetTag)
        return false;
    const QStringList &reasons = UserInfoViewController::reportReasons();
    // Looked up by title, so the result does not depend on where the sheet places its cancel
    // button.
    const int reason = reasons.indexOf(sheet->buttonTitleAtIndex(buttonIndex));
    if (reason < 0)
        return true;
    // Indexes 0 to 4 are sent as they stand; from 5 on the user is asked for a text, which arrives
    // in `reasonPromptDismissed`.
    if (reason < 5) {
        reportUser(reasons.at(reason));
    } else {
        // The last reason asks the user to write one.
        auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), &page_, QStringLiteral("取消"), QStringLiteral("提交"));
        page_.reasonPrompt_ = prompt;
        prompt->show();
    }
    return true;
}

// Reacts only to the prompt stored in `reasonPrompt_`; cancelling or leaving the text empty sends
// nothing.
void PostDetailActions::reasonPromptDismissed(ui::AlertView *alert, int buttonIndex) {
    if (!alert || alert != page_.reasonPrompt_ || buttonIndex == alert->cancelButtonIndex())
        return;
    ui::TextField *field = alert->textFieldAtIndex(0);
    const QString text = field ? field->text() : QString();
    appLog(QStringLiteral("report reason: %1").arg(text));
    if (!text.isEmpty())
        reportUser(text);
}

// The FeedBack object is created on the first report and reused, so every field set here must be
// written again each time. The report concerns `weibo_`, not the shown post.
void PostDetailActions::reportUser(const QString &reason) {
    UserInfoViewController &p = page_;
    WeiBo *w = p.weibo_.data();
    if (!w)
        return;
    if (!p.feedBack_)
        p.feedBack_.reset(new FeedBack);
    p.feedBack_->reportReason = reason;
    p.feedBack_->toUid = w->uid();
    p.feedBack_->bzid = w->bzid();
    p.feedBack_->toNickname = w->nickname();
    p.feedBack_->fromUid = ModelSession::currentUid();
    p.feedBack_->allocContext(Session::sharedSession());
    p.feedBack_->reportIssue(3);
    iVelum::makeText(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"))->show();
}

// ---- favourite ----

void PostDetailActions::sendFavourite(bool undo, std::function<void(bool ok)> done) {
    UserInfoViewController &p = page_;
    if (!p.weiboFavourite_)
        return;
    // Copied now, so the reply updates the id the request was made for even if the page's post
    // changes meanwhile.
    const QString tid = p.weiboFavourite_->tid();
    auto finish = [tid, undo, done = std::move(done)](const fnd::KeyChange &c) {
        const int status = int(c.newValue.toInt64());
        // Status 3 is success and 4 failure; other values are steps on the way and are ignored.
        if (status != 3 && status != 4)
            return;
        if (status == 3) {
            // With ids [a] and tid b, adding stores [a, b] and undoing stores [a] again. A failure
            // leaves the list untouched.
            QStringList ids = WeiBoList::favoritedIds().value_or(QStringList());
            if (undo)
                ids.removeAll(tid);
            else if (!ids.contains(tid))
                ids << tid;
            WeiBoList::setFavoritedIds(ids);
        }
        if (done)
            done(status == 3);
    };
    if (undo)
        p.weiboFavourite_->unfavorite(&p, std::move(finish));
    else
        p.weiboFavourite_->favorite(&p, std::move(finish));
}

// Removes an earlier spinner first, so repeated calls don't stack them. The object name is what
// `endIndicator` finds it by.
ui::ActivityIndicatorView *PostDetailActions::beginIndicator(ui::Button *button) {
    if (!button)
        return nullptr;
    endIndicator(button);
    auto *spinner = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
    spinner->setObjectName(QStringLiteral("buttonIndicator"));
    spinner->setCenter(QPointF(button->width() / 2, button->height() / 2));
    spinner->startAnimating();
    button->addSubview(spinner);
    return spinner;
}

void PostDetailActions::endIndicator(ui::Button *button) {
    if (!button)
        return;
    for (ui::View *v : button->subviews())
        if (v->objectName() == QLatin1String("buttonIndicator")) {
            v->removeFromSuperviewAndDelete();
            // Leaves at once, since the removal has just changed the children being looped over.
            return;
        }
}
