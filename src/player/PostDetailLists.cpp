/*
 * Builds the header and tab bar of the post detail page, fills them from the shown post, and loads
 * its comments and forwards into one table that both tabs share. refresh() takes over the player's
 * current post, fills the header and starts the current tab's list, and each first page also
 * re-reads the post for its counts. Answers arrive through observers on the "status" key, where 3
 * is handled as success and 4 as failure, and they are matched against the list or tid held now
 * before they change anything. Tab 0 goes with list type 6 (comments), tab 1 with type 7
 * (forwards). All state lives in the page.
 */
#include "PostDetailLists.h"

#include "UserInfoViewController.h"

#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KUIControl.h"
#include "Label.h"
#include "ModelFactory.h"
#include "PYXRefreshTableHeaderView.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PostDetailSummary.h"
#include "PostDetailViews.h"
#include "PostRowText.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "UIAsyncImageView.h"
#include "UserInfoTableView.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiBoList.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace postdetail;

// ---- views ----

void PostDetailLists::buildHeader(double w) {
    UserInfoViewController &p = page_;
    // The views for a single author and for a chorus pair are both created here over the same
    // area; fillContentsToHead1() hides one set or the other. The height already includes the
    // summary's share, though the summary is not added here.
    auto *head = new ui::View(QRectF(0, 0, w, kHeaderHeight + kSummaryHeight));
    head->setBackgroundColor(Qt::white);
    p.head1_ = head;
    const QColor dark(50, 50, 50), nameColor(46, 112, 176);

    p.userHeadImageView_ = faceView(head, QRectF(10, 12, 50, 50), 1);
    p.userHeadCircle_ = ring(head, QRectF(8, 10, 54, 54));
    p.user2NameLabel_ = label(head, QRectF(70, 28, w - 80, 20), ui::Font::boldSystemFontOfSize(15), nameColor);

    p.bigHeadImageView_ = faceView(head, QRectF(10, 12, 50, 50), 1);
    p.bigHeadCircle_ = ring(head, QRectF(8, 10, 54, 54));
    p.arrowImageView_ = new ui::ImageView(QRectF(64, 30, 16, 14));
    p.arrowImageView_->setImage(ui::Image::named(QStringLiteral("userInfo_arrow")));
    head->addSubview(p.arrowImageView_);
    p.smallHeadImageView_ = faceView(head, QRectF(84, 20, 34, 34), 2);
    p.smallHeadCircle_ = ring(head, QRectF(82, 18, 38, 38));
    p.user1NameLabel_ = label(head, QRectF(126, 16, w - 136, 18), ui::Font::boldSystemFontOfSize(14), nameColor);
    p.hechangNameLabel_ = label(head, QRectF(126, 36, w - 136, 18), ui::Font::systemFontOfSize(13), Qt::black);
    for (UIAsyncImageView *f : {p.userHeadImageView_, p.bigHeadImageView_, p.smallHeadImageView_})
        f->addTarget(&p, &UserInfoViewController::onFaceViewClick, ui::ControlEventTouchUpInside);

    // The bubble spans 70 to 114 and the text label 78 to 106, which leaves 8 above and below.
    // fillContentsToHead1() grows both by the same amount, so that margin holds for a text of any
    // length.
    p.userSignView_ = new KUIControl(QRectF(10, 70, w - 20, 44));
    p.userSignView_->setBackgroundImage(postrow::decoration(QStringLiteral("userInfo_message")).stretchable(68, 8));
    p.userSignView_->setBackgroundColor(QColor(242, 244, 247));
    p.userSignView_->layer()->setCornerRadius(6);
    head->addSubview(p.userSignView_);
    p.userDetailLabel_ = label(head, QRectF(20, 78, w - 40, 28), ui::Font::systemFontOfSize(14), dark);
    // Zero means no line limit, so the label wraps the whole text and can fill the height measured
    // for it later.
    p.userDetailLabel_->setNumberOfLines(0);

    p.hasSingView_ = new ui::View(QRectF(10, 116, 200, 24));
    // The hidden flag doubles as a record: fillContentsToHead1() reads it to know whether the
    // header's height already includes this row. Showing or hiding the row elsewhere would upset
    // that sum.
    p.hasSingView_->setHidden(true);
    head->addSubview(p.hasSingView_);
    p.hasSingNumberLabel_ = label(p.hasSingView_, QRectF(4, 2, 196, 20), ui::Font::systemFontOfSize(12), QColor(120, 120, 120));
    // Added after the label and as large as the row, so a tap anywhere in the row opens the chorus
    // list.
    auto *chorusTap = new KUIControl(QRectF(0, 0, 200, 24));
    chorusTap->addTarget(&p, &UserInfoViewController::toFanchangView, ui::ControlEventTouchUpInside);
    p.hasSingView_->addSubview(chorusTap);
    p.hasCollectChorusView_ = new KUIControl(QRectF(w - 100, 116, 90, 24));
    p.hasCollectChorusView_->setHidden(true);
    label(p.hasCollectChorusView_, QRectF(0, 2, 90, 20), ui::Font::systemFontOfSize(12), nameColor)->setText(QStringLiteral("收录合唱"));
    p.hasCollectChorusView_->addTarget(&p, &UserInfoViewController::onCollectChorusControlClicked, ui::ControlEventTouchUpInside);
    head->addSubview(p.hasCollectChorusView_);
}

