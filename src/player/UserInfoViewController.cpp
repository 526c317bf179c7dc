#include "UserInfoViewController.h"

#include "ActionSheet.h"
#include "ActivityIndicatorView.h"
#include "AlertView.h"
#include "Analytics.h"
#include "Account.h"
#include "AppLog.h"
#include "Application.h"
#include "Button.h"
#include "ContextError.h"
#include "FeedBack.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KUIControl.h"
#include "Label.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "PYXSubRefreshTableHeaderView.h"
#include "Photo.h"
#include "PhotoList.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PostRowText.h"
#include "RQAlertPrompt.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SongContext.h"
#include "TextField.h"
#include "Touch.h"
#include "UIAsyncImageView.h"
#include "UserInfoTableView.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTabBarHeight_ = 36;
constexpr double kBottomBarHeight_ = 40;
constexpr double kInputBarHeight_ = 44;
constexpr double kHeaderHeight_ = 120;
constexpr double kSummaryHeight_ = 44;
// The toast for an action a guest may not take (the login screen follows it).
const char *const kAnonymousText = "请先登录后再操作";

ui::Label *label(ui::View *parent, const QRectF &frame, const ui::Font &font, const QColor &color) {
    auto *l = new ui::Label(frame);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    parent->addSubview(l);
    return l;
}

UIAsyncImageView *faceView(ui::View *parent, const QRectF &frame, int tag) {
    auto *f = new UIAsyncImageView(frame);
    f->setImageLoadStype(UIAsyncImageView::StyleCircle);
    f->setTag(tag);
    parent->addSubview(f);
    return f;
}

ui::View *ring(ui::View *parent, const QRectF &frame) {
    auto *r = new ui::View(frame);
    r->setBackgroundColor(Qt::transparent);
    r->layer()->setCornerRadius(frame.width() / 2);
    r->layer()->setBorderWidth(2);
    r->layer()->setBorderColor(QColor(255, 255, 255));
    r->setUserInteractionEnabled(false);
    parent->addSubview(r);
    return r;
}

void moveX(ui::View *v, double x) { v->setOrigin(QPointF(x, v->y())); }
void moveY(ui::View *v, double y) { v->setOrigin(QPointF(v->x(), y)); }
void resizeW(ui::View *v, double w) { v->setSize(QSizeF(w, v->height())); }
void resizeH(ui::View *v, double h) { v->setSize(QSizeF(v->width(), h)); }

QString orZero(const QString &s) { return s.isEmpty() ? QStringLiteral("0") : s; }

bool isFavourited(const QString &tid) {
    const auto ids = WeiBoList::favoritedIds();
    return ids && !tid.isEmpty() && ids->contains(tid);
}

bool anonymous() { return Session::sharedSession()->isAnonymous(); }

}  // namespace

const QStringList &UserInfoViewController::reportReasons() {
    static const QStringList reasons{QStringLiteral("政治或色情内容"), QStringLiteral("歌曲来源（引用原唱、非手机录制）"),
                                     QStringLiteral("侵权（盗用他人作品和肖像）"), QStringLiteral("人身攻击、辱骂类文字"),
                                     QStringLiteral("发垃圾评论进行骚扰"), QStringLiteral("其他原因")};
    return reasons;
}

UserInfoViewController::UserInfoViewController(QObject *parent) : KBaseViewController(parent) {}

UserInfoViewController::~UserInfoViewController() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    cancelRequest();
    if (sender_)
        sender_->cancelRequest();
}

void UserInfoViewController::setWeibo(WeiBo *weibo) {
    weibo_ = weibo;
    if (heldWeibo_.get() != weibo)
        heldWeibo_.reset();
}

WeiBo *UserInfoViewController::weibo() const { return weibo_.data(); }

WeiBo *UserInfoViewController::shownPost() const {
    WeiBo *w = weibo_.data();
    if (!w)
        return nullptr;
    const auto origin = w->replyTo();
    return origin ? origin.get() : w;
}

WeiBo *UserInfoViewController::replyTarget() const { return replyTarget_ ? replyTarget_.get() : weibo_.data(); }

PYXRefreshTableHeaderView *UserInfoViewController::pyxView() const {
    return tableView_ ? tableView_->pyxView() : nullptr;
}

// ---- load ----

void UserInfoViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    setTitle(QStringLiteral("评论"));
    buildViews();
    Analytics::event(QStringLiteral("listenSong"));

    auto &nc = fnd::NotificationCenter::defaultCenter();
    nc.addObserver(this, ui::kKeyboardWillShowNotification, [this](const fnd::Notification &n) { keyboardWillShow(n); });
    nc.addObserver(this, ui::kKeyboardWillChangeFrameNotification,
                   [this](const fnd::Notification &n) { keyboardWillShow(n); });
    nc.addObserver(this, ui::kKeyboardWillHideNotification, [this](const fnd::Notification &) { keyboardWillHide(); });
    refresh();
}

void UserInfoViewController::buildViews() {
    ui::View *root = view();
    const double w = root->width() > 0 ? root->width() : 320, h = root->height() > 0 ? root->height() : 568;
    root->setBackgroundColor(Qt::white);
    // The window may delete the views before this page: late answers then find no outlets.
    whenViewDestroyed([this] { clearOutlets(); });

    tableView_ = new UserInfoTableView(QRectF(0, 0, w, h - kBottomBarHeight_ - kInputBarHeight_));
    tableView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    tableView_->setKdelegate(this);
    root->addSubview(tableView_);

    buildHeader(w);
    buildSummary(w);
    buildTabBar(w);
    tableView_->setHeadView1(nullptr);
    tableView_->setHeadView2(nullptr);

    auto *header = new PYXSubRefreshTableHeaderView(QRectF(0, -150, 320, 150));
    header->setDelegate(this);
    tableView_->setPyxView(header);
    header->setRefreshRestrict(0);

    // The bottom bar: refresh, comment, forward, favourite, report.
    const QStringList titles{QStringLiteral("刷新"), QStringLiteral("评论"), QStringLiteral("转发"), QStringLiteral("收藏"),
                             QStringLiteral("举报")};
    auto *bar = new ui::View(QRectF(0, h - kBottomBarHeight_ - kInputBarHeight_, w, kBottomBarHeight_));
    bar->setBackgroundColor(QColor(245, 245, 245));
    bar->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    root->addSubview(bar);
    for (int i = 0; i < 5; ++i) {
        auto *b = new ui::Button(QRectF(i * w / 5, 0, w / 5, kBottomBarHeight_));
        b->setTitle(titles[i]);
        b->setTitleColor(QColor(90, 90, 90));
        b->setFont(ui::Font::systemFontOfSize(13));
        b->addTarget(this, &UserInfoViewController::onBottomBtnClicked, ui::ControlEventTouchUpInside);
        bar->addSubview(b);
        bottom_[i] = b;
    }

    buildReplyBox(w, h);

    replyCountLabelWidth_ = replyCountLabel_->width();
    forwardCountLabelWidth_ = forwardCountLabel_->width();
    replyButtonWidth_ = replyBtn_->width();
    forwardButtonWidth_ = forwardBtn_->width();
    offsetReply_ = offsetForward_ = QPointF();
}

