/*
 * Builds the player page's view tree and ties it to the shared player while the page appears,
 * disappears, loses its views or is destroyed. Playback, post display, post actions and the sing
 * entry are handed to four helper objects constructed on the page, so the later methods are
 * largely one-line forwards to them. loadView makes the root, viewDidLoad fills it before anything
 * reads the views, and viewWillAppear turns on the player observers that viewDidDisappear turns
 * off. Observers, timer, download delegate and scheduled calls are dropped both when the views go
 * and in the destructor, because the services behind them are shared and outlive the page.
 */
#include "PlayerViewController.h"

#include "PlayerPlayback.h"
#include "PlayerPostActions.h"
#include "PlayerPostDisplay.h"
#include "PlayerSingEntry.h"

#include "Account.h"
#include "AccompanyDownload.h"
#include "ActivityIndicatorView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "CustomUIActionSheet.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "ImageView.h"
#include "KPlayer.h"
#include "Label.h"
#include "LikedTable.h"
#include "LyricScrollView.h"
#include "MoviePlayer.h"
#include "NotificationCenter.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Screen.h"
#include "ScreenRootView.h"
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
#include "KNViewController.h"
#include "WeiBo.h"
#include "WeiBoCounts.h"
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "iVelum.h"

#include <QBuffer>
#include <QPointer>

#include <cmath>