void PostDetailLists::buildTabBar(double w) {
    UserInfoViewController &p = page_;
    auto *bar = new ui::View(QRectF(0, 0, w, kTabBarHeight));
    bar->setBackgroundColor(QColor(250, 250, 250));
    p.head2_ = bar;
    const ui::Font font = ui::Font::systemFontOfSize(14);
    p.replyBtn_ = new ui::Button(QRectF(0, 0, 100, kTabBarHeight));
    p.forwardBtn_ = new ui::Button(QRectF(100, 0, 100, kTabBarHeight));
    p.replyCountLabel_ = label(p.replyBtn_, QRectF(10, 8, 80, 20), font, QColor(60, 60, 60));
    p.forwardCountLabel_ = label(p.forwardBtn_, QRectF(10, 8, 80, 20), font, QColor(60, 60, 60));
    for (ui::Label *l : {p.replyCountLabel_, p.forwardCountLabel_}) {
        l->setTextAlignment(ui::TextAlignment::Center);
        // The labels lie on top of the buttons; without this they could take the touches meant for
        // the tabs.
        l->setUserInteractionEnabled(false);
    }
    p.replyBtn_->addTarget(&p, &UserInfoViewController::onReplyBtnClicked, ui::ControlEventTouchUpInside);
    p.forwardBtn_->addTarget(&p, &UserInfoViewController::onForwardBtnClicked, ui::ControlEventTouchUpInside);
    bar->addSubview(p.replyBtn_);
    bar->addSubview(p.forwardBtn_);
    // Starts under the comments tab with that tab's width; switchTab() slides it and
    // ajustHeadView() resizes it.
    p.seperateImgView_ = new ui::View(QRectF(0, kTabBarHeight - 3, 100, 3));
    p.seperateImgView_->setBackgroundColor(QColor(240, 120, 40));
    bar->addSubview(p.seperateImgView_);
    // The icon and the count get rough places here; ajustHeadView() aligns them to the right once
    // the number's width is known.
    p.listenImgView_ = new ui::ImageView(QRectF(w - 60, 11, 14, 14));
    p.listenImgView_->setImage(ui::Image::named(QStringLiteral("userInfo_listen")));
    bar->addSubview(p.listenImgView_);
    p.listenCountLabel_ = label(bar, QRectF(w - 40, 8, 35, 20), ui::Font::systemFontOfSize(12), QColor(120, 120, 120));
}

// ---- refresh ----