void UserInfoViewController::buildHeader(double w) {
    auto *head = new ui::View(QRectF(0, 0, w, kHeaderHeight_ + kSummaryHeight_));
    head->setBackgroundColor(Qt::white);
    head1_ = head;
    const QColor dark(50, 50, 50), nameColor(46, 112, 176);

    userHeadImageView_ = faceView(head, QRectF(10, 12, 50, 50), 1);
    userHeadCircle_ = ring(head, QRectF(8, 10, 54, 54));
    user2NameLabel_ = label(head, QRectF(70, 28, w - 80, 20), ui::Font::boldSystemFontOfSize(15), nameColor);

    bigHeadImageView_ = faceView(head, QRectF(10, 12, 50, 50), 1);
    bigHeadCircle_ = ring(head, QRectF(8, 10, 54, 54));
    arrowImageView_ = new ui::ImageView(QRectF(64, 30, 16, 14));
    arrowImageView_->setImage(ui::Image::named(QStringLiteral("userInfo_arrow")));
    head->addSubview(arrowImageView_);
    smallHeadImageView_ = faceView(head, QRectF(84, 20, 34, 34), 2);
    smallHeadCircle_ = ring(head, QRectF(82, 18, 38, 38));
    user1NameLabel_ = label(head, QRectF(126, 16, w - 136, 18), ui::Font::boldSystemFontOfSize(14), nameColor);
    hechangNameLabel_ = label(head, QRectF(126, 36, w - 136, 18), ui::Font::systemFontOfSize(13), Qt::black);
    for (UIAsyncImageView *f : {userHeadImageView_, bigHeadImageView_, smallHeadImageView_})
        f->addTarget(this, &UserInfoViewController::onFaceViewClick, ui::ControlEventTouchUpInside);

    userSignView_ = new KUIControl(QRectF(10, 70, w - 20, 44));
    userSignView_->setBackgroundImage(postrow::decoration(QStringLiteral("userInfo_message")).stretchable(68, 8));
    userSignView_->setBackgroundColor(QColor(242, 244, 247));
    userSignView_->layer()->setCornerRadius(6);
    head->addSubview(userSignView_);
    userDetailLabel_ = label(head, QRectF(20, 78, w - 40, 28), ui::Font::systemFontOfSize(14), dark);
    userDetailLabel_->setNumberOfLines(0);

    hasSingView_ = new ui::View(QRectF(10, 116, 200, 24));
    hasSingView_->setHidden(true);
    head->addSubview(hasSingView_);
    hasSingNumberLabel_ = label(hasSingView_, QRectF(4, 2, 196, 20), ui::Font::systemFontOfSize(12), QColor(120, 120, 120));
    auto *chorusTap = new KUIControl(QRectF(0, 0, 200, 24));
    chorusTap->addTarget(this, &UserInfoViewController::toFanchangView, ui::ControlEventTouchUpInside);
    hasSingView_->addSubview(chorusTap);
    hasCollectChorusView_ = new KUIControl(QRectF(w - 100, 116, 90, 24));
    hasCollectChorusView_->setHidden(true);
    label(hasCollectChorusView_, QRectF(0, 2, 90, 20), ui::Font::systemFontOfSize(12), nameColor)->setText(QStringLiteral("收录合唱"));
    hasCollectChorusView_->addTarget(this, &UserInfoViewController::onCollectChorusControlClicked,
                                     ui::ControlEventTouchUpInside);
    head->addSubview(hasCollectChorusView_);
}

void UserInfoViewController::buildTabBar(double w) {
    auto *bar = new ui::View(QRectF(0, 0, w, kTabBarHeight_));
    bar->setBackgroundColor(QColor(250, 250, 250));
    head2_ = bar;
    const ui::Font font = ui::Font::systemFontOfSize(14);
    replyBtn_ = new ui::Button(QRectF(0, 0, 100, kTabBarHeight_));
    forwardBtn_ = new ui::Button(QRectF(100, 0, 100, kTabBarHeight_));
    replyCountLabel_ = label(replyBtn_, QRectF(10, 8, 80, 20), font, QColor(60, 60, 60));
    forwardCountLabel_ = label(forwardBtn_, QRectF(10, 8, 80, 20), font, QColor(60, 60, 60));
    for (ui::Label *l : {replyCountLabel_, forwardCountLabel_}) {
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setUserInteractionEnabled(false);
    }
    replyBtn_->addTarget(this, &UserInfoViewController::onReplyBtnClicked, ui::ControlEventTouchUpInside);
    forwardBtn_->addTarget(this, &UserInfoViewController::onForwardBtnClicked, ui::ControlEventTouchUpInside);
    bar->addSubview(replyBtn_);
    bar->addSubview(forwardBtn_);
    seperateImgView_ = new ui::View(QRectF(0, kTabBarHeight_ - 3, 100, 3));
    seperateImgView_->setBackgroundColor(QColor(240, 120, 40));
    bar->addSubview(seperateImgView_);
    listenImgView_ = new ui::ImageView(QRectF(w - 60, 11, 14, 14));
    listenImgView_->setImage(ui::Image::named(QStringLiteral("userInfo_listen")));
    bar->addSubview(listenImgView_);
    listenCountLabel_ = label(bar, QRectF(w - 40, 8, 35, 20), ui::Font::systemFontOfSize(12), QColor(120, 120, 120));
}

