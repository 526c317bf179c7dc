/*
 * Holds the post detail page's state and outlets and hands the work to four pieces: lists, reply
 * box, actions and summary. Delegate calls, touches and button targets arrive at the page and are
 * forwarded, and the pieces call each other through it as well. Loading builds the views,
 * registers observers and then refreshes. The views may go before the page does, so clearOutlets()
 * nulls the pointers that the pieces test before drawing.
 */
#include "UserInfoViewController.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Account.h"
#include "Analytics.h"
#include "Button.h"
#include "FeedBack.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "PYXSubRefreshTableHeaderView.h"
#include "PhotoList.h"
#include "PostDetailActions.h"
#include "PostDetailLists.h"
#include "PostDetailReplyBox.h"
#include "PostDetailSummary.h"
#include "PostDetailViews.h"
#include "ScreenCommon.h"
#include "SongContext.h"
#include "UIAsyncImageView.h"
#include "UserInfoTableView.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiBoList.h"

#include <QPointer>

#include <algorithm>

using namespace postdetail;

// Built on the first call and shared afterwards, so the returned reference stays valid.
const QStringList &UserInfoViewController::reportReasons() {
    static const QStringList reasons{QStringLiteral("政治或色情内容"), QStringLiteral("歌曲来源（引用原唱、非手机录制）"),
                                     QStringLiteral("侵权（盗用他人作品和肖像）"), QStringLiteral("人身攻击、辱骂类文字"),
                                     QStringLiteral("发垃圾评论进行骚扰"), QStringLiteral("其他原因")};
    return reasons;
}

// The pieces receive the page while it is still being constructed, so their constructors may keep
// the reference but must not use the page's state yet.
UserInfoViewController::UserInfoViewController(QObject *parent)
    : KBaseViewController(parent),
      lists_(std::make_unique<PostDetailLists>(*this)),
      replyBox_(std::make_unique<PostDetailReplyBox>(*this)),
      actions_(std::make_unique<PostDetailActions>(*this)),
      summary_(std::make_unique<PostDetailSummary>(*this)) {}

UserInfoViewController::~UserInfoViewController() {
    // Observers go first, so no notification reaches a page that is being taken down.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    cancelRequest();
    // cancelRequest() does not cover sender_, so it is cancelled separately.
    if (sender_)
        sender_->cancelRequest();
}

// weibo_ only points at the post, while heldWeibo_ keeps one alive. Setting the held post again
// must not release it, or weibo_ would lose its object; setting another post lets the old one go.
void UserInfoViewController::setWeibo(WeiBo *weibo) {
    weibo_ = weibo;
    if (heldWeibo_.get() != weibo)
        heldWeibo_.reset();
}

WeiBo *UserInfoViewController::weibo() const { return weibo_.data(); }

// For a post with an origin, the page shows that origin: its author and counts fill the summary,
// while weibo() still gives the post the page was opened on. Null when the post has gone.
WeiBo *UserInfoViewController::shownPost() const {
    WeiBo *w = weibo_.data();
    if (!w)
        return nullptr;
    const auto origin = w->replyTo();
    return origin ? origin.get() : w;
}

// Without a chosen comment the reply goes to the page's own post, not to the origin that
// shownPost() may give.
WeiBo *UserInfoViewController::replyTarget() const { return replyTarget_ ? replyTarget_.get() : weibo_.data(); }

PYXRefreshTableHeaderView *UserInfoViewController::pyxView() const {
    return tableView_ ? tableView_->pyxView() : nullptr;
}

UserInfoTableView *UserInfoViewController::tableView() const { return tableView_.data(); }

// ---- load ----

void UserInfoViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The views first: naming a pushed screen gives it its bar, which takes the screen's view
    // into a holder below the bar; views added after that would cover the bar.
    buildViews();
    setTitle(QStringLiteral("评论"));
    Analytics::event(QStringLiteral("listenSong"));
    replyBox_->observeKeyboard();
    // A post's counts changed by an action here or on another screen (the player's like, a
    // comment from the composer): the header shows them at once.
    QPointer<UserInfoViewController> self(this);
    fnd::NotificationCenter::defaultCenter().addObserver(this, WeiBoCounts::notificationName(), [self](const fnd::Notification &n) {
        if (self)
            self->lists_->takeCounts(n.userInfo);
    });
    // Comes last because an answer needs the outlets and observers to be in place. The view counts
    // as loaded by now, so refresh() goes on to the lists instead of loading again.
    refresh();
}

