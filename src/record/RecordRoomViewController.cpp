/*
 * Drives a singing session on one screen: it counts down, records the voice, and then opens the
 * preview, share, login or post screens. The engine reports through its "status" key; the observer
 * hops to the main thread and doPlayerObserver turns each state into labels, sliders and the next
 * step. What the user asked for is kept apart from that, in status_, and it decides what a stopped
 * engine leads to: preview, a new recording or nothing. While the engine runs, a timer shared by
 * all instances polls it for time and progress. The engine must exist before settings are applied,
 * and status_ is normally set before the engine is told to stop.
 */
#include "RecordRoomViewController.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "AudioSession.h"
#include "Button.h"
#include "DareVizozu.h"
#include "Dispatch.h"
#include "EngineSong.h"
#include "FeedBack.h"
#include "Font.h"
#include "HostSession.h"
#include "HostSong.h"
#include "Image.h"
#include "ImageView.h"
#include "KPlayer.h"
#include "KUISlider.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "NavigationItem.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "PlumButton.h"
#include "ProgressView.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "StudioText.h"
#include "StringDate.h"
#include "SystemLog.h"
#include "TapGestureRecognizer.h"
#include "Window.h"
#include "WorkNaming.h"
#include "iVelum.h"

#include <QPointer>

namespace {
// One 0.1 s timer for every instance of the screen (one is shown at a time).
std::unique_ptr<fnd::Timer> &roomTimer() {
    // A null slot means that no timer is running, which is how timerRunning and startTimer read
    // it.
    static std::unique_ptr<fnd::Timer> timer;
    return timer;
}

// The index is the screen's own numbering, not the engine's status: engine status 2 (recording)
// shows entry 1, 6 (saving) shows entry 2, 7 (saved) shows entry 5, and 3 or 10 show entry 4.
const char *const kRoomStatusKeys[] = {"Playing", "Recording", "Saving", "Uploading", "Stopped", "Finished", "Network Error", "Canceled"};

// Fractions are cut off and anything not above zero becomes 0, so 125.9 gives "02:05", or "-02:05"
// as remaining time. Minutes are not folded into hours: 3725 gives "62:05".
QString roomClock(double seconds, bool remaining) {
    const int s = seconds > 0 ? int(seconds) : 0;
    return QString::asprintf(remaining ? "-%02d:%02d" : "%02d:%02d", s / 60, s % 60);
}

ui::Button *roomButton(ui::View *parent, const QRectF &frame, const QString &title, int tag) {
    return PlumButton::add(parent, frame, title, tag, 13);
}
}  // namespace

RecordRoomViewController::RecordRoomViewController(QObject *parent) : KBaseViewController(parent) {}

RecordRoomViewController::~RecordRoomViewController() {
    fnd::systemLog(QStringLiteral("RecordRoomViewController dealloc"));
    if (engine_)
        engine_->getObserver()->removeObserver(this);
    // The timer slot is shared between instances, so a screen that never started the timer (swap_
    // still null) leaves it alone.
    if (swap_ && swap_->delegate() == this)
        stopTimer();
    // swap_ was handed to the timer as a shared pointer and can outlive this object; clearing the
    // delegate keeps a late tick from reaching a destroyed screen.
    if (swap_)
        swap_->setDelegate(nullptr);
    if (status_ == kLeaving && engine_) {
        // Left through 放弃: the engine's mix (a saved take was moved away from it) goes once the
        // engine, which may still be finishing it, is gone.
        const std::shared_ptr<EngineSong> mix = engine_->mixer();
        // The mix is held by its own shared pointer, so its file path can still be read after the
        // engine is released.
        engine_.reset();
        if (mix)
            WorkNaming::discardTake({QString::fromStdString(mix->fileURL)});
    }
}

// Runs when the view is destroyed, which can come before the controller's own end. The delayed
// count-down steps hold raw pointers to this screen and its views, so they are cancelled first.
// The observer is removed before stop(), so the status change that stop() causes is not handled
// here. The engine object itself stays until the destructor.
void RecordRoomViewController::viewWentAway() {
    fnd::cancelPrevious(this);
    if (engine_ && engine_->getObserver())
        engine_->getObserver()->removeObserver(this);
    if (swap_ && swap_->delegate() == this)
        stopTimer();
    if (engine_)
        engine_->stop();
}

// Call this before the view loads: viewDidLoad attaches the song, the observer and the settings to
// whichever engine is present then, and creates one only if there is none. An engine set later
// would get none of these.
void RecordRoomViewController::setEngine(std::unique_ptr<DareVizozu> engine) { engine_ = std::move(engine); }

bool RecordRoomViewController::timerRunning() { return roomTimer() != nullptr; }

// 0 stands for no engine or no player, and callers treat it as nothing to stop or seek. The other
// values acted on here are 1 playing, 2 recording, 3 stopped, 6 saving, 7 saved and 10 reached the
// end.
int RecordRoomViewController::playerStatus() const {
    return engine_ && engine_->playerDelegate() ? engine_->playerDelegate()->status() : 0;
}

double RecordRoomViewController::currentTime() const {
    return engine_ && engine_->playerDelegate() ? engine_->playerDelegate()->currentTime() : 0;
}

double RecordRoomViewController::duration() const {
    return engine_ && engine_->playerDelegate() ? engine_->playerDelegate()->getDuration(0) : 0;
}