void PostDetailLists::refresh() {
    UserInfoViewController &p = page_;
    if (!p.tableView_)
        return;   // the window took the views away
    // The post may change below, so a re-read still running for the former one is stopped first.
    if (p.reader_)
        p.reader_->cancelRequest();
    // Read before weibo_ is replaced, so the comparison below still sees the post the page showed
    // until now.
    const QString oldTid = p.shownPost() ? p.shownPost()->tid() : QString();
    // If the player's current item is not a post, the page keeps the one it had. heldWeibo_ shares
    // ownership and keeps the post alive when the player moves on; weibo_ only points to it.
    if (auto current = PlayItems::weibo(PlayList::defaultPlayList()->currentItem())) {
        p.heldWeibo_ = current;
        p.weibo_ = current.get();
    }
    WeiBo *shown = p.shownPost();
    const QString tid = shown ? shown->tid() : QString();
    if (tid != oldTid) {
        // Another post: the rows of the last one must not show under its header.
        p.replyRows_.clear();
        p.forwardRows_.clear();
        // Dropping the lists also makes their late answers fail the identity check in
        // listStatusChanged(). When the tid is unchanged this block is skipped, so the other tab's
        // rows survive and can be shown without a new request.
        p.replyList_.reset();
        p.forwardList_.reset();
        p.tableView_->setSourceData({});
        p.replyTarget_.reset();
    }

    // Filling can change the height of head1_, so it happens before the table is given the header.
    fillContentsToHead1();
    p.tableView_->setHeadView1(p.head1_);
    p.tableView_->setHeadView2(p.head2_);
    p.tableView_->setIsMyPost(shown && shown->hasSong() && shown->isMe());
    p.tableView_->reloadData();

    if (shown) {
        p.tableView_->setInfoType(p.weiboListType_);
        // Two numberings meet here: the info type is the tab index, 0 or 1, while the type is the
        // matching list type, 6 or 7.
        p.tableView_->setType(p.weiboListType_ == 0 ? 6 : 7);
        refreshList(p.weiboListType_ == 0 ? 6 : 7);
    }
    ajustHeadView();
    if (shown && isFavourited(tid))
        p.favouriteBottomBtn()->setBackgroundImage(ui::Image::named(QStringLiteral("AccompanyInfo_favourited")));

    p.weiboFavourite_ = ModelFactory::make<WeiBo>();
    p.weiboFavourite_->setTid(tid);
    // Both tabs start from the top again, even when the same post is refreshed.
    p.offsetReply_ = p.offsetForward_ = QPointF();
    if (shown) {
        // The table is given a shared pointer, which weibo_ cannot supply, so the held post is
        // used if it is the same object and null otherwise. A post with a replyTo() hands over
        // that one, any other post hands over itself.
        std::shared_ptr<WeiBo> keep = p.heldWeibo_ && p.heldWeibo_.get() == p.weibo_.data() ? p.heldWeibo_ : nullptr;
        p.tableView_->setOriginWeibo(keep && keep->replyTo() ? keep->replyTo() : keep);
    }
    p.summary_->updateView();
}

// ---- header ----

