#pragma once
// The player page of the work player: shows and controls what the shared player plays (always the
// default play list's current item, a post or an accompaniment). It starts the item unless it
// already plays, follows the movie player's notifications, moves the lyrics, the slider and the
// time labels every 0.1 s, and paces the album slideshow. For a post it shows the singer, the
// counts, the text, the chorus partner and the album (all of the source post: the post a forward
// forwards), lets the listener like the work, follow the singer, open the comments and share,
// and offers the sing entry with the download of the accompaniment (or, for a chorus, of the
// invitation's recording). The player container creates it, is its root screen and forwards its
// own appearance to it. Main thread only.

#include "DownloadDelegate.h"
#include "KBaseViewController.h"
#include "PlayItemDelegate.h"
#include "PlayerUIEventDelegate.h"
#include "SNSDelegate.h"
#include "ScrollViewDelegate.h"
#include "TimerSwap.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <memory>

class LikedTable;
class PlayerPlayback;
class PlayerPostActions;
class PlayerPostDisplay;
class PlayerSingEntry;
class LyricScrollView;
class PhotoList;
class PhotoSlideshow;
class ScreenRootView;
class SNSCenter;
class Song;
class ThirdPlatformSnsLog;
class UIAsyncImageView;
class UIMenuBar;
class UserRelation;
class WeiBo;
namespace fnd {
struct KeyChange;
struct Notification;
class Timer;
}
namespace media {
class MoviePlayer;
}
namespace ui {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ScrollView;
class Slider;
class View;
}