// The order matters: the header creates the view that the summary is added to, and the labels and
// buttons measured at the end must have been made by the builders before them.
void UserInfoViewController::buildViews() {
    ui::View *root = view();
    // A root view without a size yet gets 320 by 568, so the layout never starts from zero.
    const double w = root->width() > 0 ? root->width() : 320, h = root->height() > 0 ? root->height() : 568;
    root->setBackgroundColor(Qt::white);
    // The window may delete the views before this page: late answers then find no outlets.
    QPointer<UserInfoViewController> self(this);
    // Covers the case where the views are destroyed without viewDidUnload() being called.
    whenViewDestroyed([self] {
        if (self)
            self->clearOutlets();
    });

    // Leaves room for the bottom bar and the input bar: a height of 568 gives a table of 568 - 40
    // - 44 = 484.
    tableView_ = new UserInfoTableView(QRectF(0, 0, w, h - kBottomBarHeight - kInputBarHeight));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setKdelegate(this);
    root->addSubview(tableView_);

    lists_->buildHeader(w);
    summary_->build(w);
    lists_->buildTabBar(w);
    // The table starts without section headers, and a section with none reports height 0.
    tableView_->setHeadView1(nullptr);
    tableView_->setHeadView2(nullptr);

    // Placed from -150 to 0, just above the content, so it comes into sight when the list is
    // pulled down.
    auto *header = new PYXSubRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    header->setDelegate(this);
    tableView_->setPyxView(header);
    header->setRefreshRestrict(0);

    actions_->buildBottomBar(w, h);
    replyBox_->build(w, h);

    // Keeps the widths as first laid out, so later changes to these views do not lose the starting
    // sizes.
    replyCountLabelWidth_ = replyCountLabel_->width();
    forwardCountLabelWidth_ = forwardCountLabel_->width();
    replyButtonWidth_ = replyBtn_->width();
    forwardButtonWidth_ = forwardBtn_->width();
    // Both tabs start scrolled to the top.
    offsetReply_ = offsetForward_ = QPointF();
}

void UserInfoViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    // Drops the comment chosen earlier, so after a return to the page replyTarget() falls back to
    // the page's own post.
    replyTarget_.reset();
    // Back from the composer: the comment button has done its part.
    if (summaryView_)
        actions_->endIndicator(summaryButton(CommentButton));
}

void UserInfoViewController::viewDidUnload() {
    KBaseViewController::viewDidUnload();
    // viewDidLoad() registers the observers, so removing them here keeps a second load from
    // registering them twice.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    clearOutlets();
}

// Nulls pointers without deleting, since the views belong to the view tree. The pieces take a null
// outlet as a sign that the views have gone, so an outlet added to the page has to be cleared here
// too.
void UserInfoViewController::clearOutlets() {
    tableView_ = nullptr;
    replyBtn_ = forwardBtn_ = sendButton_ = nullptr;
    replyCountLabel_ = forwardCountLabel_ = listenCountLabel_ = nullptr;
    user1NameLabel_ = user2NameLabel_ = hechangNameLabel_ = userDetailLabel_ = hasSingNumberLabel_ = nullptr;
    seperateImgView_ = hasSingView_ = inputView_ = clearView_ = nullptr;
    userHeadCircle_ = bigHeadCircle_ = smallHeadCircle_ = nullptr;
    listenImgView_ = arrowImageView_ = nullptr;
    userHeadImageView_ = bigHeadImageView_ = smallHeadImageView_ = nullptr;
    userSignView_ = hasCollectChorusView_ = nullptr;
    commentTextView_ = nullptr;
    std::fill(std::begin(bottom_), std::end(bottom_), nullptr);
    summaryView_ = nullptr;
    std::fill(std::begin(summaryButtons_), std::end(summaryButtons_), nullptr);
    albumButton_ = nullptr;
    favNumberLabel_ = commentNumberLabel_ = forwardNumberLabel_ = photoNumberLabel_ = focusonNumberLabel_ = nullptr;
}

// Stops the page's reads. It can run at any stage, because each model is tested first and some
// exist only after their first request.
void UserInfoViewController::cancelRequest() {
    if (reader_)
        reader_->cancelRequest();
    for (RequestObj *r : std::initializer_list<RequestObj *>{relation_.get(), account_.get(), photoList_.get()})
        if (r)
            r->cancelRequest();
    if (replyList_)
        replyList_->cancelRequest();
    if (forwardList_)
        forwardList_->cancelRequest();
    // Reset by hand, so the page does not go on counting as loading after its requests are
    // cancelled.
    isLoading_ = false;
}

// ---- header, lists and tabs ----

void UserInfoViewController::refresh() {
    // Asking for the view loads it, and viewDidLoad() calls refresh() again with the view in
    // place. Returning here keeps that one call from fetching twice.
    if (!isViewLoaded()) {
        view();   // loading runs refresh
        return;
    }
    lists_->refresh();
}

void UserInfoViewController::fillContentsToHead1() { lists_->fillContentsToHead1(); }
void UserInfoViewController::ajustHeadView() { lists_->ajustHeadView(); }
// 6 stands for the comment list and 7 for the forward list, in both the refresh and the load-more
// calls. The tabs are numbered differently: 0 for comments, 1 for forwards.
void UserInfoViewController::refreshReplyList() { lists_->refreshList(6); }
void UserInfoViewController::refreshForwardList() { lists_->refreshList(7); }
void UserInfoViewController::moreReplyList() { lists_->moreList(6); }
void UserInfoViewController::moreForwardList() { lists_->moreList(7); }
void UserInfoViewController::showWeibo() { lists_->showWeibo(); }
void UserInfoViewController::onReplyBtnClicked() { lists_->switchTab(0); }

