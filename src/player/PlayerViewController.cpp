#include "PlayerViewController.h"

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
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "iVelum.h"

#include <QBuffer>
#include <QPointer>

#include <cmath>

namespace {

const QString kMainList = QStringLiteral("playlist.plist");
constexpr int kCircleStyle = UIAsyncImageView::StyleCircle;
int kDetailContext;

// The movie player's notifications, then the shared player's own.
const QStringList &observedNames() {
    static const QStringList names = {
        QString::fromLatin1(media::MoviePlayer::kDurationAvailableNotification),
        QString::fromLatin1(media::MoviePlayer::kNowPlayingMovieDidChangeNotification),
        QString::fromLatin1(media::MoviePlayer::kLoadStateDidChangeNotification),
        QString::fromLatin1(media::MoviePlayer::kPlaybackDidFinishNotification),
        QString::fromLatin1(media::MoviePlayer::kPlaybackStateDidChangeNotification),
        QStringLiteral("kplayer_source_changed"),
        QStringLiteral("kplayer_stop_by_app"),
    };
    return names;
}

ui::Label *makeLabel(const QRectF &frame, double size, const QColor &color,
                     ui::TextAlignment alignment = ui::TextAlignment::Left) {
    auto *label = new ui::Label(frame);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

double textWidth(ui::Label *label, const QString &text) {
    return std::ceil(frame::getStringWidthWithHeight(text, label->height(), label->font().qfont()));
}

// The source post: the post a forward forwards, else the post itself.
std::shared_ptr<WeiBo> sourceOf(const std::shared_ptr<WeiBo> &post) {
    if (!post)
        return nullptr;
    return post->replyTo() ? post->replyTo() : post;
}

int statusOf(const fnd::KeyChange &change) { return int(change.newValue.toInt64()); }

}  // namespace

PlayerViewController::PlayerViewController(QObject *parent)
    : KBaseViewController(parent), m_swap(std::make_shared<TimerSwap>()) {
    m_swap->setDelegate(this);
}

PlayerViewController::~PlayerViewController() {
    if (rootView_)
        rootView_->disarm();
    teardown();
}

void PlayerViewController::teardown() {
    if (viewsGone_)
        m_lyricView = nullptr;
    enablePlayerObserver(false);
    closeTimer();
    if (m_swap)
        m_swap->setDelegate(nullptr);
    FileDownloadManager::sharedManager()->unattachDelegate(this);
    if (m_lyricView) {
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    fnd::Scheduler::instance().cancelPrevious(this);
}

void PlayerViewController::setWeiboAPI(const WeiBo *post) {
    if (!post) {
        weiboAPI_.reset();
        return;
    }
    weiboAPI_ = post->copy();
    weiboAPI_->setDirectAPIPath(post->directAPIPath());
}

media::MoviePlayer *PlayerViewController::moviePlayer() const { return KPlayer::defaultPlayer()->player(); }

std::shared_ptr<WeiBo> PlayerViewController::currentPost() const { return PlayItems::weibo(playItem_.lock()); }

std::shared_ptr<WeiBo> PlayerViewController::sourcePost() const { return sourceOf(currentPost()); }

bool PlayerViewController::isCurrentSource(const QString &tid) const {
    const auto source = sourcePost();
    return source && source->tid() == tid;
}

UIMenuBar *PlayerViewController::menuBar() const { return menuBar_.data(); }

ui::View *PlayerViewController::heartView() const { return m_viewFocus.data(); }

QString PlayerViewController::timeText(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

void PlayerViewController::event(const QString &name, const QString &describe) {
    SVTallyxLog::mcEvent(3, name, fnd::Value(describe));
}

void PlayerViewController::toast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// ---------------------------------------------------------------------------------------------
// Views

void PlayerViewController::loadView() {
    viewsGone_ = false;
    QPointer<PlayerViewController> self(this);
    auto *root = new ScreenRootView(ui::Screen::mainScreen().bounds(), [self] {
        if (self)
            self->viewsGoing();
    });
    root->setBackgroundColor(QColor(24, 20, 28));
    rootView_ = root;
    setView(root);
}

void PlayerViewController::viewsGoing() {
    viewsGone_ = true;
    enablePlayerObserver(false);
    closeTimer();
    FileDownloadManager::sharedManager()->unattachDelegate(this);
    if (m_lyricView) {
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    m_lyricView = nullptr;
    if (menuBar_)
        menuBar_->dismiss();
    fnd::Scheduler::instance().cancelPrevious(this);
}

void PlayerViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    likedDict_ = std::make_unique<LikedTable>(LikedTable::load());
    snsCenter_ = std::make_unique<SNSCenter>(this);
    buildViews();

    // Playback part.
    playerIndicatorView_->startAnimating();
    playerIndicatorView_->setHidden(true);
    screenPlayImage_->setAlpha(1);
    screenPauseImage_->setAlpha(0);
    if (!weiboId_.isEmpty() || weiboAPI_)
        getWeiboDetail();
    initView();
    auto *tap = new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { handleTap(); });
    playBackgroundView1_->addGestureRecognizer(tap);
    isEnable_ = false;

    // Display part.
    singerInfoView_->layer()->setCornerRadius(6);
    singerInfoView_->setClipsToBounds(true);
    photoHasLoad_ = false;
    showCommentView();
}

void PlayerViewController::buildViews() {
    ui::View *root = view();
    root->setBackgroundColor(QColor(24, 20, 28));
    const double w = root->width() > 0 ? root->width() : 320;
    const double h = root->height() > 0 ? root->height() : 528;
    const double cover = std::min(w, 300.0);

    // The cover area: slideshow, video, the pager with the singer and the lyrics, the symbols.
    playBackgroundView1_ = new ui::View(QRectF(0, 0, w, cover));
    playBackgroundView1_->setBackgroundColor(Qt::black);
    playBackgroundView1_->setClipsToBounds(true);
    root->addSubview(playBackgroundView1_);
    backgroundView_ = new PhotoSlideshow(playBackgroundView1_->bounds());
    playBackgroundView1_->addSubview(backgroundView_);
    videoPreviewView_ = new ui::View(playBackgroundView1_->bounds());
    videoPreviewView_->setBackgroundColor(Qt::black);
    videoPreviewView_->setHidden(true);
    playBackgroundView1_->addSubview(videoPreviewView_);
    videoBackgroundView_ = new UIAsyncImageView(playBackgroundView1_->bounds());
    videoBackgroundView_->setUserInteractionEnabled(false);
    videoBackgroundView_->enableHighlight(false);
    videoBackgroundView_->setAlpha(0);
    playBackgroundView1_->addSubview(videoBackgroundView_);

    LyricsScrollView_ = new ui::ScrollView(playBackgroundView1_->bounds());
    LyricsScrollView_->setPagingEnabled(true);
    LyricsScrollView_->setContentSize(QSizeF(w * 2, cover));
    LyricsScrollView_->setBackgroundColor(Qt::transparent);
    LyricsScrollView_->setDelegate(this);
    playBackgroundView1_->addSubview(LyricsScrollView_);

    headView_ = new ui::View(QRectF(0, 0, w, cover));
    headView_->setBackgroundColor(Qt::transparent);
    LyricsScrollView_->addSubview(headView_);
    singerInfoView_ = new ui::View(QRectF(10, cover - 74, w - 20, 64));
    singerInfoView_->setBackgroundColor(QColor(0, 0, 0, 110));
    headView_->addSubview(singerInfoView_);
    userHeadImageView_ = new UIAsyncImageView(QRectF(8, 7, 50, 50));
    userHeadImageView_->setImageLoadStype(kCircleStyle);
    userHeadImageView_->setTag(1);
    userHeadImageView_->addTarget(this, [this](ui::Control *) { onHeadClick(1); }, ui::ControlEventTouchUpInside);
    singerInfoView_->addSubview(userHeadImageView_);
    userCircleImageView_ = new ui::ImageView(QRectF(6, 5, 54, 54));
    userCircleImageView_->setImage(ui::Image::named(QStringLiteral("player_head_ring")));
    userCircleImageView_->setUserInteractionEnabled(false);
    singerInfoView_->addSubview(userCircleImageView_);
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
    auto *albumButton = new ui::Button(QRectF(w - 70, 10, 60, 26));
    albumButton->setBackgroundColor(QColor(0, 0, 0, 110));
    albumButton->layer()->setCornerRadius(13);
    albumButton->addTarget(this, [this](ui::Control *) { openAlbum(); }, ui::ControlEventTouchUpInside);
    headView_->addSubview(albumButton);
    photosNumberLabel_ = makeLabel(albumButton->bounds(), 12, Qt::white, ui::TextAlignment::Center);
    photosNumberLabel_->setUserInteractionEnabled(false);
    photosNumberLabel_->setText(QStringLiteral("0"));
    albumButton->addSubview(photosNumberLabel_);

    lybackView_ = new ui::View(QRectF(w, 0, w, cover));
    lybackView_->setBackgroundColor(Qt::black);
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
        root->insertSubviewBelow(iphone5View_, playBackgroundView1_);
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
    processSlider_->setThumbImage(ui::Image::named(QStringLiteral("progress_thumb.png")), ui::ControlStateDisabled);
    processSlider_->setMinimumTrackTintColor(QColor(193, 127, 191));
    processSlider_->addTarget(this, [this](ui::Control *) { sliderValueChanged(); }, ui::ControlEventValueChanged);
    sliderView_->addSubview(processSlider_);
    songRestTimeLabel_ = makeLabel(QRectF(w - 48, 0, 44, 30), 11, QColor(200, 200, 200), ui::TextAlignment::Center);
    songRestTimeLabel_->setText(QStringLiteral("00:00"));
    sliderView_->addSubview(songRestTimeLabel_);

    // The two bars: play controls and actions; one shows at a time.
    const QRectF bar(0, cover + 30, w, 56);
    playControlView_ = new ui::View(bar);
    playControlView_->setBackgroundColor(QColor(34, 30, 40));
    root->addSubview(playControlView_);
    auto controlButton = [&](double x, const QString &image, std::function<void()> action) {
        auto *b = new ui::Button(QRectF(x, 6, 44, 44));
        b->setImage(ui::Image::named(image));
        b->addTarget(this, [action](ui::Control *) { action(); }, ui::ControlEventTouchUpInside);
        playControlView_->addSubview(b);
        return b;
    };
    prevButton_ = controlButton(w / 2 - 100, QStringLiteral("player_prev"), [] { KPlayer::defaultPlayer()->prevTrack(); });
    playOrPauseButton_ = controlButton(w / 2 - 22, QStringLiteral("player_play"), [this] { controlPlayOrPause(); });
    nextButton_ = controlButton(w / 2 + 56, QStringLiteral("player_next"), [] { KPlayer::defaultPlayer()->nextTrack(); });

    commentView_ = new ui::View(bar);
    commentView_->setBackgroundColor(QColor(34, 30, 40));
    root->addSubview(commentView_);
    const double col = w / 4;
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
    commentButton_->setTag(1);
    forwardButton_ = actionButton(2, QStringLiteral("player_share"), &forwardNumberLabel_, [this] { commentOrForward(2); });
    forwardButton_->setTag(2);
    tryButton_ = actionButton(3, QStringLiteral("player_sing"), &downloadPercent_, [this] { wantToSing(); });
    favNumberLabel_->setText(QStringLiteral("0"));
    commentNumberLabel_->setText(QStringLiteral("0"));
    forwardNumberLabel_->setText(QStringLiteral("分享"));
    downloadPercent_->setText(QStringLiteral("我要唱"));

    // The user-information block under the bars.
    const double top = bar.bottom();
    playerContentView_ = new ui::ScrollView(QRectF(0, top, w, std::max(60.0, h - top)));
    playerContentView_->setBackgroundColor(QColor(24, 20, 28));
    root->addSubview(playerContentView_);
    buildUserInfo(w);
}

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

    userInfoListenAndCreateTime_ = new ui::View(QRectF(0, 92, w, 20));
    userInfoListenAndCreateTime_->setBackgroundColor(Qt::transparent);
    userInfoListenContent_ = makeLabel(QRectF(10, 0, 150, 20), 11, dim);
    userInfoListenCreateTime_ = makeLabel(QRectF(w - 110, 0, 100, 20), 11, dim, ui::TextAlignment::Right);
    userInfoListenAndCreateTime_->addSubview(userInfoListenContent_);
    userInfoListenAndCreateTime_->addSubview(userInfoListenCreateTime_);
    userInfoView_->addSubview(userInfoListenAndCreateTime_);
}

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
    const int state = mp ? mp->playbackState() : media::MoviePlayer::kStateStopped;
    if (state == media::MoviePlayer::kStateStopped) {
        videoBackgroundView_->setAlpha(1);
        fadeSymbolsAfterStop();
    } else if (state == media::MoviePlayer::kStatePaused || state == media::MoviePlayer::kStateInterrupted) {
        screenPlayImage_->setAlpha(1);
        videoBackgroundView_->setAlpha(0);
    } else {
        videoBackgroundView_->setAlpha(0);
        screenPlayImage_->setAlpha(0);
        screenPauseImage_->setAlpha(0);
    }
    common::hideTabBar(this, true);
    enablePlayerObserver(true);
    if (weiboAPI_ && weiboAPI_->isStarted())
        return;
    PlayListRef list = PlayList::defaultPlayList();
    if (list->currentItem().get() != playItem_.lock().get())
        m_lyricView->setLyricStatus(0);
    if (list->count() > 0) {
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
    readCurrentPlay();
    UpdateUserInfoView();
    doAction(kFollowStateRequest);
}

void PlayerViewController::viewDidDisappear(bool animated) {
    KBaseViewController::viewDidDisappear(animated);
    enablePlayerObserver(false);
    closeTimer();
}

void PlayerViewController::didReceiveMemoryWarning() {
    // Off screen the page lets go of what it can build again when its view next loads.
    if (!isViewLoaded() || view()->window())
        return;
    enablePlayerObserver(false);
    closeTimer();
    cancelRequest();
    FileDownloadManager::sharedManager()->unattachDelegate(this);
    likedDict_.reset();
    m_photoList.reset();
    m_song.reset();
    weiboId_.clear();
    weiboAPI_.reset();
    if (m_lyricView) {
        m_lyricView->cancelLoad();
        m_lyricView->setDelegate(nullptr);
    }
    KBaseViewController::didReceiveMemoryWarning();
}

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
    if (m_lyricView)
        m_lyricView->setDelegate(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Playback

void PlayerViewController::readCurrentPlay() {
    if (!hasViews())
        return;
    const PlayItem old = playItem_.lock();
    const PlayItem current = PlayList::defaultPlayList()->currentItem();
    playItem_ = current;
    if (!current) {
        appLog(QStringLiteral("onPlayerEvent, current item is (null)"));
        return;
    }
    if (current == old) {
        updatePlayer();
        updateView();
        startTimer();
        return;
    }
    if (!isVideoWeibo())
        doAction(kAlbumRequest);
    updateView();
    updateLyricView();
    updatePlayer();
    startTimer();
}

bool PlayerViewController::isVideoWeibo() {
    const auto source = sourcePost();
    if (!source)
        return false;
    return source->isVideo() || source->content().contains(QStringLiteral("media=v"));
}

void PlayerViewController::updateLyricView() {
    initView();
    const PlayItem item = playItem_.lock();
    m_lyricView->loadLyric(item ? item->lycURL().toString() : QString());
}

void PlayerViewController::updatePlayer() {
    if (!hasViews())
        return;
    const PlayItem item = playItem_.lock();
    if (!item)
        return;
    const QUrl local = FileDownloadManager::sharedManager()->urlForItem(item);
    media::MoviePlayer *mp = moviePlayer();
    if (isVideoWeibo()) {
        videoPreviewView_->setHidden(false);
        ui::View *movie = KPlayer::defaultPlayer()->view();
        movie->setFrame(videoPreviewView_->bounds());
        if (mp)
            mp->setControlStyle(media::MoviePlayer::kControlNone);
        if (movie->superview() != videoPreviewView_)
            videoPreviewView_->addSubview(movie);
        if (const auto source = sourcePost())
            videoBackgroundView_->LoadImage(source->cover_url(), ui::Image::named(QStringLiteral("DareVizozu_background.jpg")));
    } else {
        videoPreviewView_->setHidden(true);
        videoBackgroundView_->setAlpha(0);
    }
    if (mp && mp->playbackState() == media::MoviePlayer::kStatePlaying)
        setPlayImage(true);
    QString remote;
    if (const auto source = sourcePost())
        remote = source->getSongUrl();
    const QString content = mp ? mp->contentURL() : QString();
    const QUrl contentUrl = QUrl::fromUserInput(content);
    const bool contentIsFile = !content.isEmpty() && (content.startsWith(u'/') || contentUrl.isLocalFile());
    bool playing = false;
    if (contentIsFile)
        playing = !local.isEmpty() && QUrl::fromLocalFile(contentUrl.isLocalFile() ? contentUrl.toLocalFile() : content) == local;
    else
        playing = !content.isEmpty() && QUrl(content) == QUrl(remote);
    if (playing) {
        processSlider_->setEnabled(true);
        return;
    }
    processSlider_->setEnabled(false);
    KPlayer::defaultPlayer()->play(!local.isEmpty() ? local : item->songURL());
}

void PlayerViewController::enablePlayerObserver(bool enable) {
    if (enable == isEnable_)
        return;
    isEnable_ = enable;
    auto &nc = fnd::NotificationCenter::defaultCenter();
    if (!enable) {
        nc.removeObserver(this);
        return;
    }
    QPointer<PlayerViewController> self(this);
    for (const QString &name : observedNames())
        nc.addObserver(this, name, [self](const fnd::Notification &n) {
            if (self)
                self->onPlayerEvent(n);
        });
}

void PlayerViewController::setPlayImage(bool playing) {
    playOrPauseButton_->setImage(ui::Image::named(playing ? QStringLiteral("player_pause") : QStringLiteral("player_play")));
}

void PlayerViewController::fadeSymbolsAfterStop() {
    QPointer<PlayerViewController> self(this);
    ui::View::animate(
        0, 0.5, ui::AnimationOptionNone,
        [self] {
            if (!self || !self->hasViews())
                return;
            self->screenPlayImage_->setAlpha(0);
            self->screenPauseImage_->setAlpha(1);
        },
        [self](bool) {
            if (!self || !self->hasViews())
                return;
            ui::View::animate(
                0.5,
                [self] {
                    if (!self || !self->hasViews())
                        return;
                    self->screenPauseImage_->setAlpha(0);
                    self->playerIndicatorView_->setHidden(self->isHidenSignView_);
                },
                [self](bool) {
                    if (!self || !self->hasViews())
                        return;
                    self->animationFinished_ = true;
                    media::MoviePlayer *mp = self->moviePlayer();
                    if (mp && mp->playbackState() == media::MoviePlayer::kStatePlaying)
                        self->playerIndicatorView_->setHidden(true);
                });
        });
}

void PlayerViewController::fadeVideoCover() {
    QPointer<UIAsyncImageView> cover(videoBackgroundView_);
    ui::View::animate(0.5, 0.5, ui::AnimationOptionNone, [cover] {
        if (cover)
            cover->setAlpha(0);
    });
}

void PlayerViewController::onPlayerEvent(const fnd::Notification &notification) {
    if (!hasViews())
        return;
    const QString &name = notification.name;
    appLog(QStringLiteral("PlayViewController onPlayerEvent %1").arg(name));
    media::MoviePlayer *mp = moviePlayer();
    if (name == QLatin1String(media::MoviePlayer::kDurationAvailableNotification)) {
        startTimer();
        processSlider_->setEnabled(true);
    } else if (name == QLatin1String(media::MoviePlayer::kLoadStateDidChangeNotification)) {
        applyLoadState(mp ? mp->loadState() : 0);
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackDidFinishNotification)) {
        screenPlayImage_->setAlpha(1);
        // A work that cannot be played (gone from the server, unreadable) says so.
        if (notification.userInfo.value(QString::fromLatin1(media::MoviePlayer::kFinishReasonKey)).toInt64() ==
            media::MoviePlayer::kFinishError)
            toast(QStringLiteral("播放失败，请稍后再试"));
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackStateDidChangeNotification)) {
        applyPlaybackState(mp ? mp->playbackState() : 0);
    } else if (name == QLatin1String("kplayer_source_changed")) {
        readCurrentPlay();
    }
}

