#pragma once
// RecordRoomViewController: the older singing screen. It counts down, records the singer over the
// accompaniment with scrolling lyrics, offers three volume sliders and five voice-effect buttons,
// and after a take saves the mix and opens the preview player, from which the work is uploaded.
// Its own mode (`m_status`): 0 playing back, 1 recording, 5 a take was finished, 7 leaving.

#include "ActionSheetDelegate.h"
#include "AlertViewDelegate.h"
#include "KBaseViewController.h"
#include "SingingSettings.h"
#include "TimerSwap.h"

#include <array>
#include <memory>

class DareVizozu;
class KUISlider;
class LyricScrollView;
class Song;
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class ProgressView;
}

class RecordRoomViewController : public KBaseViewController, public TimerSwapDelegate, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    enum Status { kPlaying = 0, kRecording = 1, kTakeFinished = 5, kLeaving = 7 };
    enum ButtonTag {
        kShare = 6, kBackground = 66, kFinish = 67, kPlay = 68, kEffectReset = 69, kEffectDone = 70, kBack = 3004,
        kEffectBase = 6000
    };
    enum AlertTag { kAlertLeave = 11, kAlertRedo = 12, kAlertFinish = 13 };

    explicit RecordRoomViewController(QObject *parent = nullptr);
    ~RecordRoomViewController() override;

    void setSong(std::shared_ptr<Song> song) { song_ = std::move(song); }
    std::shared_ptr<Song> song() const { return song_; }
    // Tests: the engine the screen drives (made on the shared session otherwise).
    void setEngine(std::unique_ptr<DareVizozu> engine);
    DareVizozu *engine() const { return engine_.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- actions ----
    void onButtonClick(ui::Control *sender);
    void OnSliderChange(ui::Control *sender);
    void onSoundEffectsButtonClicked(ui::Control *sender);
    void showSaveAlertView();
    void feedBackBUttonClicked(ui::Control *sender = nullptr);
    void onBarItemClick();
    void handleTap();
    using KBaseViewController::clickedButtonAtIndex;
    void clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void onTimerUpdate(fnd::Timer *timer) override;

    // The engine's status changed (on the main thread).
    void doPlayerObserver();
    void uploadSong();

    // ---- state, for tests ----
    int m_status() const { return status_; }
    int effectIndex() const { return settings_.m_effectIndex; }
    const std::array<float, 3> &volumes() const { return settings_.m_volume; }
    bool isSaved() const { return isSaved_; }
    bool uploadAfterSave() const { return uploadAfterSave_; }
    QString mixerUid() const { return mixerUid_; }
    QString timeSongAlready() const { return timeSongAlready_; }
    std::shared_ptr<Song> mix() const { return mix_; }
    bool volumePanelShown() const;
    static bool timerRunning();

    // outlets
    ui::Label *statusLabel = nullptr;
    ui::Label *songNameLabel = nullptr;
    ui::Label *singerNameLabel = nullptr;
    ui::Label *sungTimeLabel = nullptr;
    ui::Label *remainTimeLabel = nullptr;
    ui::ImageView *stateImage = nullptr;
    ui::ImageView *countDownView = nullptr;
    LyricScrollView *m_lyricView = nullptr;
    KUISlider *progressSlider = nullptr;
    ui::ProgressView *saveProgress = nullptr;
    ui::ProgressView *simpleProgress = nullptr;
    ui::Button *recordButton = nullptr;
    ui::Button *playButton = nullptr;
    ui::Button *finishButton = nullptr;
    ui::Button *feedbackButton = nullptr;
    ui::Button *saveButton = nullptr;   // asks the finish question
    ui::Button *effectResetButton = nullptr;
    ui::Button *effectDoneButton = nullptr;
    ui::View *volumePanel = nullptr;
    std::array<KUISlider *, 3> volumeSliders{};
    std::array<ui::Button *, 5> effectButtons{};
    ui::View *progressBox = nullptr;
    ui::View *headsetHint = nullptr;

private:
    // The window may delete the views before this screen: delayed steps, the timer and the engine
    // stop touching them.
    void viewWentAway();
    void buildViews();
    void applySettings();
    void applyEffect();
    void startRecording();
    void startTimer();
    static void stopTimer();
    void setStatusText(int status);
    void showVolumePanel(bool shown);
    void showProgressBox(bool shown);
    void finishTake();
    bool renameSong(const std::shared_ptr<Song> &mix);
    void openPreview();
    void openShare(const std::shared_ptr<Song> &mix);
    std::shared_ptr<Song> currentMix();
    int playerStatus() const;
    double currentTime() const;
    double duration() const;
    void logEvent(const QString &event);

    std::shared_ptr<Song> song_;
    std::unique_ptr<DareVizozu> engine_;
    std::shared_ptr<TimerSwap> swap_;
    SingingSettings settings_;
    SingingSettings beforeSave_;
    int status_ = kPlaying;
    bool isSaved_ = false;
    bool uploadAfterSave_ = false;
    bool finishUsed_ = false;
    bool redoUsed_ = false;
    bool panelShown_ = false;
    QString mixerUid_;
    QString timeSongAlready_;
    std::shared_ptr<Song> mix_;
};