void RecordRoomViewController::logEvent(const QString &event) { SVTallyxLog::mcEvent(3, event, fnd::Value(QString())); }

// Creates the views with fixed frames and wires their actions; it must run before anything in
// viewDidLoad touches a member view. The order of adding is the stacking order, so the dimming box
// added last lies over the rest.
void RecordRoomViewController::buildViews() {
    ui::View *root = view();
    const double w = root->width();
    setBackground(QStringLiteral("DareVizozu_background.jpg"));
    songNameLabel = new ui::Label(QRectF(10, 6, w - 20, 22));
    songNameLabel->setFont(ui::Font::boldSystemFontOfSize(17));
    singerNameLabel = new ui::Label(QRectF(10, 28, w - 20, 18));
    statusLabel = new ui::Label(QRectF(10, 48, 120, 18));
    for (ui::Label *l : {songNameLabel, singerNameLabel, statusLabel}) {
        l->setTextColor(Qt::white);
        root->addSubview(l);
    }
    stateImage = new ui::ImageView(QRectF(w - 40, 46, 24, 24));
    root->addSubview(stateImage);
    constexpr double side = LyricScrollView::kSingSideMargin;
    m_lyricView = new LyricScrollView(QRectF(side, 80, w - 2 * side, 220));
    m_lyricView->setHidden(true);
    root->addSubview(m_lyricView);
    countDownView = new ui::ImageView(QRectF((w - 100) / 2, 140, 100, 100));
    root->addSubview(countDownView);

    sungTimeLabel = new ui::Label(QRectF(10, 306, 60, 14));
    remainTimeLabel = new ui::Label(QRectF(w - 70, 306, 60, 14));
    for (ui::Label *l : {sungTimeLabel, remainTimeLabel}) {
        l->setTextColor(Qt::white);
        l->setFont(ui::Font::systemFontOfSize(11));
        root->addSubview(l);
    }
    progressSlider = new KUISlider(QRectF(10, 322, w - 20, 20));
    root->addSubview(progressSlider);
    // Lies within the strip of the progress slider (322 to 342), so the two take turns: saving
    // hides the slider and shows this bar, and a stop swaps them back.
    saveProgress = new ui::ProgressView;
    saveProgress->setFrame(QRectF(10, 330, w - 20, 6));
    saveProgress->setHidden(true);
    root->addSubview(saveProgress);
    simpleProgress = new ui::ProgressView;
    simpleProgress->setFrame(QRectF(0, 76, w, 3));
    root->addSubview(simpleProgress);

    // Tag 1 has no case of its own in onButtonClick and is handled by its default branch, which
    // asks whether to record again.
    recordButton = roomButton(root, QRectF(10, 350, 70, 34), QStringLiteral("Record"), 1);
    playButton = roomButton(root, QRectF(90, 350, 60, 34), QString(), kPlay);
    finishButton = roomButton(root, QRectF(160, 350, 70, 34), QStringLiteral("完成"), kFinish);
    roomButton(root, QRectF(240, 350, 70, 34), QStringLiteral("分享"), kShare);
    // Tag 0 here and on the save button, because both have their own handlers and never pass
    // through the tag switch.
    feedbackButton = roomButton(root, QRectF(w - 44, 6, 34, 34), QStringLiteral("?"), 0);
    for (ui::Button *b : {recordButton, playButton, finishButton})
        b->addTarget(this, &RecordRoomViewController::onButtonClick, ui::ControlEventTouchUpInside);
    // The share button is not kept in a member, so it is found again by its tag; the cast gives
    // null if the view found is not a button.
    if (auto *share = qobject_cast<ui::Button *>(root->viewWithTag(kShare)))
        share->addTarget(this, &RecordRoomViewController::onButtonClick, ui::ControlEventTouchUpInside);
    feedbackButton->addTarget(this, &RecordRoomViewController::feedBackBUttonClicked, ui::ControlEventTouchUpInside);
    saveButton = roomButton(root, QRectF(w - 110, 44, 60, 28), QStringLiteral("保存"), 0);
    saveButton->addTarget(this, [this](ui::Control *) { showSaveAlertView(); }, ui::ControlEventTouchUpInside);

    // The volume and effect panel, hidden below its place until the background is tapped.
    volumePanel = new ui::View(QRectF(0, 392, w, 176));
    volumePanel->setBackgroundColor(QColor(0, 0, 0, 160));
    root->addSubview(volumePanel);
    // The loop index is also the index into settings_.m_volume: 0 and 1 are the engine's two
    // volumes, 2 is the bass level. The rows start at 8, 38 and 68.
    for (int i = 0; i < 3; ++i) {
        auto *s = new KUISlider(QRectF(10, 8 + 30 * i, w - 20, 24));
        s->setTag(i);
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")), ui::ControlStateNormal);
        s->setMinimumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_up")), ui::ControlStateNormal);
        s->setMaximumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_down")), ui::ControlStateNormal);
        s->addTarget(this, [this](ui::Control *c) { OnSliderChange(c); }, ui::ControlEventValueChanged);
        volumePanel->addSubview(s);
        volumeSliders[size_t(i)] = s;
    }
    // The tag is kEffectBase plus the index, and onSoundEffectsButtonClicked subtracts the base
    // again. The fifth button, titled 无 (none), has index 4 and stands for singing without an
    // effect.
    for (int i = 0; i < 5; ++i) {
        auto *b = new ui::Button(QRectF(10 + 60 * i, 100, 56, 36));
        b->setTag(kEffectBase + i);
        b->setTitle(i == 4 ? QStringLiteral("无") : QString::number(i + 1));
        b->addTarget(this, &RecordRoomViewController::onSoundEffectsButtonClicked, ui::ControlEventTouchUpInside);
        volumePanel->addSubview(b);
        effectButtons[size_t(i)] = b;
    }
    effectResetButton = roomButton(volumePanel, QRectF(10, 142, 145, 28), QStringLiteral("还原"), kEffectReset);
    effectDoneButton = roomButton(volumePanel, QRectF(w - 155, 142, 145, 28), QStringLiteral("完成"), kEffectDone);
    for (ui::Button *b : {effectResetButton, effectDoneButton})
        b->addTarget(this, &RecordRoomViewController::onButtonClick, ui::ControlEventTouchUpInside);
    volumePanel->setAlpha(0);
    // The same transparent, shifted state in which showVolumePanel(false) leaves the panel, so the
    // first opening animates like the later ones.
    volumePanel->setTransform(ui::translation(0, volumePanel->height()));

    progressBox = new ui::View(root->bounds());
    progressBox->setBackgroundColor(QColor(0, 0, 0, 100));
    progressBox->setHidden(true);
    root->addSubview(progressBox);

    auto *tap = new ui::TapGestureRecognizer;
    tap->addTarget(this, [this](ui::GestureRecognizer *) { handleTap(); });
    // The recogniser belongs to the lyric view, so it is a tap on the lyrics that opens or closes
    // the panel.
    m_lyricView->addGestureRecognizer(tap);
}

void RecordRoomViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    fnd::systemLog(QStringLiteral("RecordRoomViewController viewDidLoad"));
    // An empty song stands in for a missing one, so the rest of the screen can use song_ without a
    // null test.
    if (!song_)
        song_ = std::shared_ptr<Song>(new Song());
    buildViews();
    // Registered straight after the views are built, so that delayed calls, the observer and the
    // timer are ended whenever these views go.
    whenViewDestroyed([this] { viewWentAway(); });
    auto *back = new ui::Button(QRectF(0, 0, 50, 30));
    back->setTitle(QStringLiteral("返回"));
    back->setTag(kBack);
    back->addTarget(this, &RecordRoomViewController::onButtonClick, ui::ControlEventTouchUpInside);
    navigationItem()->setLeftBarButtonItem(back);

    m_lyricView->setLineHeight(50);
    // Seeking by the lyrics starts switched off; doPlayerObserver allows it only while a take is
    // played back.
    m_lyricView->setSeekEnabled(false);
    m_lyricView->setTextSize(22);
    m_lyricView->setTextFont(QStringLiteral("Helvetica-Bold"));
    m_lyricView->setTextColorHighlighted(QColor::fromRgbF(1.0, 127 / 255.0, 244 / 255.0));
    m_lyricView->setTextColor(Qt::white);
    m_lyricView->setBackgroundColor(Qt::transparent);
    m_lyricView->setShadowColor(Qt::transparent);
    m_lyricView->setType(2);
    m_lyricView->setClipsToBounds(false);
    songNameLabel->setText(song_->name());
    singerNameLabel->setText(song_->singer());
    if (!song_->lyrcPath().isEmpty())
        m_lyricView->loadLyric(song_->lyrcPath());
    progressSlider->setThumbImage(ui::Image::named(QStringLiteral("player_dot")), ui::ControlStateNormal);
    progressSlider->setMinimumTrackImage(ui::Image::named(QStringLiteral("player_min")), ui::ControlStateNormal);
    progressSlider->setMaximumTrackImage(ui::Image::named(QStringLiteral("player_max")), ui::ControlStateNormal);
    progressSlider->addTarget(this, [this](ui::Control *c) { OnSliderChange(c); }, ui::ControlEventValueChanged);

    // An engine passed in through setEngine is kept; otherwise one is made on the shared session.
    if (!engine_)
        engine_ = std::make_unique<DareVizozu>(std::make_shared<HostSession>(Session::sharedSession()), 4.0f, -1, 0);
    engine_->attachSong(HostSong::engineSong(song_.get()));
    // The callback and the call it queues may both run after the screen is gone, so they hold a
    // QPointer that turns null instead of a raw this.
    QPointer<RecordRoomViewController> self(this);
    engine_->getObserver()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &) {
        fnd::mainAsync([self] {
            if (self)
                self->doPlayerObserver();
        });
    }, engine_.get());

    // The stored settings are read first and then pushed to the sliders and the engine, so both
    // start from the same values. This needs the views and the engine made above.
    settings_.restoreFromStore(Session::sharedSession());
    applySettings();
    applyEffect();

    // Without a headset the singer is told to put one on.
    const QString route = QString::fromStdString(media::AudioSession::shared().currentRouteName());
    // An empty route is only logged. It contains neither word tested below, so the hint is shown
    // for it as well.
    if (route.isEmpty())
        appLog(QStringLiteral("AudioRoute: SILENT, do nothing!"));
    // Matched by part of the name, with case respected: "HeadsetInOut" contains "Headset" and
    // shows no hint, while "Speaker" does.
    if (!route.contains(QLatin1String("Headphone")) && !route.contains(QLatin1String("Headset"))) {
        // Placed just above the top edge, at -30 with height 30, so the shift by 30 brings it to
        // exactly 0.
        headsetHint = new ui::Label(QRectF(0, -30, view()->width(), 30));
        static_cast<ui::Label *>(headsetHint)->setText(QStringLiteral("戴上耳机，效果更好"));
        headsetHint->setBackgroundColor(QColor(0, 0, 0, 160));
        static_cast<ui::Label *>(headsetHint)->setTextColor(Qt::white);
        view()->addSubview(headsetHint);
        QPointer<ui::View> hint(headsetHint);
        // Slides in for 0.5 s, stays 2 s, slides out for 0.5 s and is then deleted. Each stage
        // starts from the end of the one before, and as the screen or the label may be gone by
        // then, both are held weakly. The member is cleared at the end so that it does not point
        // to a deleted label.
        ui::View::animate(0.5, [hint] { hint->setTransform(ui::translation(0, 30)); }, [self, hint](bool) {
            if (!self)
                return;
            fnd::afterDelay(self, 2.0, [self, hint] {
                if (!hint)
                    return;
                ui::View::animate(0.5, [hint] { hint->setTransform(ui::translation(0, 0)); }, [self, hint](bool) {
                    if (hint)
                        hint->removeFromSuperviewAndDelete();
                    if (self)
                        self->headsetHint = nullptr;
                });
            });
        });
    }
}