void PlayerViewController::applyLoadState(int load) {
    if (!hasViews())
        return;
    appLog(QStringLiteral("PlayViewController onPlayerEvent loadState %1").arg(load));
    if (load & media::MoviePlayer::kLoadStalled) {
        setPlayImage(false);
        playOrPauseButton_->setEnabled(false);
        if (animationFinished_)
            playerIndicatorView_->setHidden(false);
        isHidenSignView_ = false;
    } else if (load & media::MoviePlayer::kLoadPlayable) {
        playOrPauseButton_->setEnabled(true);
        playerIndicatorView_->setHidden(true);
        isHidenSignView_ = true;
        fadeVideoCover();
    } else if (load & media::MoviePlayer::kLoadPlaythroughOK) {
        playerIndicatorView_->setHidden(true);
        isHidenSignView_ = true;
        fadeVideoCover();
    }
}

void PlayerViewController::applyPlaybackState(int state) {
    if (!hasViews())
        return;
    appLog(QStringLiteral("PlayViewController onPlayerEvent playbackState %1").arg(state));
    switch (state) {
    case media::MoviePlayer::kStateStopped:
        closeTimer();
        setPlayImage(false);
        processSlider_->setValue(processSlider_->minimumValue());
        songTimeLabel_->setText(QStringLiteral("00:00"));
        videoBackgroundView_->setAlpha(1);
        fadeSymbolsAfterStop();
        break;
    case media::MoviePlayer::kStatePlaying:
        startTimer();
        setPlayImage(true);
        processSlider_->setEnabled(true);
        screenPlayImage_->setAlpha(0);
        break;
    case media::MoviePlayer::kStatePaused:
    case media::MoviePlayer::kStateInterrupted:
        closeTimer();
        break;
    case media::MoviePlayer::kStateSeekingForward:
    case media::MoviePlayer::kStateSeekingBackward:
        isHidenSignView_ = true;
        break;
    default:
        break;
    }
}

