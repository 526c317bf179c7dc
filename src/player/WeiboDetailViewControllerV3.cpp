/*
 * Stacks the player page over the detail page and slides it up and down between them, by a drag or
 * by the handle that brings it back. The player page's own frame is the state: a top above zero
 * means it is shown, and the observer, the title and the detail page's refresh follow from that.
 * The title comes from the play list's current item, and changePlayerTitle also prepares the post
 * and the flag that the more sheet's favourite action uses later. Animation ends and request
 * answers can come after the screen has gone, so they reach it through guarded pointers.
 */
#include "WeiboDetailViewControllerV3.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "AudioSession.h"
#include "Button.h"
#include "ContextError.h"
#include "FeedBack.h"
#include "Font.h"
#include "Geometry.h"
#include "ImageView.h"
#include "Label.h"
#include "NavigationBarFake.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PanGestureRecognizer.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayListViewController.h"
#include "PlayerViewController.h"
#include "RQAlertPrompt.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "Screen.h"
#include "ScreenRootView.h"
#include "Session.h"
#include "StringFrame.h"
#include "TextField.h"
#include "UserInfoViewController.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "Window.h"
#include "iVelum.h"

#include <QPointer>

#include <cmath>

namespace {

// Only the addresses of these two are used, as the contexts that tell a favourite request from its
// opposite; their values play no part.
int kFavouriteContext, kUnfavouriteContext;
// Set on the prompt by alertAction and checked when an alert answers, so that other alerts are
// ignored.
constexpr int kReasonAlertTag = 1004;
// The title bar is the app's light drawn bar: its texts in the bar's own dark ink (the song name
// and the empty title as every bar's title), the performers a lighter grey above it.
const QColor kBarTitleInk(50, 49, 49);
const QColor kBarSubtitleInk(120, 118, 122);

// The order is part of the logic: the sheet's button index is used as the index into this list.
// The first five are sent as they stand, while the sixth opens a prompt for a typed reason. Adding
// or moving an entry means changing clickedButtonAtIndex too.
const QStringList &reportReasons() {
    static const QStringList reasons = {
        QStringLiteral("政治或色情内容"),
        QStringLiteral("歌曲来源（引用原唱、非手机录制）"),
        QStringLiteral("侵权（盗用他人作品和肖像）"),
        QStringLiteral("人身攻击、辱骂类文字"),
        QStringLiteral("发垃圾评论进行骚扰"),
        QStringLiteral("其他原因"),
    };
    return reasons;
}

// Gives null when the application has no key window and the fallback is null or not in a window.
ui::Window *keyWindow(ui::View *fallback) {
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    return key ? key : (fallback ? fallback->window() : nullptr);
}

}  // namespace

WeiboDetailViewControllerV3::WeiboDetailViewControllerV3(QObject *parent) : KBaseViewController(parent) {}

WeiboDetailViewControllerV3::~WeiboDetailViewControllerV3() {
    if (rootView_)
        rootView_->disarm();
    // The notification centre and the scheduler were both given this object, so both are told to
    // let go of it before it is destroyed.
    enablePlayerObserver(false);
    fnd::Scheduler::instance().cancelPrevious(this);
    // The handle is this screen's even while it is out of the view tree.
    if (pullDownView_ && !pullDownView_->superview())
        delete pullDownView_.data();
    if (weiboFavourite_)
        weiboFavourite_->cancelRequest();
}

// The screen keeps a copy, so the caller's post may go right after the call; viewDidLoad relies on
// this when it passes a post from its own stack. Null clears the stored post. Set it before the
// view loads, since viewDidLoad is where it is passed on to the player page.
void WeiboDetailViewControllerV3::setWeiboAPI(const WeiBo *post) {
    if (!post) {
        weiboAPI_.reset();
        return;
    }
    weiboAPI_ = post->copy();
    weiboAPI_->setDirectAPIPath(post->directAPIPath());
}

PlayerViewController *WeiboDetailViewControllerV3::playerVC() const { return playerVC_.data(); }

UserInfoViewController *WeiboDetailViewControllerV3::userInfoVC() const { return userInfoVC_.data(); }

// The screen's own root: once the navigation puts the screen in a holder (below the status bar),
// view() is that holder, whose coordinates begin 20 points higher and which is taller than what
// the screen shows.
ui::View *WeiboDetailViewControllerV3::realView() const {
    // Drag points, the two pages and the handle are all placed in this view's coordinates. Mixing
    // in a point or height taken from the holder would put them 20 points off.
    return rootView_ ? rootView_.data() : const_cast<WeiboDetailViewControllerV3 *>(this)->view();
}