class PlayerViewController : public KBaseViewController,
                             public TimerSwapDelegate,
                             public DownloadDelegate,
                             public PlayerUIEventDelegate,
                             public ui::ScrollViewDelegate,
                             public SNSDelegate {
    Q_OBJECT
public:
    // The page's request kinds; each tags the observation of its request's status.
    enum RequestKind { kLikeRequest = 1, kAlbumRequest, kCountsRequest, kFollowStateRequest, kFollowRequest };
    static constexpr int kSlideshowTicks = 50;   // one slideshow step per 5 s of ticks
    static constexpr double kReflectionHeight = 120;

    explicit PlayerViewController(QObject *parent = nullptr);
    ~PlayerViewController() override;

    // ---- opening (before the view loads) ----
    void setWeiboId(const QString &tid) { weiboId_ = tid; }
    QString weiboId() const { return weiboId_; }
    // Keeps a copy of the post.
    void setWeiboAPI(const WeiBo *post);
    WeiBo *weiboAPI() const { return weiboAPI_.get(); }

    // ---- lifecycle ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    // ---- playback ----
    void readCurrentPlay();
    void updatePlayer();
    void updateLyricView();
    void initView();
    void enablePlayerObserver(bool enable);
    bool isObserving() const { return isEnable_; }
    void onPlayerEvent(const fnd::Notification &notification);
    // The reactions to a load-state and a playback-state change of the movie player.
    void applyLoadState(int loadState);
    void applyPlaybackState(int playbackState);
    void startTimer();
    void closeTimer();
    bool isTimerRunning() const { return bool(m_timer); }
    void onTimerUpdate(fnd::Timer *timer) override;
    void sliderValueChanged();
    void onUIEventSeek(QObject *sender, double schedule) override;
    void handleTap();
    void controlPlayOrPause();
    bool isVideoWeibo();
    void getWeiboDetail();
    void stopPlayer();
    // "%02d:%02d" of whole seconds (minutes, then seconds below 60).
    static QString timeText(int seconds);

    // ---- post display, slideshow, album ----
    void updateView();
    void UpdateUserInfoView();
    void doAction(int kind);
    void loadPhotos();
    void performTransition();
    void openAlbum();
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void showCommentView();
    void showPlayerView();

    // ---- favourite, follow, share ----
    void onFavButtonClick();
    void onFocusBtnClicked();
    void onHeadClick(int tag);
    void commentOrForward(int tag);
    void showShareView();
    void clickAction(int tag);
    void uninstallTips(const QString &text);
    void sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType);

    // ---- sing entry ----
    void getBanzouDetail();
    void wantToSing();
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    using KBaseViewController::clickedButtonAtIndex;
    void progressChanged(FileDownloadManager *manager, const PlayItem &item, float progress) override;
    void downloadFinished(FileDownloadManager *manager, const PlayItem &item) override;
    void downloadError(FileDownloadManager *manager, const PlayItem &item) override;
    // The sing button's caption for a state: 0 nothing yet, 1 downloading, 2 paused or failed,
    // 3 a complete local copy.
    static QString singCaption(int state, bool chorus, float progress);
    // The source post: the post a forward forwards, else the post itself.
    static std::shared_ptr<WeiBo> sourceOf(const std::shared_ptr<WeiBo> &post);

    // ---- state read by the container and tests ----
    PlayItem playItem() const { return playItem_.lock(); }
    std::shared_ptr<WeiBo> sourcePost() const;   // of the current item; null for an accompaniment
    Song *singRecord() const { return m_song.get(); }
    bool isInvite() const { return isInvite_; }
    bool isDeleted() const { return isDeleted_; }
    bool isFollowed() const { return m_isFollowed; }
    bool photoHasLoad() const { return photoHasLoad_; }
    int stage() const { return stage_; }
    bool animationFinished() const { return animationFinished_; }
    bool isHidenSignView() const { return isHidenSignView_; }
    PhotoSlideshow *slideshow() const { return backgroundView_; }
    ui::View *reflectionView() const { return iphone5View_; }
    UIMenuBar *menuBar() const;
    LyricScrollView *lyricView() const { return m_lyricView; }
    QImage shareImage() const { return shareImage_; }
    PhotoList *photoList() const { return m_photoList.get(); }

    // ---- views ----
    ui::View *sliderView() const { return sliderView_; }
    ui::Slider *processSlider() const { return processSlider_; }
    ui::Label *songTimeLabel() const { return songTimeLabel_; }
    ui::Label *songRestTimeLabel() const { return songRestTimeLabel_; }
    ui::Button *playOrPauseButton() const { return playOrPauseButton_; }
    ui::Button *prevButton() const { return prevButton_; }
    ui::Button *nextButton() const { return nextButton_; }
    ui::ImageView *screenPlayImage() const { return screenPlayImage_; }
    ui::ImageView *screenPauseImage() const { return screenPauseImage_; }
    ui::ActivityIndicatorView *playerIndicatorView() const { return playerIndicatorView_; }
    ui::View *videoPreviewView() const { return videoPreviewView_; }
    UIAsyncImageView *videoBackgroundView() const { return videoBackgroundView_; }
    ui::View *playTimeView() const { return playTimeView_; }
    ui::ScrollView *LyricsScrollView() const { return LyricsScrollView_; }
    ui::View *lybackView() const { return lybackView_; }
    ui::View *headView() const { return headView_; }
    ui::View *singerInfoView() const { return singerInfoView_; }
    UIAsyncImageView *userHeadImageView() const { return userHeadImageView_; }
    UIAsyncImageView *combinHeadImageView() const { return combinHeadImageView_; }
    ui::Label *photosNumberLabel() const { return photosNumberLabel_; }
    ui::Button *albumButton() const { return albumButton_; }
    ui::ImageView *albumIcon() const { return albumIcon_; }
    ui::Label *favNumberLabel() const { return favNumberLabel_; }
    ui::Label *commentNumberLabel() const { return commentNumberLabel_; }
    ui::Label *forwardNumberLabel() const { return forwardNumberLabel_; }
    // The shown work being read again for its counts: none before the first read.
    const WeiBo *countsPost() const { return countsPost_.get(); }
    ui::Button *favButton() const { return favButton_; }
    ui::Button *commentButton() const { return commentButton_; }
    ui::Button *forwardButton() const { return forwardButton_; }
    ui::Button *tryButton() const { return tryButton_; }
    ui::Label *downloadPercent() const { return downloadPercent_; }
    ui::View *playControlView() const { return playControlView_; }
    ui::View *commentView() const { return commentView_; }
    ui::Button *focusButton() const { return uesrInfoFocusBtn_; }
    ui::Label *nicknameLabel() const { return userInfoNickname1_; }
    ui::ImageView *genderImage() const { return userInfoGender1_; }
    ui::Label *postTextLabel() const { return userInfoWeiboLabel1_; }
    ui::View *soloBlock() const { return userInfoWeiboView1_; }
    ui::View *chorusBlock() const { return userInfoWeiboView2_; }
    ui::Label *chorusNicknameLabel() const { return userInfoWeiboView2NickName_; }
    ui::Label *listenLabel() const { return userInfoListenContent_; }
    ui::Label *ageLabel() const { return userInfoListenCreateTime_; }
    ui::ScrollView *playerContentView() const { return playerContentView_; }
    ui::View *heartView() const;