void PlayerViewController::startTimer() { TimerSwap::startTimer(m_timer, m_swap); }

void PlayerViewController::closeTimer() { TimerSwap::closeTimer(m_timer); }

void PlayerViewController::onTimerUpdate(fnd::Timer *) {
    if (!hasViews())
        return;
    media::MoviePlayer *mp = moviePlayer();
    const double t = mp ? mp->currentPlaybackTime() : std::nan("");
    m_lyricView->setSchedule(std::isnan(t) ? 0 : int(std::trunc(t * 1000)));
    const double duration = mp ? mp->duration() : 0;
    if (duration > 0) {
        const double now = std::isnan(t) ? 0 : t;
        if (!processSlider_->isTouchInside())
            processSlider_->setValue(now / duration);
        songTimeLabel_->setText(timeText(int(now)));
        songRestTimeLabel_->setText(timeText(int(duration)));
        playTimeLabel_->setText(songTimeLabel_->text() + QStringLiteral(" / ") + songRestTimeLabel_->text());
    }
    ++stage_;
    if (stage_ % kSlideshowTicks == 0)
        performTransition();
}

void PlayerViewController::sliderValueChanged() {
    media::MoviePlayer *mp = moviePlayer();
    if (!mp)
        return;
    const double duration = mp->duration();
    const double value = processSlider_->value();
    songTimeLabel_->setText(timeText(int(value * int(duration))));
    mp->setCurrentPlaybackTime(duration * value);
}