// Copies settings_ to the three sliders and to the engine. It does not check for either, so both
// must exist. Entry 2 goes to the bass level rather than to a volume channel.
void RecordRoomViewController::applySettings() {
    for (int i = 0; i < 3; ++i)
        volumeSliders[size_t(i)]->setValue(settings_.m_volume[size_t(i)]);
    engine_->setVolume(0, settings_.m_volume[0]);
    engine_->setVolume(1, settings_.m_volume[1]);
    engine_->setBassLevel(settings_.m_volume[2]);
}

void RecordRoomViewController::applyEffect() {
    const int index = settings_.m_effectIndex;
    // An index outside the presets means no effect, and it must not reach preset().
    if (index < 0 || index >= SingingSettings::kNoEffect) {
        engine_->enableEffect(false);
    } else {
        const auto &p = SingingSettings::preset(index);
        // The effect is selected and given its parameters before it is enabled, so it does not
        // start with the values of the previous choice.
        engine_->selectEffect(1);
        engine_->setEffectParam(p.roomsize, p.wet, p.dry, p.mode, p.width, p.damp);
        engine_->enableEffect(true);
    }
    // Each button is repainted, not just the new choice, because the earlier one has to lose its
    // selected look. An index outside 0 to 4 leaves all five unselected.
    for (int i = 0; i < 5; ++i) {
        const bool chosen = i == index;
        effectButtons[size_t(i)]->setBackgroundImage(
            ui::Image::named(chosen ? QStringLiteral("DareVizozu_yinxiao_select") : QStringLiteral("DareVizozu_yinxiao_no_select")));
        effectButtons[size_t(i)]->setBackgroundImage(ui::Image::named(chosen ? QStringLiteral("DareVizozu_yinxiao_select_pressed")
                                                                           : QStringLiteral("DareVizozu_yinxiao_no_select_pressed")),
                                                     ui::ControlStateHighlighted);
        effectButtons[size_t(i)]->setSelected(chosen);
    }
}

void RecordRoomViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    // exists() is asked first, so defaultPlayer() is called only when there is a player to stop;
    // its playback would otherwise run on into the take.
    if (KPlayer::exists())
        KPlayer::defaultPlayer()->stop();
    sungTimeLabel->setText(QString());
    remainTimeLabel->setText(QString());
    common::hideTabBar(this, true);
    statusLabel->setText(StudioText::localized(QStringLiteral("Unready")));
    simpleProgress->setProgress(0);
    settings_.store(Session::sharedSession());
}

// Runs at each appearance, so coming back from a pushed screen starts the count-down, and with it
// a recording, once more.
void RecordRoomViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    // Count-down 3, 2, 1; the lyrics slide in at 3 s; recording starts at 4 s while shown.
    static const char *const images[] = {"DareVizozu_time_3", "DareVizozu_time_2", "DareVizozu_time_1"};
    countDownView->setHidden(false);
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(images[i]);
        fnd::afterDelay(this, i, [this, name] { countDownView->setImage(ui::Image::named(name)); });
    }
    fnd::afterDelay(this, 3, [this] {
        countDownView->setHidden(true);
        m_lyricView->setHidden(false);
        m_lyricView->setAlpha(0);
        ui::View::animate(0.5, [this] { m_lyricView->setAlpha(1); });
    });
    fnd::afterDelay(this, 4, [this] {
        // The view has no window while the screen is off display, so leaving during the count-down
        // does not start a recording.
        if (view()->window())
            startRecording();
    });
    remainTimeLabel->setText(roomClock(duration(), true));
    sungTimeLabel->setText(roomClock(0, false));
}

void RecordRoomViewController::startRecording() {
    // Notes the intention before the engine starts: if the engine later stops while this still
    // says kRecording, doPlayerObserver records again.
    status_ = kRecording;
    engine_->record();
    SVTallyxLog::mcEvent(3, QStringLiteral("record_song_bzid"), fnd::Value(song_->bzid()));
}

void RecordRoomViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // Keeps changes made in the volume panel for the next time the settings are restored.
    settings_.store(Session::sharedSession());
}

// ---- engine ----

void RecordRoomViewController::setStatusText(int status) {
    // The range test keeps the lookup inside the table of eight keys; another number leaves the
    // label as it was.
    if (status >= 0 && status < 8)
        statusLabel->setText(StudioText::localized(QString::fromLatin1(kRoomStatusKeys[status])));
}

void RecordRoomViewController::doPlayerObserver() {
    // The queued call can arrive after the view has been unloaded, when the member views must not
    // be touched.
    if (!isViewLoaded())
        return;
    // The status is read afresh here instead of taken from the change, so it is the engine's state
    // when the queued call runs, which may be later than the change that queued it.
    const int status = playerStatus();
    fnd::systemLogf("player observer status %d", status);
    switch (status) {
    case 1:
    case 2: {
        const bool recording = status == 2;
        setStatusText(recording ? 1 : 0);
        statusLabel->setHidden(true);
        startTimer();
        // A playing take can be sought with the slider and the lyrics; a running recording cannot,
        // as both are locked.
        progressSlider->setEnabled(!recording);
        m_lyricView->setSeekEnabled(!recording);
        stateImage->setImage(ui::Image::named(recording ? QStringLiteral("DareVizozu_flash_recoding") : QStringLiteral("DareVizozu_Playing")));
        recordButton->setTitle(QStringLiteral("Stop"));
        break;
    }
    case 6:
        setStatusText(2);
        progressSlider->setHidden(true);
        saveProgress->setHidden(false);
        // The save bar has no source of its own: it moves only because the timer keeps polling the
        // engine's progress.
        startTimer();
        break;
    case 7: {
        setStatusText(5);
        // From now on, saving with unchanged settings skips commit() and only names the existing
        // mix.
        isSaved_ = true;
        iVelum::makeText(StudioText::localized(QStringLiteral("Save success")))->show();
        auto mix = currentMix();
        if (mix && renameSong(mix)) {
            // The flag is set by openShare and cleared by the save choice of the alert, so a plain
            // save ends with the slider back and a shared one goes on to the composer.
            if (uploadAfterSave_)
                uploadSong();
            else
                progressSlider->setHidden(false);
        }
        saveProgress->setHidden(true);
        stateImage->setImage(ui::Image::named(QStringLiteral("DareVizozu_Stoped")));
        break;
    }
    case 10:
        // The song ran to its end, so the whole duration is the time sung. Marking the take as
        // finished makes the stop handling below open the preview, just as finishTake does.
        timeSongAlready_ = QString::asprintf("%f", duration());
        status_ = kTakeFinished;
        [[fallthrough]];
    case 3:
        setStatusText(4);
        progressSlider->setHidden(false);
        saveProgress->setHidden(true);
        m_lyricView->setSeekEnabled(false);
        progressSlider->setEnabled(false);
        stopTimer();
        stateImage->setImage(ui::Image::named(QStringLiteral("DareVizozu_Stoped")));
        recordButton->setTitle(QStringLiteral("Record"));
        playButton->setImage(ui::Image::named(QStringLiteral("DareVizozu_play_begin")));
        playButton->setProperty("sv_image", QStringLiteral("DareVizozu_play_begin"));
        progressSlider->setValue(0);
        // The engine has stopped, and status_ says why. A finished take gets a fresh uid and goes
        // to the preview, with the settings of this moment kept so that a later save can tell
        // whether they changed. kRecording means a redo, which starts here because the old take
        // has ended. Leaving only removes the box. After playback (kPlaying) nothing more happens.
        if (status_ == kTakeFinished) {
            fnd::systemLog(QStringLiteral("doPlayerObserver status recording"));
            beforeSave_ = settings_;
            mixerUid_ = Session::genUUID();
            showProgressBox(false);
            openPreview();
        } else if (status_ == kRecording) {
            showProgressBox(false);
            engine_->record();
            logEvent(QStringLiteral("retry"));
        } else if (status_ == kLeaving) {
            showProgressBox(false);
        }
        break;
    default:
        break;
    }
}

void RecordRoomViewController::startTimer() {
    // The observer may ask for the timer at each status change; while this screen's timer runs,
    // the request is ignored.
    if (roomTimer() && swap_ && swap_->delegate() == this)
        return;
    // The timer is given this small go-between rather than the screen itself, and the destructor
    // can cut the link. It is made once and reused for later starts.
    if (!swap_) {
        swap_ = std::make_shared<TimerSwap>();
        swap_->setDelegate(this);
    }
    TimerSwap::startTimer(roomTimer(), swap_);
}

// Works on the shared slot without asking who started the timer; the destructor and viewWentAway
// check that before calling.
void RecordRoomViewController::stopTimer() { TimerSwap::closeTimer(roomTimer()); }

