/*
 * Runs a list of comments or forwards from row drawing through to deletion, with the posts
 * themselves kept in rows(). For each path the table asks for a height, measured on a spare row,
 * and a cell, filled from the same post. A tap goes either to the owner or into the delete path,
 * which must run in order: the tap stores tappedTid_, the sheet opens the alert, the alert starts
 * the request in deleting_, and deleteStatusChanged removes the row. The owner is held weakly and
 * looked up again at each use, so each step copes with it being gone.
 */
#include "WeiboCommentTableView.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "HatRefreshHeadView.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "Label.h"
#include "ModelFactory.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PYXRefreshTableHeaderView.h"
#include "PostRowText.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "WeiBo.h"
#include "WeiboCellComment.h"
#include "iVelum.h"

#include <algorithm>
#include <cmath>

WeiboCommentTableView::WeiboCommentTableView(const QRectF &frame) : UITableViewCustomer(frame, Plain) {
    // The comments' screen has no tab bar: no room is kept under the rows for one.
    setHiddenTabBar(true);
    setDataSource(this);
    setSeparatorStyle(SeparatorStyleNone);
    auto *background = new ui::ImageView(QRectF(QPointF(), frame.size()));
    background->setImage(postrow::decoration(QStringLiteral("weibo_new_background")));
    background->setBackgroundColor(Qt::white);
    setBackgroundView(background);
    // This row is never put on screen. It lends heightForWeibo its frame height and its text
    // label's font and size, and since it has no parent the destructor deletes it.
    measuringRow_ = new WeiboCellComment;
}

WeiboCommentTableView::~WeiboCommentTableView() {
    if (deleting_)
        deleting_->cancelRequest();
    // A hat row handed to a hat header is only referenced there, not shown: it is ours to delete.
    if (hatView_ && !hatView_->superview())
        delete hatView_.data();
    delete measuringRow_;
}

// A header that takeHeader turns down changes nothing. hatShow() is read only here, so setting it
// later adds no row of buttons. With a plain header the hat becomes a subview and so belongs to
// the view tree; the superview() checks then keep this class from deleting it.
void WeiboCommentTableView::setPyxView(PYXRefreshTableHeaderView *header) {
    if (!takeHeader(header))
        return;
    if (hatShow()) {
        auto *hat = makeSingHat(this, frame().width());
        setHatView(hat);
        if (auto *hatHeader = qobject_cast<PYXHatRefreshTableHeaderView *>(header))
            hatHeader->setHatView(hat);
        else
            header->addSubview(hat);   // a plain header still shows the row along its bottom edge
    }
    placeHeader(this);
}

HatRefreshHeadView *WeiboCommentTableView::hatView() const { return qobject_cast<HatRefreshHeadView *>(hatView_.data()); }

// Passing the current hat again must return early: without a superview it would be deleted below
// and then stored.
void WeiboCommentTableView::setHatView(HatRefreshHeadView *hat) {
    if (hat == hatView_)
        return;
    if (hatView_ && !hatView_->superview())
        delete hatView_.data();
    hatView_ = hat;
}

// ---- rows ----

void WeiboCommentTableView::reloadData() {
    // The names are gathered before the base reload at the end, so that row texts asked for during
    // the reload can use them.
    rememberNicknames();
    // The rows in hand are all there is: no spinner stays under them.
    nextPageArrived();
    setTailViewWithStyle(-1);
    UITableViewCustomer::reloadData();
}

void WeiboCommentTableView::cancelLoad() {
    setTableFooterView(nullptr);
    nextPageArrived();
}

// The layout's row height plus the extra lines the text needs in the layout's text label,
// measured once per distinct text.
double WeiboCommentTableView::heightForWeibo(const WeiBo &post) {
    const QString text = contentForWeibo(post, false);
    // The key is the text, not the post: equal texts share one height, and a row whose text
    // changes is measured anew without clearing anything. The heights hold only while the
    // measuring row keeps its font and width.
    const auto cached = heights_.constFind(text);
    if (cached != heights_.constEnd())
        return cached.value();
    ui::Label *label = measuringRow_->commentLabel();
    const double l = label->height();
    const double t = postrow::textHeight(text, label->font(), label->width());
    // The label never counts as less than its layout height. With a label of 30, a text of 54.6
    // gives m = 54 and a row 24 taller than the layout; a text of 18 gives m = 30 and no growth.
    const double m = std::floor(std::max(t, l));
    const double h = measuringRow_->frame().height() + std::floor(m - l);
    heights_.insert(text, h);
    return h;
}

int WeiboCommentTableView::numberOfRowsInSection(ui::TableView *, int section) {
    return section == rowSection() ? int(rows().size()) : 0;
}