void PlayerViewController::onUIEventSeek(QObject *, double schedule) {
    if (media::MoviePlayer *mp = moviePlayer())
        mp->setCurrentPlaybackTime(schedule);
}

void PlayerViewController::handleTap() { controlPlayOrPause(); }

void PlayerViewController::controlPlayOrPause() {
    media::MoviePlayer *mp = moviePlayer();
    if (!mp)
        return;
    const int state = mp->playbackState();
    logIfMask4("onPlayClick %d", state);
    if (state == media::MoviePlayer::kStatePlaying || state == media::MoviePlayer::kStateSeekingForward ||
        state == media::MoviePlayer::kStateSeekingBackward) {
        mp->pause();
        event(QStringLiteral("Pausesong"), QStringLiteral("playerVC_pausesong"));
        m_lyricView->setHidden(true);
        playTimeView_->setHidden(false);
        QPointer<ui::ImageView> play(screenPlayImage_);
        ui::View::animate(0.5, [play] {
            if (play)
                play->setAlpha(1);
        });
    } else if (state == media::MoviePlayer::kStateStopped || state == media::MoviePlayer::kStatePaused ||
               state == media::MoviePlayer::kStateInterrupted) {
        mp->play();
        event(QStringLiteral("Playsong"), QStringLiteral("playerVC_playsong"));
        m_lyricView->setHidden(false);
        playTimeView_->setHidden(true);
        screenPlayImage_->setAlpha(0);
        QPointer<ui::ImageView> pause(screenPauseImage_);
        ui::View::animate(
            0.5,
            [pause] {
                if (pause)
                    pause->setAlpha(1);
            },
            [pause](bool) {
                ui::View::animate(0.5, [pause] {
                    if (pause)
                        pause->setAlpha(0);
                });
            });
    }
}

void PlayerViewController::stopPlayer() {
    if (media::MoviePlayer *mp = moviePlayer()) {
        mp->stop();
        mp->setContentURL(QString());
    }
}

void PlayerViewController::getWeiboDetail() {
    if (!weiboAPI_) {
        weiboAPI_ = std::make_shared<WeiBo>();
        weiboAPI_->setTid(weiboId_);
    }
    const PlayItem current = PlayList::defaultPlayList()->currentItem();
    detailSentOn_ = current;
    detailSentOnNothing_ = !current;
    QPointer<PlayerViewController> self(this);
    weiboAPI_->initWithObserverContext(this, &kDetailContext, [self](const fnd::KeyChange &c) {
        if (self)
            self->onDetailStatus(statusOf(c));
    });
    weiboAPI_->refresh();
}

void PlayerViewController::onDetailStatus(int status) {
    if (status != 3 && status != 4)
        return;
    const PlayItem current = PlayList::defaultPlayList()->currentItem();
    const PlayItem sentOn = detailSentOn_.lock();
    if (current != sentOn && !(detailSentOnNothing_ && !current)) {
        appLog(QStringLiteral("PlayViewController detail reply for an item no longer current"));
        return;
    }
    if (status == 3 && weiboAPI_) {
        PlayListRef list = PlayList::pushPlayList(kMainList);
        list->setLimit(1);
        const PlayItem item = PlayItems::fromWeiBo(weiboAPI_);
        list->insertItemBelowCurrent(item);
        list->setCurrentItem(item);
    } else if (status == 4) {
        toast(QStringLiteral("Operatioin failed"));
    }
    if (!hasViews())
        return;
    readCurrentPlay();
    if (auto *container = qobject_cast<WeiboDetailViewControllerV3 *>(rootViewController()))
        container->changePlayerTitle();
}

// ---------------------------------------------------------------------------------------------
// Post display

void PlayerViewController::updateView() {
    const auto post = currentPost();
    const auto source = sourceOf(post);
    if (source) {
        singerInfoView_->setHidden(false);
        headView_->setHidden(false);
        userHeadImageView_->setHidden(false);
        userCircleImageView_->setHidden(false);
        userHeadImageView_->LoadImage(source->face());
        favNumberLabel_->setText(source->likedCount().isEmpty() ? QStringLiteral("0") : source->likedCount());
        commentNumberLabel_->setText(source->replys().isEmpty() ? QStringLiteral("0") : source->replys());
        const bool liked = likedDict_ && likedDict_->contains(source->fcid());
        favButton_->setImage(ui::Image::named(liked ? QStringLiteral("player_fav.png") : QStringLiteral("player_disfav.png")));

        isInvite_ = source->isInvited() || source->isTogether() || post->isTogether();
        const bool ownInvitation = post->isInvited() && !post->isTogether();
        if (isInvite_ && !ownInvitation && post->combinedBy()) {
            combinHeadImageView_->setHidden(false);
            combyCricleImageView_->setHidden(false);
            combinHeadImageView_->LoadImage(post->combinedBy()->face());
        } else {
            combinHeadImageView_->setHidden(true);
            combyCricleImageView_->setHidden(true);
        }
        isDeleted_ = isInvite_ && !source->isInvited() && source->combinedBy() && source->combinedBy()->isDeleted();
        loadShareImage(source.get());
        doAction(kCountsRequest);
    } else {
        singerInfoView_->setHidden(true);
        headView_->setHidden(true);
        isInvite_ = false;
        isDeleted_ = false;
    }
    getBanzouDetail();
    linkDownloader();
}