namespace {

constexpr int kCircleStyle = UIAsyncImageView::StyleCircle;

// Returns a label that is in no view yet; the caller must add it. The clear background lets the
// bar or cover behind it show through.
ui::Label *makeLabel(const QRectF &frame, double size, const QColor &color,
                     ui::TextAlignment alignment = ui::TextAlignment::Left) {
    auto *label = new ui::Label(frame);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

}  // namespace

// Goes up one step only. For a post B that replies to A the result is A, for A itself it is A, and
// for no post it is null, so callers need one null test.
std::shared_ptr<WeiBo> PlayerViewController::sourceOf(const std::shared_ptr<WeiBo> &post) {
    if (!post)
        return nullptr;
    return post->replyTo() ? post->replyTo() : post;
}

int PlayerViewController::statusOf(const fnd::KeyChange &change) { return int(change.newValue.toInt64()); }

// The helpers are given the page while it is still being constructed, so their constructors may
// keep the reference but must not use the page yet. The timer's delegate is set in the body, when
// all four helpers exist for a callback to reach.
PlayerViewController::PlayerViewController(QObject *parent)
    : KBaseViewController(parent),
      m_swap(std::make_shared<TimerSwap>()),
      playback_(std::make_unique<PlayerPlayback>(*this)),
      display_(std::make_unique<PlayerPostDisplay>(*this)),
      actions_(std::make_unique<PlayerPostActions>(*this)),
      singEntry_(std::make_unique<PlayerSingEntry>(*this)) {
    m_swap->setDelegate(this);
}

// The root view holds the callback that leads to viewsGoing, so it is disarmed before anything is
// taken apart. teardown runs in the body because it still calls playback_, which is destroyed only
// after the body ends.
PlayerViewController::~PlayerViewController() {
    if (rootView_)
        rootView_->disarm();
    teardown();
}

// Cuts each path by which something outside could still call the page. The lyric view lives in the
// view tree, so once the views are gone its pointer is dropped first and the block below skips it.
void PlayerViewController::teardown() {
    if (viewsGone_)
        m_lyricView = nullptr;
    // Pairs with the observer for post counts added in viewDidLoad. It is kept when only the views
    // go, and removed here for good.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    enablePlayerObserver(false);
    closeTimer();
    // m_swap is held by a shared pointer and may live on after the page, so its way back to the
    // page is cleared explicitly.
    if (m_swap)
        m_swap->setDelegate(nullptr);
    FileDownloadManager::sharedManager()->unattachDelegate(this);
    if (m_lyricView) {
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    fnd::Scheduler::instance().cancelPrevious(this);
}

// The page works on its own copy, so cancelling the request in cancelRequest does not act on the
// caller's object. The direct path is set on the copy explicitly. A null post just clears what was
// held.
void PlayerViewController::setWeiboAPI(const WeiBo *post) {
    if (!post) {
        weiboAPI_.reset();
        return;
    }
    weiboAPI_ = post->copy();
    weiboAPI_->setDirectAPIPath(post->directAPIPath());
}

// The movie player belongs to the shared KPlayer and is asked for anew each time. It can be null,
// and callers must test for that as viewWillAppear does.
media::MoviePlayer *PlayerViewController::moviePlayer() const { return KPlayer::defaultPlayer()->player(); }

// playItem_ is a weak reference, so the item may vanish while the page is open. Callers must take
// the result once, keep it in a local and allow for null.
std::shared_ptr<WeiBo> PlayerViewController::currentPost() const { return PlayItems::weibo(playItem_.lock()); }

std::shared_ptr<WeiBo> PlayerViewController::sourcePost() const { return sourceOf(currentPost()); }

// Lets a caller check that an answer still concerns the work on show: the tid is compared with the
// source post's, not with that of a forward. Without a current post the result is false.
bool PlayerViewController::isCurrentSource(const QString &tid) const {
    const auto source = sourcePost();
    return source && source->tid() == tid;
}

UIMenuBar *PlayerViewController::menuBar() const { return menuBar_.data(); }

ui::View *PlayerViewController::heartView() const { return m_viewFocus.data(); }

// Minutes are not folded into hours: 125 gives "02:05" and 3725 gives "62:05". A negative count,
// such as a remaining time that has run below zero, becomes "00:00".
QString PlayerViewController::timeText(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

void PlayerViewController::event(const QString &name, const QString &describe) {
    SVTallyxLog::mcEvent(3, name, fnd::Value(describe));
}

// makeText may give no object, in which case the message is silently dropped.
void PlayerViewController::toast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// ---------------------------------------------------------------------------------------------
// Views

void PlayerViewController::loadView() {
    // The views may have gone before and are now being made again; without this reset teardown
    // would take the new lyric view for a lost one.
    viewsGone_ = false;
    QPointer<PlayerViewController> self(this);
    // The callback holds a guarded pointer instead of the bare page, so it does nothing if the
    // page has been destroyed before the root view.
    auto *root = new ScreenRootView(ui::Screen::mainScreen().bounds(), [self] {
        if (self)
            self->viewsGoing();
    });
    root->setBackgroundColor(QColor(24, 20, 28));
    rootView_ = root;
    setView(root);
}

// Runs when the root view goes while the page itself may live on and load its view again. It
// therefore cuts what would touch the views, but leaves the notification observer and the timer's
// delegate, which teardown removes.
void PlayerViewController::viewsGoing() {
    viewsGone_ = true;
    enablePlayerObserver(false);
    closeTimer();
    FileDownloadManager::sharedManager()->unattachDelegate(this);
    if (m_lyricView) {
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    // Cleared because this is a bare pointer into the tree that is going; teardown, cancelRequest
    // and viewWillAppear all test it before use.
    m_lyricView = nullptr;
    if (menuBar_)
        menuBar_->dismiss();
    fnd::Scheduler::instance().cancelPrevious(this);
}

void PlayerViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The liked table is read again at each load of the view, since didReceiveMemoryWarning throws
    // it away.
    likedDict_ = std::make_unique<LikedTable>(LikedTable::load());
    snsCenter_ = std::make_unique<SNSCenter>(this);
    buildViews();

    // Playback part.
    playerIndicatorView_->startAnimating();
    // The spinner is set going and then hidden, so showing it later takes no more than unhiding
    // it.
    playerIndicatorView_->setHidden(true);
    screenPlayImage_->setAlpha(1);
    screenPauseImage_->setAlpha(0);
    // Details are requested only when the page was given a post id or a post; otherwise it shows
    // what the play list holds, read in viewDidAppear.
    if (!weiboId_.isEmpty() || weiboAPI_)
        getWeiboDetail();
    initView();
    auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { handleTap(); });
    playBackgroundView1_->addGestureRecognizer(tap);
    isEnable_ = false;

    // A post's counts changed by an action here or on another screen (a comment from the post
    // detail below, a favourite): the likes and comments follow at once.
    QPointer<PlayerViewController> self(this);
    fnd::NotificationCenter::defaultCenter().addObserver(this, WeiBoCounts::notificationName(), [self](const fnd::Notification &n) {
        if (self)
            self->display_->takeCounts(n.userInfo);
    });

    // Display part.
    singerInfoView_->layer()->setCornerRadius(6);
    singerInfoView_->setClipsToBounds(true);
    photoHasLoad_ = false;
    showCommentView();
}

// Lays the page out from the root's size, top to bottom. With the fallback size of 320 by 528 the
// cover is 300 high, the slider row ends at 330, the bars at 386, and the scrolling block gets the
// remaining 142.
void PlayerViewController::buildViews() {
    ui::View *root = view();
    root->setBackgroundColor(QColor(24, 20, 28));
    const double w = root->width() > 0 ? root->width() : 320;
    const double h = root->height() > 0 ? root->height() : 528;
    // This is the height of the cover area, whose width is always w. A page 280 wide gets a 280
    // high cover; from 300 upwards the height stays at 300.
    const double cover = std::min(w, 300.0);

    // The cover area: slideshow, video, the pager with the singer and the lyrics, the symbols.
    playBackgroundView1_ = new ui::View(QRectF(0, 0, w, cover));
    playBackgroundView1_->setBackgroundColor(Qt::black);
    playBackgroundView1_->setClipsToBounds(true);
    root->addSubview(playBackgroundView1_);
    // Siblings are added from back to front, so the order of these blocks decides what covers
    // what: the video lies over the slideshow, the still picture over the video, and the pager and
    // symbols over all three.
    backgroundView_ = new PhotoSlideshow(playBackgroundView1_->bounds());
    playBackgroundView1_->addSubview(backgroundView_);
    videoPreviewView_ = new ui::View(playBackgroundView1_->bounds());
    videoPreviewView_->setBackgroundColor(Qt::black);
    videoPreviewView_->setHidden(true);
    playBackgroundView1_->addSubview(videoPreviewView_);
    videoBackgroundView_ = new UIAsyncImageView(playBackgroundView1_->bounds());
    // The still picture covers the whole area, so it must let touches through. It starts
    // transparent, and viewWillAppear shows it when playback is stopped.
    videoBackgroundView_->setUserInteractionEnabled(false);
    videoBackgroundView_->enableHighlight(false);
    videoBackgroundView_->setAlpha(0);
    playBackgroundView1_->addSubview(videoBackgroundView_);

    LyricsScrollView_ = new ui::ScrollView(playBackgroundView1_->bounds());
    LyricsScrollView_->setPagingEnabled(true);
    // Two pages side by side: at a width of 320 the singer page takes 0 to 320 and the lyrics 320
    // to 640. Views for the second page therefore have x values starting at w.
    LyricsScrollView_->setContentSize(QSizeF(w * 2, cover));
    LyricsScrollView_->setBackgroundColor(Qt::transparent);
    LyricsScrollView_->setDelegate(this);
    playBackgroundView1_->addSubview(LyricsScrollView_);

    headView_ = new ui::View(QRectF(0, 0, w, cover));
    headView_->setBackgroundColor(Qt::transparent);
    LyricsScrollView_->addSubview(headView_);
    // The block is 64 high and starts 74 above the cover's lower edge, which leaves a margin of
    // 10. For a 300 high cover it runs from 226 to 290.
    singerInfoView_ = new ui::View(QRectF(10, cover - 74, w - 20, 64));
    singerInfoView_->setBackgroundColor(QColor(0, 0, 0, 110));
    headView_->addSubview(singerInfoView_);
    userHeadImageView_ = new UIAsyncImageView(QRectF(8, 7, 50, 50));
    userHeadImageView_->setImageLoadStype(kCircleStyle);
    userHeadImageView_->setTag(1);
    userHeadImageView_->addTarget(this, [this](ui::Control *) { onHeadClick(1); }, ui::ControlEventTouchUpInside);
    singerInfoView_->addSubview(userHeadImageView_);
    // The ring is 54 wide around a head of 50, so it stands out 2 on each side. It lies over the
    // head and ignores touches, or it would swallow the taps meant for the head.
    userCircleImageView_ = new ui::ImageView(QRectF(6, 5, 54, 54));
    userCircleImageView_->setImage(ui::Image::named(QStringLiteral("player_head_ring")));
    userCircleImageView_->setUserInteractionEnabled(false);
    singerInfoView_->addSubview(userCircleImageView_);
    // The second singer's head starts at 52 while the first ends at 58, so the two overlap by 6.
    // It stays hidden together with its ring until a second singer is to be shown.
    combinHeadImageView_ = new UIAsyncImageView(QRectF(52, 7, 50, 50));
    combinHeadImageView_->setImageLoadStype(kCircleStyle);
    combinHeadImageView_->setTag(2);
    combinHeadImageView_->addTarget(this, [this](ui::Control *) { onHeadClick(2); }, ui::ControlEventTouchUpInside);
    combinHeadImageView_->setHidden(true);
    singerInfoView_->addSubview(combinHeadImageView_);
    combyCricleImageView_ = new ui::ImageView(QRectF(50, 5, 54, 54));
    combyCricleImageView_->setImage(ui::Image::named(QStringLiteral("player_head_ring")));
    combyCricleImageView_->setUserInteractionEnabled(false);
    combyCricleImageView_->setHidden(true);
    singerInfoView_->addSubview(combyCricleImageView_);
    // The album: a camera glyph and the number of photos on a dark pill, shown once the album
    // has come with photos in it (showPhotoCount).
    albumButton_ = new ui::Button(QRectF(w - 70, 10, 60, 26));
    albumButton_->setBackgroundColor(QColor(0, 0, 0, 110));
    // Half of the height of 26, which makes the ends round.
    albumButton_->layer()->setCornerRadius(13);
    albumButton_->addTarget(this, [this](ui::Control *) { openAlbum(); }, ui::ControlEventTouchUpInside);
    albumButton_->setHidden(true);
    headView_->addSubview(albumButton_);
    albumIcon_ = new ui::ImageView(QRectF(9, 5, 16, 16));
    albumIcon_->setImage(ui::Image::named(QStringLiteral("player_album")));
    albumIcon_->setUserInteractionEnabled(false);
    albumButton_->addSubview(albumIcon_);
    photosNumberLabel_ = makeLabel(QRectF(25, 0, 31, 26), 12, Qt::white, ui::TextAlignment::Center);
    photosNumberLabel_->setUserInteractionEnabled(false);
    albumButton_->addSubview(photosNumberLabel_);

    lybackView_ = new ui::View(QRectF(w, 0, w, cover));
    lybackView_->setBackgroundColor(Qt::black);
    // The dark backing and the lyric view both start transparent, although their page is part of
    // the pager from the start.
    lybackView_->setAlpha(0);
    LyricsScrollView_->addSubview(lybackView_);
    m_lyricView = new LyricScrollView(QRectF(w + 10, 10, w - 20, cover - 20));
    m_lyricView->setAlpha(0);
    LyricsScrollView_->addSubview(m_lyricView);

    screenPlayImage_ = new ui::ImageView(QRectF(w / 2 - 30, cover / 2 - 30, 60, 60));
    screenPlayImage_->setImage(ui::Image::named(QStringLiteral("player_screen_play")));
    screenPlayImage_->setUserInteractionEnabled(false);
    playBackgroundView1_->addSubview(screenPlayImage_);
    screenPauseImage_ = new ui::ImageView(screenPlayImage_->frame());
    // Both symbols share one frame, so changing between them is done by alpha alone; viewDidLoad
    // starts with play at 1 and pause at 0.
    screenPauseImage_->setImage(ui::Image::named(QStringLiteral("player_screen_pause")));
    screenPauseImage_->setUserInteractionEnabled(false);
    playBackgroundView1_->addSubview(screenPauseImage_);
    playerIndicatorView_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::WhiteLarge);
    playerIndicatorView_->setCenter(QPointF(w / 2, cover / 2));
    playBackgroundView1_->addSubview(playerIndicatorView_);
    playTimeView_ = new ui::View(QRectF(0, cover / 2 + 36, w, 30));
    playTimeView_->setBackgroundColor(Qt::transparent);
    playTimeView_->setUserInteractionEnabled(false);
    playTimeView_->setHidden(true);
    playTimeLabel_ = makeLabel(playTimeView_->bounds(), 15, Qt::white, ui::TextAlignment::Center);
    playTimeView_->addSubview(playTimeLabel_);
    playBackgroundView1_->addSubview(playTimeView_);

    // The tall window: the slideshow's reflection below the cover, behind the bars.
    if (ui::Screen::mainScreen().isTallMode()) {
        // The strip is clipped to kReflectionHeight while the mirrored view inside keeps the full
        // cover height, so only part of the flipped picture shows. Outside tall mode none of these
        // views is made here.
        iphone5View_ = new ui::View(QRectF(backgroundView_->x(), backgroundView_->height(), w, kReflectionHeight));
        iphone5View_->setClipsToBounds(true);
        iphone5View_->setAlpha(0.35);
        iphone5View_->setUserInteractionEnabled(false);
        auto *mirror = new ui::View(QRectF(0, 0, w, cover));
        mirror->setTransform(QTransform::fromScale(1, -1));
        iphone5BackImage_ = new ui::ImageView(mirror->bounds());
        iphone5BackImage_->setBackgroundColor(Qt::black);
        mirror->addSubview(iphone5BackImage_);
        iphone5View_->addSubview(mirror);
        // Placed below the cover explicitly because the cover is already in the root. The bars are
        // added later and so lie over the reflection without further care.
        root->insertSubviewBelow(iphone5View_, playBackgroundView1_);
        // The slideshow is given the mirrored container, not just the picture view in it.
        backgroundView_->setReflection(mirror);
    }

    // The slider row.
    sliderView_ = new ui::View(QRectF(0, cover, w, 30));
    sliderView_->setBackgroundColor(QColor(34, 30, 40));
    root->addSubview(sliderView_);
    songTimeLabel_ = makeLabel(QRectF(4, 0, 44, 30), 11, QColor(200, 200, 200), ui::TextAlignment::Center);
    songTimeLabel_->setText(QStringLiteral("00:00"));
    sliderView_->addSubview(songTimeLabel_);
    processSlider_ = new ui::Slider(QRectF(50, 0, w - 100, 30));
    processSlider_->setBackgroundColor(Qt::transparent);
    processSlider_->setThumbImage(ui::Image::named(QStringLiteral("progress_thumb.png")));
    // The same thumb is set for the disabled state, so the slider keeps its look when
    // showEmptyState turns it off.
    processSlider_->setThumbImage(ui::Image::named(QStringLiteral("progress_thumb.png")), ui::ControlStateDisabled);
    processSlider_->setMinimumTrackTintColor(QColor(193, 127, 191));
    processSlider_->addTarget(this, [this](ui::Control *) { sliderValueChanged(); }, ui::ControlEventValueChanged);
    sliderView_->addSubview(processSlider_);
    songRestTimeLabel_ = makeLabel(QRectF(w - 48, 0, 44, 30), 11, QColor(200, 200, 200), ui::TextAlignment::Center);
    songRestTimeLabel_->setText(QStringLiteral("00:00"));
    sliderView_->addSubview(songRestTimeLabel_);

    // The two bars: play controls and actions; one shows at a time.
    const QRectF bar(0, cover + 30, w, 56);
    // Both bars get the same rectangle. showCommentView and showPlayerView choose between them by
    // alpha and stacking order.
    playControlView_ = new ui::View(bar);
    playControlView_->setBackgroundColor(QColor(34, 30, 40));
    root->addSubview(playControlView_);
    // The inner callback copies action, because the parameter is gone once controlButton returns
    // while the button is tapped much later.
    auto controlButton = [&](double x, const QString &image, std::function<void()> action) {
        auto *b = new ui::Button(QRectF(x, 6, 44, 44));
        b->setImage(ui::Image::named(image));
        b->addTarget(this, [action](ui::Control *) { action(); }, ui::ControlEventTouchUpInside);
        playControlView_->addSubview(b);
        return b;
    };
    // At a width of 320 the buttons start at 60, 138 and 216, with the middle one centred.
    // Previous and next go straight to the shared player and do not touch the page.
    prevButton_ = controlButton(w / 2 - 100, QStringLiteral("player_prev"), [] { KPlayer::defaultPlayer()->prevTrack(); });
    playOrPauseButton_ = controlButton(w / 2 - 22, QStringLiteral("player_play"), [this] { controlPlayOrPause(); });
    nextButton_ = controlButton(w / 2 + 56, QStringLiteral("player_next"), [] { KPlayer::defaultPlayer()->nextTrack(); });

    commentView_ = new ui::View(bar);
    commentView_->setBackgroundColor(QColor(34, 30, 40));
    root->addSubview(commentView_);
    const double col = w / 4;
    // Makes one column of the action bar and returns its button; the caption label is handed back
    // through the pointer. With a width of 320 each column is 80, so the button in column 1 starts
    // at 80 + 25 = 105 and its label spans 80 to 160.
    auto actionButton = [&](int i, const QString &image, ui::Label **label, std::function<void()> action) {
        auto *b = new ui::Button(QRectF(col * i + (col - 30) / 2, 4, 30, 30));
        b->setImage(ui::Image::named(image));
        b->addTarget(this, [action](ui::Control *) { action(); }, ui::ControlEventTouchUpInside);
        commentView_->addSubview(b);
        *label = makeLabel(QRectF(col * i, 34, col, 18), 11, QColor(200, 200, 200), ui::TextAlignment::Center);
        commentView_->addSubview(*label);
        return b;
    };
    favButton_ = actionButton(0, QStringLiteral("player_disfav.png"), &favNumberLabel_, [this] { onFavButtonClick(); });
    commentButton_ = actionButton(1, QStringLiteral("player_comment"), &commentNumberLabel_, [this] { commentOrForward(1); });
    // The tag repeats the number passed to commentOrForward: 1 for commenting, 2 for sharing.
    commentButton_->setTag(1);
    forwardButton_ = actionButton(2, QStringLiteral("player_share"), &forwardNumberLabel_, [this] { commentOrForward(2); });
    forwardButton_->setTag(2);
    tryButton_ = actionButton(3, QStringLiteral("player_sing"), &downloadPercent_, [this] { wantToSing(); });
    favNumberLabel_->setText(QStringLiteral("0"));
    commentNumberLabel_->setText(QStringLiteral("0"));
    forwardNumberLabel_->setText(QStringLiteral("分享"));
    // The same text singCaption gives for state 0 without a chorus, shown until linkDownloader
    // knows better.
    downloadPercent_->setText(QStringLiteral("我要唱"));

    // The user-information block under the bars.
    const double top = bar.bottom();
    // The block never gets less than 60 in height: with a page 400 high only 14 would be left
    // below 386, so it runs past the lower edge instead of collapsing.
    playerContentView_ = new ui::ScrollView(QRectF(0, top, w, std::max(60.0, h - top)));
    playerContentView_->setBackgroundColor(QColor(24, 20, 28));
    root->addSubview(playerContentView_);
    buildUserInfo(w);
}

// Needs playerContentView_, which buildViews makes just before the call. The frames set here are
// starting positions for the case of short texts.
void PlayerViewController::buildUserInfo(double w) {
    playerUserInfoView_ = new ui::View(QRectF(0, 0, w, 130));
    playerUserInfoView_->setBackgroundColor(Qt::transparent);
    playerContentView_->addSubview(playerUserInfoView_);
    userInfoView_ = new ui::View(playerUserInfoView_->bounds());
    userInfoView_->setBackgroundColor(Qt::transparent);
    playerUserInfoView_->addSubview(userInfoView_);

    const QColor light(230, 230, 230), dim(160, 160, 160);
    userInfoHead1_ = new UIAsyncImageView(QRectF(10, 10, 40, 40));
    userInfoHead1_->setImageLoadStype(kCircleStyle);
    userInfoHead1_->addTarget(this, [this](ui::Control *) { onHeadClick(1); }, ui::ControlEventTouchUpInside);
    userInfoView_->addSubview(userInfoHead1_);
    userInfoNickname1_ = makeLabel(QRectF(58, 10, 120, 20), 15, light);
    userInfoView_->addSubview(userInfoNickname1_);
    userInfoGender1_ = new ui::ImageView(QRectF(182, 13, 14, 14));
    userInfoView_->addSubview(userInfoGender1_);
    userInfoLevel1_ = new UIAsyncImageView(QRectF(58, 32, 16, 16));
    userInfoLevel1_->setUserInteractionEnabled(false);
    userInfoView_->addSubview(userInfoLevel1_);
    uesrInfoFocusBtn_ = new ui::Button(QRectF(w - 72, 14, 62, 28));
    uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_focus@2x")));
    uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_focus_clicked@2x")), ui::ControlStateHighlighted);
    uesrInfoFocusBtn_->addTarget(this, [this](ui::Control *) { onFocusBtnClicked(); }, ui::ControlEventTouchUpInside);
    userInfoView_->addSubview(uesrInfoFocusBtn_);

    // This block and userInfoNotV_ below use the same rectangle, so only one of them may be
    // visible at a time; this one starts hidden.
    userInfoV_ = new ui::View(QRectF(78, 32, 160, 16));
    userInfoV_->setBackgroundColor(Qt::transparent);
    userInfoVContent_ = makeLabel(userInfoV_->bounds(), 11, QColor(240, 190, 90));
    userInfoV_->addSubview(userInfoVContent_);
    userInfoV_->setHidden(true);
    userInfoView_->addSubview(userInfoV_);
    userInfoNotV_ = new ui::View(QRectF(78, 32, 160, 16));
    userInfoNotV_->setBackgroundColor(Qt::transparent);
    userInfoLevelCount_ = makeLabel(QRectF(0, 0, 40, 16), 11, dim);
    userInfoLevelName_ = makeLabel(QRectF(42, 0, 118, 16), 11, dim);
    userInfoNotV_->addSubview(userInfoLevelCount_);
    userInfoNotV_->addSubview(userInfoLevelName_);
    userInfoView_->addSubview(userInfoNotV_);

    // The two text blocks both start at 56 and both begin hidden, so showing one requires the
    // other to stay hidden or be moved.
    userInfoWeiboView1_ = new ui::View(QRectF(0, 56, w, 30));
    userInfoWeiboView1_->setBackgroundColor(Qt::transparent);
    userInfoWeiboLabel1_ = makeLabel(QRectF(10, 2, w - 20, 20), 14, light);
    userInfoWeiboLabel1_->setNumberOfLines(0);
    userInfoWeiboView1_->addSubview(userInfoWeiboLabel1_);
    userInfoWeiboView1_->setHidden(true);
    userInfoView_->addSubview(userInfoWeiboView1_);

    userInfoWeiboView2_ = new ui::View(QRectF(0, 56, w, 74));
    userInfoWeiboView2_->setBackgroundColor(QColor(40, 36, 46));
    userInfoWeiboView2Head_ = new UIAsyncImageView(QRectF(10, 4, 30, 30));
    userInfoWeiboView2Head_->setImageLoadStype(kCircleStyle);
    userInfoWeiboView2Head_->addTarget(this, [this](ui::Control *) { onHeadClick(2); }, ui::ControlEventTouchUpInside);
    userInfoWeiboView2_->addSubview(userInfoWeiboView2Head_);
    userInfoWeiboView2NickName_ = makeLabel(QRectF(46, 4, 120, 18), 13, light);
    userInfoWeiboView2_->addSubview(userInfoWeiboView2NickName_);
    userInfoWeiboView2Yaoqing_ = makeLabel(QRectF(170, 4, 60, 18), 11, QColor(193, 127, 191));
    userInfoWeiboView2Yaoqing_->setText(QStringLiteral("一起合唱"));
    userInfoWeiboView2_->addSubview(userInfoWeiboView2Yaoqing_);
    userInfoWeiboView2Content_ = makeLabel(QRectF(46, 26, w - 56, 18), 13, dim);
    userInfoWeiboView2Content_->setNumberOfLines(0);
    userInfoWeiboView2_->addSubview(userInfoWeiboView2Content_);
    userInfoWeiboView2_->setHidden(true);
    userInfoView_->addSubview(userInfoWeiboView2_);

    // At its starting place this row covers 92 to 112. That is clear of the first text block,
    // which ends at 86, but inside the second, which reaches 130, so the row has to move when the
    // second is shown.
    userInfoListenAndCreateTime_ = new ui::View(QRectF(0, 92, w, 20));
    userInfoListenAndCreateTime_->setBackgroundColor(Qt::transparent);
    userInfoListenContent_ = makeLabel(QRectF(10, 0, 150, 20), 11, dim);
    userInfoListenCreateTime_ = makeLabel(QRectF(w - 110, 0, 100, 20), 11, dim, ui::TextAlignment::Right);
    userInfoListenAndCreateTime_->addSubview(userInfoListenContent_);
    userInfoListenAndCreateTime_->addSubview(userInfoListenCreateTime_);
    userInfoView_->addSubview(userInfoListenAndCreateTime_);
}

// Must follow buildViews, since the lyric view is used without a test. The delegate set at the end
// is dropped again by viewsGoing, cancelRequest and didReceiveMemoryWarning.
void PlayerViewController::initView() {
    m_lyricView->initExtraData();
    m_lyricView->setLineHeight(36);
    m_lyricView->setSeekEnabled(false);
    m_lyricView->setTextSize(20);
    m_lyricView->setTextFont(QStringLiteral("Helvetica-Bold"));
    m_lyricView->setTextColor(Qt::white);
    m_lyricView->setBackgroundColor(Qt::transparent);
    m_lyricView->setShadowColor(Qt::black);
    m_lyricView->setType(3);
    m_lyricView->setClipsToBounds(false);
    m_lyricView->setDelegate(this);
}

// The bars cross-fade over 0.3 seconds. As they share one rectangle, the bar that fades in is also
// brought to the front, or the other, though transparent, would still lie over its buttons.
void PlayerViewController::showCommentView() {
    ui::View::animate(0.3, [this] {
        commentView_->setAlpha(1);
        playControlView_->setAlpha(0);
    });
    view()->bringSubviewToFront(commentView_);
}

void PlayerViewController::showPlayerView() {
    ui::View::animate(0.3, [this] {
        playControlView_->setAlpha(1);
        commentView_->setAlpha(0);
    });
    view()->bringSubviewToFront(playControlView_);
}

// ---------------------------------------------------------------------------------------------
// Appearance and teardown

void PlayerViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    media::MoviePlayer *mp = moviePlayer();
    // Without a movie player the page behaves as if playback were stopped.
    const int state = mp ? mp->playbackState() : media::MoviePlayer::kStateStopped;
    // Catches up with a load state that may have changed while the observers were off, before the
    // symbols are set from the playback state.
    if (mp)
        playback_->followLoadState(mp->loadState(), state == media::MoviePlayer::kStatePlaying);
    if (state == media::MoviePlayer::kStateStopped) {
        // Not playing (a work that played to its end, or nothing started yet): the page offers
        // play, and a tap plays the work from its start.
        videoBackgroundView_->setAlpha(1);
        fadeSymbolsAfterStop(true);
    } else if (state == media::MoviePlayer::kStatePaused || state == media::MoviePlayer::kStateInterrupted) {
        // A paused or interrupted work hides the still picture and shows just the play symbol; a
        // running one, in the last branch, shows neither symbol.
        screenPlayImage_->setAlpha(1);
        videoBackgroundView_->setAlpha(0);
    } else {
        videoBackgroundView_->setAlpha(0);
        screenPlayImage_->setAlpha(0);
        screenPauseImage_->setAlpha(0);
    }
    common::hideTabBar(this, true);
    // Switched on after the views match the present state, so from here on changes arrive as
    // player events. viewDidDisappear switches it off again.
    enablePlayerObserver(true);
    // Let go of while the page was away (its requests cancelled): the lyric view's taps and
    // download answers reach the page again.
    if (m_lyricView)
        m_lyricView->setDelegate(this);
    // A detail request is under way, so the play list is not yet what the page should show; going
    // on could flash the empty state.
    if (weiboAPI_ && weiboAPI_->isStarted())
        return;
    PlayListRef list = PlayList::defaultPlayList();
    // The objects themselves are compared. If the list has moved on, or the page's item has been
    // released, the lyric status is set back so that old lyrics are not taken for the new work's.
    if (list->currentItem().get() != playItem_.lock().get())
        m_lyricView->setLyricStatus(0);
    if (list->count() > 0) {
        // Undoes the disabling and the hidden pager that showEmptyState leaves behind, in case
        // works have been added since.
        prevButton_->setEnabled(true);
        nextButton_->setEnabled(true);
        playOrPauseButton_->setEnabled(true);
        processSlider_->setEnabled(true);
        setActionButtonsEnabled(true);
        LyricsScrollView_->setHidden(false);
    } else {
        showEmptyState();
    }
}