void WeiboDetailViewControllerV3::logEvent(const QString &name, const QString &describe) {
    SVTallyxLog::mcEvent(3, name, fnd::Value(describe));
}

void WeiboDetailViewControllerV3::toast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// ---------------------------------------------------------------------------------------------
// Loading and appearance

void WeiboDetailViewControllerV3::loadView() {
    viewsGone_ = false;
    QPointer<WeiboDetailViewControllerV3> self(this);
    // Once the root runs this callback there are no views left to work on, so the observer, a drag
    // in progress and the delayed calls all stop together. The screen itself may live on and load
    // a new root, which is why loadView sets viewsGone_ back to false.
    rootView_ = new ScreenRootView(ui::Screen::mainScreen().bounds(), [self] {
        if (!self)
            return;
        self->viewsGone_ = true;
        self->enablePlayerObserver(false);
        self->dragging_ = false;
        fnd::Scheduler::instance().cancelPrevious(self);
    });
    setView(rootView_);
}

void WeiboDetailViewControllerV3::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The opener's post, when it came through the screen factory.
    if (!weiboAPI_) {
        // Read only when no post was set beforehand, so a post given through setWeiboAPI wins over
        // the one in the setup values.
        const fnd::Value given = screenSetup().value(QStringLiteral("weibo"));
        if (given.isDictionary()) {
            WeiBo post;
            post.fromDict(given);
            const QString direct = given.value(QStringLiteral("directAPIPath")).toString();
            if (!direct.isEmpty())
                post.setDirectAPIPath(direct);
            // A post with neither an id nor a direct path is dropped, and the player page then
            // opens without being given one.
            if (!post.tid().isEmpty() || !direct.isEmpty())
                setWeiboAPI(&post);
            // The local post goes at the end of this block, so its requests are ended here; the
            // screen goes on with the copy.
            post.endRequests();
        }
    }
    ui::View *root = realView();
    // The size 320 by 568 stands in while the root has none, because every frame below is worked
    // out from it.
    const double w = root->width() > 0 ? root->width() : 320;
    const double h = root->height() > 0 ? root->height() : 568;
    root->setBackgroundColor(QColor(24, 20, 28));

    // The detail page lies under the player page.
    userInfoVC_ = new UserInfoViewController(this);
    userInfoVC_->setRootViewController(this);
    // Slid up, it shows below the handle that brings the player page back: the handle covers
    // none of the author's face.
    userInfoVC_->view()->setFrame(QRectF(0, kTitleHeight + kHandleHeight, w, h - kTitleHeight - kHandleHeight));
    userInfoVC_->view()->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    root->addSubview(userInfoVC_->view());

    // The title bar with the performers, the song name and its arrow.
    titleBar_ = new NavigationBarFake(QRectF(0, 0, w, kTitleHeight));
    titleView_ = new ui::View(QRectF(0, 0, w, kTitleHeight));
    titleView_->setBackgroundColor(Qt::transparent);
    titleLabel_ = new ui::Label(QRectF(60, 2, w - 120, 18));
    titleLabel_->setFont(ui::Font::systemFontOfSize(11));
    titleLabel_->setTextColor(kBarSubtitleInk);
    titleLabel_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel_->setBackgroundColor(Qt::transparent);
    titleView_->addSubview(titleLabel_);
    // The song name starts at its greatest width, centred. changePlayerTitle later fits it to the
    // text and moves the arrow along, so the gap of 2 points set for the arrow below stays the
    // same.
    titleLabel2_ = new ui::Label(QRectF((w - kSongNameMaxWidth) / 2, 19, kSongNameMaxWidth, 19));
    titleLabel2_->setFont(ui::Font::boldSystemFontOfSize(15));
    titleLabel2_->setTextColor(kBarTitleInk);
    titleLabel2_->setTextAlignment(ui::TextAlignment::Center);
    titleLabel2_->setBackgroundColor(Qt::transparent);
    titleView_->addSubview(titleLabel2_);
    feedBackImageView_ = new ui::ImageView(QRectF(titleLabel2_->frame().right() + 2, 24, 10, 10));
    feedBackImageView_->setImage(ui::Image::named(QStringLiteral("player_title_arrow")));
    titleView_->addSubview(feedBackImageView_);
    NoSongsLabel_ = new ui::Label(titleView_->bounds());
    NoSongsLabel_->setText(QStringLiteral("正在播放"));
    NoSongsLabel_->setFont(ui::Font::boldSystemFontOfSize(16));
    NoSongsLabel_->setTextColor(kBarTitleInk);
    NoSongsLabel_->setTextAlignment(ui::TextAlignment::Center);
    NoSongsLabel_->setBackgroundColor(Qt::transparent);
    NoSongsLabel_->setHidden(true);
    titleView_->addSubview(NoSongsLabel_);
    // An unseen button over the texts makes the whole title open the more sheet. On a bar 320 wide
    // it runs from 44 to 236, which leaves the back button (0 to 40) and the more button (from
    // 240) their own touches. It is added after the labels, so it lies on top of them.
    auto *moreTap = new ui::Button(QRectF(44, 0, w - 128, kTitleHeight));
    moreTap->setBackgroundColor(Qt::transparent);
    moreTap->addTarget(this, [this](ui::Control *) { showFeedBackAction(); }, ui::ControlEventTouchUpInside);
    titleView_->addSubview(moreTap);
    favSongButton_ = new ui::Button(QRectF(w - 80, 0, 40, kTitleHeight));
    favSongButton_->setImage(ui::Image::named(QStringLiteral("player_more")));
    favSongButton_->addTarget(this, [this](ui::Control *) { showFeedBackAction(); }, ui::ControlEventTouchUpInside);
    titleBar_->addSubview(favSongButton_);
    auto *back = new ui::Button(QRectF(0, 0, 40, kTitleHeight));
    back->setImage(ui::Image::named(QStringLiteral("nav_back")));
    back->addTarget(this, [this](ui::Control *) { common::popView(this); }, ui::ControlEventTouchUpInside);
    titleBar_->setLeftBarButtonItem(back);
    auto *list = new ui::Button(QRectF(w - 40, 0, 40, kTitleHeight));
    list->setImage(ui::Image::named(QStringLiteral("player_list")));
    list->addTarget(this, [this](ui::Control *) { toPlayListView(); }, ui::ControlEventTouchUpInside);
    titleBar_->setRightBarButtonItem(list);
    titleBar_->setTitleView(titleView_);
    root->addSubview(titleBar_);

    // The player page, with this screen as its root.
    playerVC_ = new PlayerViewController(this);
    playerVC_->setRootViewController(this);
    if (weiboAPI_)
        playerVC_->setWeiboAPI(weiboAPI_.get());
    playerVC_->view()->setFrame(QRectF(0, kTitleHeight, w, h - kTitleHeight));
    // Slid up, the page's foot lies just above the detail page: what the page lays out below its
    // own bottom must not show over the detail page's header.
    playerVC_->view()->setClipsToBounds(true);
    // Placed directly above the detail page, the player page also ends up under the title bar,
    // which was added before it. The headset tip depends on this order.
    root->insertSubviewAbove(playerVC_->view(), userInfoVC_->view());

    // The handle that brings the player page back.
    auto *handle = new ui::Button(QRectF(0, h, w, kHandleHeight));
    handle->setBackgroundColor(QColor(34, 30, 40, 235));
    handle->setImage(ui::Image::named(QStringLiteral("player_pulldown")));
    handle->addTarget(this, [this](ui::Control *) { pullDown(); }, ui::ControlEventTouchUpInside);
    // The handle is not in the view tree yet: endDrag inserts it when the player page goes up.
    // While it is out of the tree no superview owns it, so the destructor has to delete it.
    pullDownView_ = handle;

    pan_ = new ui::PanGestureRecognizer;
    pan_->addTarget(this, [this](ui::GestureRecognizer *g) { panGesture(g); });
    pan_->setDelegate(this);
    // The recognizer covers the whole screen, so the buttons and lists under the finger must go on
    // getting their touches.
    pan_->setCancelsTouchesInView(false);
    root->addGestureRecognizer(pan_);

    if (!hasHeadset())
        showHeadsetTip();
    isEnable_ = false;
}