void PlayerViewController::loadShareImage(WeiBo *post) {
    WeiBo *cover = post->replyTo() ? post->replyTo().get() : post;
    shareImage_ = QImage();
    if (shareWeixinImageView_)
        shareWeixinImageView_->deleteLater();
    // A view of its own, outside the page's tree: it only fetches the picture.
    auto *loader = new UIAsyncImageView(QRectF(0, 0, 100, 100));
    loader->setParent(this);
    shareWeixinImageView_ = loader;
    shareImage_ = ui::Image::named(QStringLiteral("defaultImage")).qimage();
    QPointer<PlayerViewController> self(this);
    QPointer<UIAsyncImageView> guard(loader);
    loader->LoadImage(
        QStringLiteral("%1&sns=weixin").arg(cover->cover_url_data()),
        [self, guard](const ui::Image &image) {
            if (!self || !guard || self->shareWeixinImageView_ != guard)
                return;
            const QByteArray jpeg = image.jpegData(0.5);
            QImage decoded;
            if (decoded.loadFromData(jpeg, "JPEG"))
                self->shareImage_ = decoded;
        },
        [](const ImageError &) {});
}

void PlayerViewController::UpdateUserInfoView() {
    const auto source = sourcePost();
    if (!source)
        return;
    userInfoHead1_->LoadImage(source->face());
    userInfoNickname1_->setText(source->nickname());
    const double gap = userInfoGender1_->x() - userInfoNickname1_->frame().right();
    const double maxWidth = uesrInfoFocusBtn_->x() - userInfoGender1_->width() - 10 - userInfoNickname1_->x();
    QRectF nick = userInfoNickname1_->frame();
    nick.setWidth(std::max(0.0, std::min(textWidth(userInfoNickname1_, source->nickname()), maxWidth)));
    userInfoNickname1_->setFrame(nick);
    QRectF gender = userInfoGender1_->frame();
    gender.moveLeft(nick.right() + std::max(4.0, gap));
    userInfoGender1_->setFrame(gender);
    userInfoGender1_->setImage(ui::Image::named(source->isMale() ? QStringLiteral("weibo_male_small") : QStringLiteral("weibo_female_small")));
    if (!source->level().isEmpty())
        userInfoLevel1_->LoadImage(source->getLevelImage(0));
    if (source->isAuthAccount()) {
        userInfoV_->setHidden(false);
        userInfoNotV_->setHidden(true);
        userInfoVContent_->setText(source->auth());
    } else {
        userInfoV_->setHidden(true);
        userInfoNotV_->setHidden(false);
        userInfoLevelCount_->setText(QStringLiteral("%1级").arg(source->level()));
        userInfoLevelName_->setText(source->levelName());
    }
    if (source->hasSong() && source->isTogether()) {
        if (!source->combinedBy()->isDeleted())
            chorusView(source.get());
    } else if (source->hasSong()) {
        singleView(source.get());
    }
}

void PlayerViewController::singleView(WeiBo *post) {
    userInfoWeiboView1_->setHidden(false);
    userInfoWeiboView2_->setHidden(true);
    uesrInfoFocusBtn_->setHidden(post->uid() == Session::sharedSession()->account()->uid());
    userInfoWeiboLabel1_->setText(post->real_content());
    QRectF label = userInfoWeiboLabel1_->frame();
    label.setHeight(frame::getStringHeightWithWidth(post->real_content(), label.width(), userInfoWeiboLabel1_->font().qfont()));
    userInfoWeiboLabel1_->setFrame(label);
    QRectF block = userInfoWeiboView1_->frame();
    block.setHeight(label.bottom() + 4);
    userInfoWeiboView1_->setFrame(block);
    const double height = playerUserInfoView_->y() + block.y() + label.y() + label.height();
    playerContentView_->setContentSize(QSizeF(view()->width(), height));
    layoutListenLine(height);
}

void PlayerViewController::chorusView(WeiBo *post) {
    userInfoWeiboView1_->setHidden(true);
    userInfoWeiboView2_->setHidden(false);
    userInfoWeiboView2_->setUserInteractionEnabled(true);
    uesrInfoFocusBtn_->setHidden(post->uid() == Session::sharedSession()->account()->uid());
    const auto partner = post->combinedBy();
    userInfoWeiboView2Head_->LoadImage(partner->face());
    userInfoWeiboView2NickName_->setText(partner->nickname());
    const double tagGap = userInfoWeiboView2Yaoqing_->x() - userInfoWeiboView2NickName_->frame().right();
    QRectF nick = userInfoWeiboView2NickName_->frame();
    const double maxWidth = userInfoWeiboView2_->width() - nick.x() - std::max(4.0, tagGap) - userInfoWeiboView2Yaoqing_->width();
    nick.setWidth(std::max(0.0, std::min(textWidth(userInfoWeiboView2NickName_, partner->nickname()), maxWidth)));
    userInfoWeiboView2NickName_->setFrame(nick);
    QRectF tag = userInfoWeiboView2Yaoqing_->frame();
    tag.moveLeft(nick.right() + std::max(4.0, tagGap));
    userInfoWeiboView2Yaoqing_->setFrame(tag);
    userInfoWeiboView2Content_->setText(partner->real_content());
    QRectF text = userInfoWeiboView2Content_->frame();
    text.setHeight(frame::getStringHeightWithWidth(partner->real_content(), text.width(), userInfoWeiboView2Content_->font().qfont()));
    userInfoWeiboView2Content_->setFrame(text);
    QRectF block = userInfoWeiboView2_->frame();
    block.setHeight(text.bottom() + 6);
    userInfoWeiboView2_->setFrame(block);
    const double height = playerUserInfoView_->y() + block.y() + text.y() + text.height();
    layoutListenLine(height);
    QRectF info = playerUserInfoView_->frame();
    info.setHeight(info.height() + 45);
    playerUserInfoView_->setFrame(info);
}

void PlayerViewController::layoutListenLine(double height) {
    const auto source = sourcePost();
    if (!source)
        return;
    QRectF line = userInfoListenAndCreateTime_->frame();
    line.moveTop(height + 5 - playerUserInfoView_->y());
    userInfoListenAndCreateTime_->setFrame(line);
    const QString age = date::dateStringSinceNow(source->addtime());
    userInfoListenCreateTime_->setText(age);
    const double ageWidth = textWidth(userInfoListenCreateTime_, age);
    userInfoListenCreateTime_->setFrame(QRectF(line.width() - 10 - ageWidth, 0, ageWidth, line.height()));
    const QString listen = QStringLiteral("收听  %1").arg(source->listenedCount().isEmpty() ? QStringLiteral("0") : source->listenedCount());
    userInfoListenContent_->setText(listen);
    QRectF listenFrame = userInfoListenContent_->frame();
    listenFrame.setWidth(std::max(0.0, std::min(textWidth(userInfoListenContent_, listen),
                                                userInfoListenCreateTime_->x() - 5 - listenFrame.x())));
    userInfoListenContent_->setFrame(listenFrame);
    QRectF info = playerUserInfoView_->frame();
    info.setHeight(std::max(info.height(), line.bottom()));
    playerUserInfoView_->setFrame(info);
    userInfoView_->setFrame(QRectF(0, 0, info.width(), info.height()));
    playerContentView_->setContentSize(QSizeF(view()->width(), height + 5 + line.height()));
}