void UserInfoViewController::buildReplyBox(double w, double h) {
    ui::View *root = view();
    clearView_ = new ui::View(QRectF(0, 0, w, h - kInputBarHeight_));
    clearView_->setBackgroundColor(Qt::transparent);
    clearView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    clearView_->setHidden(true);
    root->addSubview(clearView_);

    inputView_ = new ui::View(QRectF(0, h - kInputBarHeight_, w, kInputBarHeight_));
    inputView_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
    inputView_->setBackgroundColor(QColor(235, 235, 235));
    root->addSubview(inputView_);
    auto *entry = new ui::ImageView(QRectF(0, 0, w, kInputBarHeight_));
    entry->setImage(postrow::decoration(QStringLiteral("MessageEntryBackground.png")).stretchable(13, 22));
    entry->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    inputView_->addSubview(entry);

    commentTextView_ = new GrowingTextView(QRectF(6, 7, w - 70, 30));
    commentTextView_->setMinNumberOfLines(1);
    commentTextView_->setMaxNumberOfLines(4);
    commentTextView_->setFont(ui::Font::systemFontOfSize(14));
    commentTextView_->setBackgroundColor(Qt::white);
    commentTextView_->setAutoresizingMask(ui::FlexibleWidth);
    commentTextView_->layer()->setCornerRadius(5);
    commentTextView_->setClipsToBounds(true);
    commentTextView_->setDelegate(this);
    commentTextView_->setSize(QSizeF(commentTextView_->width(), commentTextView_->heightForText()));
    inputView_->addSubview(commentTextView_);

    sendButton_ = new ui::Button(QRectF(w - 58, 7, 52, 30));
    sendButton_->setTitle(QStringLiteral("发送"));
    sendButton_->setTitleColor(Qt::white);
    sendButton_->setBackgroundColor(QColor(240, 120, 40));
    sendButton_->layer()->setCornerRadius(5);
    sendButton_->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleTopMargin);
    sendButton_->addTarget(this, &UserInfoViewController::sendComment, ui::ControlEventTouchUpInside);
    inputView_->addSubview(sendButton_);
    inputView_->bringSubviewToFront(sendButton_);
    inputView_->bringSubviewToFront(commentTextView_);
}

void UserInfoViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    replyTarget_.reset();
    // Back from the composer: the comment button has done its part.
    if (summaryView_)
        endIndicator(summaryButton(CommentButton));
}

void UserInfoViewController::viewDidUnload() {
    KBaseViewController::viewDidUnload();
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    clearOutlets();
}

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
    std::fill(std::begin(summary_), std::end(summary_), nullptr);
    albumButton_ = nullptr;
    favNumberLabel_ = commentNumberLabel_ = forwardNumberLabel_ = photoNumberLabel_ = focusonNumberLabel_ = nullptr;
}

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
    isLoading_ = false;
}

// ---- refresh ----

void UserInfoViewController::refresh() {
    if (!isViewLoaded()) {
        view();   // loading runs refresh
        return;
    }
    if (!tableView_)
        return;   // the window took the views away
    if (reader_)
        reader_->cancelRequest();
    const QString oldTid = shownPost() ? shownPost()->tid() : QString();
    if (auto current = PlayItems::weibo(PlayList::defaultPlayList()->currentItem())) {
        heldWeibo_ = current;
        weibo_ = current.get();
    }
    WeiBo *shown = shownPost();
    const QString tid = shown ? shown->tid() : QString();
    if (tid != oldTid) {
        // Another post: the rows of the last one must not show under its header.
        replyRows_.clear();
        forwardRows_.clear();
        replyList_.reset();
        forwardList_.reset();
        tableView_->setSourceData({});
        replyTarget_.reset();
    }

    fillContentsToHead1();
    tableView_->setHeadView1(head1_);
    tableView_->setHeadView2(head2_);
    tableView_->setIsMyPost(shown && shown->hasSong() && shown->isMe());
    tableView_->reloadData();

    if (shown) {
        if (weiboListType_ == 0) {
            tableView_->setInfoType(0);
            tableView_->setType(6);
            refreshReplyList();
        } else {
            tableView_->setInfoType(1);
            tableView_->setType(7);
            refreshForwardList();
        }
    }
    ajustHeadView();
    if (shown && isFavourited(tid))
        favouriteBottomBtn()->setBackgroundImage(ui::Image::named(QStringLiteral("AccompanyInfo_favourited")));

    weiboFavourite_ = ModelFactory::make<WeiBo>();
    weiboFavourite_->setTid(tid);
    offsetReply_ = offsetForward_ = QPointF();
    if (shown) {
        std::shared_ptr<WeiBo> keep = heldWeibo_ && heldWeibo_.get() == weibo_.data() ? heldWeibo_ : nullptr;
        tableView_->setOriginWeibo(keep && keep->replyTo() ? keep->replyTo() : keep);
    }
    updateView();
}

// ---- header ----

void UserInfoViewController::fillContentsToHead1() {
    if (!head1_ || !hasSingView_)
        return;
    WeiBo *w = weibo_.data();
    WeiBo *shown = shownPost();
    const bool chorus = w && (w->isTogether() || w->isInvited());
    for (ui::View *v : std::initializer_list<ui::View *>{arrowImageView_, bigHeadImageView_, smallHeadImageView_, bigHeadCircle_,
                                                         smallHeadCircle_, user1NameLabel_, hechangNameLabel_})
        v->setHidden(!chorus);
    for (ui::View *v : std::initializer_list<ui::View *>{userHeadImageView_, userHeadCircle_, user2NameLabel_})
        v->setHidden(chorus);

    const bool singShownBefore = !hasSingView_->isHidden();
    if (chorus) {
        const auto partner = w->combinedBy();
        bigHeadImageView_->LoadImage(shown->face());
        smallHeadImageView_->LoadImage(partner ? partner->face() : QString());
        user1NameLabel_->setText(shown->nickname());
        if (w->isInvited()) {
            hechangNameLabel_->setText(QStringLiteral("邀请"));
            hechangNameLabel_->setTextColor(Qt::black);
        } else if (partner && partner->isDeleted()) {
            hechangNameLabel_->setText(QStringLiteral("邀请已删除"));
            hechangNameLabel_->setTextColor(Qt::lightGray);
        } else {
            hechangNameLabel_->setText(partner ? partner->nickname() : QString());
            hechangNameLabel_->setTextColor(Qt::black);
        }
        fillChorusCount();
        hasSingView_->setHidden(false);
        hasCollectChorusView_->setHidden(!w->isCollectChorus());
    } else {
        userHeadImageView_->LoadImage(shown ? shown->face() : QString());
        user2NameLabel_->setText(shown ? shown->nickname() : QString());
        hasSingView_->setHidden(true);
        hasCollectChorusView_->setHidden(true);
    }
    double a = 0;
    if (chorus && !singShownBefore)
        a = hasSingView_->height();
    else if (!chorus && singShownBefore)
        a = -hasSingView_->height();

    userDetailLabel_->setText(shown ? shown->real_content() : QString());
    const double oldHeight = userDetailLabel_->height();
    const double newHeight = std::ceil(postrow::textHeight(userDetailLabel_->text(), userDetailLabel_->font(), userDetailLabel_->width()));
    resizeH(userDetailLabel_, newHeight);
    const double t = newHeight - oldHeight;
    resizeH(userSignView_, userSignView_->height() + t);
    moveY(hasSingView_, hasSingView_->y() + t);
    moveY(hasCollectChorusView_, hasSingView_->y());
    moveY(summaryView_, summaryView_->y() + a + t);
    resizeH(head1_, head1_->height() + a + t);
}