void WeiboDetailViewControllerV3::showHeadsetTip() {
    ui::View *root = realView();
    auto *tip = new ui::View(QRectF(0, 0, root->width(), 30));
    tip->setBackgroundColor(QColor(193, 127, 191, 235));
    auto *text = new ui::Label(tip->bounds());
    text->setText(QStringLiteral("插上耳机，效果更好"));
    text->setFont(ui::Font::systemFontOfSize(13));
    text->setTextColor(Qt::white);
    text->setTextAlignment(ui::TextAlignment::Center);
    text->setBackgroundColor(Qt::transparent);
    tip->addSubview(text);
    tipsView_ = tip;
    // The tip goes above the player page but stays under the title bar, so it seems to slide out
    // from behind the bar. It therefore needs the player page to be in the tree already. It takes
    // half a second to come in, waits 1.5 seconds, leaves in another half second and is then
    // deleted.
    root->insertSubviewAbove(tip, playerVC_->view());
    const double height = tip->height();
    const double top = kTitleHeight;
    tip->setFrame(QRectF(0, top - height, tip->width(), height));
    QPointer<ui::View> guard(tip);
    QPointer<WeiboDetailViewControllerV3> self(this);
    ui::View::animate(
        0.5,
        [guard, height] {
            if (guard)
                guard->setFrame(guard->frame().translated(0, height));
        },
        [self, guard, height](bool) {
            if (!self || !guard)
                return;
            // The wait runs on the scheduler so that it can be stepped; the tip then leaves.
            fnd::afterDelay(self, 1.5, [guard, height] {
                if (!guard)
                    return;
                ui::View::animate(
                    0.5, 0, ui::AnimationOptionCurveEaseIn,
                    [guard, height] {
                        if (guard)
                            guard->setFrame(guard->frame().translated(0, -height));
                    },
                    [guard](bool) {
                        if (guard)
                            guard->removeFromSuperviewAndDelete();
                    });
            });
        });
}

