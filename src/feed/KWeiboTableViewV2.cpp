/*
 * Shows a list of posts and carries out what a tap on one of them starts. For lists with a sheet,
 * didSelectRowAtIndexPath keeps the post in tapped_, and the sheet, the confirming alert and
 * startRemove all work from it. The request runs on a separate object, removing_, and ends in
 * removeStatusChanged, which takes the row out, reloads and informs the owner. Changed counts
 * arrive by notification and go through takeCounts, which redraws without the nickname and paging
 * work of reloadData. Callbacks that may come late hold the table or its screen through a QPointer
 * and do nothing once it is gone.
 */
#include "KWeiboTableViewV2.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "Font.h"
#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "ModelFactory.h"
#include "NotificationCenter.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PYXRefreshTableHeaderView.h"
#include "PostMessageViewController.h"
#include "PostPlayback.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiBoList.h"
#include "WeiboCell4.h"
#include "iVelum.h"

#include <algorithm>

namespace {

constexpr int kMyPostCacheSlot = 13;

// An empty text shows nothing, so callers may pass an error string without checking it.
void postTableToast(const QString &text) {
    if (text.isEmpty())
        return;
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

}  // namespace

KWeiboTableViewV2::KWeiboTableViewV2(const QRectF &frame, Style style) : UITableViewCustomer(frame, style) {
    setDataSource(this);
    // A post's counts changed by an action somewhere else: its rows show them at once.
    QPointer<KWeiboTableViewV2> self(this);
    // Registered with this as the observer, the same key the destructor uses to remove it.
    fnd::NotificationCenter::defaultCenter().addObserver(this, WeiBoCounts::notificationName(), [self](const fnd::Notification &n) {
        if (self)
            self->takeCounts(n.userInfo);
    });
}

KWeiboTableViewV2::~KWeiboTableViewV2() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    if (removing_)
        removing_->cancelRequest();
}

void KWeiboTableViewV2::takeCounts(const fnd::Value &counts) {
    bool shown = false;
    // The loop does not stop at the first match, since the same post may stand in more than one
    // row. The flag only decides whether to redraw.
    for (const auto &post : sourceData())
        if (post && WeiBoCounts::apply(counts, *post))
            shown = true;
    if (shown)
        UITableViewCustomer::reloadData();
}

HatRefreshHeadView *KWeiboTableViewV2::hatView() const { return hatView_.data(); }

void KWeiboTableViewV2::setPyxView(PYXRefreshTableHeaderView *header) {
    if (!takeHeader(header))
        return;
    // The bar is built once and kept, so a later header gets the same one.
    if (hatShow() && !hatView_)
        hatView_ = makeHat();
    // Only a hat header is given the bar. With hatShow off, and no bar built before, it receives
    // null.
    if (auto *hatHeader = qobject_cast<PYXHatRefreshTableHeaderView *>(header))
        hatHeader->setHatView(hatView_);
    placeHeader(this);
}

HatRefreshHeadView *KWeiboTableViewV2::makeHat() {
    // The filter bar sits above the first row; the screen that asked for it listens to it.
    auto *hat = new HatRefreshHeadView(QRectF(0, 0, frame().width(), kHatHeight));
    QList<ui::Button *> buttons;
    for (const QString &title : {QStringLiteral("全部"), QStringLiteral("原创")}) {
        auto *b = new ui::Button;
        b->setTitle(title);
        b->setBackgroundColor(Qt::transparent);
        b->setTitleColor(QColor(106, 102, 107));
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        buttons << b;
    }
    hat->setItems(buttons);
    hat->setUp();
    hat->setBackgroundColor(Qt::white);
    setTableHeaderView(hat);
    return hat;
}

void KWeiboTableViewV2::reloadData() {
    // Built afresh: the rows hold every page.
    forgetNicknames();
    rememberNicknames();
    nextPageArrived();
    UITableViewCustomer::reloadData();
}

// Removes the footer and calls nextPageArrived as reloadData does, but leaves the rows and
// nicknames alone.
void KWeiboTableViewV2::cancelLoad() {
    setTableFooterView(nullptr);
    nextPageArrived();
}

// Turns the bare pointer a view carries into the row's shared one. The pointer is only compared,
// never followed, so one whose post has left the rows simply yields null.
std::shared_ptr<WeiBo> KWeiboTableViewV2::rowFor(const WeiBo *post) const {
    const auto it = std::find_if(sourceData().begin(), sourceData().end(), [post](const auto &p) { return p.get() == post; });
    return it == sourceData().end() ? nullptr : *it;
}

// Measured on every request from the text: the row layout's own rule.
double KWeiboTableViewV2::heightForWeibo(const WeiBo &post) const {
    return WeiboCell4::heightForWeibo(post, contentForWeibo(post, false));
}

// Has to use the same content as heightForWeibo, or the extra height given to the cell would not
// agree with the height of its row.
int KWeiboTableViewV2::getDeltaRowHight(const ui::IndexPath &path) const {
    const WeiBo *post = weiboForIndexPath(path);
    return post ? WeiboCell4::textExtra(contentForWeibo(*post, false)) : 0;
}