void PlayerViewController::doAction(int kind) {
    QPointer<PlayerViewController> self(this);
    auto observe = [self, kind](const fnd::KeyChange &c) {
        if (self)
            self->onRequestStatus(kind, statusOf(c));
    };
    static int contexts[8];
    void *context = &contexts[kind & 7];
    Session *session = Session::sharedSession();
    switch (kind) {
    case kAlbumRequest: {
        QString uid, fcid;
        if (const auto source = sourcePost()) {
            uid = source->uid();
            fcid = source->fcid();
        } else if (!session->isAnonymous()) {
            uid = session->account()->uid();
        }
        if (uid.isEmpty())
            return;
        // The album of an earlier item must not land on this one: its request goes with it.
        m_photoList = std::make_unique<PhotoList>();
        m_photoList->setUid(uid);
        m_photoList->initWithObserverContext(this, context, observe);
        if (!fcid.isEmpty())
            m_photoList->refreshByFcid(fcid);
        else
            m_photoList->refresh();
        return;
    }
    case kCountsRequest: {
        const auto source = sourcePost();
        if (!source || source->tid().isEmpty())
            return;
        countsPost_ = std::make_unique<WeiBo>();
        countsPost_->setTid(source->tid());
        countsPost_->initWithObserverContext(this, context, observe);
        countsPost_->refresh();
        return;
    }
    case kLikeRequest: {
        if (!weiboAPI_)
            return;
        weiboAPI_->initWithObserverContext(this, context, observe);
        weiboAPI_->like();
        return;
    }
    case kFollowStateRequest:
    case kFollowRequest: {
        const auto source = sourcePost();
        if (!source || session->isAnonymous() || source->uid() == QLatin1String("0") || source->uid().isEmpty())
            return;
        m_ur = std::make_unique<UserRelation>();
        m_ur->initWithObserverContext(this, context, observe);
        if (kind == kFollowStateRequest)
            m_ur->getRelationShipWithMe(session, source->uid());
        else
            m_ur->followSomeOne(session, source->uid());
        return;
    }
    default:
        return;
    }
}

void PlayerViewController::onRequestStatus(int kind, int status) {
    if (!hasViews())
        return;
    if (status != 3 && status != 4)
        return;
    switch (kind) {
    case kAlbumRequest:
        if (!m_photoList)
            return;
        if (status == 3) {
            photoHasLoad_ = true;
            loadPhotos();
            photosNumberLabel_->setText(QString::number(m_photoList->bimages() ? m_photoList->bimages()->size() : 0));
        } else {
            photoHasLoad_ = false;
            toast(ContextError::errorString(m_photoList->error().code()));
        }
        return;
    case kCountsRequest:
        // A reply for a work that is no longer shown leaves the page alone.
        if (status != 3 || !countsPost_ || !isCurrentSource(countsPost_->tid()))
            return;
        {
            // A like still on its way was already counted on screen; fresh counts keep it.
            int liked = countsPost_->likedCount().toInt();
            if (likePending_ && weiboAPI_ && weiboAPI_->tid() == countsPost_->tid())
                ++liked;
            if (countsPost_->tid() == likedTid_)
                liked = std::max(liked, likedFloor_);
            favNumberLabel_->setText(QString::number(liked));
        }
        commentNumberLabel_->setText(countsPost_->replys().isEmpty() ? QStringLiteral("0") : countsPost_->replys());
        return;
    case kLikeRequest: {
        if (!weiboAPI_)
            return;
        likePending_ = false;
        const bool shown = isCurrentSource(weiboAPI_->tid());
        if (status == 3) {
            if (likedDict_)
                likedDict_->add(weiboAPI_->fcid());
            if (shown) {
                likedTid_ = weiboAPI_->tid();
                likedFloor_ = favNumberLabel_->text().toInt();
            }
            favButton_->setEnabled(true);
            event(QStringLiteral("favourite_button_click"), QStringLiteral("success"));
        } else {
            disappearAnimation();
            if (shown) {
                favNumberLabel_->setText(QString::number(std::max(0, favNumberLabel_->text().toInt() - 1)));
                favButton_->setImage(ui::Image::named(QStringLiteral("player_disfav.png")));
            }
            toast(ContextError::errorString(weiboAPI_->error().code()));
            favButton_->setEnabled(true);
        }
        return;
    }
    case kFollowStateRequest:
    case kFollowRequest:
        common::hideActvityIndicator(this);
        if (!m_ur)
            return;
        if (status == 4) {
            toast(ContextError::errorString(m_ur->error().code()));
            return;
        }
        m_isFollowed = kind == kFollowRequest ? true : m_ur->follow;
        if (m_isFollowed) {
            uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_private@2x")));
            uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_private_clicked@2x")), ui::ControlStateHighlighted);
        } else {
            uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_focus@2x")));
            uesrInfoFocusBtn_->setBackgroundImage(ui::Image::named(QStringLiteral("player_focus_clicked@2x")), ui::ControlStateHighlighted);
        }
        return;
    default:
        return;
    }
}

void PlayerViewController::loadPhotos() {
    if (!m_photoList)
        return;
    backgroundView_->loadPhotos(m_photoList->bimages().value_or(QList<Photo>()));
}

void PlayerViewController::performTransition() { backgroundView_->performTransition(); }

void PlayerViewController::openAlbum() {
    if (photoHasLoad_ && m_photoList) {
        const QList<Photo> big = m_photoList->bimages().value_or(QList<Photo>());
        if (big.isEmpty()) {
            toast(QStringLiteral("相册为空"));
            return;
        }
        const QList<Photo> small = m_photoList->simages().value_or(QList<Photo>());
        fnd::Value photos = fnd::Value::array();
        for (int i = 0; i < big.size(); ++i)
            photos.append(fnd::Value::array({fnd::Value(big[i].url()), fnd::Value(i < small.size() ? small[i].url() : QString())}));
        KBaseViewController *viewer = ScreenFactory::create(
            QStringLiteral("PhotoViewController"),
            fnd::Value{{"imagesArray", photos}, {"titleName", QStringLiteral("%1张").arg(big.size())}});
        KBaseViewController::lastPushed = viewer;
        ui::ViewController *presenter = rootViewController() ? rootViewController() : this;
        // The album pushes its viewer: it comes in a navigation of its own.
        presenter->presentViewController(new KNViewController(viewer), true);
    } else {
        doAction(kAlbumRequest);
    }
    event(QStringLiteral("Album_click"), QStringLiteral("openAlbum"));
}

void PlayerViewController::scrollViewDidScroll(ui::ScrollView *scrollView) {
    if (!hasViews())
        return;
    if (scrollView != LyricsScrollView_)
        return;
    const double w = view()->width() > 0 ? view()->width() : 320;
    const double r = std::max(0.0, w - scrollView->contentOffset().x());
    lybackView_->setAlpha((1 - r / w) * 0.7);
    m_lyricView->setAlpha(1 - r / w);
    headView_->setAlpha(r / w);
    singerInfoView_->setAlpha(r / w);
}

// ---------------------------------------------------------------------------------------------
// Favourite, follow, share