void UserInfoViewController::fillChorusCount() {
    WeiBo *w = weibo_.data();
    if (!w || !hasSingNumberLabel_)
        return;
    QString count;
    if (w->isInvited())
        count = w->hcCount();
    else if (const auto partner = w->combinedBy())
        count = partner->hcCount();
    hasSingNumberLabel_->setText(QStringLiteral("这首歌合唱过%1次").arg(orZero(count)));
}

void UserInfoViewController::ajustHeadView() {
    WeiBo *shown = shownPost();
    if (!shown || !replyBtn_)
        return;
    if (shown->replys().isEmpty())
        shown->setReplys(QStringLiteral("0"));
    if (shown->forwards().isEmpty())
        shown->setForwards(QStringLiteral("0"));
    replyCountLabel_->setText(QStringLiteral("评论：%1").arg(shown->replys()));
    forwardCountLabel_->setText(QStringLiteral("转发：%1").arg(shown->forwards()));
    const double eR = std::max(0.0, double(postrow::labelTextWidth(replyCountLabel_)) - replyCountLabelWidth_);
    const double eF = std::max(0.0, double(postrow::labelTextWidth(forwardCountLabel_)) - forwardCountLabelWidth_);
    // The forward tab keeps its laid-out gap to the reply tab's right edge.
    const double gap = forwardBtn_->x() - (replyBtn_->x() + replyBtn_->width());
    resizeW(replyBtn_, replyButtonWidth_ + eR);
    resizeW(replyCountLabel_, replyCountLabelWidth_ + eR);
    moveX(forwardBtn_, replyBtn_->x() + replyBtn_->width() + gap);
    resizeW(forwardBtn_, forwardButtonWidth_ + eF);
    resizeW(forwardCountLabel_, forwardCountLabelWidth_ + eF);
    resizeW(seperateImgView_, replyBtn_->width());

    listenCountLabel_->setText(shown->listenedCount());
    const double lw = postrow::labelTextWidth(listenCountLabel_);
    listenCountLabel_->setFrame(QRectF(view()->width() - 5 - lw, listenCountLabel_->y(), lw, listenCountLabel_->height()));
    moveX(listenImgView_, listenCountLabel_->x() - 3 - listenImgView_->width());
    fillChorusCount();
}

// ---- lists ----

void UserInfoViewController::refreshReplyList() {
    common::showActivityIndicator(this);
    startList(6, false);
    showWeibo();
}

void UserInfoViewController::refreshForwardList() {
    common::showActivityIndicator(this);
    startList(7, false);
    showWeibo();
}

void UserInfoViewController::moreReplyList() { startList(6, true); }

void UserInfoViewController::moreForwardList() { startList(7, true); }

void UserInfoViewController::startList(int listType, bool nextPage) {
    WeiBo *shown = shownPost();
    if (!shown)
        return;
    const bool comments = listType == 6;
    std::unique_ptr<WeiBoList> &list = comments ? replyList_ : forwardList_;
    if (!nextPage) {
        (comments ? replyRows_ : forwardRows_).clear();
        list.reset(new WeiBoList);
    } else if (!list) {
        return;
    }
    list->setWeibo_id(shown->tid());
    list->setType(listType);
    list->setUser_id(QStringLiteral("0"));
    list->allocContext(Session::sharedSession());
    const Request kind = comments ? (nextPage ? Request::ReplyMore : Request::ReplyPage1)
                                  : (nextPage ? Request::ForwardMore : Request::ForwardPage1);
    WeiBoList *observed = list.get();
    list->context()->addObserver(this, QStringLiteral("status"), [this, observed, kind](const fnd::KeyChange &change) {
        listStatusChanged(observed, kind, int(change.newValue.toInt64()));
    });
    isLoading_ = true;
    if (nextPage)
        list->gotoNextPage(Session::sharedSession());
    else
        list->refresh(Session::sharedSession());
}

UserInfoTableView *UserInfoViewController::tableView() const { return tableView_.data(); }

void UserInfoViewController::listStatusChanged(WeiBoList *list, Request kind, int status) {
    if (status != 3 && status != 4)
        return;
    const bool comments = kind == Request::ReplyPage1 || kind == Request::ReplyMore;
    // Only the list this page holds now may change it; an older one's answer is dropped.
    if (list != (comments ? replyList_.get() : forwardList_.get()) || !tableView_)
        return;
    const bool page1 = kind == Request::ReplyPage1 || kind == Request::ForwardPage1;
    Rows &rows = comments ? replyRows_ : forwardRows_;
    // The rows go into the table only while their tab is shown, so a late answer never puts
    // comments under the forwards tab (or the other way round).
    const bool shownTab = weiboListType_ == (comments ? 0 : 1);
    common::hideActvityIndicator(this);
    isLoading_ = false;
    if (status == 3) {
        if (page1)
            rows.assign(list->weiboList().begin(), list->weiboList().end());
        else
            rows.insert(rows.end(), list->weiboList().begin(), list->weiboList().end());
        if (shownTab) {
            tableView_->setSourceData(rows);
            tableView_->reloadData();
            if (kind == Request::ReplyPage1)
                scrollViewToTopIndex();
        }
    } else {
        if (shownTab) {
            tableView_->cancelLoad();
            if (page1)
                tableView_->reloadData();
        }
    }
    if (page1)
        if (PYXRefreshTableHeaderView *h = pyxView())
            h->pyxRefreshScrollViewDataSourceDidFinishedLoading(tableView_);
}

void UserInfoViewController::showWeibo() {
    WeiBo *shown = shownPost();
    if (!shown)
        return;
    // A reader of its own: the shared post's own requests (the player's) are not disturbed, and
    // an answer for a post the page no longer shows is dropped by the tid check.
    reader_.reset(new WeiBo);
    reader_->setTid(shown->tid());
    reader_->setDirectAPIPath(shown->directAPIPath());
    reader_->allocContext(Session::sharedSession());
    reader_->context()->addObserver(this, QStringLiteral("status"),
                                    [this](const fnd::KeyChange &c) { readerStatusChanged(int(c.newValue.toInt64())); });
    reader_->refresh();
}