int KWeiboTableViewV2::numberOfRowsInSection(ui::TableView *, int section) {
    return section == 0 ? int(rows().size()) : 0;
}

ui::TableViewCell *KWeiboTableViewV2::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    auto *cell = static_cast<WeiboCell4 *>(dequeueReusableCellWithIdentifier(QString::fromLatin1(WeiboCell4::kReuseIdentifier)));
    if (!cell)
        cell = new WeiboCell4;
    // These are set on every pass, because a reused cell still carries the values of the row it
    // showed before.
    cell->setWeiboCellDelegate(this);
    cell->setFolderContent(false);
    cell->setDetalHeight(getDeltaRowHight(path));
    if (WeiBo *post = weiboForIndexPath(path)) {
        cell->setContent(contentForWeibo(*post, true));
        cell->cell4ForWeibo(post, path);
    }
    return cell;
}

double KWeiboTableViewV2::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    const WeiBo *post = weiboForIndexPath(path);
    return post ? heightForWeibo(*post) : 0;
}

// ---- paging ----

void KWeiboTableViewV2::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    // The table is its own scroll view, so it is passed in both roles.
    if (KTableDelegate *owner = tableOwner())
        owner->newsScrollViewDidScroll(this, this);
    if (PYXRefreshTableHeaderView *header = pyxView())
        header->pyxRefreshScrollViewDidScroll(this);
    askNextPageAtEnd(0, -1);
}

void KWeiboTableViewV2::scrollViewDidEndDragging(ui::ScrollView *, bool) {
    if (PYXRefreshTableHeaderView *header = pyxView())
        header->pyxRefreshScrollViewDidEndDragging(this);
    // Asked here as well as while scrolling, so a drag that ends at the bottom without further
    // movement can still bring the next page.
    askNextPageAtEnd(0, -1);
}

// ---- taps ----

KBaseViewController *KWeiboTableViewV2::ownerScreen() const {
    KTableDelegate *owner = tableOwner();
    return owner ? qobject_cast<KBaseViewController *>(owner->viewController()) : nullptr;
}

// A null post is ignored, so callers can pass the result of rowFor directly. queueBelowCurrent may
// be unset: nothing is queued then, but the player is still shown when open is set.
void KWeiboTableViewV2::playPost(const std::shared_ptr<WeiBo> &post, bool open) {
    if (!post)
        return;
    if (PostPlayback::queueBelowCurrent)
        PostPlayback::queueBelowCurrent(post);
    if (open)
        if (KBaseViewController *screen = ownerScreen())
            screen->pushPlayerView();
}

// The button titles are more than labels: clickedButtonAtIndex compares them to choose the action,
// so a title changed here must be changed there too. For type 10 a playable post gives tag 300
// with reply and listen, any other post tag 200 with reply alone.
std::pair<int, QStringList> KWeiboTableViewV2::actionsFor(const WeiBo &post) const {
    switch (type()) {
    case 1: return {kOwnPostSheet, {QStringLiteral("欣赏"), QStringLiteral("删除")}};
    case 5: return {kFavouriteSheet, {QStringLiteral("欣赏"), QStringLiteral("删除")}};
    case 6: return {kReplySheet, {QStringLiteral("回复")}};
    case 10:
        if (PostPlayback::isPlayable(post))
            return {kReplyListenSheet, {QStringLiteral("回复"), QStringLiteral("欣赏")}};
        return {kReplyOnlySheet, {QStringLiteral("回复")}};
    default: return {0, {}};
    }
}

void KWeiboTableViewV2::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // Done first, so the highlight also goes away when no post is found for the row.
    deselectRowAtIndexPath(path, true);
    WeiBo *post = weiboForIndexPath(path);
    if (!post)
        return;
    const auto [tag, buttons] = actionsFor(*post);
    if (tag) {
        tapped_ = rows()[size_t(path.row)];
        auto *s = new ui::ActionSheet(QStringLiteral("请选择"), this, QStringLiteral("取消"), QString(), buttons);
        s->setTag(tag);
        s->showInView(this);
        return;
    }
    if (post->isDeleted())
        postTableToast(QStringLiteral("此微博已被删除"));
    if (PostPlayback::isPlayable(*post))
        playPost(rows()[size_t(path.row)], true);
}