void PlayerViewController::onFavButtonClick() {
    const auto source = sourcePost();
    if (!source) {
        logIfMask4("onFavButtonClick Not Weibo");
        return;
    }
    if (likedDict_ && likedDict_->contains(source->fcid())) {
        toast(QStringLiteral("您已经喜欢过了"));
        event(QStringLiteral("favourite_button_click"), QStringLiteral("have_faved"));
        return;
    }
    if (weiboAPI_)
        weiboAPI_->cancelRequest();
    weiboAPI_ = std::make_shared<WeiBo>();
    weiboAPI_->setTid(source->tid());
    weiboAPI_->setFcid(source->fcid());
    doAction(kLikeRequest);
    likePending_ = true;
    favNumberLabel_->setText(QString::number(favNumberLabel_->text().toInt() + 1));
    firstAnimation();
    favButton_->setEnabled(false);
    event(QStringLiteral("favourite_button_click"), QStringLiteral("success"));
}

void PlayerViewController::firstAnimation() {
    const ui::Image image = ui::Image::named(QStringLiteral("player_favanimation.png"));
    QSizeF size = image.size();
    if (size.isEmpty())
        size = QSizeF(30, 30);
    if (!m_viewFocus) {
        heartStart_ = QRectF(QPointF(playControlView_->x() + favButton_->x(), playControlView_->y() + favButton_->y()), size);
        auto *heart = new ui::ImageView(heartStart_);
        heart->setImage(image);
        heart->setUserInteractionEnabled(false);
        view()->addSubview(heart);
        m_viewFocus = heart;
    }
    m_viewFocus->setAlpha(0);
    QPointer<PlayerViewController> self(this);
    const QPointF centre = view()->bounds().center();
    ui::View::animate(
        0.5, 0, ui::AnimationOptionCurveEaseIn,
        [self, size, centre] {
            if (!self || !self->m_viewFocus)
                return;
            self->m_viewFocus->setAlpha(1);
            QRectF grown(QPointF(), size * 2.5);
            grown.moveCenter(centre);
            self->m_viewFocus->setFrame(grown);
        },
        [self](bool) {
            if (self)
                self->resetView();
        });
}

void PlayerViewController::resetView() {
    if (!hasViews())
        return;
    QPointer<PlayerViewController> self(this);
    ui::View::animate(
        0.5,
        [self] {
            if (!self || !self->m_viewFocus)
                return;
            self->m_viewFocus->setFrame(self->heartStart_);
            self->m_viewFocus->setAlpha(0);
            self->favButton_->setImage(ui::Image::named(QStringLiteral("player_fav.png")));
        },
        [self](bool) {
            if (self)
                self->disappearAnimation();
        });
}

void PlayerViewController::disappearAnimation() {
    if (m_viewFocus)
        m_viewFocus->removeFromSuperviewAndDelete();
    m_viewFocus = nullptr;
}

void PlayerViewController::onFocusBtnClicked() {
    const auto post = currentPost();
    const auto source = sourceOf(post);
    Session *session = Session::sharedSession();
    auto *container = qobject_cast<KBaseViewController *>(rootViewController());
    if (!source || source->uid() == QLatin1String("0") || source->uid().isEmpty())
        return;
    if (session->isAnonymous()) {
        if (container)
            container->pushLoginView();
        return;
    }
    if (post->isMe())
        return;
    if (m_isFollowed) {
        KBaseViewController *chat = ScreenFactory::create(
            QStringLiteral("NewChatViewController"),
            fnd::Value{{"privateMessageFromID", source->uid()}, {"userName", source->nickname()}});
        KBaseViewController::lastPushed = chat;
        common::pushView(container ? static_cast<ui::ViewController *>(container) : this, chat);
        return;
    }
    common::showActivityIndicator(this);
    doAction(kFollowRequest);
}

void PlayerViewController::onHeadClick(int tag) {
    const auto post = currentPost();
    if (!post)
        return;
    const auto target = tag == 2 ? post->combinedBy() : sourceOf(post);
    auto *container = qobject_cast<KBaseViewController *>(rootViewController());
    if (target && container)
        container->pushUserZoneViewWithUid(target->uid());
    event(QStringLiteral("headClick"), QStringLiteral("%1_%2").arg(QStringLiteral("PlayerVC_userHead")).arg(tag));
}

void PlayerViewController::commentOrForward(int tag) {
    if (tag == 1) {
        const auto post = currentPost();
        auto *detail = new UserInfoViewController;
        detail->setWeibo(post.get());
        KBaseViewController::lastPushed = detail;
        common::pushView(rootViewController() ? rootViewController() : this, detail);
    } else if (tag == 2) {
        showShareView();
    }
}

void PlayerViewController::showShareView() {
    QList<UIMenuBarItem *> items;
    for (const WorkShare::Target &target : WorkShare::targets(isVideoWeibo())) {
        QPointer<PlayerViewController> self(this);
        const int tag = target.tag;
        auto *item = new UIMenuBarItem(target.title, this, ui::Image::named(target.image), [self, tag](ui::Control *) {
            if (self)
                self->clickAction(tag);
        });
        if (item->containView())
            item->containView()->setTag(tag);
        items << item;
    }
    if (menuBar_)
        menuBar_->dismiss();
    menuBar_ = new UIMenuBar(QRectF(0, 0, view()->width(), 0), items);
    menuBar_->show();
}

void PlayerViewController::uninstallTips(const QString &text) { toast(text); }

void PlayerViewController::clickAction(int tag) {
    const auto source = sourcePost();
    auto *container = qobject_cast<KBaseViewController *>(rootViewController());
    auto dismiss = [this] {
        if (menuBar_)
            menuBar_->dismiss();
    };
    if (!source) {
        dismiss();
        return;
    }
    const int platform = WorkShare::platformOf(tag);
    const QString nickname = source->nickname();
    const QString title = nickname + QStringLiteral(" - ") + source->song_name();
    SNSContent templates;
    QPointer<PlayerViewController> self(this);
    auto later = [this, self](const QString &text) {
        fnd::afterDelay(this, 0.5, [self, text] {
            if (self)
                self->uninstallTips(text);
        });
    };
    if (platform == SNSPlatformQQ) {
        if (SNSCenter::isQQInstalled()) {
            const QString link = WorkShare::shareLink(templates, QStringLiteral("qq.fanchang.url"), source->fcid(), platform);
            logIfMask4("playUrl description %s", link.toUtf8().constData());
            const QString message = QStringLiteral("%1: \n%2 ( #Sonvela# 制作)").arg(source->real_content(), link);
            snsCenter_->sendMessage(SNSPlatformQQ, message,
                                    QStringLiteral("%1 演唱了一首歌，大家都来听听吧。（ #Sonvela# 制作）").arg(nickname), title,
                                    shareImage_, QStringLiteral("%1&sns=qqsso").arg(source->cover_url_data()), QString(),
                                    link, 257);
            sendThirdPlathomSNSLogWithTid(source->tid(), 0);
        } else {
            later(QStringLiteral("您还没有安装QQ"));
        }
    } else if (platform == SNSPlatformWeChat) {
        if (SNSCenter::isWXAppInstalled()) {
            const int scene = WorkShare::sceneOf(tag);
            const QString link = WorkShare::shareLink(templates, WorkShare::weChatKeyPath(scene), source->fcid(), platform);
            logIfMask4("playUrl description %s", link.toUtf8().constData());
            snsCenter_->sendMessage(SNSPlatformWeChat, source->real_content(), QString(), title, shareImage_,
                                    QStringLiteral("%1&sns=weixin").arg(source->cover_url_data()), link, link, scene);
            sendThirdPlathomSNSLogWithTid(source->tid(), 1);
        } else {
            later(QStringLiteral("您还没有安装微信"));
        }
    } else {
        if (Session::sharedSession()->isAnonymous()) {
            if (container) {
                QPointer<KBaseViewController> back(container);
                container->pushLoginView([back] {
                    if (back)
                        common::popToSelf(back);
                });
            }
            dismiss();
            return;
        }
        fnd::Value setup{{"nib", QString("PostMessageView")},
                         {"title", QString("转发歌曲")},
                         {"type", 1},
                         {"weiboId", source->tid()},
                         {"fcid", source->fcid()}};
        setup.set("outsideWeibo", source->toDict());
        if (tag == 5)
            setup.set("NOEnable", true);
        else
            setup.set("sinaWeiboEnable", true);
        KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
        composer->setTitle(QStringLiteral("转发歌曲"));
        KBaseViewController::lastPushed = composer;
        common::pushView(container ? static_cast<ui::ViewController *>(container) : this, composer);
    }
    dismiss();
}

