#pragma once
// RecordRoomViewControllerV5: the singing screen. The singer sings one accompaniment over its
// playback, as an audio work or, in video mode, as a music video (the video path plugs in through
// RecordVideoPath). It owns one engine (DareVizozu on the file player) for its whole life and
// drives it with preview / record / pause / stop; every status the engine's player reports is
// handed to the main thread and turned into the screen's mode, page, buttons and timer.
//
// Two pages slide side by side: the recording page (count-down, word-timed lyrics, elapsed and
// remaining time, pause / re-record / finish) and the preview page (the take played over the
// accompaniment, the position slider, the cover picture, save and share). The singing settings
// panel (effect, volumes) works on both pages and is kept in the session's cache slot 9.
//
// Screen mode m_status: 1 recording, 0 preview, 5 finishing (waiting for the engine to stop),
// 7 leaving (waiting for the engine to stop, then the screen pops).

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "ImagePickerDelegate.h"
#include "KBaseViewController.h"
#include "PlayerUIEventDelegate.h"
#include "SingingSettings.h"
#include "wholePageLyricViewDelegate.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class DareVizozu;
class RecordFinishing;
class RecordSetup;
class RecordTakeStates;
class FeedBack;
class LrcxLoader;
class ProgressBox;
class RecordRoomNib;
class RecordVideoPath;
class Song;
class UIMenuBar;
class wholePageLyricView;
namespace fnd {
class Timer;
}
namespace ui {
class Control;
class GestureRecognizer;
class ImageView;
}

class RecordRoomViewControllerV5 : public KBaseViewController,
                                   public ui::AlertViewDelegate,
                                   public ImagePickerDelegate,
                                   public PlayerUIEventDelegate,
                                   public wholePageLyricViewDelegate {
    Q_OBJECT
public:
    enum Mode { kPreview = 0, kRecording = 1, kFinishing = 5, kLeaving = 7 };
    enum AlertTag { kAlertLeave = 11, kAlertRetry = 12, kAlertMicrophone = 13 };
    enum SheetTag { kSheetFeedback = 1, kSheetCover = 2, kSheetBack = 3 };
    static constexpr double kTick = 0.1;
    static constexpr double kCountDown = 3.0;
    static constexpr double kToneAutoClose = 4.0;

    explicit RecordRoomViewControllerV5(QObject *parent = nullptr);
    ~RecordRoomViewControllerV5() override;

    // ---- set by the opener before the view loads ----
    void setSong(std::shared_ptr<Song> song);
    std::shared_ptr<Song> song() const { return song_; }
    void setIsVideoRecord(bool video) { isVideoRecord_ = video; }
    bool isVideoRecord() const { return isVideoRecord_; }
    // An engine of the caller's (tests); without one the screen makes its own when it loads.
    void setEngine(std::unique_ptr<DareVizozu> engine);
    // The video layer's maker of a video path; called once per screen in video mode.
    static void setVideoPathMaker(std::function<std::unique_ptr<RecordVideoPath>()> maker);
    // Is the client app of an SNS platform ("WeChat", "QQ") installed [the SNS hub's answer].
    static std::function<bool(const QString &client)> isClientInstalled;

    // ---- view life ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- state readers ----
    int m_status() const { return status_; }
    bool isLoaded() const { return isLoaded_; }
    bool isStop() const { return isStop_; }
    bool isBack() const { return isBack_; }
    bool isPauseNow() const { return isPauseNow_; }
    bool enterBackWhenCountDown() const { return enterBackWhenCountDown_; }
    bool isToneViewHasShown() const { return isToneViewHasShown_; }
    bool isCountingDown() const;
    bool isFinishing() const { return finishing_; }
    DareVizozu *m_dareVizozu() const { return engine_.get(); }
    RecordRoomNib *nib() const { return nib_.get(); }
    RecordVideoPath *videoPath() const { return video_.get(); }
    SingingSettings &settings() { return settings_; }
    QString m_mixerUid() const { return mixerUid_; }
    std::shared_ptr<Song> work() const { return work_; }
    QImage albumImage() const { return albumImage_; }
    ProgressBox *HUD() const;
    LrcxLoader *lrcLoader() const { return lrcLoader_; }
    wholePageLyricView *lyricWeb() const { return lyricWeb_; }
    UIMenuBar *menuBar() const;
    FeedBack *feedBack() const { return feedBack_; }
    static bool isScheduleTimerRunning();
    static bool isTallScreen();
    static QString playImageName();
    static QString pauseImageName();

    // ---- recording states ----
    void doPlayerObserver(int status);
    void updateSchedule();
    void showCountDown();
    void hidden321ImageViews(const QString &delay);
    void beginRecord(int delay);
    void recordRecordView(int delay);
    void updateViewWithStatus(int mode);
    void transformToPlayView(int mode);
    void hiddenLyricViews(bool hide);
    void hiddenLyricViews(bool hide, bool stop);
    void initLyrics();
    void initSliderWithStatus();
    void loadLyric(const QString &url);
    void createWebLyric();
    void handleUserTapAction(ui::GestureRecognizer *recognizer);
    bool hasHeadset() const;
    void removeTipsView();
    void showWithGradient();
    void closeGL();
    void openGL();
    void addGesture();
    void startScheduleTimer();
    static void stopScheduleTimer();

    // ---- singing settings ----
    void initToneSegment();
    void resetSoundEffect();
    void onSegmentChange(ui::Control *button);
    void OnSliderChange(ui::Control *slider);
    void isTongViewShow(bool show);
    void showToneView();
    void VolumeViewGesture();

    // ---- finishing a work ----
    // Names and queues the work; false (with a toast) when there is no good work to hand over.
    bool renameSong();
    void showShareView();
    void clickAction(ui::Control *item);
    void actionMenu();
    void uninstallTips(const QString &text);
    void didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) override;
    // Video mode, preview page: the cover is the movie's frame at the current position (a white
    // flash, a single flag at that position on the slider and a tip under it that fades).
    void getCaptureImage();
    ui::ImageView *tipsImageView() const;
    // The toast that explains why the take cannot be saved; empty when it can.
    QString workRefusal() const;

    // ---- controls ----
    void onButtonClick(ui::Control *sender);
    // Video mode: the camera switch.
    void transformCamera();
    void back();
    void feedBackBUttonClicked();
    void showFeedbackActionSheet();
    void feedbackToast();
    bool manageAlertView() const;
    void showPopAlertView();
    void showRecordAlertView();
    void progressViewShow();
    void backViewGesture();
    void popRecordView();
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

    // ---- delegates ----
    void onUIEventSeek(QObject *sender, double schedule) override;
    void handleUserTapAction(wholePageLyricView *view) override;

