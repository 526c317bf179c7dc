#pragma once
// WeiboDetailViewControllerV2: the older one-page view of a post's work (the post itself, or the
// post it reposts or comments): the work's text in a bubble that hides itself after 6 s, the
// author, the song, the chorus guide for invitations and choruses, the sing button, and four
// bottom buttons: follow the author, like, forward, comment.
//
// Likes are remembered on this device (LikedTable, "likedDict.plist"): a liked work answers a
// second like with a toast and sends nothing, also after a restart. A like shows its count at
// once; a failed like puts the count back and allows another try.

#include "KBaseViewController.h"

#include <QPointer>

#include <memory>

class LikedTable;
class UIAsyncImageView;
class UserRelation;
class WeiBo;
namespace ui {
class Button;
class Control;
class Label;
class View;
}  // namespace ui

class WeiboDetailViewControllerV2 : public KBaseViewController {
    Q_OBJECT
public:
    static constexpr double kBubbleSeconds = 6.0;
    enum BottomTag { Follow = 1, Like = 2, Forward = 3, Comment = 4 };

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

    // "mm:ss/mm:ss" of a position and a duration in seconds.
    static QString timeText(double position, double duration);

    bool isInvite() const { return isInvite_; }
    bool isDeleted() const { return isDeleted_; }
    bool isLiking() const { return isLiking_; }
    bool isFollowed() const { return m_isFollowed; }
    bool isBubbleShown() const;
    ui::Label *wLabel() const { return wLabel_; }
    ui::Label *hcGuideLabel() const { return hcGuideLabel_; }
    ui::View *hcGuideBGView() const { return hcGuideBGView_; }
    ui::Label *favoriteCount() const { return favoriteCount_; }
    ui::Label *downloadPercent() const { return downloadPercent_; }
    ui::Button *tryButton() const { return tryButton_; }
    ui::Button *bottomButton(int tag) const;
    ui::Button *playButton() const { return m_playButton_; }
    ui::Label *leftTimeLabel() const { return leftTimeLabel_; }
    // The work's address as the shared player is given it.
    QString workURL() const;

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

    std::shared_ptr<WeiBo> weibo_;
    std::unique_ptr<LikedTable> likedDict_;
    std::unique_ptr<UserRelation> m_ur;
    std::unique_ptr<WeiBo> likeRequest_;
    bool m_isFollowed = false, isLiking_ = false, isInvite_ = false, isDeleted_ = false;
    int bubbleGeneration_ = 0;   // a later layout or hide outdates the pending hide
    int timerGeneration_ = 0;    // stopping the tick outdates the pending one
    void startTimer();
    void stopTimer();

    ui::View *wRectView_ = nullptr;
    ui::Label *wLabel_ = nullptr;
    ui::View *hcGuideBGView_ = nullptr;
    ui::Label *hcGuideLabel_ = nullptr;
    ui::Button *hiddenButton_ = nullptr;
    UIAsyncImageView *faceView_ = nullptr;
    ui::Label *userNameLabel_ = nullptr;
    ui::Label *songName_ = nullptr;
    ui::Label *timeLabel_ = nullptr;
    ui::Label *listenLabel_ = nullptr;
    ui::Label *leftTimeLabel_ = nullptr;
    ui::Button *m_playButton_ = nullptr;
    ui::Button *backButton_ = nullptr;
    ui::Button *tryButton_ = nullptr;
    ui::Label *downloadPercent_ = nullptr;
    ui::Button *bottom_[4] = {};
    ui::Label *focusCount_ = nullptr;
    ui::Label *favoriteCount_ = nullptr;
    ui::Label *forwardCount_ = nullptr;
    ui::Label *replyCount_ = nullptr;
};