void PlayerViewController::sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType) {
    if (!thirdPlathomSnSLog_)
        thirdPlathomSnSLog_ = std::make_unique<ThirdPlatformSnsLog>();
    thirdPlathomSnSLog_->allocContext(Session::sharedSession());
    thirdPlathomSnSLog_->sendThirdPlathomSNSLogWithTid(tid, snsType);
}

// ---------------------------------------------------------------------------------------------
// Sing entry

QString PlayerViewController::singCaption(int state, bool chorus, float progress) {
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

void PlayerViewController::getBanzouDetail() {
    const auto post = currentPost();
    const auto source = sourceOf(post);
    if (!source)
        return;
    if (isInvite_) {
        std::shared_ptr<WeiBo> invitation;
        if (source->isInvited())
            invitation = source;
        else if (source->isTogether())
            invitation = source->combinedBy();
        else if (post->isTogether())
            invitation = post->combinedBy();
        auto song = std::make_shared<Song>();
        song->initWithURL(QUrl());
        if (invitation) {
            song->setBzid(invitation->bzid());
            song->setFcid(invitation->fcid());
            song->setLyrcPath(invitation->lycURL().toString());
            const QString path = invitation->fcid() + QStringLiteral(".mp4");
            song->setPath(path);
            song->setHash(path);
            song->setName(invitation->song_name());
            song->setSinger(invitation->nickname());
            song->setSingerPic(invitation->face());
            song->setSingerPic_small(invitation->face_small());
            song->setSingerPic_big(invitation->face_original());
        }
        song->setType(QStringLiteral("mp4"));
        song->setIsInvite(true);
        m_song = song;
        if (!invitation || invitation->tid().isEmpty() || invitation->fcid().isEmpty())
            return;
        m_song->allocContext(Session::sharedSession());
        m_song->getVerifyCode({});
        return;
    }
    auto song = std::make_shared<Song>();
    song->setUid(source->bzid());
    song->setType(QStringLiteral("mp3"));
    m_song = song;
    if (source->bzid().isEmpty() || source->bzid() == QLatin1String("-1"))
        return;
    m_song->allocContext(Session::sharedSession());
    m_song->refresh(Session::sharedSession());
}

void PlayerViewController::linkDownloader() {
    FileDownloadManager *manager = FileDownloadManager::sharedManager();
    manager->unattachDelegate(this);
    if (!m_song)
        return;
    const PlayItem item = PlayItems::fromSong(m_song);
    manager->attach(item, this);
    const bool chorus = m_song->isInvite();
    if (manager->isPaused(item)) {
        downloadPercent_->setText(singCaption(2, chorus, 0));
        tryButton_->setEnabled(true);
    } else if (manager->hasLocalItem(item)) {
        downloadPercent_->setText(singCaption(3, chorus, 0));
        tryButton_->setEnabled(true);
    } else if (manager->isDownloading(item)) {
        downloadPercent_->setText(singCaption(1, chorus, manager->progressForItem(item)));
        tryButton_->setEnabled(false);
    } else {
        downloadPercent_->setText(singCaption(0, chorus, 0));
        tryButton_->setEnabled(true);
    }
}

void PlayerViewController::wantToSing() {
    FileDownloadManager *manager = FileDownloadManager::sharedManager();
    const PlayItem item = m_song ? PlayItems::fromSong(m_song) : PlayItem();
    if (m_song && m_song->bzid() == QLatin1String("-1") && !m_song->isInvite()) {
        toast(QStringLiteral("作者手机伴奏 无法下载"));
        return;
    }
    if (isDeleted_) {
        toast(QStringLiteral("该合唱邀请已被删除！"));
        event(QStringLiteral("want_to_sing_click"), QStringLiteral("invitedelete"));
        return;
    }
    if (item && manager->hasLocalItem(item)) {
        if (m_song->isInvite())
            CustomUIActionSheet::allocSongInviteWithDelegate(this);
        else
            CustomUIActionSheet::allocSongActionAllWithDelegate(this);
        event(QStringLiteral("want_to_sing_click"), QStringLiteral("haveDownload"));
        return;
    }
    if (m_song && m_song->isInvite() && m_song->fcid().isEmpty()) {
        toast(QStringLiteral("该合唱邀请已被删除！"));
        event(QStringLiteral("want_to_sing_click"), QStringLiteral("invitedelete"));
        return;
    }
    if (!m_song || m_song->size() < 1) {
        toast(QStringLiteral("下载失败，请重试！"));
        getBanzouDetail();
        linkDownloader();
        return;
    }
    if (manager->isPaused(item)) {
        SongQueue::shared().setSong(1, m_song.get());
        tryButton_->setEnabled(false);
        downloadPercent_->setText(singCaption(1, m_song->isInvite(), manager->progressForItem(item)));
        event(QStringLiteral("want_to_sing_click"), QStringLiteral("continue_download"));
    } else {
        SongQueue::shared().addDownloadSong(m_song);
        downloadPercent_->setText(singCaption(1, m_song->isInvite(), 0));
        tryButton_->setEnabled(false);
        m_song->downloadLrcx();
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), this);
        event(QStringLiteral("want_to_sing_click"), QStringLiteral("start_download"));
        toast(StudioText::localized(QStringLiteral("Already push to DownloadQueue")));
    }
    manager->download(item, this);
}

void PlayerViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    auto *container = qobject_cast<KBaseViewController *>(rootViewController());
    if (!m_song) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    KBaseViewController *opener = container ? container : this;
    if (m_song->isInvite()) {
        CustomUIActionSheet::chorusChosen(opener, m_song.get(), buttonIndex);
    } else {
        if (buttonIndex == 2)
            logIfMask4("合唱邀请");
        CustomUIActionSheet::soloChosen(opener, m_song.get(), buttonIndex);
    }
}

void PlayerViewController::progressChanged(FileDownloadManager *, const PlayItem &, float progress) {
    if (!hasViews())
        return;
    downloadPercent_->setText(singCaption(1, isInvite_, progress));
    tryButton_->setEnabled(false);
}

void PlayerViewController::downloadFinished(FileDownloadManager *, const PlayItem &) {
    if (!hasViews())
        return;
    tryButton_->setEnabled(true);
    downloadPercent_->setText(singCaption(3, isInvite_, 0));
    toast(QStringLiteral("歌曲下载完毕"));
}

void PlayerViewController::downloadError(FileDownloadManager *, const PlayItem &) {
    if (!hasViews())
        return;
    tryButton_->setEnabled(true);
    downloadPercent_->setText(singCaption(2, isInvite_, 0));
}