private:
    // Each of the screen's parts works on the screen's state below.
    friend class RecordSetup;
    friend class RecordTakeStates;
    friend class RecordFinishing;

    static constexpr const char *kTagCountDown = "hidden321";
    static constexpr const char *kTagRecord = "record";
    static constexpr const char *kTagToneClose = "toneClose";
    static constexpr const char *kTagFeedbackToast = "feedbackToast";
    static constexpr const char *kTagTips = "tips";
    // Whole seconds as "%02d:%02d" (minutes, seconds).
    static QString clockText(int seconds);
    // The time left of a take, as the clocks beside the sliders show it: "-" before the clock.
    static QString timeLeftText(int seconds);
    static void recordToast(const QString &text);

    // The screen's views were destroyed before the screen: stops what could still reach them.
    void viewWentAway();
    void setStatus(int mode) { status_ = mode; }
    void reRecord();
    void storeSettings();
    void layoutSongName();
    void setButtonImage(int which, bool pause);
    bool accompanimentUsable() const;
    void hideHUD();
    void popNow();
    // The take's files, unless it was kept (saved or shared): the engine's mix, and the work
    // made of it (a joined music video).
    void discardTake();
    void logEvent(const QString &event, const QString &describe);
    int playerStatus() const;
    double currentTime() const;
    double length(int source) const;
    ui::View *pageOfMode() const;

    std::shared_ptr<Song> song_;
    bool isVideoRecord_ = false;
    std::unique_ptr<DareVizozu> engine_;
    std::unique_ptr<RecordRoomNib> nib_;
    QPointer<QObject> lyricView_;       // the lyric view, which may go with a container's view first
    std::unique_ptr<RecordVideoPath> video_;
    SingingSettings settings_;
    int status_ = kRecording;
    bool isLoaded_ = false, isStop_ = false, isBack_ = false, isPauseNow_ = false;
    bool enterBackWhenCountDown_ = false, isToneViewHasShown_ = false;
    bool countDownRunning_ = false;
    bool finishing_ = false;            // a finished take is being stopped or merged
    bool deviceErrorShown_ = false;
    QString mixerUid_;
    std::shared_ptr<Song> work_;        // the app's side of the engine's mix
    bool takeKept_ = false;             // work_ was saved or shared: its file is the user's now
    QImage albumImage_;
    QPointer<ProgressBox> hud_;   // a subview of the screen's view once shown
    LrcxLoader *lrcLoader_ = nullptr;
    wholePageLyricView *lyricWeb_ = nullptr;
    FeedBack *feedBack_ = nullptr;
    QPointer<QObject> menuBar_;   // the share menu (a UIMenuBar)
    QPointer<ui::ImageView> tipsImageView_;   // the tip under the cover's flag while it shows
    int tipFades_ = 0;   // cover takes so far: only the newest take's fade removes the tip

    // The screen's parts (they hold the screen, which outlives them).
    std::unique_ptr<RecordSetup> setup_;
    std::unique_ptr<RecordTakeStates> states_;
    std::unique_ptr<RecordFinishing> finisher_;
};
