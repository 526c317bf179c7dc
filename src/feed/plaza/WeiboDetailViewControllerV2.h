#pragma once
// WeiboDetailViewControllerV2: the older one-page view of a post's work (the post itself, or the
// post it reposts or comments): the work's text in a bubble that hides itself after 6 s, the
// author, the song, the chorus guide for invitations and choruses, the sing button, and four
// bottom buttons: follow the author, like, forward, comment.
//
// Likes are remembered on this device (LikedTable, "likedDict.plist"): a liked work answers a
// second like with a toast and sends nothing, also after a restart. A like shows its count at
// once; a failed like puts the count back and allows another try.
//
// It plays the work through the shared player and follows its notifications (play button, slider,
// "mm:ss/mm:ss" time, lyrics), shows the author's album as a background slideshow, opens the
// album in the photo browser, and downloads the sing part (accompaniment or chorus part) before
// its sing button opens the older record room.

#include "ItemDownloads.h"
#include "KBaseViewController.h"
#include "PlayerUIEventDelegate.h"

#include <QPointer>
#include <QRectF>

#include <memory>

class Account;
class LikedTable;
class LyricScrollView;
class PhotoList;
class PhotoSlideshow;
class Song;
class UIAsyncImageView;
class UserRelation;
class WeiBo;
namespace fnd {
struct Notification;
}
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class Slider;
class TextView;
class View;
}  // namespace ui

class WeiboDetailViewControllerV2 : public KBaseViewController, public PlayerUIEventDelegate, public ItemDownloadListener {
    Q_OBJECT
public:
    static constexpr double kBubbleSeconds = 6.0;
    static constexpr int kSlideshowTicks = 50;   // one slideshow step every 5 s of 0.1 s ticks
    static constexpr double kPostViewShift = 480;
    enum PostViewTag { PostViewCancel = 1, PostViewSend = 2 };
    enum BottomTag { Follow = 1, Like = 2, Forward = 3, Comment = 4 };
    // The picture a follow or a like sends up: it grows for 1 s, fades for 1 s, then goes.
    enum AnimationType { LikeAnimation = 0, FollowAnimation = 1 };
    static constexpr double kAnimationStepSeconds = 1.0;
    static constexpr QRectF animationStart() { return QRectF(133, 120, 53, 43); }
    static constexpr QSizeF animationGrown() { return QSizeF(132, 107); }

    explicit WeiboDetailViewControllerV2(QObject *parent = nullptr);
    ~WeiboDetailViewControllerV2() override;

    void setWeibo(std::shared_ptr<WeiBo> post) { weibo_ = std::move(post); }
    std::shared_ptr<WeiBo> weibo() const { return weibo_; }
    // The post shown: the given post's origin when it reposts or comments one.
    std::shared_ptr<WeiBo> work() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Plays the work through the shared player unless it already holds it.
    void updatePlayer();
    void onPlayClick(ui::Control *control);
    // The 0.1 s tick: the time label follows the shared player.
    void onTimerUpdate();

    void updateView();
    void adjustWeiboFrame(const WeiBo &post);
    void hideWeibo();
    void showWeibo();
    void onBottomButtonClick(ui::Control *control);
    void onNavButtonClick(ui::Control *control);
    void onButtonClick(ui::Control *control);
    // The home button: back to the first tab's first screen.
    void onHomeClick(ui::Control *control);
    // A tap on the bubble itself hides it.
    void onWeiboRectClick();

    // "mm:ss/mm:ss" of a position and a duration in seconds.
    static QString timeText(double position, double duration);

    // The shared player's notifications, while observed (shown screen).
    void onPlayerEvent(const fnd::Notification &notification);
    void enablePlayerObserver(bool enable);
    // Slider moved: the player goes to duration x value.
    void onSeeking(ui::Control *control);
    void onUIEventSeek(QObject *sender, double schedule) override;

    // The sing part: looked up in the download queue, otherwise asked from the server.
    void getBanzouDetail();
    std::shared_ptr<Song> singPart() const { return m_song; }
    void progressChanged(Song *item, float progress) override;
    void downloadFinished(Song *item) override;
    void downloadError(Song *item) override;

    // The author's album: the slideshow behind everything and the photo browser.
    void loadPhotos();
    void performTransition();
    void openAlbum();
    int numberOfPhotosInPhotoBrowser() const;
    QString photoAtIndex(int index) const;   // empty outside the album
    void onHeChangClick();

    // The forward box under the screen: slides up with the keyboard, sends a forward of the work.
    void showPostView(bool show);
    void onPostViewButtonClick(ui::Control *control);
    // The keyboard's height under the forward box's text (0 once it goes).
    double textBottomInset() const;