void RecordRoomViewController::onTimerUpdate(fnd::Timer *) {
    if (!isViewLoaded())
        return;
    const int status = playerStatus();
    const double now = currentTime(), whole = duration();
    // The lyrics hold still during saving. The schedule is in milliseconds, so 12.5 s becomes
    // 12500.
    if (status != 6)
        m_lyricView->setSchedule(int(now * 1000));
    if (status == 6) {
        // No null test is needed in this branch: status 6 can only have been read from an existing
        // player, whereas status 0 in the other branch may mean there is none.
        saveProgress->setProgress(engine_->playerDelegate()->progress());
    } else {
        progressSlider->setValue(engine_->playerDelegate() ? engine_->playerDelegate()->progress() : 0);
    }
    const QString image = status == 1 ? QStringLiteral("DareVizozu_play_stop") : QStringLiteral("DareVizozu_play_begin");
    playButton->setImage(ui::Image::named(image));
    // The image name is stored beside the image because onButtonClick reads it back to decide
    // between playing and stopping.
    playButton->setProperty("sv_image", image);
    sungTimeLabel->setText(roomClock(now, false));
    // Both times are cut to whole seconds before subtracting, so the two labels add up to the
    // whole. With 200.7 and 10.9 they show "00:10" and "-03:10", together 200 s; subtracting first
    // would give 189.8 and show "-03:09".
    remainTimeLabel->setText(roomClock(int(whole) - int(now), true));
    // The duration is 0 while no player exists, so the division is guarded.
    simpleProgress->setProgress(whole > 0 ? now / whole : 0);
}

// Converts the engine's mix into the app's song once and keeps it in mix_. Returns null while the
// engine has no mix, so callers must test the result.
std::shared_ptr<Song> RecordRoomViewController::currentMix() {
    if (!mix_) {
        const std::shared_ptr<EngineSong> m = engine_->mixer();
        if (!m)
            return nullptr;
        mix_ = HostSong::productSong(song_.get(), m.get());
    }
    // Stamped at each call and not just at creation, because the uid is renewed for each finished
    // take while mix_ is reused.
    if (mix_ && !mixerUid_.isEmpty())
        mix_->setUid(mixerUid_);
    return mix_;
}

bool RecordRoomViewController::renameSong(const std::shared_ptr<Song> &mix) {
    WorkNaming::Input input;
    input.mixerUid = mixerUid_;
    input.wholeSeconds = duration();
    const int result = WorkNaming::renameSong(mix, input, Session::sharedSession());
    // A failed cover still counts as success. Other failures are shown to the user and return
    // false, and callers then neither upload nor share.
    if (result != WorkNaming::kNamed && result != WorkNaming::kCoverFailed) {
        iVelum::makeText(WorkNaming::failureText(result))->show();
        return false;
    }
    return true;
}

void RecordRoomViewController::openPreview() {
    auto mix = currentMix();
    if (!mix)
        return;
    // The time sung was noted when the take ended; the player's position is only the fallback.
    // With 83 s sung of 200 s, the pair joined below is 83/200, each half formatted by
    // stringWithSeconds.
    const QString sung = timeSongAlready_.isEmpty() ? QString::number(currentTime()) : timeSongAlready_;
    mix->setTimeInfo(QStringLiteral("%1/%2").arg(date::stringWithSeconds(sung.toDouble()), date::stringWithSeconds(duration())));
    fnd::Value setup{{"nib", QString("KPlayerView")}, {"song", mix->toDict()}, {"mode", 0}};
    KBaseViewController *preview = ScreenFactory::create(QStringLiteral("KPlayerViewControllerV2"), setup);
    QPointer<RecordRoomViewController> self(this);
    // The action is kept by the pushed screen, which may call it after this one is gone, hence the
    // weak pointer.
    preview->setAction([self] {
        if (self)
            self->runAction();
    });
    fnd::systemLog(QStringLiteral("此处push后期制作界面"));
    lastPushed = preview;
    common::pushView(this, preview);
}

void RecordRoomViewController::openShare(const std::shared_ptr<Song> &mix) {
    fnd::Value setup{{"nib", QString("UserShareView")},
                     {"song", song_->toDict()},
                     {"timeSongAlready", timeSongAlready_},
                     {"timeSongTotalTime", QString::asprintf("%d", int(duration()))}};
    // Sharing is possible without a mix; the entry is then left out and the share screen gets only
    // the song and the times.
    if (mix)
        setup.set("mixer", mix->toDict());
    KBaseViewController *share = ScreenFactory::create(QStringLiteral("UserShareViewController"), setup);
    // Makes the next completed save go straight on to uploadSong.
    uploadAfterSave_ = true;
    lastPushed = share;
    common::pushView(this, share);
}