void UserInfoViewController::onForwardBtnClicked() {
    appLog(QStringLiteral("转发按钮点击"));
    lists_->switchTab(1);
}

void UserInfoViewController::reloadTableView() { lists_->reloadTableView(); }
void UserInfoViewController::scrollViewToTopIndex() { lists_->scrollViewToTopIndex(); }
// The page has a single table, so the table argument is not needed here or in doMore().
bool UserInfoViewController::needMore(ui::TableView *) { return lists_->needMore(); }
void UserInfoViewController::doMore(ui::TableView *) { lists_->doMore(); }
void UserInfoViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) { lists_->pullToRefresh(); }
bool UserInfoViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) { return lists_->isPulling(); }

// ---- reply box ----

void UserInfoViewController::didSelectedObject(QObject *object) { replyBox_->answer(object); }
void UserInfoViewController::sendComment() { replyBox_->sendComment(); }
void UserInfoViewController::hideTextView() { replyBox_->hideTextView(); }
void UserInfoViewController::showTextViewWithHolder(const QString &holder) { replyBox_->showTextViewWithHolder(holder); }
void UserInfoViewController::autoMovekeyBoard(double keyboardHeight) { replyBox_->autoMovekeyBoard(keyboardHeight); }
bool UserInfoViewController::growingTextViewShouldBeginEditing(GrowingTextView *) { return replyBox_->shouldBeginEditing(); }
void UserInfoViewController::growingTextViewDidBeginEditing(GrowingTextView *) { replyBox_->didBeginEditing(); }

void UserInfoViewController::growingTextViewWillChangeHeight(GrowingTextView *input, double height) {
    replyBox_->willChangeHeight(input, height);
}

// The reply box is asked first; a touch that closed it stops there, and the base class gets the
// others.
void UserInfoViewController::touchesEnded(const ui::Touch &touch) {
    if (!replyBox_->touchClosesBox(touch))
        KBaseViewController::touchesEnded(touch);
}

// ---- bottom bar and other actions ----

void UserInfoViewController::onBottomBtnClicked(ui::Control *sender) { actions_->onBottomBtnClicked(sender); }
// Reached from the summary's comment button, whose indicator keeps running until viewWillAppear().
void UserInfoViewController::commentAnimation() { actions_->openComposer(2, QStringLiteral("发表评论"), false); }
void UserInfoViewController::onCollectChorusControlClicked() { actions_->onCollectChorusControlClicked(); }
void UserInfoViewController::toFanchangView() { actions_->toFanchangView(); }
void UserInfoViewController::onFaceViewClick(ui::Control *sender) { actions_->onFaceViewClick(sender); }
void UserInfoViewController::showActionSheetViewReport() { actions_->showActionSheetViewReport(); }
void UserInfoViewController::reportUser(const QString &reason) { actions_->reportUser(reason); }

// The report sheet is tried first, and a sheet it does not recognise goes on to the base class.
void UserInfoViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (!actions_->reportSheetClicked(sheet, buttonIndex))
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
}

void UserInfoViewController::willDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) {
    actions_->reasonPromptDismissed(alert, buttonIndex);
}

// ---- user summary ----

ui::Button *UserInfoViewController::summaryButton(int tag) const { return summary_->button(tag); }
void UserInfoViewController::updateView() { summary_->updateView(); }
void UserInfoViewController::doAction(SummaryRequest kind) { summary_->doAction(int(kind)); }
// Target of the four tagged summary buttons, and also the way in for a tap replayed after login.
void UserInfoViewController::onBottomButtonClick(ui::Control *sender) { summary_->onButtonClick(sender); }
// Sends the Photos request again; its answer refills photos_ and the count in the album cell.
void UserInfoViewController::openAlbum() { summary_->doAction(int(SummaryRequest::Photos)); }
void UserInfoViewController::firstAnimation() { summary_->firstAnimation(); }
void UserInfoViewController::resetView() { summary_->resetView(); }
void UserInfoViewController::disappearAnimation() { summary_->disappearAnimation(); }

void UserInfoViewController::sendMassage() {
    WeiBo *w = weibo_.data();
    // An empty message or a post that has gone sends nothing.
    if (!w || message_.isEmpty())
        return;
    // Goes to the page's own post, regardless of any comment chosen as reply target.
    replyBox_->sendAsComment(w->tid(), message_);
}

void UserInfoViewController::backToPre() { common::popView(this); }

// Stays 0 until the first photo list has arrived.
int UserInfoViewController::numberOfPhotos() const { return int(photos_.size()); }

QString UserInfoViewController::photoAtIndex(int index) const {
    // Checked while still signed, so -1 is refused before the cast could turn it into a huge
    // index. With three photos, 0 to 2 give an address and 3 gives an empty string.
    return index >= 0 && index < int(photos_.size()) ? photos_[size_t(index)] : QString();
}