void PostDetailLists::fillContentsToHead1() {
    UserInfoViewController &p = page_;
    if (!p.head1_ || !p.hasSingView_)
        return;
    WeiBo *w = p.weibo_.data();
    WeiBo *shown = p.shownPost();
    const bool chorus = w && (w->isTogether() || w->isInvited());
    for (ui::View *v : std::initializer_list<ui::View *>{p.arrowImageView_, p.bigHeadImageView_, p.smallHeadImageView_,
                                                         p.bigHeadCircle_, p.smallHeadCircle_, p.user1NameLabel_,
                                                         p.hechangNameLabel_})
        v->setHidden(!chorus);
    for (ui::View *v : std::initializer_list<ui::View *>{p.userHeadImageView_, p.userHeadCircle_, p.user2NameLabel_})
        v->setHidden(chorus);

    // Must be read before the branches below change the flag, because the height correction
    // depends on the change from the old state to the new.
    const bool singShownBefore = !p.hasSingView_->isHidden();
    if (chorus) {
        const auto partner = w->combinedBy();
        p.bigHeadImageView_->LoadImage(shown->face());
        p.smallHeadImageView_->LoadImage(partner ? partner->face() : QString());
        p.user1NameLabel_->setText(shown->nickname());
        // An invitation is tested first, then a deleted partner, then the partner's name, which is
        // empty when there is no partner. Each case sets the colour too, as the label is reused
        // and would otherwise keep the grey of an earlier post.
        if (w->isInvited()) {
            p.hechangNameLabel_->setText(QStringLiteral("邀请"));
            p.hechangNameLabel_->setTextColor(Qt::black);
        } else if (partner && partner->isDeleted()) {
            p.hechangNameLabel_->setText(QStringLiteral("邀请已删除"));
            p.hechangNameLabel_->setTextColor(Qt::lightGray);
        } else {
            p.hechangNameLabel_->setText(partner ? partner->nickname() : QString());
            p.hechangNameLabel_->setTextColor(Qt::black);
        }
        fillChorusCount();
        p.hasSingView_->setHidden(false);
        p.hasCollectChorusView_->setHidden(!w->isCollectChorus());
    } else {
        p.userHeadImageView_->LoadImage(shown ? shown->face() : QString());
        p.user2NameLabel_->setText(shown ? shown->nickname() : QString());
        p.hasSingView_->setHidden(true);
        p.hasCollectChorusView_->setHidden(true);
    }
    // Only a change of state moves anything. With a row 24 high, going from one author to a chorus
    // gives 24, the way back gives -24, and chorus to chorus gives 0, so repeated calls do not
    // make the header grow.
    double a = 0;
    if (chorus && !singShownBefore)
        a = p.hasSingView_->height();
    else if (!chorus && singShownBefore)
        a = -p.hasSingView_->height();

    ui::Label *detail = p.userDetailLabel_;
    detail->setText(shown ? shown->real_content() : QString());
    const double oldHeight = detail->height();
    // Rounded up so that a fractional height does not cut the last line.
    const double newHeight = std::ceil(postrow::textHeight(detail->text(), detail->font(), detail->width()));
    postrow::resizeH(detail, newHeight);
    // The text's part of the shift is measured from the label's present height. If the label goes
    // from 28 to 51, t is 23: the bubble grows from 44 to 67, and the chorus row moves from 116 to
    // 139. A second call with the same text gives 0.
    const double t = newHeight - oldHeight;
    postrow::resizeH(p.userSignView_, p.userSignView_->height() + t);
    postrow::moveY(p.hasSingView_, p.hasSingView_->y() + t);
    // Takes the row's new position instead of adding t itself, so the two always stay level.
    postrow::moveY(p.hasCollectChorusView_, p.hasSingView_->y());
    // The summary lies below both the text and the chorus row, so it moves by both changes, and
    // the header grows by the same sum.
    postrow::moveY(p.summaryView_, p.summaryView_->y() + a + t);
    postrow::resizeH(p.head1_, p.head1_->height() + a + t);
}

void PostDetailLists::fillChorusCount() {
    WeiBo *w = page_.weibo_.data();
    if (!w || !page_.hasSingNumberLabel_)
        return;
    // An invitation carries its own chorus count; for a finished chorus the count is read from the
    // partner's post. With neither, the empty string is shown as zero.
    QString count;
    if (w->isInvited())
        count = w->hcCount();
    else if (const auto partner = w->combinedBy())
        count = partner->hcCount();
    page_.hasSingNumberLabel_->setText(QStringLiteral("这首歌合唱过%1次").arg(postrow::countOrZero(count)));
}