// Judges by the route's name alone, with case counting: a name containing "Headphone" or "Headset"
// is a headset, while "Speaker" is not. An empty route counts as no headset and is logged.
bool WeiboDetailViewControllerV3::hasHeadset() {
    const QString route = QString::fromStdString(media::AudioSession::shared().currentRouteName());
    if (route.isEmpty()) {
        appLog(QStringLiteral("hasHeadset: no audio route"));
        return false;
    }
    return route.contains(QLatin1String("Headphone")) || route.contains(QLatin1String("Headset"));
}

void WeiboDetailViewControllerV3::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    common::hideNavBar(this, true);
    // The player page's view was added by hand, so this screen passes its own appearance calls on
    // to the page.
    if (playerVC_)
        playerVC_->viewWillAppear(animated);
    // The title follows the player only while the player page is shown.
    enablePlayerObserver(isPlayerShown());
    // The title is refreshed directly as well, because the current item may have changed while the
    // observer was off.
    changePlayerTitle();
    // Without a headset the sound is sent to the speaker. The route is looked at again on each
    // appearance, not just when the view loads.
    if (!hasHeadset()) {
        media::AudioSession &session = media::AudioSession::shared();
        session.overrideOutputToSpeaker(true);
        session.setCategory(media::AudioSession::kCategoryPlayback);
    }
}

void WeiboDetailViewControllerV3::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    if (playerVC_)
        playerVC_->viewDidAppear(animated);
}

void WeiboDetailViewControllerV3::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    enablePlayerObserver(false);
}

void WeiboDetailViewControllerV3::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    enablePlayerObserver(false);
    if (playerVC_)
        playerVC_->viewDidDisappear(animated);
    // Out of the navigation stack for good: the work stops with the screen.
    ui::NavigationController *nav = navigationController();
    // A page pushed on top, such as the play list, leaves this screen in the stack, so playback
    // goes on under it. Having no navigation controller at all counts as having left.
    if ((!nav || !nav->viewControllers().contains(this)) && playerVC_)
        playerVC_->stopPlayer();
}

void WeiboDetailViewControllerV3::didReceiveMemoryWarning() {
    // Off screen, the title has no one to read it, so the observer is switched off before the base
    // class handles the warning. The next viewWillAppear decides afresh whether to turn it on.
    if (isViewLoaded() && !view()->window())
        enablePlayerObserver(false);
    KBaseViewController::didReceiveMemoryWarning();
}

void WeiboDetailViewControllerV3::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (weiboFavourite_)
        weiboFavourite_->cancelRequest();
}

// ---------------------------------------------------------------------------------------------
// Title bar

void WeiboDetailViewControllerV3::enablePlayerObserver(bool enable) {
    // Callers may ask for the same state repeatedly: the early return keeps the observer from
    // being registered twice, which would run the title update twice for one change.
    if (enable == isEnable_)
        return;
    isEnable_ = enable;
    auto &nc = fnd::NotificationCenter::defaultCenter();
    if (!enable) {
        nc.removeObserver(this, QStringLiteral("kplayer_source_changed"));
        return;
    }
    QPointer<WeiboDetailViewControllerV3> self(this);
    nc.addObserver(this, QStringLiteral("kplayer_source_changed"), [self](const fnd::Notification &n) {
        if (self)
            self->onPlayerEvent(n);
    });
}