ui::TableViewCell *WeiboCommentTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    // The cast is unchecked, so only WeiboCellComment rows may be stored under this identifier.
    auto *cell = static_cast<WeiboCellComment *>(dequeueReusableCellWithIdentifier(QString::fromLatin1(WeiboCellComment::kReuseIdentifier)));
    if (!cell)
        cell = new WeiboCellComment;
    cell->setWeiboCellDelegate(this);
    if (WeiBo *post = weiboForIndexPath(path)) {
        // The row's text is logged as it is shown (not while the heights are measured, which
        // reads every row's text).
        const QString text = contentForWeibo(*post, true);
        appLog(QStringLiteral("comment row text: %1").arg(text.left(200)));
        cell->setContent(text);
        cell->cellCommentForWeibo(post, path);
    }
    willShowRow(cell);
    appLog(QStringLiteral("comment row %1 of %2, list type %3").arg(path.row).arg(rows().size()).arg(type()));
    return cell;
}

double WeiboCommentTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    WeiBo *post = weiboForIndexPath(path);
    return post ? heightForWeibo(*post) : 0;
}

// ---- paging ----

void WeiboCommentTableView::scrollViewDidScroll(ui::ScrollView *) {
    if (PYXRefreshTableHeaderView *header = pyxView())
        header->pyxRefreshScrollViewDidScroll(this);
    askNextPageAtEnd(0, -1);
}

void WeiboCommentTableView::scrollViewDidEndDragging(ui::ScrollView *, bool) {
    if (PYXRefreshTableHeaderView *header = pyxView())
        header->pyxRefreshScrollViewDidEndDragging(this);
    askNextPageAtEnd(0, -1);
}

bool WeiboCommentTableView::ownerHasNextPage() {
    KTableDelegate *owner = kdelegate_.get();
    return owner && owner->needMore(this);
}

void WeiboCommentTableView::askOwnerForNextPage() {
    if (KTableDelegate *owner = kdelegate_.get())
        owner->doMore(this);
}

// ---- taps ----

KBaseViewController *WeiboCommentTableView::ownerScreen() const {
    // Null when the owner is gone or its controller is of another class. Login is then skipped,
    // while a delete still runs, just without the loading box.
    KTableDelegate *owner = kdelegate_.get();
    return owner ? qobject_cast<KBaseViewController *>(owner->viewController()) : nullptr;
}

// Without a screen, `then` is dropped. The login can outlast the screen, hence the QPointer. The
// pop comes before `then`, so whatever `then` opens starts from the owner's screen.
void WeiboCommentTableView::loginThen(std::function<void()> then, bool animatedPop) {
    KBaseViewController *screen = ownerScreen();
    if (!screen)
        return;
    QPointer<KBaseViewController> back(screen);
    screen->pushLoginView([back, then = std::move(then), animatedPop] {
        if (!back)
            return;
        common::popToSelf(back, animatedPop);
        if (then)
            then();
    });
}

void WeiboCommentTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
    deselectRowAtIndexPath(path, true);
    WeiBo *post = weiboForIndexPath(path);
    if (!post)
        return;
    if (Session::sharedSession()->isAnonymous()) {
        // Nothing is resumed after this login; the user has to tap the row again.
        loginThen({});
        return;
    }
    // The tapped post is named by its id: the rows may change while the sheet and the alert
    // are up, and the delete must still name this post.
    tappedTid_ = post->tid();
    const bool mine = post->isMe();
    auto sheet = [this](int tag) {
        auto *s = new ui::ActionSheet(QStringLiteral("请选择"), this, QStringLiteral("取消"), QStringLiteral("删除"));
        s->setTag(tag);
        s->showInView(this);
    };
    // In type 6 the sheet opens for the comment's author or the post's owner, and anyone else's
    // tap goes to the list's owner. In type 7 other people's taps do nothing.
    switch (type()) {
    case 6:
        if (mine || isMyPost())
            sheet(kDeleteSheetComment);
        else if (KTableDelegate *owner = kdelegate_.get())
            owner->didSelectedObject(post);
        break;
    case 7:
        if (mine || isMyPost())
            sheet(kDeleteSheetForward);
        break;
    case 10: {
        // The post is handed on only if neither it nor the post it answers has a song; a missing
        // origin counts as having none.
        const auto origin = post->replyTo();
        if (!post->hasSong() && !(origin && origin->hasSong()))
            if (KTableDelegate *owner = kdelegate_.get())
                owner->didSelectedObject(post);
        break;
    }
    default: break;
    }
}