void RecordRoomViewController::uploadSong() {
    // An anonymous user is sent to log in instead of to the composer. The slider, hidden while
    // saving, is shown again because this path ends here.
    if (Session::sharedSession()->isAnonymous()) {
        pushLoginView();
        progressSlider->setHidden(false);
        return;
    }
    auto mix = currentMix();
    // Without a mix there is nothing to post, so the screen goes back to its idle controls.
    if (!mix) {
        progressSlider->setHidden(false);
        stopTimer();
        recordButton->setEnabled(true);
        return;
    }
    fnd::Value setup{{"nib", QString("PostMessageView")}};
    setup.set("uSong", mix->toDict());
    setup.set("uSongUid", mix->uid());
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    lastPushed = composer;
    common::pushController(this, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
}

// ---- controls ----

void RecordRoomViewController::showProgressBox(bool shown) { progressBox->setHidden(!shown); }

bool RecordRoomViewController::volumePanelShown() const { return panelShown_; }

void RecordRoomViewController::showVolumePanel(bool shown) {
    panelShown_ = shown;
    ui::View *panel = volumePanel;
    // The animation captures the panel and the wanted state by value, so it does not depend on
    // later changes to panelShown_.
    ui::View::animate(0.3, [panel, shown] {
        panel->setAlpha(shown ? 1 : 0);
        panel->setTransform(shown ? ui::translation(0, 0) : ui::translation(0, panel->height()));
    });
    // Each call drops the pending hide and, when showing, sets a new one 3 s ahead. Touching a
    // slider 2 s after opening therefore moves the closing from second 3 to second 5.
    fnd::cancelPrevious(this, QStringLiteral("hidePanel"));
    if (shown)
        fnd::afterDelay(this, 3, [this] { showVolumePanel(false); }, QStringLiteral("hidePanel"));
}

void RecordRoomViewController::handleTap() {
    // While the engine is stopped the panel can still be closed by a tap, but not opened.
    if (playerStatus() == 3 && !panelShown_)
        return;
    showVolumePanel(!panelShown_);
    logEvent(QStringLiteral("yinxiao"));
}

void RecordRoomViewController::finishTake() {
    // The position is read before stop(), and only during recording, since in playback it would
    // not be the time sung. It is cut to whole seconds: 83.7 becomes "83".
    if (playerStatus() == 2)
        timeSongAlready_ = QString::asprintf("%d", int(currentTime()));
    m_lyricView->setSchedule(0);
    progressSlider->setHidden(false);
    // Set before stop(), so that the stop report finds the take finished and opens the preview.
    // The box shown below covers the wait until that report hides it.
    status_ = kTakeFinished;
    engine_->stop();
    stopTimer();
    finishUsed_ = true;
    showProgressBox(true);
}

void RecordRoomViewController::onButtonClick(ui::Control *sender) {
    const int tag = sender ? sender->tag() : 0;
    switch (tag) {
    case kShare:
        openShare(currentMix());
        return;
    case kBackground:
        handleTap();
        return;
    case kEffectReset:
        appLog(QStringLiteral("音效还原按钮点击"));
        // The store is written when the screen appears or goes, so this undoes what was changed in
        // the panel since. The bass level is then set to 0.2 whatever was stored.
        settings_.restoreFromStore(Session::sharedSession());
        settings_.m_volume[2] = 0.2f;
        applySettings();
        applyEffect();
        return;
    case kEffectDone:
        appLog(QStringLiteral("音效完成按钮点击"));
        handleTap();
        return;
    case kFinish:
        // Without a player there is no take to finish, and no stop report would come to remove the
        // box.
        if (playerStatus() != 0)
            finishTake();
        return;
    case kPlay:
        // The property is empty until the timer or a stop first draws the button, and that counts
        // as not playing. Only the stop image, set while the status is 1, leads to the other
        // branch.
        if (sender->property("sv_image").toString() == QLatin1String("DareVizozu_play_begin") || playButton->property("sv_image").toString().isEmpty() ||
            playButton->property("sv_image").toString() == QLatin1String("DareVizozu_play_begin")) {
            // With kPlaying set, the end of playback neither opens the preview nor starts a
            // recording.
            status_ = kPlaying;
            engine_->preview();
        } else {
            m_lyricView->setSchedule(0);
            engine_->stop();
            stopTimer();
        }
        return;
    case kBack: {
        // The confirming title is passed in the first button's place, so 确定 arrives as index 0 in
        // clickedButtonAtIndex.
        auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("您确定要放弃录制的歌曲并退出吗！"), this, QStringLiteral("确定"),
                                        {QStringLiteral("取消")});
        alert->setTag(kAlertLeave);
        alert->show();
        return;
    }
    default: {   // the record roomButton
        showVolumePanel(false);
        // Set before the question is answered: if the user confirms, the stop report finds
        // kRecording and starts the new take.
        status_ = kRecording;
        auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("确定要重录么？"), this, QStringLiteral("重录"), {QStringLiteral("算了吧")});
        alert->setTag(kAlertRedo);
        alert->show();
        return;
    }
    }
}

void RecordRoomViewController::onBarItemClick() {
    // A temporary button carries the back tag through the common handler. It may live on the stack
    // because the back case does not keep the sender.
    ui::Button b;
    b.setTag(kBack);
    onButtonClick(&b);
}

void RecordRoomViewController::showSaveAlertView() {
    showVolumePanel(false);
    logEvent(QStringLiteral("wancheng"));
    finishUsed_ = false;
    // The titles are numbered in this order: 取消 (cancel) is 0, 保存 (save) 1, 回放 (play back) 2 and
    // 重唱 (sing again) 3.
    auto *alert = new ui::AlertView(QStringLiteral("保存录音"), QStringLiteral("播放刚才的录音，或者把作品保存到本地"), this, QStringLiteral("取消"),
                                    {QStringLiteral("保存"), QStringLiteral("回放"), QStringLiteral("重唱")});
    alert->setTag(kAlertFinish);
    alert->show();
}

void RecordRoomViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    if (!alert)
        return;
    switch (alert->tag()) {
    case kAlertLeave:
        if (buttonIndex == 0) {
            stopTimer();
            // Set before cancel(), so that a stop report only removes the box, and so that the
            // destructor knows to discard the engine's mix. Popping comes last, once nothing here
            // needs the screen any more.
            status_ = kLeaving;
            engine_->cancel();
            common::popView(this);
        }
        break;
    case kAlertRedo:
        if (buttonIndex == 0) {
            logEvent(QStringLiteral("record"));
            redoUsed_ = true;
            showProgressBox(true);
            m_lyricView->setSchedule(0);
            // Recording is not restarted here but in doPlayerObserver, once the engine reports the
            // stop; the box covers the time between.
            engine_->stop();
            stopTimer();
        }
        break;
    case kAlertFinish:
        if (buttonIndex == 1) {   // save
            logEvent(QStringLiteral("save"));
            uploadAfterSave_ = false;
            // Compared with the settings noted when the take ended. If the bass went from 0.2 to
            // 0.5 since then, the take is mixed again even though it was saved before.
            const bool changed = beforeSave_.m_volume != settings_.m_volume || beforeSave_.m_effectIndex != settings_.m_effectIndex;
            if (changed || !isSaved_) {
                progressSlider->setHidden(true);
                saveProgress->setHidden(false);
                // Only starts the save; its progress and end arrive as statuses 6 and 7, where the
                // mix is named.
                engine_->commit();
            } else if (auto mix = currentMix(); mix && renameSong(mix)) {
                iVelum::makeText(StudioText::localized(QStringLiteral("Save success")))->show();
                openShare(mix);
            }
        } else if (buttonIndex == 2) {   // play back
            status_ = kPlaying;
            engine_->preview();
            logEvent(QStringLiteral("play"));
        } else if (buttonIndex == 3) {   // sing again
            logEvent(QStringLiteral("record"));
            // A save in progress is not interrupted; the choice then does nothing but log the
            // event.
            if (playerStatus() != 6) {
                if (playerStatus() != 0)
                    engine_->stop();
                m_lyricView->setSchedule(0);
                stopTimer();
                status_ = kRecording;
            }
        }
        break;
    default:
        break;
    }
}

void RecordRoomViewController::OnSliderChange(ui::Control *sender) {
    // The event may come from a control inside the KUISlider, so the sender's parent is compared
    // as well; the volume sliders below do the same.
    if (sender == progressSlider || (sender && sender->parent() == progressSlider)) {
        // Without a player there is nothing to seek, and the move is ignored.
        if (playerStatus() != 0 && engine_->playerDelegate())
            engine_->playerDelegate()->setProgress(float(progressSlider->value()));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        KUISlider *s = volumeSliders[size_t(i)];
        if (sender != s && !(sender && sender->parent() == s))
            continue;
        const float v = float(s->value());
        // Kept in settings_ as well as sent to the engine, because the store and the comparison at
        // saving read it from there.
        settings_.m_volume[size_t(i)] = v;
        if (i == 2)
            engine_->setBassLevel(v);
        else
            engine_->setVolume(i, v);
        // Shows the panel again to restart its 3 s hide delay, so it stays open while a slider is
        // being moved.
        showVolumePanel(true);
    }
}

void RecordRoomViewController::onSoundEffectsButtonClicked(ui::Control *sender) {
    // A missing sender counts as the fifth button, no effect. Otherwise the base is taken off: a
    // tag of kEffectBase + 2 gives index 2.
    const int index = (sender ? sender->tag() : kEffectBase + 4) - kEffectBase;
    if (index < 0 || index > 4)
        return;
    showVolumePanel(true);
    settings_.m_effectIndex = index;
    fnd::systemLogf("%d selected", index);
    logEvent(QString::number(index));
    // The new index must be in settings_ first, since applyEffect reads both the preset and the
    // selected button from there.
    applyEffect();
}

void RecordRoomViewController::feedBackBUttonClicked(ui::Control *) {
    // Turned by half a circle while the sheet is open; the sheet's answer turns it back.
    feedbackButton->setTransform(ui::rotation(M_PI));
    auto *sheet = new ui::ActionSheet(QString(), this, StudioText::localized(QStringLiteral("Cancel")), QString(),
                                      {StudioText::localized(QStringLiteral("Feedback Quality Of Accompany")),
                                       StudioText::localized(QStringLiteral("Feedback Error Of lyric")),
                                       StudioText::localized(QStringLiteral("Feedback Error Of Rhythm"))});
    // With no window to show it in, the sheet is deleted here, as nothing else has taken it over.
    if (ui::Window *w = view()->window())
        sheet->showInView(w);
    else
        delete sheet;
}

void RecordRoomViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    fnd::systemLogf("actionSheet tag%d clicked %d", sheet ? sheet->tag() : 0, buttonIndex);
    feedbackButton->setTransform(ui::rotation(0));
    // 0, 1 and 2 are the accompaniment, lyric and rhythm complaints in the order of the sheet's
    // titles; another index sends nothing.
    if (buttonIndex < 0 || buttonIndex > 2)
        return;
    auto *report = new FeedBack(this);
    report->bzid = song_->bzid();
    report->reportIssue(buttonIndex);
    // The note appears after a fixed second, without waiting for a result of the report. It is
    // posted under this screen, so viewWentAway cancels it if the view goes first.
    fnd::afterDelay(this, 1, [] { iVelum::makeText(StudioText::localized(QStringLiteral("Feedback Success")))->show(); });
}