void UserInfoViewController::readerStatusChanged(int status) {
    WeiBo *shown = shownPost();
    if (status != 3 || !reader_ || !shown || reader_->tid() != shown->tid())
        return;
    // The counts the header shows follow the server; a missing count keeps what was shown.
    if (!reader_->replys().isEmpty())
        shown->setReplys(reader_->replys());
    if (!reader_->forwards().isEmpty())
        shown->setForwards(reader_->forwards());
    if (!reader_->listenedCount().isEmpty())
        shown->setListenedCount(reader_->listenedCount());
    ajustHeadView();
}

// ---- tabs ----

void UserInfoViewController::onReplyBtnClicked() { switchTab(0); }

void UserInfoViewController::onForwardBtnClicked() {
    appLog(QStringLiteral("转发按钮点击"));
    switchTab(1);
}

void UserInfoViewController::switchTab(int tab) {
    if (!tableView_)
        return;
    tableView_->setInfoType(tab);
    tableView_->setType(tab == 0 ? 6 : 7);
    ui::Button *target = tab == 0 ? replyBtn_ : forwardBtn_;
    ui::View::animate(0.3, [this, target] {
        seperateImgView_->setFrame(QRectF(target->x(), seperateImgView_->y(), target->width(), seperateImgView_->height()));
    });
    if (weiboListType_ == tab) {
        scrollViewToTopIndex();
        return;
    }
    const QPointF current = tableView_->contentOffset();
    const double h = head1_ ? head1_->height() : 0;
    QPointF &mine = tab == 0 ? offsetReply_ : offsetForward_;
    QPointF &other = tab == 0 ? offsetForward_ : offsetReply_;
    if (current.y() <= h)
        mine = current;
    else if (mine.y() <= h)
        mine.setY(h);
    other = current;
    weiboListType_ = tab;
    const Rows &rows = tab == 0 ? replyRows_ : forwardRows_;
    if (!rows.empty()) {
        reloadTableView();
    } else {
        // The other tab's rows must not stay under this tab while its first page loads.
        tableView_->setSourceData({});
        tableView_->reloadData();
        if (tab == 0)
            refreshReplyList();
        else
            refreshForwardList();
    }
}

void UserInfoViewController::reloadTableView() {
    tableView_->setSourceData(weiboListType_ == 0 ? replyRows_ : forwardRows_);
    tableView_->reloadData();
    tableView_->setContentOffset(weiboListType_ == 0 ? offsetReply_ : offsetForward_, false);
}

void UserInfoViewController::scrollViewToTopIndex() {
    if (!tableView_ || tableView_->sourceData().empty() || !head1_)
        return;
    if (tableView_->contentOffset().y() > head1_->height())
        tableView_->scrollToRowAtIndexPath(ui::IndexPath::make(0, 1), ui::TableView::ScrollPositionTop, true);
}

// ---- table owner ----

bool UserInfoViewController::needMore(ui::TableView *) {
    WeiBoList *list = weiboListType_ == 0 ? replyList_.get() : forwardList_.get();
    return list && list->hasMoreData();
}

void UserInfoViewController::doMore(ui::TableView *) {
    if (weiboListType_ == 0)
        moreReplyList();
    else
        moreForwardList();
}

void UserInfoViewController::didSelectedObject(QObject *object) {
    auto *post = qobject_cast<WeiBo *>(object);
    if (!post)
        return;
    // The target keeps only the answered comment's id: the row may go while the box is open.
    replyTarget_ = ModelFactory::make<WeiBo>();
    replyTarget_->setTid(post->tid());
    replyTarget_->setNickname(post->nickname());
    showTextViewWithHolder(QStringLiteral("回复:%1").arg(post->nickname()));
}

void UserInfoViewController::pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) {
    if (weiboListType_ == 0)
        refreshReplyList();
    else
        refreshForwardList();
    scrollViewToTopIndex();
}

bool UserInfoViewController::pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) {
    WeiBoList *list = weiboListType_ == 0 ? replyList_.get() : forwardList_.get();
    return list && list->isStarted();
}

// ---- reply box ----

void UserInfoViewController::keyboardWillShow(const fnd::Notification &n) {
    if (!clearView_)
        return;
    clearView_->setHidden(false);
    autoMovekeyBoard(ui::keyboardFrame(n.userInfo).height());
}

void UserInfoViewController::keyboardWillHide() {
    if (!clearView_)
        return;
    clearView_->setHidden(true);
    autoMovekeyBoard(0);
}

void UserInfoViewController::autoMovekeyBoard(double keyboardHeight) {
    if (!inputView_ || !inputView_->superview())
        return;
    QPointer<ui::View> input = inputView_;
    const double parentHeight = inputView_->superview()->height();
    ui::View::animate(
        0.25, 0, ui::AnimationOptionCurveEaseInOut,
        [input, parentHeight, keyboardHeight] {
            input->setFrame(QRectF(0, parentHeight - keyboardHeight - input->height(), input->superview()->width(), input->height()));
        },
        [input](bool) {
            if (input && input->superview())
                input->superview()->bringSubviewToFront(input);
        });
}

bool UserInfoViewController::growingTextViewShouldBeginEditing(GrowingTextView *) {
    if (anonymous()) {
        QPointer<UserInfoViewController> self(this);
        pushLoginView([self] {
            if (self)
                common::popToSelf(self);
        });
        return false;
    }
    if (tableView_ && tableView_->type() == 7)
        onReplyBtnClicked();
    return true;
}

void UserInfoViewController::growingTextViewDidBeginEditing(GrowingTextView *) {
    if (tableView_)
        tableView_->setContentOffset(tableView_->contentOffset(), false);
}

void UserInfoViewController::growingTextViewWillChangeHeight(GrowingTextView *input, double height) {
    if (!inputView_)
        return;
    const double d = input->height() - height;
    inputView_->setFrame(QRectF(inputView_->x(), inputView_->y() + d, inputView_->width(), inputView_->height() - d));
}

void UserInfoViewController::touchesEnded(const ui::Touch &touch) {
    if (clearView_ && !clearView_->isHidden() && clearView_->pointInside(touch.locationInView(clearView_)))
        hideTextView();
    else
        KBaseViewController::touchesEnded(touch);
}

void UserInfoViewController::showTextViewWithHolder(const QString &holder) {
    if (!commentTextView_)
        return;
    commentTextView_->setPlaceholder(holder);
    commentTextView_->becomeFirstResponder();
}