void WeiboDetailViewControllerV3::onPlayerEvent(const fnd::Notification &) { changePlayerTitle(); }

void WeiboDetailViewControllerV3::changePlayerTitle() {
    if (!hasViews() || !titleLabel2_)
        return;
    const PlayItem item = PlayList::defaultPlayList()->currentItem();
    const QString name = item ? item->songName() : QString();
    // Rounded up so that a fraction of a point does not cut the last character, then capped so
    // that a long name stays clear of the buttons.
    const double fitted = std::ceil(frame::getStringWidthWithHeight(name, titleLabel2_->height(), titleLabel2_->font().qfont()));
    const double width = std::min(fitted, kSongNameMaxWidth);
    QRectF label = titleLabel2_->frame();
    // The label shrinks or grows around its centre. At x 60 and 200 wide, a name 120 wide gives a
    // change of -80: the label moves to x 100 and its centre stays at 160. Its right edge goes
    // from 260 to 220, so the arrow moves left by the same 40. The change must be taken before the
    // new width is set.
    const double change = width - label.width();
    label.setWidth(width);
    label.moveLeft(label.x() - change / 2);
    titleLabel2_->setFrame(label);
    feedBackImageView_->setCenter(feedBackImageView_->center() + QPointF(change / 2, 0));
    titleLabel2_->setText(name);

    // With nothing playing, or an item that is not a post, the fixed title replaces the performers
    // and the song name.
    const auto post = PlayItems::weibo(item);
    if (!post) {
        NoSongsLabel_->setHidden(false);
        titleLabel_->setHidden(true);
        titleLabel2_->setHidden(true);
        feedBackImageView_->setHidden(true);
        favSongButton_->setHidden(true);
        return;
    }
    NoSongsLabel_->setHidden(true);
    titleLabel_->setHidden(false);
    titleLabel2_->setHidden(false);
    feedBackImageView_->setHidden(false);
    favSongButton_->setHidden(false);
    // For a forward, the name and the id come from the forwarded post, so the favourite applies to
    // that one. The partner is still read from the played post itself. A duet by A and B shows as
    // "A与B", and only as "A" once the partner is marked as deleted.
    const std::shared_ptr<WeiBo> source = post->replyTo() ? post->replyTo() : post;
    const QString nickname = source->nickname();
    const auto partner = post->combinedBy();
    if (post->isTogether() && partner && !partner->isDeleted())
        titleLabel_->setText(QStringLiteral("%1与%2").arg(nickname, partner->nickname()));
    else
        titleLabel_->setText(nickname);

    const std::optional<QStringList> favourites = WeiBoList::favoritedIds();
    // If there is no stored list of favourites at all, the post counts as not favourite.
    m_isFollowed = favourites && favourites->contains(source->tid());
    // onFavouriteStatus takes the id from weiboFavourite_, so an answer still on its way for the
    // previous post would be booked on the new one. Cancelling first prevents that. The new object
    // carries only the id, which keeps the request off the post the player is using.
    if (weiboFavourite_)
        weiboFavourite_->cancelRequest();
    weiboFavourite_ = std::make_unique<WeiBo>();
    weiboFavourite_->setTid(source->tid());
}

// ---------------------------------------------------------------------------------------------
// Sliding

bool WeiboDetailViewControllerV3::isPlayerShown() const {
    // A page that does not exist or has not loaded counts as shown, as that is where the screen
    // starts. At rest the top is either kTitleHeight, above zero, or kTitleHeight less the page's
    // height, below zero.
    return !playerVC_ || !playerVC_->isViewLoaded() || playerVC_->view()->frame().y() > 0;
}

bool WeiboDetailViewControllerV3::gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) {
    return dragMayBeginAt(recognizer->locationInView(realView()));
}

bool WeiboDetailViewControllerV3::dragMayBeginAt(const QPointF &point) const {
    // As long as there is no slider, a drag may begin anywhere.
    if (!playerVC_ || !playerVC_->sliderView())
        return true;
    // The slider keeps its own drags.
    const QPointF inPage = playerVC_->sliderView()->superview()->convertPointFromView(point, realView());
    // The slider's frame is in its superview's coordinates and the touch in the root's, hence the
    // conversion before the two are compared.
    return !playerVC_->sliderView()->frame().contains(inPage);
}

