#pragma once
// KPlayerViewControllerV2: plays one of the user's own works (audio, or a music video with its
// picture) through the app's one shared player, with scrolling lyrics, a seek slider and the two
// times; lets the user give the work a cover (a photo, or a video's frame on screen) and start
// the upload by choosing where to share it.
//
// Modes (`m_type`): 0 a fresh take from the older record room, 1 an own work not yet uploaded,
// 2 an uploaded or uploading work (listen only: no cover change, no upload, no save).
// The screen pushes one play-list level when it comes on screen and pops it, stopping the
// player, only when it is really left; a trip to the photo picker does neither.

#include "AlertViewDelegate.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "Scheduler.h"
#include "TimerSwap.h"

#include <QImage>
#include <QPointer>
#include <QUrl>

#include <memory>

class KUISlider;
class LyricScrollView;
class Song;
class UIAsyncImageView;
class UIMenuBar;
namespace media {
class MoviePlayer;
}
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
}

class KPlayerViewControllerV2 : public KBaseViewController,
                                public TimerSwapDelegate,
                                public ImagePickerDelegate,
                                public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit KPlayerViewControllerV2(QObject *parent = nullptr);
    ~KPlayerViewControllerV2() override;

    std::shared_ptr<Song> song() const { return song_; }
    void setSong(std::shared_ptr<Song> song) { song_ = std::move(song); }
    int m_type() const { return type_; }
    void setM_type(int type) { type_ = type; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // ---- actions ----
    void onPlayClick(ui::Control *sender = nullptr);
    void onSeeking(ui::Control *sender = nullptr);
    void uploadButtonPressed(ui::Control *sender = nullptr);
    void saveButtonPressed(ui::Control *sender);
    void record(ui::Control *sender);     // tag 1: record again, tag 2: leave
    void handleTap();
    void clickAction(ui::Control *item);  // share menu item

    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;
    void imagePickerControllerDidCancel(ImagePicker *picker) override;
    void onTimerUpdate(fnd::Timer *timer) override;

    // ---- state, for the owner and tests ----
    bool isStop() const { return isStop_; }
    bool playFinished() const { return playFinished_; }
    bool timerRunning() const { return timer_ != nullptr; }
    QUrl currentURL() const { return currentURL_; }
    UIMenuBar *menuBar() const;
    // Sets the cover: writes "<hash>.mp4.jpg" (JPEG quality 0.5) beside the work and shows it.
    bool updateAlbum(const QImage &picture);
    QString coverPath() const;

    // outlets
    ui::View *titleView = nullptr;
    ui::Label *titleLabel = nullptr;
    ui::Button *leftButton = nullptr;
    ui::Button *uploadButton = nullptr;
    ui::Button *saveButton = nullptr;
    ui::Button *playButton = nullptr;
    ui::Button *recordButton = nullptr;
    ui::Button *changeImageButton = nullptr;
    ui::View *sliderView = nullptr;
    ui::View *LyricsScrollView = nullptr;
    LyricScrollView *m_lyricView = nullptr;
    KUISlider *playerSlider = nullptr;
    ui::Label *leftTimeLabel = nullptr;
    ui::Label *rightTimeLabel = nullptr;
    ui::Label *tipLabel = nullptr;
    UIAsyncImageView *albumImageView = nullptr;
    ui::View *iphone5View = nullptr;
    ui::View *signAlbumView = nullptr;
    ui::View *videoPreviewView = nullptr;
    ui::ImageView *coverTip = nullptr;

private:
    void buildViews();
    void configureForType();
    void onPlayerEvent(const QString &name);
    void startTimer();
    void closeTimer();
    void setPlayImage(bool playing);
    void resetProgress();
    void showFirstFrame();
    QImage frameAt(double seconds) const;
    void flashAndTip();
    void loginThenReturn();
    media::MoviePlayer *player() const;
    bool isVideoWork() const;
    void leaveForGood();

    std::shared_ptr<Song> song_;
    int type_ = 1;
    QUrl currentURL_;
    bool playFinished_ = false;
    bool isStop_ = true;
    bool pushedLevel_ = false;
    std::unique_ptr<fnd::Timer> timer_;
    std::shared_ptr<TimerSwap> swap_;
    QPointer<QObject> menuBar_;
    ui::View *frameLayer_ = nullptr;
};
