#pragma once
// The player container: the screen a tapped work opens. A 40-point title bar names the current
// work (song name, at most 180 points, centred, with the arrow of the more sheet) and its
// performers ("A与B" for a chorus), and follows the shared player's source changes; below it the
// player page fills the screen and lies over the post detail page, which a drag of more than
// 100 points slides into view (a handle under the title bar brings the player page back). The
// title bar offers the play-list screen, favouriting and reporting the work; without headphones
// a short tip slides in and the sound goes to the loudspeaker. Leaving the navigation stack stops
// the playback. Main thread only.

#include "AlertViewDelegate.h"
#include "GestureRecognizer.h"
#include "KBaseViewController.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <memory>

class FeedBack;
class ScreenRootView;
class NavigationBarFake;
class PlayerViewController;
class UserInfoViewController;
class WeiBo;
namespace fnd {
struct Notification;
}
namespace ui {
class Button;
class ImageView;
class Label;
class PanGestureRecognizer;
class View;
}

class WeiboDetailViewControllerV3 : public KBaseViewController,
                                    public ui::AlertViewDelegate,
                                    public ui::GestureRecognizerDelegate {
    Q_OBJECT
public:
    static constexpr double kTitleHeight = 40;
    static constexpr double kHandleHeight = 26;   // the handle that brings a slid-up player page back
    static constexpr double kSongNameMaxWidth = 180;
    static constexpr double kSlideDistance = 100;   // a drag must go further than this
    static constexpr int kMoreSheetTag = 1;
    static constexpr int kReportSheetTag = 1003;

    explicit WeiboDetailViewControllerV3(QObject *parent = nullptr);
    ~WeiboDetailViewControllerV3() override;

    // The post the opener passed (kept as a copy); before the view loads.
    void setWeiboAPI(const WeiBo *post);
    WeiBo *weiboAPI() const { return weiboAPI_.get(); }

    // ---- lifecycle ----
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    // ---- title bar and listening ----
    void changePlayerTitle();
    void enablePlayerObserver(bool enable);
    bool isObserving() const { return isEnable_; }
    void onPlayerEvent(const fnd::Notification &notification);
    static bool hasHeadset();

    // ---- sliding between the two pages ----
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer *recognizer) override;
    // Whether a drag starting at this point of the screen's view may move the pages.
    bool dragMayBeginAt(const QPointF &point) const;
    void panGesture(ui::GestureRecognizer *recognizer);
    // The drag steps (the recogniser's began, changed and ended), in this screen's view.
    void beginDrag(const QPointF &point);
    void moveDrag(const QPointF &point);
    void endDrag();
    void pullDown();
    void toPlayListView();
    bool isPlayerShown() const;

    // ---- more sheet, favourite, report ----
    void showFeedBackAction();
    void showActionSheetViewReport();
    void reportUser(const QString &reason);
    void alertAction();
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    bool isFollowed() const { return m_isFollowed; }
    WeiBo *weiboFavourite() const { return weiboFavourite_.get(); }
    FeedBack *feedBack() const { return feedBack_.get(); }

    // ---- views ----
    PlayerViewController *playerVC() const;
    UserInfoViewController *userInfoVC() const;
    NavigationBarFake *titleBar() const { return titleBar_; }
    ui::View *titleView() const { return titleView_; }
    ui::Label *titleLabel() const { return titleLabel_; }
    ui::Label *titleLabel2() const { return titleLabel2_; }
    ui::ImageView *feedBackImageView() const { return feedBackImageView_; }
    ui::Button *favSongButton() const { return favSongButton_; }
    ui::Label *NoSongsLabel() const { return NoSongsLabel_; }
    ui::View *tipsView() const { return tipsView_.data(); }
    ui::View *pullDownView() const { return pullDownView_.data(); }
    ui::View *realView() const;

private:
    bool hasViews() const { return !viewsGone_ && isViewLoaded(); }
    void observeFavourite(bool favourite);
    void onFavouriteStatus(bool favourite, int status);
    void showHeadsetTip();
    void turnArrow(bool open);
    void logEvent(const QString &name, const QString &describe);
    void toast(const QString &text);
    void slidePlayerBack(double duration);

    bool viewsGone_ = false;
    QPointer<ScreenRootView> rootView_;
    std::shared_ptr<WeiBo> weiboAPI_;
    QPointer<PlayerViewController> playerVC_;
    QPointer<UserInfoViewController> userInfoVC_;
    std::unique_ptr<WeiBo> weiboFavourite_;
    bool m_isFollowed = false;
    bool isEnable_ = false;
    std::unique_ptr<FeedBack> feedBack_;

    NavigationBarFake *titleBar_ = nullptr;
    ui::View *titleView_ = nullptr;
    ui::Label *titleLabel_ = nullptr;
    ui::Label *titleLabel2_ = nullptr;
    ui::ImageView *feedBackImageView_ = nullptr;
    ui::Button *favSongButton_ = nullptr;
    ui::Label *NoSongsLabel_ = nullptr;
    QPointer<ui::View> tipsView_;
    QPointer<ui::View> pullDownView_;   // kept while out of the view tree too (owned, see dtor)
    ui::PanGestureRecognizer *pan_ = nullptr;

    // drag state
    bool dragging_ = false;
    QPointF beginTouch_;
    QRectF beginPlayerFrame_;
    QRectF beginHandleFrame_;
    QRectF targetFrame_;
};