// Shows the page with no work in the list. Every control that would act on a current work is
// turned off, and the pager is hidden, so no swipe can bring up lyrics.
void PlayerViewController::showEmptyState() {
    processSlider_->setValue(0);
    singerInfoView_->setHidden(true);
    songTimeLabel_->setText(QStringLiteral("0:00"));
    songRestTimeLabel_->setText(QStringLiteral("0:00"));
    userHeadImageView_->setHidden(true);
    userCircleImageView_->setHidden(true);
    combinHeadImageView_->setHidden(true);
    combyCricleImageView_->setHidden(true);
    prevButton_->setEnabled(false);
    nextButton_->setEnabled(false);
    playOrPauseButton_->setEnabled(false);
    processSlider_->setEnabled(false);
    setActionButtonsEnabled(false);
    favNumberLabel_->setText(QStringLiteral("0"));
    commentNumberLabel_->setText(QStringLiteral("0"));
    forwardNumberLabel_->setText(QStringLiteral("分享"));
    backgroundView_->clear();
    setPlayImage(false);
    LyricsScrollView_->setHidden(true);
}

void PlayerViewController::setActionButtonsEnabled(bool enabled) {
    for (ui::Button *b : {forwardButton_, commentButton_, tryButton_, favButton_})
        b->setEnabled(enabled);
}

void PlayerViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    // The shared player may have gone on to another work while the page was away, so the item is
    // read again at each appearance, ahead of the user block and the follow-state request.
    readCurrentPlay();
    UpdateUserInfoView();
    doAction(kFollowStateRequest);
}

void PlayerViewController::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    // Only the page's watching ends here; playback is not stopped, so a work goes on sounding
    // after the page is left.
    enablePlayerObserver(false);
    closeTimer();
}

void PlayerViewController::didReceiveMemoryWarning() {
    // Off screen the page lets go of what it can build again when its view next loads.
    if (!isViewLoaded() || view()->window())
        return;
    enablePlayerObserver(false);
    closeTimer();
    // The cancelling has to come before the resets below: cancelRequest reaches the running
    // requests through these very pointers and could not find them afterwards.
    cancelRequest();
    FileDownloadManager::sharedManager()->unattachDelegate(this);
    likedDict_.reset();
    m_photoList.reset();
    // From here on the sing entry has no record; linkDownloader, wantToSing and
    // clickedButtonAtIndex each handle that case.
    m_song.reset();
    weiboId_.clear();
    weiboAPI_.reset();
    if (m_lyricView) {
        // cancelRequest has only cut the lyric view's delegate, so its loading is stopped
        // separately.
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    KBaseViewController::didReceiveMemoryWarning();
}

// Each request object is tested because it may not have been made yet or may have been given up on
// a memory warning. Only the requests end; the objects stay and can be started again.
void PlayerViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (countsPost_)
        countsPost_->cancelRequest();
    if (m_photoList)
        m_photoList->cancelRequest();
    if (weiboAPI_)
        weiboAPI_->cancelRequest();
    if (m_song)
        m_song->cancelRequest();
    // Lyric answers and taps no longer reach the page after this; viewWillAppear connects them
    // again.
    if (m_lyricView)
        m_lyricView->setDelegate(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Playback

void PlayerViewController::readCurrentPlay() { playback_->readCurrentPlay(); }

bool PlayerViewController::isVideoWeibo() { return playback_->isVideoWeibo(); }

void PlayerViewController::updateLyricView() { playback_->updateLyricView(); }

void PlayerViewController::updatePlayer() { playback_->updatePlayer(); }

// Also called from teardown inside the destructor, so playback_ must stay alive until that body
// has finished.
void PlayerViewController::enablePlayerObserver(bool enable) { playback_->enablePlayerObserver(enable); }

void PlayerViewController::setPlayImage(bool playing) { playback_->setPlayImage(playing); }

void PlayerViewController::fadeSymbolsAfterStop(bool offerPlay) { playback_->fadeSymbolsAfterStop(offerPlay); }

void PlayerViewController::onPlayerEvent(const fnd::Notification &notification) { playback_->onPlayerEvent(notification); }

void PlayerViewController::applyLoadState(int load) { playback_->applyLoadState(load); }

void PlayerViewController::applyPlaybackState(int state) { playback_->applyPlaybackState(state); }

void PlayerViewController::startTimer() { playback_->startTimer(); }

void PlayerViewController::closeTimer() { playback_->closeTimer(); }

void PlayerViewController::onTimerUpdate(fnd::Timer * arg0) { playback_->onTimerUpdate(arg0); }

void PlayerViewController::sliderValueChanged() { playback_->sliderValueChanged(); }

void PlayerViewController::onUIEventSeek(QObject * arg0, double schedule) { playback_->onUIEventSeek(arg0, schedule); }

void PlayerViewController::handleTap() { playback_->handleTap(); }

void PlayerViewController::controlPlayOrPause() { playback_->controlPlayOrPause(); }

void PlayerViewController::stopPlayer() { playback_->stopPlayer(); }

void PlayerViewController::getWeiboDetail() { playback_->getWeiboDetail(); }

// ---------------------------------------------------------------------------------------------
// Post display

void PlayerViewController::updateView() { display_->updateView(); }

void PlayerViewController::UpdateUserInfoView() { display_->UpdateUserInfoView(); }

// The kind selects which request is made; viewDidAppear passes kFollowStateRequest.
void PlayerViewController::doAction(int kind) { display_->doAction(kind); }

void PlayerViewController::loadPhotos() { display_->loadPhotos(); }

void PlayerViewController::performTransition() { display_->performTransition(); }

void PlayerViewController::openAlbum() { display_->openAlbum(); }

// The page is the delegate of LyricsScrollView_, so each movement between the singer and lyric
// pages comes in here.
void PlayerViewController::scrollViewDidScroll(ui::ScrollView *scrollView) { display_->scrollViewDidScroll(scrollView); }

// ---------------------------------------------------------------------------------------------
// Favourite, follow, share

void PlayerViewController::onFavButtonClick() { actions_->onFavButtonClick(); }

void PlayerViewController::disappearAnimation() { actions_->disappearAnimation(); }

void PlayerViewController::onFocusBtnClicked() { actions_->onFocusBtnClicked(); }

// The tag is 1 for the first singer and 2 for the second, from the heads on the cover as well as
// those in the user block.
void PlayerViewController::onHeadClick(int tag) { actions_->onHeadClick(tag); }

void PlayerViewController::commentOrForward(int tag) { actions_->commentOrForward(tag); }

void PlayerViewController::showShareView() { actions_->showShareView(); }

void PlayerViewController::uninstallTips(const QString &text) { actions_->uninstallTips(text); }

void PlayerViewController::clickAction(int tag) { actions_->clickAction(tag); }

void PlayerViewController::sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType) { actions_->sendThirdPlathomSNSLogWithTid(tid, snsType); }

// ---------------------------------------------------------------------------------------------
// Sing entry

QString PlayerViewController::singCaption(int state, bool chorus, float progress) {
    // Gives the sing button's caption: 1 is a running download, 2 one that paused or failed, 3 a
    // file that is here, and any other number counts as not started. Progress matters only for 1,
    // so other callers pass 0. For example, state 3 with chorus gives "去合唱", while state 1 gives
    // the progress text with or without chorus.
    switch (state) {
    case 1:
        return AccompanyDownload::progressText(progress);
    case 2:
        return QStringLiteral("续传");
    case 3:
        return chorus ? QStringLiteral("去合唱") : QStringLiteral("去唱");
    default:
        return chorus ? QStringLiteral("要合唱") : QStringLiteral("我要唱");
    }
}

void PlayerViewController::getBanzouDetail() { singEntry_->getBanzouDetail(); }

void PlayerViewController::linkDownloader() { singEntry_->linkDownloader(); }

void PlayerViewController::wantToSing() { singEntry_->wantToSing(); }

// The sheets opened by wantToSing are given the page as delegate, so their answers arrive here
// first.
void PlayerViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) { singEntry_->clickedButtonAtIndex(sheet, buttonIndex); }

// The three download callbacks come to the page because linkDownloader and wantToSing register the
// page, not the helper. One unattachDelegate(this) therefore silences all three.
void PlayerViewController::progressChanged(FileDownloadManager * arg0, const PlayItem & arg1, float progress) { singEntry_->progressChanged(arg0, arg1, progress); }

void PlayerViewController::downloadFinished(FileDownloadManager * arg0, const PlayItem & arg1) { singEntry_->downloadFinished(arg0, arg1); }

void PlayerViewController::downloadError(FileDownloadManager * arg0, const PlayItem & arg1) { singEntry_->downloadError(arg0, arg1); }