private:
    // Each of the page's parts works on the page's state below.
    friend class PlayerPlayback;
    friend class PlayerPostDisplay;
    friend class PlayerPostActions;
    friend class PlayerSingEntry;

    static int statusOf(const fnd::KeyChange &change);
    // The page's views exist (replies and notifications may come after they went).
    bool hasViews() const { return !viewsGone_ && isViewLoaded(); }
    void viewsGoing();
    media::MoviePlayer *moviePlayer() const;
    std::shared_ptr<WeiBo> currentPost() const;
    bool isCurrentSource(const QString &tid) const;
    void buildViews();
    void buildUserInfo(double width);
    void showEmptyState();
    void setActionButtonsEnabled(bool enabled);
    void fadeSymbolsAfterStop(bool offerPlay = false);
    void setPlayImage(bool playing);
    void disappearAnimation();
    void linkDownloader();
    void event(const QString &name, const QString &describe);
    void toast(const QString &text);
    void teardown();

    bool viewsGone_ = false;
    QPointer<ScreenRootView> rootView_;

    // opening and playback
    QString weiboId_;
    std::shared_ptr<WeiBo> weiboAPI_;
    std::weak_ptr<PlayItemDelegate> playItem_;
    // The play list's current item when the detail request went out: a reply that finds another
    // item playing (the listener moved on meanwhile) must not take the list back.
    std::weak_ptr<PlayItemDelegate> detailSentOn_;
    bool detailSentOnNothing_ = false;
    std::shared_ptr<TimerSwap> m_swap;
    std::unique_ptr<fnd::Timer> m_timer;
    int stage_ = 0;
    bool isEnable_ = false;
    bool isHidenSignView_ = false;
    bool animationFinished_ = false;

    // display
    std::unique_ptr<PhotoList> m_photoList;
    std::unique_ptr<WeiBo> countsPost_;
    bool photoHasLoad_ = false;
    bool isInvite_ = false;
    bool isDeleted_ = false;
    QImage shareImage_;
    QPointer<UIAsyncImageView> shareWeixinImageView_;

    // favourite, follow, share
    std::unique_ptr<LikedTable> likedDict_;
    std::unique_ptr<UserRelation> m_ur;
    bool likePending_ = false;   // a like was counted on screen before the server confirmed it
    // The count shown when this device's like of a work was confirmed: counts the server sends
    // for that work afterwards may lag behind it and never show less.
    QString likedTid_;
    int likedFloor_ = 0;
    bool m_isFollowed = false;
    std::unique_ptr<SNSCenter> snsCenter_;
    QPointer<UIMenuBar> menuBar_;
    std::unique_ptr<ThirdPlatformSnsLog> thirdPlathomSnSLog_;
    QPointer<ui::ImageView> m_viewFocus;
    QRectF heartStart_;

    // sing entry
    std::shared_ptr<Song> m_song;

    // views (owned by the page's view)
    PhotoSlideshow *backgroundView_ = nullptr;
    ui::View *playBackgroundView1_ = nullptr;
    ui::View *videoPreviewView_ = nullptr;
    UIAsyncImageView *videoBackgroundView_ = nullptr;
    ui::ScrollView *LyricsScrollView_ = nullptr;
    ui::View *iphone5View_ = nullptr;          // the reflection's container (tall window only)
    ui::ImageView *iphone5BackImage_ = nullptr;
    ui::View *headView_ = nullptr;
    ui::View *singerInfoView_ = nullptr;
    ui::View *lybackView_ = nullptr;
    LyricScrollView *m_lyricView = nullptr;
    UIAsyncImageView *userHeadImageView_ = nullptr;
    ui::ImageView *userCircleImageView_ = nullptr;
    UIAsyncImageView *combinHeadImageView_ = nullptr;
    ui::ImageView *combyCricleImageView_ = nullptr;
    ui::Label *photosNumberLabel_ = nullptr;
    ui::Button *albumButton_ = nullptr;
    ui::ImageView *albumIcon_ = nullptr;
    ui::ImageView *screenPlayImage_ = nullptr;
    ui::ImageView *screenPauseImage_ = nullptr;
    ui::ActivityIndicatorView *playerIndicatorView_ = nullptr;
    ui::View *playTimeView_ = nullptr;
    ui::Label *playTimeLabel_ = nullptr;
    ui::View *sliderView_ = nullptr;
    ui::Slider *processSlider_ = nullptr;
    ui::Label *songTimeLabel_ = nullptr;
    ui::Label *songRestTimeLabel_ = nullptr;
    ui::View *playControlView_ = nullptr;
    ui::Button *prevButton_ = nullptr;
    ui::Button *playOrPauseButton_ = nullptr;
    ui::Button *nextButton_ = nullptr;
    ui::View *commentView_ = nullptr;
    ui::Button *favButton_ = nullptr;
    ui::Button *commentButton_ = nullptr;
    ui::Button *forwardButton_ = nullptr;
    ui::Button *tryButton_ = nullptr;
    ui::Label *favNumberLabel_ = nullptr;
    ui::Label *commentNumberLabel_ = nullptr;
    ui::Label *forwardNumberLabel_ = nullptr;
    ui::Label *downloadPercent_ = nullptr;
    ui::ScrollView *playerContentView_ = nullptr;
    ui::View *playerUserInfoView_ = nullptr;
    ui::View *userInfoView_ = nullptr;
    UIAsyncImageView *userInfoHead1_ = nullptr;
    ui::Label *userInfoNickname1_ = nullptr;
    ui::ImageView *userInfoGender1_ = nullptr;
    UIAsyncImageView *userInfoLevel1_ = nullptr;
    ui::Button *uesrInfoFocusBtn_ = nullptr;
    ui::View *userInfoV_ = nullptr;
    ui::Label *userInfoVContent_ = nullptr;
    ui::View *userInfoNotV_ = nullptr;
    ui::Label *userInfoLevelCount_ = nullptr;
    ui::Label *userInfoLevelName_ = nullptr;
    ui::View *userInfoWeiboView1_ = nullptr;
    ui::Label *userInfoWeiboLabel1_ = nullptr;
    ui::View *userInfoWeiboView2_ = nullptr;
    UIAsyncImageView *userInfoWeiboView2Head_ = nullptr;
    ui::Label *userInfoWeiboView2NickName_ = nullptr;
    ui::Label *userInfoWeiboView2Yaoqing_ = nullptr;
    ui::Label *userInfoWeiboView2Content_ = nullptr;
    ui::View *userInfoListenAndCreateTime_ = nullptr;
    ui::Label *userInfoListenContent_ = nullptr;
    ui::Label *userInfoListenCreateTime_ = nullptr;

    // The page's parts, one for each thing it does (they hold the page, which outlives them).
    std::unique_ptr<PlayerPlayback> playback_;
    std::unique_ptr<PlayerPostDisplay> display_;
    std::unique_ptr<PlayerPostActions> actions_;
    std::unique_ptr<PlayerSingEntry> singEntry_;
};