void UserInfoViewController::hideTextView() {
    if (!commentTextView_)
        return;
    commentTextView_->resignFirstResponder();
    commentTextView_->setPlaceholder(QString());
    commentTextView_->setText(QString());
    replyTarget_.reset();
}

void UserInfoViewController::sendComment() {
    if (!commentTextView_)
        return;
    const QString text = commentTextView_->text();
    if (text.isEmpty()) {
        (new ui::AlertView(QStringLiteral("温馨提示"), QStringLiteral("请输入评论内容"), nullptr, QStringLiteral("确定")))->show();
        return;
    }
    WeiBo *target = replyTarget();
    if (!target)
        return;
    sendAsComment(target->tid(), text);
    hideTextView();
}

// Sent through a post object of the page's own that holds the target's id, so the shared post's
// requests go on undisturbed and the target may go while the text is on its way.
void UserInfoViewController::sendAsComment(const QString &tid, const QString &text) {
    if (sender_)
        sender_->cancelRequest();
    sender_.reset(new WeiBo);
    sender_->setTid(tid);
    sender_->allocContext(Session::sharedSession());
    sender_->context()->addObserver(this, QStringLiteral("status"),
                                    [this](const fnd::KeyChange &c) { sendStatusChanged(int(c.newValue.toInt64())); });
    sender_->plzfWeiBo(Session::sharedSession(), text, 2, sender_.get());
    common::showActivityIndicator(this);
}

void UserInfoViewController::sendStatusChanged(int status) {
    if (status == 3) {
        iVelum::makeText(QStringLiteral("发送成功"))->show();
        common::hideActvityIndicator(this);
    } else if (status == 4) {
        common::hideActvityIndicator(this);
        iVelum::makeText(ContextError::errorString(sender_ ? sender_->error().code() : 0))->show();
    }
}

// ---- bottom bar ----

void UserInfoViewController::requireLogin(std::function<void()> then) {
    QPointer<UserInfoViewController> self(this);
    pushLoginView([self, then = std::move(then)] {
        if (!self)
            return;
        common::popView(self, self);
        if (then)
            then();
    });
}

void UserInfoViewController::onBottomBtnClicked(ui::Control *sender) {
    WeiBo *w = weibo_.data();
    if (sender == refreshBottomBtn()) {
        if (weiboListType_ == 1)
            refreshForwardList();
        else
            refreshReplyList();
        scrollViewToTopIndex();
        return;
    }
    if (anonymous()) {
        QPointer<UserInfoViewController> self(this);
        requireLogin([self] {
            if (self)
                self->refreshReplyList();
        });
        return;
    }
    if (!w)
        return;
    if (sender == replyBottomBtn()) {
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能评论"))->show();
            return;
        }
        commentAnimation();
        SVTallyxLog::mcEvent(3, QStringLiteral("reply_click"), fnd::Value(QStringLiteral("userinfo_replyclick")));
    } else if (sender == forwardBottomBtn()) {
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能分享"))->show();
            return;
        }
        openComposer(1, QStringLiteral("转发歌曲"), true);
        SVTallyxLog::mcEvent(3, QStringLiteral("forward_click"), fnd::Value(QStringLiteral("userinfo_forwardclick")));
    } else if (sender == favouriteBottomBtn()) {
        ui::Button *button = favouriteBottomBtn();
        button->setEnabled(false);
        beginIndicator(button);
        const bool undo = isFavourited(weiboFavourite_ ? weiboFavourite_->tid() : QString());
        QPointer<UserInfoViewController> self(this);
        sendFavourite(undo, [self, undo](bool ok) {
            if (!self || !self->favouriteBottomBtn())
                return;
            ui::Button *b = self->favouriteBottomBtn();
            self->endIndicator(b);
            b->setEnabled(true);
            if (!ok) {
                iVelum::makeText(undo ? QStringLiteral("取消收藏失败") : QStringLiteral("收藏失败"))->show();
                return;
            }
            b->setBackgroundImage(undo ? ui::Image() : ui::Image::named(QStringLiteral("AccompanyInfo_favourited")));
        });
        if (!undo)
            SVTallyxLog::mcEvent(3, QStringLiteral("fav_click"), fnd::Value(QStringLiteral("userinfo_favclick")));
    } else if (sender == reportBtn()) {
        showActionSheetViewReport();
    }
}

void UserInfoViewController::openComposer(int type, const QString &title, bool withFcid) {
    WeiBo *w = weibo_.data();
    WeiBo *shown = shownPost();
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
    common::pushController(this, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
}

void UserInfoViewController::commentAnimation() { openComposer(2, QStringLiteral("发表评论"), false); }

void UserInfoViewController::onCollectChorusControlClicked() {
    WeiBo *w = weibo_.data();
    if (!w)
        return;
    if (w->isDeleted()) {
        iVelum::makeText(QStringLiteral("原帖已被删除，不能分享"))->show();
        return;
    }
    openComposer(7, QStringLiteral("收录歌曲"), true);
}

void UserInfoViewController::toFanchangView() {
    WeiBo *w = weibo_.data();
    if (!w)
        return;
    WeiBo *chorus = nullptr;
    if (w->isInvited())
        chorus = w;
    else if (w->isTogether())
        chorus = w->combinedBy().get();
    else if (w->replyTo() && w->replyTo()->isInvited())
        chorus = w->replyTo().get();
    if (!chorus || chorus->hcCount().toLongLong() <= 0) {
        iVelum::makeText(QStringLiteral("这首歌还没有人合唱过"))->show();
        return;
    }
    const fnd::Value setup{{"nib", QString("WeiboTableView")}, {"list", QString("fanChangList")}, {"fcid", chorus->fcid()}};
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"), setup);
    list->setTitle(QStringLiteral("合唱列表"));
    KBaseViewController::lastPushed = list;
    common::pushView(this, list);
}

void UserInfoViewController::onFaceViewClick(ui::Control *sender) {
    WeiBo *w = weibo_.data();
    WeiBo *shown = shownPost();
    if (!w || !shown || !sender)
        return;
    const int tag = sender->tag();
    QString uid = shown->uid();
    if (tag == 2)
        uid = w->combinedBy() ? w->combinedBy()->uid() : QString();
    if (!uid.isEmpty())
        pushUserZoneViewWithUid(uid);
    SVTallyxLog::mcEvent(3, QStringLiteral("headClick"), fnd::Value(QStringLiteral("%1_%2").arg(QStringLiteral("userinfo_userHead")).arg(tag)));
}

// ---- report ----

void UserInfoViewController::showActionSheetViewReport() {
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(), reportReasons());
    sheet->setTag(kReportSheetTag);
    sheet->showInView(view());
}

void UserInfoViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (!sheet || sheet->tag() != kReportSheetTag) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    const int reason = reportReasons().indexOf(sheet->buttonTitleAtIndex(buttonIndex));
    if (reason < 0)
        return;
    if (reason < 5)
        reportUser(reportReasons().at(reason));
    else
        alertAction();
}

void UserInfoViewController::alertAction() {
    auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), this, QStringLiteral("取消"), QStringLiteral("提交"));
    reasonPrompt_ = prompt;
    prompt->show();
}

void UserInfoViewController::willDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) {
    if (!alert || alert != reasonPrompt_ || buttonIndex == alert->cancelButtonIndex())
        return;
    ui::TextField *field = alert->textFieldAtIndex(0);
    const QString text = field ? field->text() : QString();
    appLog(QStringLiteral("report reason: %1").arg(text));
    if (!text.isEmpty())
        reportUser(text);
}

void UserInfoViewController::reportUser(const QString &reason) {
    WeiBo *w = weibo_.data();
    if (!w)
        return;
    if (!feedBack_)
        feedBack_.reset(new FeedBack);
    feedBack_->reportReason = reason;
    feedBack_->toUid = w->uid();
    feedBack_->bzid = w->bzid();
    feedBack_->toNickname = w->nickname();
    feedBack_->fromUid = ModelSession::currentUid();
    feedBack_->allocContext(Session::sharedSession());
    feedBack_->reportIssue(3);
    iVelum::makeText(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"))->show();
}

// ---- favourite ----

void UserInfoViewController::sendFavourite(bool undo, std::function<void(bool ok)> done) {
    if (!weiboFavourite_)
        return;
    const QString tid = weiboFavourite_->tid();
    auto finish = [tid, undo, done = std::move(done)](const fnd::KeyChange &c) {
        const int status = int(c.newValue.toInt64());
        if (status != 3 && status != 4)
            return;
        if (status == 3) {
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
        weiboFavourite_->unfavorite(this, std::move(finish));
    else
        weiboFavourite_->favorite(this, std::move(finish));
}

ui::ActivityIndicatorView *UserInfoViewController::beginIndicator(ui::Button *button) {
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

void UserInfoViewController::endIndicator(ui::Button *button) {
    if (!button)
        return;
    for (ui::View *v : button->subviews())
        if (v->objectName() == QLatin1String("buttonIndicator")) {
            v->removeFromSuperviewAndDelete();
            return;
        }
}

// ---- user summary ----

void UserInfoViewController::buildSummary(double w) {
    summaryView_ = new ui::View(QRectF(0, kHeaderHeight_, w, kSummaryHeight_));
    summaryView_->setBackgroundColor(QColor(248, 248, 248));
    head1_->addSubview(summaryView_);
    const double cell = w / 5;
    const ui::Font font = ui::Font::systemFontOfSize(12);
    const QColor grey(90, 90, 90);
    auto cellButton = [&](int index) {
        auto *b = new ui::Button(QRectF(index * cell, 0, cell, kSummaryHeight_));
        summaryView_->addSubview(b);
        return b;
    };
    auto centred = [&](ui::Button *b, double y, double h) {
        ui::Label *l = label(b, QRectF(0, y, b->width(), h), font, grey);
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setUserInteractionEnabled(false);
        return l;
    };
    // Follow (with the author's fans), favourite, comment, forward, then the album.
    for (int tag = FollowButton; tag <= ForwardButton; ++tag) {
        ui::Button *b = cellButton(tag - 1);
        b->setTag(tag);
        b->addTarget(this, &UserInfoViewController::onBottomButtonClick, ui::ControlEventTouchUpInside);
        summary_[tag - 1] = b;
    }
    centred(summary_[0], 4, 18)->setText(QStringLiteral("关注"));
    focusonNumberLabel_ = centred(summary_[0], 22, 18);
    favNumberLabel_ = centred(summary_[1], 12, 20);
    commentNumberLabel_ = centred(summary_[2], 12, 20);
    forwardNumberLabel_ = centred(summary_[3], 12, 20);
    albumButton_ = cellButton(4);
    albumButton_->addTarget(this, [this](ui::Control *) { openAlbum(); }, ui::ControlEventTouchUpInside);
    centred(albumButton_, 4, 18)->setText(QStringLiteral("相册"));
    photoNumberLabel_ = centred(albumButton_, 22, 18);
}

ui::Button *UserInfoViewController::summaryButton(int tag) const {
    return tag >= FollowButton && tag <= ForwardButton ? summary_[tag - 1] : nullptr;
}

void UserInfoViewController::updateView() {
    WeiBo *shown = shownPost();
    if (!shown || !summaryView_)
        return;
    if (!anonymous())
        doAction(SummaryRequest::Relation);
    favNumberLabel_->setText(QStringLiteral("收藏%1").arg(shown->favoriteCount().toInt()));
    commentNumberLabel_->setText(QStringLiteral("评论%1").arg(shown->replys()));
    forwardNumberLabel_->setText(QStringLiteral("转发%1").arg(shown->forwards()));
    photoNumberLabel_->setText(photoNumber_);
    if (!shown->fansCount().isEmpty())
        focusonNumberLabel_->setText(shown->fansCount());
    else
        doAction(SummaryRequest::Profile);
    showFollowState();
}

void UserInfoViewController::doAction(SummaryRequest kind) {
    WeiBo *shown = shownPost();
    if (!shown)
        return;
    if (kind == SummaryRequest::PostReread) {
        showWeibo();
        return;
    }
    const QString uid = shown->uid();
    if (uid.isEmpty() || uid == QLatin1String("0"))
        return;
    Session *session = Session::sharedSession();
    static int contexts[6];
    void *context = &contexts[int(kind)];
    // Every request gets a model of its own: an answer for an earlier author dies with the model
    // it was sent on, and the observation never outlives the page.
    QPointer<UserInfoViewController> self(this);
    auto observe = [self, kind](const fnd::KeyChange &c) {
        if (self)
            self->summaryStatusChanged(kind, int(c.newValue.toInt64()));
    };
    switch (kind) {
    case SummaryRequest::Relation:
    case SummaryRequest::Follow:
    case SummaryRequest::Unfollow:
        relation_ = std::make_unique<UserRelation>();
        relation_->initWithObserverContext(this, context, observe);
        if (kind == SummaryRequest::Relation)
            relation_->getRelationShipWithMe(session, uid);
        else if (kind == SummaryRequest::Follow)
            relation_->followSomeOne(session, uid);
        else
            relation_->unfollowSomeOne(session, uid);
        return;
    case SummaryRequest::Profile:
        account_ = std::make_unique<Account>();
        account_->setUid(uid);
        account_->setAction(1);
        account_->initWithObserverContext(this, context, observe);
        account_->refresh(session);
        return;
    case SummaryRequest::Photos:
        photoList_ = std::make_unique<PhotoList>();
        photoList_->setUid(uid);
        photoList_->initWithObserverContext(this, context, observe);
        photoList_->refresh();
        return;
    case SummaryRequest::PostReread:
        return;
    }
}

void UserInfoViewController::summaryStatusChanged(SummaryRequest kind, int status) {
    if ((status != 3 && status != 4) || !summaryView_)
        return;
    switch (kind) {
    case SummaryRequest::Relation:
        if (status == 3 && relation_)
            isFollowed_ = relation_->follow;
        showFollowState();
        return;
    case SummaryRequest::Follow:
    case SummaryRequest::Unfollow:
        endIndicator(summaryButton(FollowButton));
        if (status == 3)
            isFollowed_ = kind == SummaryRequest::Follow;
        else
            iVelum::makeText(ContextError::errorString(relation_ ? relation_->error().code() : 0))->show();
        showFollowState();
        return;
    case SummaryRequest::Profile:
        if (status == 3 && account_ && !account_->fansCount().isEmpty())
            focusonNumberLabel_->setText(account_->fansCount());
        return;
    case SummaryRequest::Photos:
        if (status != 3 || !photoList_)
            return;
        photos_.clear();
        for (const Photo &photo : photoList_->bimages().value_or(QList<Photo>()))
            photos_.push_back(photo.url());
        photoNumber_ = QStringLiteral("%1张").arg(photos_.size());
        photoNumberLabel_->setText(photoNumber_);
        return;
    case SummaryRequest::PostReread:
        return;
    }
}

void UserInfoViewController::showFollowState() {
    if (ui::Button *follow = summaryButton(FollowButton))
        follow->setBackgroundImage(ui::Image::named(isFollowed_ ? QStringLiteral("player_private@2x") : QStringLiteral("player_focus@2x")));
}

void UserInfoViewController::onBottomButtonClick(ui::Control *sender) {
    auto *button = qobject_cast<ui::Button *>(sender);
    if (!button)
        return;
    const int tag = button->tag();
    if (anonymous()) {
        iVelum::makeText(QString::fromUtf8(kAnonymousText))->show();
        QPointer<UserInfoViewController> self(this);
        QPointer<ui::Button> again(button);
        pushLoginView([self, again] {
            if (!self)
                return;
            common::popToSelf(self, false);
            if (again)
                self->onBottomButtonClick(again);
        });
        return;
    }
    WeiBo *w = weibo_.data();
    WeiBo *shown = shownPost();
    if (!w || !shown)
        return;
    Account author;
    author.setUid(shown->uid());
    author.checkAndSetName(shown->username());
    switch (tag) {
    case FollowButton:
        if (author.isMe()) {
            iVelum::makeText(QStringLiteral("您不能关注自己"))->show();
            return;
        }
        beginIndicator(button);
        doAction(isFollowed_ ? SummaryRequest::Unfollow : SummaryRequest::Follow);
        return;
    case FavouriteButton: {
        if (isFavourited(shown->tid())) {
            iVelum::makeText(QStringLiteral("您已经收藏了"))->show();
            return;
        }
        firstAnimation();
        sendFavourite(false, {});
        return;
    }
    case CommentButton:
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能评论"))->show();
            return;
        }
        beginIndicator(button);
        commentAnimation();
        return;
    case ForwardButton:
        if (w->isDeleted()) {
            iVelum::makeText(QStringLiteral("原帖已被删除，不能分享"))->show();
            return;
        }
        openComposer(1, QString(), true);
        return;
    default:
        return;
    }
}

void UserInfoViewController::openAlbum() { doAction(SummaryRequest::Photos); }

void UserInfoViewController::sendMassage() {
    WeiBo *w = weibo_.data();
    if (!w || message_.isEmpty())
        return;
    sendAsComment(w->tid(), message_);
}

void UserInfoViewController::backToPre() { common::popView(this); }

int UserInfoViewController::numberOfPhotos() const { return int(photos_.size()); }

QString UserInfoViewController::photoAtIndex(int index) const {
    return index >= 0 && index < int(photos_.size()) ? photos_[size_t(index)] : QString();
}

// The heart grows from the favourite button to the middle of the page, then shrinks back.
void UserInfoViewController::firstAnimation() {
    ui::Button *fav = favButton();
    if (!fav || !fav->superview())
        return;
    const ui::Image image = ui::Image::named(QStringLiteral("player_fav.png"));
    const QSizeF size = image.isNull() ? QSizeF(24, 24) : image.size();
    if (!viewFocus_) {
        auto *focus = new ui::ImageView(QRectF(QPointF(fav->x(), fav->y() + fav->superview()->y()), size));
        focus->setImage(image);
        focus->setUserInteractionEnabled(false);
        view()->addSubview(focus);
        viewFocus_ = focus;
    }
    QPointer<ui::View> focus = viewFocus_;
    QPointer<UserInfoViewController> self(this);
    focus->setAlpha(0);
    const QPointF centre = view()->bounds().center();
    ui::View::animate(
        0.5, 0, ui::AnimationOptionCurveEaseIn,
        [focus, size, centre] {
            if (!focus)
                return;
            focus->setAlpha(1);
            const QSizeF big = size * 2.5;
            focus->setFrame(QRectF(centre - QPointF(big.width() / 2, big.height() / 2), big));
        },
        [self](bool) {
            if (self)
                self->resetView();
        });
}

void UserInfoViewController::resetView() {
    ui::Button *fav = favButton();
    QPointer<ui::View> focus = viewFocus_;
    if (!focus || !fav || !fav->superview()) {
        disappearAnimation();
        return;
    }
    auto *heart = qobject_cast<ui::ImageView *>(focus.data());
    const QSizeF size = heart && !heart->image().isNull() ? heart->image().size() : QSizeF(24, 24);
    const QRectF home(QPointF(fav->x(), fav->y() + fav->superview()->y()), size);
    QPointer<UserInfoViewController> self(this);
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

void UserInfoViewController::disappearAnimation() {
    if (viewFocus_)
        viewFocus_->removeFromSuperviewAndDelete();
    viewFocus_ = nullptr;
}