    bool isInvite() const { return isInvite_; }
    bool isDeleted() const { return isDeleted_; }
    bool isLiking() const { return isLiking_; }
    bool isFollowed() const { return m_isFollowed; }
    bool isBubbleShown() const;
    ui::Label *wLabel() const { return wLabel_; }
    ui::View *bubble() const { return wRectView_; }
    ui::ImageView *genderImageView() const { return genderImageView_; }
    ui::Button *homeButton() const { return homeButton_; }
    ui::Button *albumButton() const { return albumButton_; }
    ui::Label *hcGuideLabel() const { return hcGuideLabel_; }
    ui::View *hcGuideBGView() const { return hcGuideBGView_; }
    ui::Label *favoriteCount() const { return favoriteCount_; }
    ui::Label *focusCount() const { return focusCount_; }
    // The follow or like picture while it plays, else null.
    ui::View *focusAnimation() const { return m_viewFocus; }
    int animationType() const { return m_enumAnimationType; }
    ui::Label *downloadPercent() const { return downloadPercent_; }
    ui::Button *tryButton() const { return tryButton_; }
    ui::Button *bottomButton(int tag) const;
    ui::Button *playButton() const { return m_playButton_; }
    ui::Label *leftTimeLabel() const { return leftTimeLabel_; }
    ui::Label *busyLabel() const { return busyLabel_; }   // "缓冲中..." while the work loads
    // The work's address as the shared player is given it: its local copy, or its stream.
    QString workURL() const;
    ui::Slider *playerSlider() const { return playerSlider_; }
    LyricScrollView *lyricView() const;
    PhotoSlideshow *slideshow() const { return backgroundView_; }
    bool isPlayFinished() const { return playFinished_; }
    ui::View *postView() const { return postView_; }
    ui::TextView *textView() const { return textView_; }

private:
    void initView();
    void setupTryButton(bool chorus, bool clicked);
    void setFollowed(bool followed);
    void followAuthor();
    void likeWork();
    void forwardWork();
    void commentWork();
    UserRelation *newRelation();
    void onRelationStatus(int status);
    void onLikeStatus(int status);
    void toast(const QString &text);
    void linkDownloader();
    void singDownloaded();
    void startDownload();
    void requestAlbum();
    void onForwardStatus(int status);
    void setPlayImage(bool playing);
    void requestAuthor();
    void firstAnimation(int type);
    void keyboardChanged(double height);
    // The work's comments, forwards, likes and listens; a like on its way keeps its count.
    void showCounts(const WeiBo &w);

    std::shared_ptr<WeiBo> weibo_;
    std::unique_ptr<LikedTable> likedDict_;
    std::unique_ptr<UserRelation> m_ur;
    std::unique_ptr<WeiBo> likeRequest_;
    std::unique_ptr<WeiBo> forwardRequest_;
    std::shared_ptr<Song> m_song;
    std::unique_ptr<PhotoList> m_photoList;
    std::unique_ptr<Account> m_account;
    QPointer<ui::View> m_viewFocus;
    int m_enumAnimationType = LikeAnimation;
    int animationGeneration_ = 0;   // a newer animation outdates the pending steps of the last one
    bool m_isFollowed = false, isLiking_ = false, isInvite_ = false, isDeleted_ = false;
    bool playFinished_ = false, observing_ = false, photoHasLoad_ = false;
    int stage_ = 0;
    int bubbleGeneration_ = 0;   // a later layout or hide outdates the pending hide
    int timerGeneration_ = 0;    // stopping the tick outdates the pending one
    void startTimer();
    void stopTimer();

    PhotoSlideshow *backgroundView_ = nullptr;
    // Weak: the view tree may go before this screen does.
    QPointer<LyricScrollView> m_lyricView;
    ui::Slider *playerSlider_ = nullptr;
    ui::Label *busyLabel_ = nullptr;
    ui::View *weiboView_ = nullptr;
    ui::View *postView_ = nullptr;
    ui::TextView *textView_ = nullptr;
    ui::View *wRectView_ = nullptr;
    ui::Label *wLabel_ = nullptr;
    ui::View *hcGuideBGView_ = nullptr;
    ui::Label *hcGuideLabel_ = nullptr;
    ui::Button *hiddenButton_ = nullptr;
    UIAsyncImageView *faceView_ = nullptr;
    ui::Label *userNameLabel_ = nullptr;
    ui::ImageView *genderImageView_ = nullptr;
    ui::Label *songName_ = nullptr;
    ui::Label *timeLabel_ = nullptr;
    ui::Label *listenLabel_ = nullptr;
    ui::Label *leftTimeLabel_ = nullptr;
    ui::Button *m_playButton_ = nullptr;
    ui::Button *backButton_ = nullptr;
    ui::Button *homeButton_ = nullptr;
    ui::Button *albumButton_ = nullptr;
    ui::Button *tryButton_ = nullptr;
    ui::Label *downloadPercent_ = nullptr;
    ui::Button *bottom_[4] = {};
    ui::Label *focusCount_ = nullptr;
    ui::Label *favoriteCount_ = nullptr;
    ui::Label *forwardCount_ = nullptr;
    ui::Label *replyCount_ = nullptr;
};