void WeiboDetailViewControllerV3::panGesture(ui::GestureRecognizer *recognizer) {
    switch (recognizer->state()) {
    case ui::GestureRecognizer::Began:
        beginDrag(recognizer->locationInView(realView()));
        break;
    case ui::GestureRecognizer::Changed:
        moveDrag(recognizer->locationInView(realView()));
        break;
    case ui::GestureRecognizer::Ended:
    // A cancelled drag is settled like a finished one, otherwise the page would stay stuck between
    // its two places.
    case ui::GestureRecognizer::Cancelled:
        endDrag();
        break;
    default:
        break;
    }
}

void WeiboDetailViewControllerV3::beginDrag(const QPointF &point) {
    if (!hasViews() || !playerVC_)
        return;
    dragging_ = true;
    beginTouch_ = point;
    beginPlayerFrame_ = playerVC_->view()->frame();
    beginHandleFrame_ = pullDownView_ ? pullDownView_->frame() : QRectF();
    // The target is the opposite resting place. If the title height were 44 and the page 524 high,
    // a page at 44 would aim for -480, where its foot just meets the bar's lower edge; a page at
    // -480 would aim for 44. Only the top changes, and the left edge is put back to 0.
    targetFrame_ = beginPlayerFrame_;
    targetFrame_.moveLeft(0);
    if (beginPlayerFrame_.y() < 0)
        targetFrame_.moveTop(kTitleHeight);
    else
        targetFrame_.moveTop(kTitleHeight - beginPlayerFrame_.height());
}

void WeiboDetailViewControllerV3::moveDrag(const QPointF &point) {
    if (!dragging_ || !hasViews() || !playerVC_)
        return;
    const double dy = point.y() - beginTouch_.y();
    logIfMask4("panGesture move %f", dy);
    // Each move is worked out from the frames saved in beginDrag, not from the last step, so
    // errors do not add up. The page follows only towards its target: from 44, a finger 30 lower
    // leaves it at 44, and a finger 100 higher puts it at -56. Coming down, the handle travels the
    // same distance as the page.
    double y = beginPlayerFrame_.y() + dy;
    if (beginPlayerFrame_.y() > 0) {
        y = std::min(y, beginPlayerFrame_.y());
    } else {
        y = std::max(y, beginPlayerFrame_.y());
        if (pullDownView_) {
            QRectF handle = beginHandleFrame_;
            handle.moveTop(std::max(beginHandleFrame_.y(), beginHandleFrame_.y() + (y - beginPlayerFrame_.y())));
            pullDownView_->setFrame(handle);
        }
    }
    QRectF frame = playerVC_->view()->frame();
    frame.moveTop(y);
    playerVC_->view()->setFrame(frame);
}

void WeiboDetailViewControllerV3::endDrag() {
    if (!dragging_ || !hasViews() || !playerVC_)
        return;
    dragging_ = false;
    ui::View *page = playerVC_->view();
    const double distance = page->frame().y() - beginPlayerFrame_.y();
    QPointer<WeiboDetailViewControllerV3> self(this);
    // The page must have moved more than kSlideDistance to go on to its target; exactly that
    // distance still sends it back.
    if (std::abs(distance) > kSlideDistance) {
        if (beginPlayerFrame_.y() > 0) {
            if (pullDownView_) {
                // The handle is put in place under the page before the slide begins, so the page
                // uncovers it on its way up.
                pullDownView_->setFrame(QRectF(QPointF(0, kTitleHeight), pullDownView_->frame().size()));
                realView()->insertSubviewBelow(pullDownView_, page);
            }
        } else if (pullDownView_) {
            // On the way down the handle is taken out at once, but not deleted: the next slide up
            // inserts the same one again.
            pullDownView_->removeFromSuperview();
        }
        const QRectF target = targetFrame_;
        QPointer<ui::View> guard(page);
        ui::View::animate(
            0.2,
            [guard, target] {
                if (guard)
                    guard->setFrame(target);
            },
            [self](bool) {
                // The views or the player page can go during the slide, so they are checked again
                // at its end.
                if (!self || !self->hasViews() || !self->playerVC_)
                    return;
                // The page's place at this moment decides, not the direction of the drag that
                // started the slide. Back in view, the title catches up with changes missed while
                // the observer was off. Out of view, the detail page reloads for the current post
                // and the title stops following.
                if (self->playerVC_->view()->frame().y() > 0) {
                    self->enablePlayerObserver(true);
                    self->changePlayerTitle();
                    self->logEvent(QStringLiteral("pulldown"), QStringLiteral("display_playerview"));
                } else {
                    if (self->userInfoVC_)
                        self->userInfoVC_->refresh();
                    self->enablePlayerObserver(false);
                    self->logEvent(QStringLiteral("pushup"), QStringLiteral("display_userinfo"));
                }
            });
        return;
    }
    const QRectF pageBack = beginPlayerFrame_, handleBack = beginHandleFrame_;
    QPointer<ui::View> guard(page), handle(pullDownView_);
    // Noted before the animation so that a short drag moves the handle back only if it was on
    // screen to begin with.
    const bool handleShown = pullDownView_ && pullDownView_->superview();
    ui::View::animate(0.2, [guard, handle, pageBack, handleBack, handleShown] {
        if (guard)
            guard->setFrame(pageBack);
        if (handle && handleShown)
            handle->setFrame(handleBack);
    });
}