void PostDetailLists::ajustHeadView() {
    UserInfoViewController &p = page_;
    WeiBo *shown = p.shownPost();
    if (!shown || !p.replyBtn_)
        return;
    // The "0" is stored in the post itself, not just in the label, so other readers of the shared
    // post see it as well.
    if (shown->replys().isEmpty())
        shown->setReplys(QStringLiteral("0"));
    if (shown->forwards().isEmpty())
        shown->setForwards(QStringLiteral("0"));
    p.replyCountLabel_->setText(QStringLiteral("评论：%1").arg(shown->replys()));
    p.forwardCountLabel_->setText(QStringLiteral("转发：%1").arg(shown->forwards()));
    // Only the width beyond the page's base width counts. With a base of 80 and a text of 95 the
    // excess is 15, and label and button both grow by 15. A shorter text later gives 0, and both
    // return to their base widths instead of keeping the growth.
    const double eR = std::max(0.0, double(postrow::labelTextWidth(p.replyCountLabel_)) - p.replyCountLabelWidth_);
    const double eF = std::max(0.0, double(postrow::labelTextWidth(p.forwardCountLabel_)) - p.forwardCountLabelWidth_);
    // The forward tab keeps its laid-out gap to the reply tab's right edge.
    const double gap = p.forwardBtn_->x() - postrow::right(p.replyBtn_);
    // The gap had to be measured before this resize; afterwards the reply tab's right edge has
    // moved.
    postrow::resizeW(p.replyBtn_, p.replyButtonWidth_ + eR);
    postrow::resizeW(p.replyCountLabel_, p.replyCountLabelWidth_ + eR);
    postrow::moveX(p.forwardBtn_, postrow::right(p.replyBtn_) + gap);
    postrow::resizeW(p.forwardBtn_, p.forwardButtonWidth_ + eF);
    postrow::resizeW(p.forwardCountLabel_, p.forwardCountLabelWidth_ + eF);
    postrow::resizeW(p.seperateImgView_, p.replyBtn_->width());

    p.listenCountLabel_->setText(shown->listenedCount());
    const double lw = postrow::labelTextWidth(p.listenCountLabel_);
    // Placed from the right edge inwards. In a view 320 wide, a number 30 wide starts at 285, and
    // the icon, 14 wide, starts at 268.
    p.listenCountLabel_->setFrame(QRectF(p.view()->width() - 5 - lw, p.listenCountLabel_->y(), lw, p.listenCountLabel_->height()));
    postrow::moveX(p.listenImgView_, p.listenCountLabel_->x() - 3 - p.listenImgView_->width());
    fillChorusCount();
}

// ---- lists ----

void PostDetailLists::refreshList(int listType) {
    // The spinner shown here is taken down by listStatusChanged() when the list's answer arrives,
    // not by the post's re-read.
    common::showActivityIndicator(&page_);
    startList(listType, false);
    showWeibo();
}

// A further page needs no spinner and no re-read of the post; it only appends rows.
void PostDetailLists::moreList(int listType) { startList(listType, true); }

void PostDetailLists::startList(int listType, bool nextPage) {
    UserInfoViewController &p = page_;
    WeiBo *shown = p.shownPost();
    if (!shown)
        return;
    const bool comments = listType == 6;
    std::unique_ptr<WeiBoList> &list = comments ? p.replyList_ : p.forwardList_;
    // A first page gets a new list object, so an answer still due from the former one no longer
    // matches and is dropped. A next page has to go through the existing object, and without one
    // there is nothing to continue.
    if (!nextPage) {
        (comments ? p.replyRows_ : p.forwardRows_).clear();
        list.reset(new WeiBoList);
    } else if (!list) {
        return;
    }
    list->setWeibo_id(shown->tid());
    list->setType(listType);
    list->setUser_id(QStringLiteral("0"));
    // The context must exist before the observer can be attached to it below.
    list->allocContext(Session::sharedSession());
    const Request kind = comments ? (nextPage ? Request::ReplyMore : Request::ReplyPage1)
                                  : (nextPage ? Request::ForwardMore : Request::ForwardPage1);
    // Captured as a bare pointer, which may outlive its list. That is why listStatusChanged()
    // compares it with the list held now before reading anything through it.
    WeiBoList *observed = list.get();
    QPointer<UserInfoViewController> self(&p);
    list->context()->addObserver(&p, QStringLiteral("status"), [self, observed, kind](const fnd::KeyChange &change) {
        if (self)
            self->lists_->listStatusChanged(observed, kind, int(change.newValue.toInt64()));
    });
    // The observer and this flag are both set before the request starts, so an answer that comes
    // at once is heard and its reset of the flag is not overwritten.
    p.isLoading_ = true;
    if (nextPage)
        list->gotoNextPage(Session::sharedSession());
    else
        list->refresh(Session::sharedSession());
}