void WeiboCommentTableView::weiboCellFaceClicked(WeiboBaseCell *, ui::View *sender) {
    onImageClick(qobject_cast<ui::Control *>(sender));
}

void WeiboCommentTableView::weiboCellCommentClicked(WeiboBaseCell *, ui::View *sender) {
    QPointer<WeiBo> post = postOf(sender);
    if (!post)
        return;
    if (Session::sharedSession()->isAnonymous()) {
        QPointer<WeiboCommentTableView> self(this);
        // The table and the post may both go away during login, so both are checked again. The
        // type is tested only afterwards: in a forward list the login still opens, but no reply
        // follows.
        loginThen(
            [self, post] {
                if (self && post && self->type() != 7)
                    if (KTableDelegate *owner = self->kdelegate_.get())
                        owner->didSelectedObject(post);
            },
            false);
        return;
    }
    if (type() == 7)
        return;
    if (KTableDelegate *owner = kdelegate_.get())
        owner->didSelectedObject(post);
}

// ---- delete ----

void WeiboCommentTableView::clickedButtonAtIndex(ui::ActionSheet *sheet, int index) {
    // The button is known by its title, not its index or the sheet's tag, so this string must stay
    // equal to the one given to the sheet in didSelectRowAtIndexPath.
    if (!sheet || sheet->buttonTitleAtIndex(index) != QStringLiteral("删除"))
        return;
    if (tappedTid_.isEmpty())
        return;
    showPopAlertView(kDeleteAlert);
}

void WeiboCommentTableView::showPopAlertView(int tag) {
    QString message = QStringLiteral("您确定要删除该歌曲吗？");
    if (type() == 6)
        message = QStringLiteral("您确定要删除该条评论吗？");
    else if (type() == 7)
        message = QStringLiteral("您确定要删除该条转发吗？");
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), message, this, QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(tag);
    alert->show();
}

void WeiboCommentTableView::clickedButtonAtIndex(ui::AlertView *, int index) {
    // Index 0 is 确定, the first button title given in showPopAlertView; any other index cancels.
    if (index != 0) {
        appLog(QStringLiteral("delete cancelled"));
        return;
    }
    if (tappedTid_.isEmpty())
        return;
    // The delete names the post by the id taken at the tap: the row is found again by that id
    // when the reply comes, so rows that changed meanwhile never make it remove another post.
    if (deleting_)
        deleting_->cancelRequest();
    // One delete runs at a time: a new one cancels the last and replaces it here, where
    // deleteStatusChanged reads the tid.
    deleting_ = ModelFactory::make<WeiBo>();
    deleting_->setTid(tappedTid_);
    if (KBaseViewController *screen = ownerScreen())
        common::showActivityIndicator(screen);
    QPointer<WeiboCommentTableView> self(this);
    deleting_->deleteWeibo(this, [self](const fnd::KeyChange &change) {
        if (self)
            self->deleteStatusChanged(int(change.newValue.toInt64()));
    });
}

// Status 3 means deleted and 4 failed; other values are passed over and leave the loading box up.
void WeiboCommentTableView::deleteStatusChanged(int status) {
    if (status != 3 && status != 4)
        return;
    if (KBaseViewController *screen = ownerScreen())
        common::hideActvityIndicator(screen);
    const QString tid = deleting_ ? deleting_->tid() : QString();
    if (status == 3) {
        // If the row has already left the list nothing is erased, but the reload, the owner's call
        // and the message still follow.
        const auto it = std::find_if(rows().begin(), rows().end(), [&](const auto &p) { return p && p->tid() == tid; });
        if (it != rows().end())
            rows().erase(it);
        reloadData();
        // The owner is told last, when the row is gone and the table reloaded.
        if (KTableDelegate *owner = kdelegate_.get())
            owner->didRemovePost(this, tid);
        if (type() == 6)
            iVelum::makeText(QStringLiteral("该评论已删除"))->show();
        else if (type() == 7)
            iVelum::makeText(QStringLiteral("该转发已删除"))->show();
    } else {
        if (type() == 6)
            iVelum::makeText(QStringLiteral("网络错误，该评论删除失败"))->show();
        else if (type() == 7)
            iVelum::makeText(QStringLiteral("网络错误，该转发删除失败"))->show();
        appLog(QStringLiteral("delete failed: %1").arg(deleting_ ? deleting_->error().code() : 0));
    }
}

// ---- controls that carry a post ----

void WeiboCommentTableView::onAlbumClick(ui::Control *) { appLog(QStringLiteral("onAlbumClick")); }

void WeiboCommentTableView::onUnfolderClick(ui::Control *) { reloadData(); }