void WeiboDetailViewControllerV3::slidePlayerBack(double duration) {
    if (!playerVC_)
        return;
    ui::View *root = realView();
    QPointer<ui::View> page(playerVC_->view()), handle(pullDownView_);
    // Back under the title bar at the height the page has.
    const QRectF pageFrame(0, kTitleHeight, titleBar_->width(), playerVC_->view()->height());
    const double bottom = root->height();
    QPointer<WeiboDetailViewControllerV3> self(this);
    // The page comes down while the handle leaves through the bottom of the screen. The handle is
    // taken out of the tree, and the observer turned on, only when both have arrived.
    ui::View::animate(
        duration,
        [page, handle, pageFrame, bottom] {
            if (page)
                page->setFrame(pageFrame);
            if (handle)
                handle->setFrame(QRectF(QPointF(0, bottom), handle->frame().size()));
        },
        [self, handle](bool) {
            if (!self)
                return;
            self->enablePlayerObserver(true);
            self->changePlayerTitle();
            if (handle)
                handle->removeFromSuperview();
        });
}

void WeiboDetailViewControllerV3::pullDown() {
    slidePlayerBack(0.3);
    logEvent(QStringLiteral("button_click"), QStringLiteral("pulldown_playerview"));
}

void WeiboDetailViewControllerV3::toPlayListView() {
    // When opened from the detail page, the list leaves the player page in view behind it. Coming
    // back, viewWillAppear finds the page below the bar and turns the observer on, so it is not
    // done here.
    if (!isPlayerShown()) {
        QPointer<ui::View> page(playerVC_ ? playerVC_->view() : nullptr), handle(pullDownView_);
        const QRectF pageFrame(0, kTitleHeight, titleBar_->width(), page ? page->height() : 0);
        ui::View::animate(
            0.3,
            [page, pageFrame] {
                if (page)
                    page->setFrame(pageFrame);
            },
            [handle](bool) {
                if (handle)
                    handle->removeFromSuperview();
            });
    }
    auto *list = new PlayListViewController;
    KBaseViewController::lastPushed = list;
    common::pushView(this, list);
    logEvent(QStringLiteral("button_click"), QStringLiteral("Playlist_button_click"));
}

// ---------------------------------------------------------------------------------------------
// More sheet, favourite, report

void WeiboDetailViewControllerV3::turnArrow(bool open) {
    QPointer<ui::ImageView> arrow(feedBackImageView_);
    ui::View::animate(0.5, [arrow, open] {
        if (arrow)
            arrow->setTransform(open ? ui::rotation(M_PI) : QTransform());
    });
}

void WeiboDetailViewControllerV3::showFeedBackAction() {
    // Both forms keep the same positions, on which clickedButtonAtIndex depends: index 0 changes
    // the favourite and index 1 reports.
    ui::ActionSheet *sheet =
        m_isFollowed ? new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("取消收藏"), {QStringLiteral("举报")})
                     : new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(),
                                           {QStringLiteral("收藏"), QStringLiteral("举报")});
    sheet->setTag(kMoreSheetTag);
    turnArrow(true);
    sheet->showInView(keyWindow(view()));
}

void WeiboDetailViewControllerV3::showActionSheetViewReport() {
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(), reportReasons());
    sheet->setTag(kReportSheetTag);
    sheet->showInView(keyWindow(view()));
}

void WeiboDetailViewControllerV3::alertAction() {
    auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), this, QStringLiteral("取消"), QStringLiteral("提交"));
    prompt->setTag(kReasonAlertTag);
    prompt->show();
}