void PostDetailLists::listStatusChanged(WeiBoList *list, Request kind, int status) {
    UserInfoViewController &p = page_;
    // Other values are steps on the way; the spinner and the loading flag stay as they are until 3
    // or 4 arrives.
    if (status != 3 && status != 4)
        return;
    const bool comments = kind == Request::ReplyPage1 || kind == Request::ReplyMore;
    // Only the list this page holds now may change it; an older one's answer is dropped.
    if (list != (comments ? p.replyList_.get() : p.forwardList_.get()) || !p.tableView_)
        return;
    const bool page1 = kind == Request::ReplyPage1 || kind == Request::ForwardPage1;
    UserInfoViewController::Rows &rows = comments ? p.replyRows_ : p.forwardRows_;
    // The rows go into the table only while their tab is shown, so a late answer never puts
    // comments under the forwards tab (or the other way round).
    const bool shownTab = p.weiboListType_ == (comments ? 0 : 1);
    // Comes after the check above, so an outdated answer cannot take down the spinner of a newer
    // request.
    common::hideActvityIndicator(&p);
    p.isLoading_ = false;
    if (status == 3) {
        // Page 1 replaces the rows and later pages append: 20 rows followed by a page of 20 make
        // 40. This relies on weiboList() holding just the page last read. The rows are stored even
        // when their tab is hidden, and switchTab() shows them later.
        if (page1)
            rows.assign(list->weiboList().begin(), list->weiboList().end());
        else
            rows.insert(rows.end(), list->weiboList().begin(), list->weiboList().end());
        if (shownTab) {
            p.tableView_->setSourceData(rows);
            p.tableView_->reloadData();
            if (kind == Request::ReplyPage1)
                scrollViewToTopIndex();
        }
    } else if (shownTab) {
        // A failure leaves the stored rows alone: after a failed next page those loaded so far
        // stay, while for page 1 startList() had already emptied them.
        p.tableView_->cancelLoad();
        if (page1)
            p.tableView_->reloadData();
    }
    // Runs after success and failure alike, and whichever tab is shown, so the pull header does
    // not stay in its loading state.
    if (page1)
        if (PYXRefreshTableHeaderView *h = p.pyxView())
            h->pyxRefreshScrollViewDataSourceDidFinishedLoading(p.tableView_);
}

void PostDetailLists::showWeibo() {
    UserInfoViewController &p = page_;
    WeiBo *shown = p.shownPost();
    if (!shown)
        return;
    // A reader of its own: the shared post's own requests (the player's) are not disturbed, and
    // an answer for a post the page no longer shows is dropped by the tid check.
    p.reader_.reset(new WeiBo);
    p.reader_->setTid(shown->tid());
    p.reader_->setDirectAPIPath(shown->directAPIPath());
    p.reader_->allocContext(Session::sharedSession());
    QPointer<UserInfoViewController> self(&p);
    p.reader_->context()->addObserver(&p, QStringLiteral("status"), [self](const fnd::KeyChange &c) {
        if (self)
            self->lists_->readerStatusChanged(int(c.newValue.toInt64()));
    });
    p.reader_->refresh();
}

void PostDetailLists::readerStatusChanged(int status) {
    UserInfoViewController &p = page_;
    WeiBo *shown = p.shownPost();
    // A failed re-read is passed over silently, and the header keeps the counts it has.
    if (status != 3 || !p.reader_ || !shown || p.reader_->tid() != shown->tid())
        return;
    // The counts the header shows follow the server (the post as the player got it may predate
    // a favourite added since); a missing count keeps what was shown.
    WeiBoCounts::apply(WeiBoCounts::countsOf(*p.reader_), *shown);
    ajustHeadView();
    p.summary_->showCounts();
}

void PostDetailLists::takeCounts(const fnd::Value &counts) {
    UserInfoViewController &p = page_;
    WeiBo *w = p.weibo_.data();
    // When apply() reports that it took nothing over, neither the tabs nor the summary is redrawn.
    if (!w || !WeiBoCounts::apply(counts, *w))
        return;
    ajustHeadView();
    p.summary_->showCounts();
}

// ---- tabs ----