void KWeiboTableViewV2::replyTo(const std::shared_ptr<WeiBo> &post) {
    KBaseViewController *screen = ownerScreen();
    if (!post || !screen)
        return;
    QPointer<KBaseViewController> back(screen);
    // The title is read now and the lambda does not capture this, so composing after a long login
    // does not depend on the table still existing. The post is held by shared pointer for the same
    // reason.
    auto compose = [back, post, title = replyTitle()] {
        if (!back)
            return;
        auto *composer = new PostMessageViewController;
        composer->setWeiboId(post->tid());
        composer->setTitle(title);
        composer->setOutsideWeibo(post);
        composer->setType(PostMessageViewController::kComment);
        KBaseViewController::lastPushed = composer;
        common::pushController(back, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
    };
    if (Session::sharedSession()->isAnonymous()) {
        screen->pushLoginView([back, compose] {
            if (!back)
                return;
            // The login screens are popped first, so that the composer is pushed on top of the
            // screen the reply began on.
            common::popToSelf(back, false);
            compose();
        });
        return;
    }
    compose();
}

void KWeiboTableViewV2::clickedButtonAtIndex(ui::ActionSheet *sheet, int index) {
    if (!sheet || index == sheet->cancelButtonIndex())
        return;
    // The local copy keeps the post alive through the action even if tapped_ is replaced
    // meanwhile.
    const std::shared_ptr<WeiBo> post = tapped_;
    if (!post)
        return;
    const QString choice = sheet->buttonTitleAtIndex(index);
    // Chosen by title because positions differ between sheets: listening comes first for own posts
    // but second, after the reply, in the type 10 sheet.
    if (choice == QStringLiteral("回复"))
        replyTo(post);
    else if (choice == QStringLiteral("欣赏"))
        playPost(post, true);
    else if (choice == QStringLiteral("删除"))
        showPopAlertView(type() == 5 ? kUnfavouriteAlert : kDeleteAlert);
}

QString KWeiboTableViewV2::deleteQuestion(int tag) const {
    return tag == kUnfavouriteAlert ? QStringLiteral("您确定要删除该收藏吗？") : QStringLiteral("您确定要删除该歌曲吗？");
}

void KWeiboTableViewV2::showPopAlertView(int tag) {
    // The confirming title goes first, and the alert's clickedButtonAtIndex takes index 0 as the
    // yes. Swapping the two titles would make the cancel button delete.
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), deleteQuestion(tag), this, QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(tag);
    alert->show();
}

void KWeiboTableViewV2::clickedButtonAtIndex(ui::AlertView *alert, int index) {
    if (!alert || index != 0)
        return;
    if (alert->tag() == kDeleteAlert)
        startRemove(false);
    else if (alert->tag() == kUnfavouriteAlert)
        startRemove(true);
}

void KWeiboTableViewV2::startRemove(bool unfavourite) {
    if (!tapped_)
        return;
    // One removal at a time per table: a new one cancels the request before it and takes its
    // place.
    if (removing_)
        removing_->cancelRequest();
    // A fresh object carrying just the id is used, so the request's status and error do not land
    // on the post shown in the row.
    removing_ = ModelFactory::make<WeiBo>();
    removing_->setTid(tapped_->tid());
    // Remembered because the answer comes later and has to choose its message without the alert's
    // tag.
    removingFavourite_ = unfavourite;
    if (KBaseViewController *screen = ownerScreen())
        common::showActivityIndicator(screen);
    QPointer<KWeiboTableViewV2> self(this);
    auto done = [self](const fnd::KeyChange &change) {
        if (self)
            self->removeStatusChanged(int(change.newValue.toInt64()));
    };
    if (unfavourite)
        removing_->unfavorite(this, done);
    else
        removing_->deleteWeibo(this, done);
}

void KWeiboTableViewV2::removeStatusChanged(int status) {
    // 3 is handled as success and 4 as failure; any other status is passed over while the activity
    // indicator stays up.
    if ((status != 3 && status != 4) || !removing_)
        return;
    if (KBaseViewController *screen = ownerScreen())
        common::hideActvityIndicator(screen);
    // On failure the row stays and the user sees the error text.
    if (status == 4) {
        postTableToast(ContextError::errorString(removing_->error().code()));
        return;
    }
    const QString tid = removing_->tid();
    // Searched by id, since the rows may have been replaced by new objects while the request ran.
    // Only the first match is erased.
    const auto it = std::find_if(rows().begin(), rows().end(), [&](const auto &p) { return p && p->tid() == tid; });
    if (it != rows().end())
        rows().erase(it);
    reloadData();
    // Told after the reload, so the owner finds the table already without the row. The call is
    // made even if no row matched, because the server has removed the post either way.
    if (KTableDelegate *owner = tableOwner())
        owner->didRemovePost(this, tid);
    if (removingFavourite_)
        postTableToast(QStringLiteral("收藏已删除"));
    else
        deleted();
}

// Runs after the row has been erased, so the list written to the cache no longer contains the
// deleted post.
void KWeiboTableViewV2::deleted() {
    postTableToast(QStringLiteral("微博已删除"));
    WeiBoList kept;
    kept.fillWithArray(rows());
    Session::sharedSession()->setCacheObject(kMyPostCacheSlot, kept);
}

// ---- row callbacks and controls ----

void KWeiboTableViewV2::weiboCellAlbumClicked(WeiboBaseCell *, ui::View *sender) { playPost(rowFor(postOf(sender)), true); }

// Queues the post without opening the player, unlike a tap on the album picture.
void KWeiboTableViewV2::weiboCellAddPlayListClicked(WeiboBaseCell *, ui::View *sender) {
    playPost(rowFor(postOf(sender)), false);
}

void KWeiboTableViewV2::weiboCellFaceClicked(WeiboBaseCell *, ui::View *sender) {
    onImageClick(qobject_cast<ui::Control *>(sender));
}