void WeiboDetailViewControllerV3::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    // Runs for the report sheet as well, where the arrow is already back and stays as it is.
    turnArrow(false);
    if (sheet->tag() == kMoreSheetTag) {
        if (buttonIndex == 0) {
            // An anonymous user is sent to log in and the favourite is not sent: the callback only
            // returns to this screen, where the user has to choose it again.
            if (Session::sharedSession()->isAnonymous()) {
                QPointer<WeiboDetailViewControllerV3> self(this);
                pushLoginView([self] {
                    if (self)
                        common::popToSelf(self);
                });
                return;
            }
            // There is nothing to send until changePlayerTitle has met a post with an id.
            if (!weiboFavourite_ || weiboFavourite_->tid().isEmpty())
                return;
            observeFavourite(!m_isFollowed);
        } else if (buttonIndex == 1) {
            showActionSheetViewReport();
        }
        return;
    }
    if (sheet->tag() == kReportSheetTag) {
        // Index 2, for example, sends the third reason as it stands. An index outside 0 to 5 does
        // nothing.
        if (buttonIndex >= 0 && buttonIndex < 5)
            reportUser(reportReasons().at(buttonIndex));
        else if (buttonIndex == 5)
            alertAction();
    }
}

void WeiboDetailViewControllerV3::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (alert->tag() != kReasonAlertTag || buttonIndex != alert->firstOtherButtonIndex())
        return;
    ui::TextField *field = alert->textFieldAtIndex(0);
    // A reason of blanks only is trimmed to nothing and no report is sent.
    const QString text = field ? field->text().trimmed() : QString();
    if (!text.isEmpty())
        reportUser(text);
}

void WeiboDetailViewControllerV3::observeFavourite(bool favourite) {
    QPointer<WeiboDetailViewControllerV3> self(this);
    // The handler remembers what was asked for, so the answer is judged by that and not by
    // m_isFollowed as it is when the answer comes.
    auto handler = [self, favourite](const fnd::KeyChange &c) {
        if (self)
            self->onFavouriteStatus(favourite, int(c.newValue.toInt64()));
    };
    if (favourite)
        weiboFavourite_->favorite(this, handler, &kFavouriteContext);
    else
        weiboFavourite_->unfavorite(this, handler, &kUnfavouriteContext);
}

void WeiboDetailViewControllerV3::onFavouriteStatus(bool favourite, int status) {
    // Status 3 is handled as success and 4 as failure; any other status is passed over without a
    // change.
    if ((status != 3 && status != 4) || !weiboFavourite_)
        return;
    const QString tid = weiboFavourite_->tid();
    if (status == 3) {
        // The stored list is read, changed and written back whole, starting from an empty one if
        // there is none. Adding b to a and b changes nothing, and removing it leaves a.
        QStringList ids = WeiBoList::favoritedIds().value_or(QStringList());
        if (favourite) {
            if (!ids.contains(tid))
                ids << tid;
        } else {
            ids.removeAll(tid);
        }
        WeiBoList::setFavoritedIds(ids);
        toast(favourite ? QStringLiteral("收藏成功") : QStringLiteral("取消收藏成功"));
        m_isFollowed = favourite;
        return;
    }
    toast(ContextError::errorString(weiboFavourite_->error().code()));
    toast(favourite ? QStringLiteral("收藏失败") : QStringLiteral("取消收藏失败"));
    // After a failure the flag goes back to the opposite of what was asked, so the sheet offers
    // the same action again.
    m_isFollowed = !favourite;
}

void WeiboDetailViewControllerV3::reportUser(const QString &reason) {
    const PlayItem item = PlayList::defaultPlayList()->currentItem();
    std::shared_ptr<WeiBo> post = PlayItems::weibo(item);
    // The report on a forward names the author of the forwarded post, the same one the title
    // shows.
    if (post && post->replyTo())
        post = post->replyTo();
    // Kept as a member so that it outlasts this call while the report is on its way. It is reused
    // for later reports, so every field is set anew, to an empty text where there is no post.
    if (!feedBack_)
        feedBack_ = std::make_unique<FeedBack>();
    feedBack_->reportReason = reason;
    feedBack_->toUid = post ? post->uid() : QString();
    feedBack_->bzid = post ? post->bzid() : QString();
    feedBack_->toNickname = post ? post->nickname() : QString();
    feedBack_->fromUid = Session::sharedSession()->account()->uid();
    feedBack_->allocContext(Session::sharedSession());
    feedBack_->reportIssue(3);
    // The thanks appear as soon as the report has been handed over, without waiting for an answer.
    toast(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"));
}