void PostDetailLists::switchTab(int tab) {
    UserInfoViewController &p = page_;
    if (!p.tableView_)
        return;
    p.tableView_->setInfoType(tab);
    p.tableView_->setType(tab == 0 ? 6 : 7);
    ui::Button *target = tab == 0 ? p.replyBtn_ : p.forwardBtn_;
    // The animation block holds guarded pointers because the views may be gone by the time it
    // runs.
    QPointer<ui::View> underline = p.seperateImgView_;
    QPointer<ui::Button> to = target;
    ui::View::animate(0.3, [underline, to] {
        if (underline && to)
            underline->setFrame(QRectF(to->x(), underline->y(), to->width(), underline->height()));
    });
    // A tap on the tab already shown scrolls back to the top of its rows and loads nothing.
    if (p.weiboListType_ == tab) {
        scrollViewToTopIndex();
        return;
    }
    const QPointF current = p.tableView_->contentOffset();
    const double h = p.head1_ ? p.head1_->height() : 0;
    QPointF &mine = tab == 0 ? p.offsetReply_ : p.offsetForward_;
    QPointF &other = tab == 0 ? p.offsetForward_ : p.offsetReply_;
    // Keeps the header from jumping when the tabs change. Take a header 200 high: leaving at 120,
    // the new tab also opens at 120. Leaving at 500, a saved 80 is raised to 200, so the header
    // stays out of sight, while a saved 350 is kept.
    if (current.y() <= h)
        mine = current;
    else if (mine.y() <= h)
        mine.setY(h);
    other = current;
    // Set before the calls below, since reloadTableView() picks rows and offset by it and
    // listStatusChanged() uses it to decide whether an answer may go into the table.
    p.weiboListType_ = tab;
    const UserInfoViewController::Rows &rows = tab == 0 ? p.replyRows_ : p.forwardRows_;
    // Rows already loaded are shown without a request. A tab with no rows, even one that was
    // loaded and came back empty, is asked for again on each switch.
    if (!rows.empty()) {
        reloadTableView();
    } else {
        // The other tab's rows must not stay under this tab while its first page loads.
        p.tableView_->setSourceData({});
        p.tableView_->reloadData();
        refreshList(tab == 0 ? 6 : 7);
    }
}

void PostDetailLists::reloadTableView() {
    UserInfoViewController &p = page_;
    if (!p.tableView_)
        return;
    p.tableView_->setSourceData(p.weiboListType_ == 0 ? p.replyRows_ : p.forwardRows_);
    p.tableView_->reloadData();
    // The offset goes last, because it has to fit the content that the reload has just put in
    // place.
    p.tableView_->setContentOffset(p.weiboListType_ == 0 ? p.offsetReply_ : p.offsetForward_, false);
}

void PostDetailLists::scrollViewToTopIndex() {
    UserInfoViewController &p = page_;
    // Scrolling to a row needs one to exist, so an empty table is left where it is.
    if (!p.tableView_ || p.tableView_->sourceData().empty() || !p.head1_)
        return;
    // While part of the header is still in view the table is not moved.
    if (p.tableView_->contentOffset().y() > p.head1_->height())
        p.tableView_->scrollToRowAtIndexPath(ui::IndexPath::make(0, 1), ui::TableView::ScrollPositionTop, true);
}

// ---- table owner and pull header ----

WeiBoList *PostDetailLists::shownList() const {
    // Null until the tab's first page has been requested; callers check for that.
    return page_.weiboListType_ == 0 ? page_.replyList_.get() : page_.forwardList_.get();
}

bool PostDetailLists::needMore() const {
    WeiBoList *list = shownList();
    return list && list->hasMoreData();
}

void PostDetailLists::doMore() { moreList(page_.weiboListType_ == 0 ? 6 : 7); }

// Reloads page 1 of the shown tab only; the other tab keeps its rows.
void PostDetailLists::pullToRefresh() {
    refreshList(page_.weiboListType_ == 0 ? 6 : 7);
    scrollViewToTopIndex();
}

bool PostDetailLists::isPulling() const {
    WeiBoList *list = shownList();
    // Asks the shown tab's own list, because isLoading_ is a single flag that both lists set and
    // clear.
    return list && list->isStarted();
}
