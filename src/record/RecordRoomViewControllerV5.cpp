/*
 * Runs a singing take from count-down through recording, finishing and preview to leaving, with
 * the current mode held in status_. viewDidLoad builds the nib, the engine and, for video, the
 * camera path, so it must run before the tap handlers, which use them. A handler typically sets
 * status_ first and then tells the engine to stop, pause or preview. The engine's answer comes
 * back through its observer, is handed to the main thread and ends in doPlayerObserver(). Set-up,
 * take states and finishing are delegated to three helper objects that work on this screen.
 */
#include "RecordRoomViewControllerV5.h"

#include "RecordFinishing.h"
#include "RecordSetup.h"
#include "RecordTakeStates.h"

#include "RecordRoomNib.h"
#include "RecordVideoPath.h"
#include "WorkNaming.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Analytics.h"
#include "AppLog.h"
#include "Application.h"
#include "AudioSession.h"
#include "BaseAPI.h"
#include "Button.h"
#include "DareVizozu.h"
#include "DeviceAccess.h"
#include "Dispatch.h"
#include "EngineSong.h"
#include "FeedBack.h"
#include "HostSession.h"
#include "HostSong.h"
#include "Image.h"
#include "ImageCache.h"
#include "ImagePicker.h"
#include "PickedPicture.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KUISlider.h"
#include "Label.h"
#include "LrcxLoader.h"
#include "LyricScrollView.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Observable.h"
#include "PlayerProtocol.h"
#include "ProgressBox.h"
#include "SVTallyxLog.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "KPlayer.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "WorkShareMenu.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"
#include "wholePageLyricView.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QUrl>

#include <cmath>

namespace {


// One slot for the whole process, not one per screen. It is returned by reference so that the
// timer functions can both read and replace the pointer; null means that no schedule timer is
// running.
fnd::Timer *&scheduleSlot() {
    static fnd::Timer *slot = nullptr;
    return slot;
}

// Empty until setVideoPathMaker() fills it. viewDidLoad calls the maker if there is one and
// otherwise builds a plain RecordVideoPath.
std::function<std::unique_ptr<RecordVideoPath>()> &videoPathMaker() {
    static std::function<std::unique_ptr<RecordVideoPath>()> maker;
    return maker;
}

}  // namespace

// Whole seconds as "%02d:%02d" (minutes, seconds).
QString RecordRoomViewControllerV5::clockText(int seconds) {
    // A negative count would print as something like "00:-5", so it is shown as zero.
    if (seconds < 0)
        seconds = 0;
    // Minutes are not carried into hours and the width of two is a minimum: 75 gives "01:15", 3725
    // gives "62:05" and 6000 gives "100:00".
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

// 75 gives "-01:15". Zero and negative input both give "-00:00", because clockText() clamps before
// the sign is put in front.
QString RecordRoomViewControllerV5::timeLeftText(int seconds) { return QStringLiteral("-") + clockText(seconds); }

namespace {

// The texts behind the app's localized keys.
QString localized(const char *key) {
    // A key without an entry below comes back unchanged, so the singer would see the key itself
    // and not an empty text.
    const QString k = QString::fromLatin1(key);
    if (k == QLatin1String("Save success")) return QStringLiteral("保存成功，可在“我的作品”中上传");
    if (k == QLatin1String("Feedback Success")) return QStringLiteral("感谢您的反馈，我们会尽快处理");
    if (k == QLatin1String("Cancel")) return QStringLiteral("取消");
    if (k == QLatin1String("Feedback Quality Of Accompany")) return QStringLiteral("伴奏质量差");
    if (k == QLatin1String("Feedback Error Of lyric")) return QStringLiteral("歌词有错误");
    if (k == QLatin1String("Feedback Error Of Rhythm")) return QStringLiteral("歌词节奏不准");
    return k;
}

}  // namespace

// makeText() may hand back null; the toast is then skipped without a word.
void RecordRoomViewControllerV5::recordToast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

namespace {

// A work playing in the shared player would sing over the take.
void stopSharedPlayer() {
    // exists() is asked first, so defaultPlayer() is called only when there is already a player to
    // stop.
    if (KPlayer::exists())
        KPlayer::defaultPlayer()->stop();
}

}  // namespace

// The SNS hub answers through the shell's hook ("weixin", "qq").
std::function<bool(const QString &client)> RecordRoomViewControllerV5::isClientInstalled = [](const QString &client) {
    // Just "WeChat" is told apart here: any other client name is answered with the result for
    // "qq".
    return ScreenFactory::isAppInstalled(client == QLatin1String("WeChat") ? QStringLiteral("weixin") : QStringLiteral("qq"));
};

RecordRoomViewControllerV5::RecordRoomViewControllerV5(QObject *parent)
    : KBaseViewController(parent),
      setup_(std::make_unique<RecordSetup>(*this)),
      states_(std::make_unique<RecordTakeStates>(*this)),
      finisher_(std::make_unique<RecordFinishing>(*this)) {
    // Done already at construction, before the view is loaded, so the shared player is quiet by
    // the time the count-down can start.
    stopSharedPlayer();
}

RecordRoomViewControllerV5::~RecordRoomViewControllerV5() {
    // The lyric view belongs to the view tree and may live on after this screen. Its load is
    // cancelled and its delegate cleared so that it does not call back into a destroyed object.
    if (auto *lyric = qobject_cast<LyricScrollView *>(lyricView_.data())) {
        lyric->cancelLoad();
        lyric->setDelegate(nullptr);
    }
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::cancelPrevious(this);
    // The observer goes before the engine is released further down, so a status announced while
    // the engine shuts down is not delivered to a half-destroyed screen.
    if (engine_ && engine_->getObserver())
        engine_->getObserver()->removeObserver(this);
    stopScheduleTimer();
    delete menuBar_.data();
    engine_.reset();
    video_.reset();
}

// Detaches the screen much as the destructor does, but keeps the engine object and just stops it.
// The observer is removed before stop(), so the "stopped" that this causes is not handled against
// views that are gone. The destructor may repeat these steps later; the timer slot is null by
// then.
void RecordRoomViewControllerV5::viewWentAway() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::cancelPrevious(this);
    if (engine_ && engine_->getObserver())
        engine_->getObserver()->removeObserver(this);
    stopScheduleTimer();
    if (engine_)
        engine_->stop();
}

// ---- set-up ----

void RecordRoomViewControllerV5::setSong(std::shared_ptr<Song> song) { song_ = std::move(song); }

UIMenuBar *RecordRoomViewControllerV5::menuBar() const { return qobject_cast<UIMenuBar *>(menuBar_.data()); }

// Call this before viewDidLoad. That method makes its own engine only when none is set, and it is
// also where the song and the status observer are attached; an engine handed over later would get
// neither from it.
void RecordRoomViewControllerV5::setEngine(std::unique_ptr<DareVizozu> engine) { engine_ = std::move(engine); }

void RecordRoomViewControllerV5::setVideoPathMaker(std::function<std::unique_ptr<RecordVideoPath>()> maker) {
    videoPathMaker() = std::move(maker);
}

// An exact comparison in pixels: a screen of any other size, larger ones included, gets the
// short-screen images and layout.
bool RecordRoomViewControllerV5::isTallScreen() {
    return ui::Screen::mainScreen().currentModeSize() == QSizeF(640, 1136);
}

QString RecordRoomViewControllerV5::playImageName() {
    return isTallScreen() ? QStringLiteral("player_play") : QStringLiteral("player_play1");
}

QString RecordRoomViewControllerV5::pauseImageName() {
    return isTallScreen() ? QStringLiteral("player_pause") : QStringLiteral("player_pause1");
}

void RecordRoomViewControllerV5::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The opener's set-up: the accompaniment and the mode.
    const fnd::Value setup = screenSetup();
    // A song given through setSong() wins; the opener's dictionary is read only when there is
    // none.
    if (!song_ && setup.value("song").isDictionary()) {
        const fnd::Value s = setup.value("song");
        auto song = ModelFactory::make<Song>();
        song->fromDict(s);
        const QString file = s.QVMStringForKey("fileURL");
        if (!file.isEmpty())
            song->setFileURL(file.startsWith(QLatin1String("file:")) ? QUrl(file) : QUrl::fromLocalFile(file));
        // A song of the user's music folder is played straight from its file.
        const QString item = s.QVMStringForKey("ipodSongURL");
        if (!item.isEmpty())
            song->setIpodSongURL(QUrl(item));
        song_ = song;
    }
    // The key is tested first so that a set-up without it keeps the current value of
    // isVideoRecord_ and does not switch it to false.
    if (setup.contains("isVideoRecord"))
        isVideoRecord_ = setup.boolForKey("isVideoRecord");
    // From here on song_ is not null, which later uses such as song_->name() and song_->bzid()
    // rely on. Whether the song can be sung over is decided in viewDidAppear.
    if (!song_)
        song_ = ModelFactory::make<Song>();

    // Must come before the wiring below and before any handler runs, since they reach their
    // controls through nib_.
    nib_ = std::make_unique<RecordRoomNib>(view());
    // The window can take the screen's views away before the screen itself goes: from then on
    // nothing delayed, timed or observed may reach them.
    whenViewDestroyed([this] { viewWentAway(); });
    RecordRoomNib &n = *nib_;
    lyricView_ = n.m_lyricView;
    for (ui::Button *b : n.pageButtons())
        b->addTarget(this, &RecordRoomViewControllerV5::onButtonClick, ui::ControlEventTouchUpInside);
    n.m_soundEffectRestore->addTarget(this, &RecordRoomViewControllerV5::onButtonClick, ui::ControlEventTouchUpInside);
    n.m_soundEffectOver->addTarget(this, &RecordRoomViewControllerV5::onButtonClick, ui::ControlEventTouchUpInside);
    for (ui::Button *b : n.m_soundEffects)
        b->addTarget(this, &RecordRoomViewControllerV5::onSegmentChange, ui::ControlEventTouchUpInside);
    n.m_progressAccompany->addTarget(this, &RecordRoomViewControllerV5::OnSliderChange, ui::ControlEventValueChanged);
    n.m_progressVoice->addTarget(this, &RecordRoomViewControllerV5::OnSliderChange, ui::ControlEventValueChanged);
    n.playSliderView->addTarget(this, [this](ui::Control *c) { OnSliderChange(c); }, ui::ControlEventValueChanged);
    n.backButton->addTarget(this, &RecordRoomViewControllerV5::back, ui::ControlEventTouchUpInside);
    n.backButton2->addTarget(this, &RecordRoomViewControllerV5::back, ui::ControlEventTouchUpInside);
    n.feedBackButton->addTarget(this, &RecordRoomViewControllerV5::feedBackBUttonClicked, ui::ControlEventTouchUpInside);
    n.toneButton->addTarget(this, &RecordRoomViewControllerV5::showToneView, ui::ControlEventTouchUpInside);
    n.transformCameraButton->addTarget(this, [this](ui::Control *) { transformCamera(); }, ui::ControlEventTouchUpInside);
    n.coverFromMovieButton->addTarget(this, [this](ui::Control *) { getCaptureImage(); }, ui::ControlEventTouchUpInside);
    // In video mode this tap starts the count-down. viewDidAppear has only started the camera by
    // then, so the singer can get into position first.
    n.startVideoButton->addTarget(this, [this](ui::Control *) {
        showCountDown();
        nib_->startVideoRecordView->setHidden(true);
    }, ui::ControlEventTouchUpInside);

    // 1. Flags and mode.
    isLoaded_ = isStop_ = true;
    isBack_ = false;
    status_ = kRecording;
    initLyrics();
    initSliderWithStatus();
    updateViewWithStatus(kRecording);
    n.m_volumeView->setAlpha(0);
    layoutSongName();
    // The stored settings as stored; initToneSegment turns them into volumes.
    Session::sharedSession()->fillWithCache(SingingSettings::kCacheType, settings_);

    // The engine, on the file player, attached to the accompaniment; its statuses come on its
    // control queue and are handed to the main thread.
    if (!engine_)
        engine_ = std::make_unique<DareVizozu>(std::make_shared<HostSession>(Session::sharedSession()), 4.0f, -1, 0);
    engine_->attachSong(HostSong::engineSong(song_.get()));
    // The engine's callback and the blocks it queues can run after the screen is gone. The guarded
    // pointer turns null at that moment, and they test it before calling in.
    QPointer<RecordRoomViewControllerV5> self(this);
    // Each change is handled with the status it announced: read later, two quick changes would be
    // handled twice as the last one.
    engine_->getObserver()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &c) {
        const int status = int(c.newValue.toInt64(-1));
        fnd::mainAsync([self, status] {
            if (self)
                self->doPlayerObserver(status);
        });
    }, engine_.get());
    initToneSegment();

    // Headphone hint.
    if (!hasHeadset()) {
        ui::View *tips = n.m_tipsView;
        // The hint slides by exactly its own height. The completion then hands over to
        // removeTipsView(), which slides it back and takes it out of the view tree.
        ui::View::animate(0.5, [tips] { tips->setTransform(ui::translation(0, tips->height())); }, [self](bool) {
            if (self)
                self->removeTipsView();
        });
    }
    isToneViewHasShown_ = false;
    addGesture();
    storeSettings();

    if (isTallScreen()) {
        ui::View *holder = n.iphone5View->superview();
        holder->setFrame(QRectF(0, 360, holder->width(), holder->height()));
        // Mirrors the view top to bottom; its width and its height stay as they are.
        n.iphone5View->setTransform(QTransform::fromScale(1, -1));
        holder->setHidden(false);
    }
    Analytics::event(QStringLiteral("recordSong"), fnd::Value{{"label", song_->name()}});

    if (isVideoRecord_) {
        // A maker is allowed to return null, and the plain path then takes its place. After this
        // block video_ is set whenever isVideoRecord_ is true, which viewDidAppear, closeGL() and
        // others rely on when they test the flag alone.
        video_ = videoPathMaker() ? videoPathMaker()() : std::make_unique<RecordVideoPath>();
        if (!video_)
            video_ = std::make_unique<RecordVideoPath>();
        // Without a count-down until the start button is tapped, the digits and their backdrop
        // must not cover the camera picture.
        n.m_321ImageViewBackground->setHidden(true);
        n.m_321ImageView->setHidden(true);
        video_->setUp(this);
    } else {
        n.videoRecordView->setHidden(true);
        n.startVideoRecordView->setHidden(true);
    }
    auto &center = fnd::NotificationCenter::defaultCenter();
    // These blocks capture the bare this pointer. That holds because both viewWentAway() and the
    // destructor remove the observer from the notification center.
    center.addObserver(this, QStringLiteral("UIApplicationDidEnterBackgroundNotification"),
                       [this](const fnd::Notification &) { closeGL(); });
    center.addObserver(this, QStringLiteral("UIApplicationDidBecomeActiveNotification"),
                       [this](const fnd::Notification &) { openGL(); });
}

void RecordRoomViewControllerV5::layoutSongName() { setup_->layoutSongName(); }

void RecordRoomViewControllerV5::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (ui::NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true);
    common::hideTabBar(this, true);
    isTongViewShow(false);
    // isStop_ tells whether the engine was stopped when the screen was last covered. When
    // backViewGesture() has cleared it, playback goes on under the covering screen, so the play
    // button's image and the shared player are left alone here.
    if (isStop_) {
        setButtonImage(1, false);
        // Back from a pushed screen (share, the work's page), the shared player may have started.
        stopSharedPlayer();
    }
    UIAsyncImageView *cover = nib_->albumImageView;
    // The picture held in albumImage_ survives a return to this screen; without one, the default
    // cover that fits the screen's height is shown.
    if (!albumImage_.isNull())
        cover->setImage(ui::Image(albumImage_, 2.0));
    else
        cover->setImage(ui::Image::named(isTallScreen() ? QStringLiteral("album_moren_iphone5.jpg")
                                                        : QStringLiteral("album_moren_iphone4.jpg")));
    cover->enableHighlight(false);
    cover->setImageLoadStype(1024);
    createWebLyric();
}

void RecordRoomViewControllerV5::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    isLoaded_ = true;
    // The screen also appears again when one pushed over it goes away. In preview or another later
    // mode this return keeps a new count-down from starting over a finished take.
    if (status_ != kRecording)
        return;
    if (!accompanimentUsable()) {
        // A missing, empty or damaged accompaniment cannot be sung over: say so and leave.
        recordToast(QStringLiteral("伴奏文件无法播放，请重新下载"));
        QPointer<RecordRoomViewControllerV5> self(this);
        // The zero delay puts the pop after this callback has returned, so the navigation stack is
        // not changed while it is still reporting the appearance.
        fnd::afterDelay(this, 0, [self] {
            if (self)
                self->popNow();
        });
        return;
    }
    ImageCache::sharedImageCache().clearMemory();
    nib_->recordButton->setEnabled(false);
    // The length is cut to whole seconds: an accompaniment of 245.8 seconds shows "-04:05".
    nib_->m_timeLabelLeft->setText(timeLeftText(int(length(0))));
    nib_->m_timeLabelEscaped->setText(QStringLiteral("00:00"));
    QPointer<RecordRoomViewControllerV5> self(this);
    // The singer may take any time to answer the permission question, so the block first checks
    // that the screen still exists and still has its view loaded.
    DeviceAccess::accessMicphontFinishedBlock([self](bool granted) {
        if (!self || !self->isViewLoaded())
            return;
        if (!granted) {
            auto *alert = new ui::AlertView(QString(),
                                            QStringLiteral("您没有授权访问麦克风，不能演唱。您可以在 设置➔隐私➔麦克风 里面修改访问权限"),
                                            self.data(), QStringLiteral("知道了"));
            // This tag makes clickedButtonAtIndex() call popNow(): without a microphone the
            // alert's single button leads out of the screen.
            alert->setTag(kAlertMicrophone);
            alert->show();
        } else if (self->isVideoRecord_) {
            self->video_->startRecordingMovie();
        } else {
            self->showCountDown();
        }
    });
}

void RecordRoomViewControllerV5::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // Being covered stops the engine only while isStop_ is true. backViewGesture() clears the flag
    // before opening the cover menu so that the preview can go on; the share button sets it again.
    if (isStop_) {
        if (engine_)
            engine_->stop();
        isLoaded_ = false;
    }
}

// Silence and songs from the user's music library are accepted without measuring anything. Any
// other accompaniment must have a file whose audio length is above zero.
bool RecordRoomViewControllerV5::accompanimentUsable() const {
    const std::shared_ptr<EngineSong> s = HostSong::engineSong(song_.get());
    if (!s)
        return false;
    if (s->isSilence() || !s->ipodSongURL.empty())
        return true;
    return WorkNaming::audioLength(QString::fromStdString(s->fileURL)) > 0;
}

// ---- engine readings ----

int RecordRoomViewControllerV5::playerStatus() const {
    return engine_ && engine_->playerDelegate() ? engine_->playerDelegate()->status() : 0;
}

double RecordRoomViewControllerV5::currentTime() const {
    // Without an engine or player the answer is 0. manageAlertView() counts 0 as a time to ask
    // about, since only a negative time makes it return false.
    return engine_ && engine_->playerDelegate() ? engine_->playerDelegate()->currentTime() : 0;
}

double RecordRoomViewControllerV5::length(int source) const {
    return engine_ && engine_->playerDelegate() ? engine_->playerDelegate()->getDuration(unsigned(source)) : 0;
}

void RecordRoomViewControllerV5::logEvent(const QString &event, const QString &describe) {
    SVTallyxLog::mcEvent(3, event, fnd::Value(describe));
}

// ---- count-down ----

bool RecordRoomViewControllerV5::isCountingDown() const { return countDownRunning_; }

void RecordRoomViewControllerV5::showCountDown() { states_->showCountDown(); }

void RecordRoomViewControllerV5::hidden321ImageViews(const QString &delay) { states_->hidden321ImageViews(delay); }

void RecordRoomViewControllerV5::beginRecord(int delay) { states_->beginRecord(delay); }

void RecordRoomViewControllerV5::recordRecordView(int delay) { states_->recordRecordView(delay); }

// ---- engine statuses ----

void RecordRoomViewControllerV5::doPlayerObserver(int status) { states_->doPlayerObserver(status); }

// ---- schedule timer ----

bool RecordRoomViewControllerV5::isScheduleTimerRunning() { return scheduleSlot() != nullptr; }

void RecordRoomViewControllerV5::startScheduleTimer() {
    // Starting twice keeps the first timer, so updateSchedule() is not driven by two timers at
    // once.
    if (scheduleSlot())
        return;
    auto *timer = new fnd::Timer;
    timer->start(this, kTick, true, [this] { updateSchedule(); });
    scheduleSlot() = timer;
}

void RecordRoomViewControllerV5::stopScheduleTimer() {
    // The slot is emptied before the timer is invalidated and deleted. A second call then finds
    // null and does nothing, which lets the several ways of ending a take call this without
    // checking.
    fnd::Timer *timer = scheduleSlot();
    scheduleSlot() = nullptr;
    if (timer) {
        timer->invalidate();
        delete timer;
    }
}

void RecordRoomViewControllerV5::updateSchedule() { states_->updateSchedule(); }

// ---- pages and the lyric panel ----

void RecordRoomViewControllerV5::setButtonImage(int which, bool pause) { states_->setButtonImage(which, pause); }

void RecordRoomViewControllerV5::updateViewWithStatus(int mode) { states_->updateViewWithStatus(mode); }

ui::View *RecordRoomViewControllerV5::pageOfMode() const { return states_->pageOfMode(); }

void RecordRoomViewControllerV5::transformToPlayView(int mode) { states_->transformToPlayView(mode); }

void RecordRoomViewControllerV5::hiddenLyricViews(bool hide) { states_->hiddenLyricViews(hide); }

void RecordRoomViewControllerV5::hiddenLyricViews(bool hide, bool stop) { states_->hiddenLyricViews(hide, stop); }

void RecordRoomViewControllerV5::initSliderWithStatus() { states_->initSliderWithStatus(); }

// ---- lyrics ----

void RecordRoomViewControllerV5::initLyrics() { setup_->initLyrics(); }

void RecordRoomViewControllerV5::loadLyric(const QString &url) { setup_->loadLyric(url); }

void RecordRoomViewControllerV5::createWebLyric() { setup_->createWebLyric(); }

void RecordRoomViewControllerV5::handleUserTapAction(ui::GestureRecognizer *) {
    // The panel and the web lyric each flip their own hidden flag. If one is visible and the other
    // hidden, a tap swaps them; if both are in the same state, they stay together.
    if (ui::View *panel = nib_->m_lyricView->superview())
        panel->setHidden(!panel->isHidden());
    if (lyricWeb_)
        lyricWeb_->setHidden(!lyricWeb_->isHidden());
}

// The cast picks the gesture overload, as a bare nullptr would fit both. Passing null is fine
// because that overload does not use its argument.
void RecordRoomViewControllerV5::handleUserTapAction(wholePageLyricView *) { handleUserTapAction(static_cast<ui::GestureRecognizer *>(nullptr)); }

void RecordRoomViewControllerV5::onUIEventSeek(QObject *, double) { appLog(QStringLiteral("onUIEventSeek")); }

// ---- small helpers of the page ----

bool RecordRoomViewControllerV5::hasHeadset() const {
    const QString route = QString::fromStdString(media::AudioSession::shared().currentRouteName());
    // An unknown route counts as no headset, so viewDidLoad shows the headphone hint in that case
    // too.
    if (route.isEmpty()) {
        appLog(QStringLiteral("AudioRoute: SILENT, do nothing!"));
        return false;
    }
    appLog(QStringLiteral("AudioRoute: %1").arg(route));
    // A case-sensitive search for part of the name: "Headphones" and "HeadsetInOut" both match,
    // "Speaker" does not.
    return route.contains(QLatin1String("Headphone")) || route.contains(QLatin1String("Headset"));
}

void RecordRoomViewControllerV5::removeTipsView() {
    // The view can be destroyed while the animation is still waiting or running, so both blocks
    // test a guarded pointer.
    QPointer<ui::View> tips(nib_->m_tipsView);
    if (!tips)
        return;
    ui::View::animate(0.5, 2.0, 0, [tips] {
        if (tips)
            tips->setTransform(QTransform());
    }, [tips](bool) {
        if (tips)
            tips->removeFromSuperview();
    });
}

ProgressBox *RecordRoomViewControllerV5::HUD() const { return hud_; }

void RecordRoomViewControllerV5::showWithGradient() {
    // The box is built on first use and then reused; hideHUD() merely hides it.
    if (!hud_) {
        hud_ = new ProgressBox(view());
        hud_->setDimBackground(true);
        view()->addSubview(hud_);   // owned by the view from here on
    }
    // Over everything the screen shows, so it takes the touches while the work runs.
    hud_->setFrame(view()->bounds());
    // Repeated at each showing, because views added since the last time would otherwise lie above
    // the box and take the touches.
    view()->bringSubviewToFront(hud_);
    hud_->setHidden(false);
    hud_->show(true);
}

void RecordRoomViewControllerV5::hideHUD() {
    if (hud_)
        hud_->setHidden(true);
}

// Called when the app goes to the background. The engine is paused only if it is really recording,
// so a count-down or an already paused take is left as it is; in video mode the movie is stopped
// in either case.
void RecordRoomViewControllerV5::closeGL() {
    if (status_ != kRecording || !engine_)
        return;
    if (playerStatus() == PlayerProtocol::kRecording)
        engine_->pause();
    if (isVideoRecord_)
        video_->stopRecordingMovie();
}

// Called when the app is active again. In preview the picture is moved to the engine's current
// time so that it matches the sound. In recording mode only the movie is started again; nothing
// here resumes a take that closeGL() paused.
void RecordRoomViewControllerV5::openGL() {
    if (status_ == kPreview) {
        if (isVideoRecord_)
            video_->previewPlayAt(currentTime());
    } else if (status_ == kRecording && isVideoRecord_) {
        video_->startRecordingMovie();
    }
}

void RecordRoomViewControllerV5::addGesture() {
    RecordRoomNib &n = *nib_;
    for (ui::View *v : std::initializer_list<ui::View *>{n.albumImageView, n.m_recordBackImageView, n.m_volumeBackView}) {
        v->setUserInteractionEnabled(true);
        // A gesture recognizer serves one view, so each of the three gets its own; they share the
        // same handler.
        v->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { backViewGesture(); }));
    }
}

void RecordRoomViewControllerV5::popNow() {
    // Leaving is answered by every "stopped" the engine announces, and the screen going away
    // stops the engine once more: the screen pops itself once, never the screen it came from.
    ui::NavigationController *nav = navigationController();
    // This test must stay ahead of discardTake(). Once the screen has been popped it is no longer
    // on top, and a late call then returns without deleting files.
    if (!nav || nav->topViewController() != this)
        return;
    // The screen leaves by its own hand (放弃, or the leave alert mid-take): the engine has
    // stopped writing, and a take nobody kept is not left behind in the product folder.
    discardTake();
    common::popView(this);
}

void RecordRoomViewControllerV5::discardTake() {
    QStringList files;
    // The engine's own mix file is listed whenever it has a path. The work's file is listed only
    // while takeKept_ is false, so a work the singer kept stays on disk.
    if (const std::shared_ptr<EngineSong> mix = engine_ ? engine_->mixer() : nullptr; mix && !mix->fileURL.empty())
        files << QString::fromStdString(mix->fileURL);
    if (work_ && !takeKept_)
        files << work_->filePath();
    WorkNaming::discardTake(files);
}

void RecordRoomViewControllerV5::storeSettings() { settings_.store(Session::sharedSession()); }

// ---- singing settings ----

void RecordRoomViewControllerV5::initToneSegment() { setup_->initToneSegment(); }

void RecordRoomViewControllerV5::resetSoundEffect() { setup_->resetSoundEffect(); }

void RecordRoomViewControllerV5::onSegmentChange(ui::Control *button) { setup_->onSegmentChange(button); }

void RecordRoomViewControllerV5::OnSliderChange(ui::Control *slider) { setup_->OnSliderChange(slider); }

void RecordRoomViewControllerV5::isTongViewShow(bool show) { setup_->isTongViewShow(show); }

void RecordRoomViewControllerV5::showToneView() { setup_->showToneView(); }

void RecordRoomViewControllerV5::VolumeViewGesture() { isTongViewShow(false); }

// ---- finishing a work ----

QString RecordRoomViewControllerV5::workRefusal() const { return finisher_->workRefusal(); }

bool RecordRoomViewControllerV5::renameSong() { return finisher_->renameSong(); }

void RecordRoomViewControllerV5::uninstallTips(const QString &text) { recordToast(text); }

void RecordRoomViewControllerV5::showShareView() { finisher_->showShareView(); }

void RecordRoomViewControllerV5::clickAction(ui::Control *item) { finisher_->clickAction(item); }

void RecordRoomViewControllerV5::actionMenu() { finisher_->actionMenu(); }

void RecordRoomViewControllerV5::transformCamera() {
    if (isVideoRecord_ && video_)
        video_->transformCamera();
}

ui::ImageView *RecordRoomViewControllerV5::tipsImageView() const { return tipsImageView_; }

void RecordRoomViewControllerV5::getCaptureImage() { finisher_->getCaptureImage(); }

void RecordRoomViewControllerV5::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) { finisher_->didFinishPickingMediaWithInfo(picker, info); }

// ---- controls ----

bool RecordRoomViewControllerV5::manageAlertView() const { return currentTime() >= 0; }

// The confirming button has index 0 and the cancel button comes after it. clickedButtonAtIndex()
// acts on index 0 alone, so reordering the buttons would turn a cancel into a lost take.
void RecordRoomViewControllerV5::showPopAlertView() {
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("温馨提示，您确定要放弃录制的歌曲并退出吗！"), this,
                                    QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(kAlertLeave);
    alert->show();
}

void RecordRoomViewControllerV5::showRecordAlertView() {
    auto *alert = new ui::AlertView(QStringLiteral("提醒"), QStringLiteral("温馨提示，您确定要放弃录制的歌曲并重新录制吗！"), this,
                                    QStringLiteral("确定"), {QStringLiteral("取消")});
    alert->setTag(kAlertRetry);
    alert->show();
}

void RecordRoomViewControllerV5::progressViewShow() {
    ui::View *bar = nib_->recordSliderView;
    ui::View::animate(0.7, [bar] { bar->setAlpha(1); });
}

void RecordRoomViewControllerV5::onButtonClick(ui::Control *sender) {
    if (!sender || !engine_)
        return;
    RecordRoomNib &n = *nib_;
    // These two buttons are recognised by pointer before the switch, so their tags play no part
    // here.
    if (sender == n.m_soundEffectRestore) {
        resetSoundEffect();
        logEvent(QStringLiteral("reset_click"), QStringLiteral("recordView_resetEffect"));
        return;
    }
    if (sender == n.m_soundEffectOver) {
        isTongViewShow(false);
        return;
    }
    // Read once before the switch, so the decisions below rest on the engine's status at the
    // moment of the tap and not on one that stop() has already changed.
    const int s = playerStatus();
    switch (sender->tag()) {
    case RecordRoomNib::kRetry:
        if (countDownRunning_)
            return;
        status_ = kRecording;
        // With a time of 0 or more the singer is asked first, and reRecord() does the work after a
        // yes. The steps below serve the case of a negative time, where nothing has to be
        // confirmed.
        if (manageAlertView()) {
            showRecordAlertView();
            return;
        }
        if (s != PlayerProtocol::kIdle)
            engine_->stop();
        n.m_lyricView->setSchedule(0);
        stopScheduleTimer();
        logEvent(QStringLiteral("retry"), QStringLiteral("RecordRoom"));
        break;
    case RecordRoomNib::kFinish:
        // Only a recording that has begun can be finished. A second tap is ignored as well, since
        // the first has already moved status_ to kFinishing.
        if (s == PlayerProtocol::kIdle || status_ != kRecording)
            return;
        n.m_lyricView->setSchedule(0);
        progressViewShow();
        // The mode and the flag are set before stop(), so the "stopped" that comes back is met as
        // the end of a finished take and not as a restart or a leave.
        status_ = kFinishing;
        finishing_ = true;
        engine_->stop();
        stopScheduleTimer();
        showWithGradient();
        logEvent(QStringLiteral("finish"), QStringLiteral("recordView_finishRecord"));
        break;
    case RecordRoomNib::kPause:
        // A take that waited for the window (its count-down, or a restart's stop, ended while
        // the app was not in front) begins here, whether the engine is new or stopped.
        if (enterBackWhenCountDown_) {
            // Cleared before the take begins, so the next tap on this button is an ordinary pause.
            enterBackWhenCountDown_ = false;
            beginRecord(0);
        } else if (s == PlayerProtocol::kStopped) {
            // After the preview has run out or been stopped, the button plays it again, with the
            // picture from 0. In other modes a stopped engine makes the tap do nothing, and the
            // return skips the pause event.
            if (status_ == kPreview) {
                engine_->preview();
                if (isVideoRecord_)
                    video_->previewPlayAt(0);
                logEvent(QStringLiteral("preview"), QStringLiteral("recordView_preview"));
            }
            return;
        } else {
            engine_->pause();
            if (status_ == kPreview && isVideoRecord_)
                video_->previewPause();
        }
        logEvent(QStringLiteral("pause_click"), QStringLiteral("recordView_pauseClick"));
        break;
    case RecordRoomNib::kSave: {
        // A non-empty text is the reason the work cannot be saved. It is shown to the singer, and
        // the take is left untouched.
        const QString refusal = workRefusal();
        if (!refusal.isEmpty()) {
            uninstallTips(refusal);
            return;
        }
        logEvent(QStringLiteral("save"), QStringLiteral("RecordRoom"));
        // If the rename fails, neither the success toast nor stop() follows, so the screen stays
        // as it was and the singer can try again.
        if (!renameSong())
            return;
        uninstallTips(localized("Save success"));
        engine_->stop();
        runAction();
        logEvent(QStringLiteral("save_click"), QStringLiteral("recordView_saveClick"));
        break;
    }
    case RecordRoomNib::kShare:
        // With the flag set, viewWillDisappear stops the engine when the share screen covers this
        // one, and viewWillAppear resets the play button on return.
        isStop_ = true;
        n.m_lyricView->setSchedule(0);
        showShareView();
        break;
    default:
        break;
    }
}

void RecordRoomViewControllerV5::back() {
    // A finished take gets a choice of redo, discard or cancel; a running one gets a plain
    // question. While the work is being finished, or the screen is already leaving, neither branch
    // applies and the button does nothing.
    if (status_ == kPreview) {
        auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("重录"), {QStringLiteral("放弃")});
        sheet->setTag(kSheetBack);
        sheet->showInView(view());
    } else if (status_ == kRecording) {
        if (manageAlertView())
            showPopAlertView();
        else
            popRecordView();
    }
}

void RecordRoomViewControllerV5::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    const int tag = alert ? alert->tag() : 0;
    if (tag == kAlertLeave || tag == kAlertRetry) {
        isTongViewShow(false);
        if (buttonIndex != 0) {
            appLog(QStringLiteral("cancel cancel cancel cancel"));
            return;
        }
        if (tag == kAlertLeave)
            popRecordView();
        else
            reRecord();
    } else if (tag == kAlertMicrophone) {
        popNow();
    }
}

// Clears away the old take and stops the engine, but does not start the new one. That is left to
// the handling of the "stopped" status, which is why the progress box is put up first to hold off
// touches.
void RecordRoomViewControllerV5::reRecord() {
    RecordRoomNib &n = *nib_;
    logEvent(QStringLiteral("record"), QStringLiteral("Houqi_record"));
    showWithGradient();
    n.m_lyricView->setSchedule(0);
    engine_->stop();
    n.m_timeLabelEscaped->setText(QStringLiteral("00:00"));
    n.m_timeLabelLeft->setText(timeLeftText(int(length(0))));
    stopScheduleTimer();
    isPauseNow_ = false;
    // A start still waiting from the take being thrown away must not start (or stop) the next.
    fnd::cancelPrevious(this, QString::fromLatin1(kTagRecord));
    if (status_ == kPreview) {
        if (isVideoRecord_)
            video_->stopPreviewVideo();
        n.playSliderView->removeAllFlags();
        // Although stop() was called earlier, its status is handed over through mainAsync and so
        // handled after this method returns. By then the mode is kRecording again and the page has
        // changed with it.
        status_ = kRecording;
        hiddenLyricViews(true);
        transformToPlayView(kRecording);
    }
}

void RecordRoomViewControllerV5::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    const int tag = sheet ? sheet->tag() : 0;
    if (tag == kSheetBack) {
        // Index 0 is the redo button, which still asks for confirmation. Index 1 is discard and
        // leaves at once, the sheet itself having been the question.
        if (buttonIndex == 0)
            showRecordAlertView();
        else if (buttonIndex == 1)
            popRecordView();
    } else if (tag == kSheetFeedback) {
        appLog(QString::asprintf("actionSheet tag%d clicked %d", tag, buttonIndex));
        if (!feedBack_)
            feedBack_ = new FeedBack(this);
        feedBack_->bzid = song_->bzid();
        QPointer<RecordRoomViewControllerV5> self(this);
        // The thank-you toast is scheduled before the choice is examined. Indexes 0 to 2 are the
        // three complaints and let it appear a second later; any other index, such as cancel,
        // withdraws it by its tag. It does not wait for the report's outcome.
        fnd::afterDelay(this, 1.0, [self] {
            if (self)
                self->feedbackToast();
        }, QString::fromLatin1(kTagFeedbackToast));
        if (buttonIndex >= 0 && buttonIndex <= 2)
            feedBack_->reportIssue(buttonIndex);
        else
            fnd::cancelPrevious(this, QString::fromLatin1(kTagFeedbackToast));
        ui::View *icon = nib_->feedBackImageView;
        // Undoes the half turn that feedBackBUttonClicked() gave the icon when the sheet opened.
        icon->setTransform(QTransform());
    } else if (tag == kSheetCover) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
    }
}

void RecordRoomViewControllerV5::feedBackBUttonClicked() {
    isTongViewShow(false);
    showFeedbackActionSheet();
    ui::View *icon = nib_->feedBackImageView;
    ui::View::animate(0.5, [icon] { icon->setTransform(ui::rotation(M_PI)); });
}

void RecordRoomViewControllerV5::showFeedbackActionSheet() {
    auto *sheet = new ui::ActionSheet(QString(), this, localized("Cancel"), localized("Feedback Quality Of Accompany"),
                                      {localized("Feedback Error Of lyric"), localized("Feedback Error Of Rhythm")});
    sheet->setTag(kSheetFeedback);
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    // The key window is preferred so that the sheet is laid over the whole window; the screen's
    // own view serves when there is none.
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void RecordRoomViewControllerV5::feedbackToast() { uninstallTips(localized("Feedback Success")); }

void RecordRoomViewControllerV5::backViewGesture() {
    if (status_ == kRecording) {
        // Noted before showToneView() runs, because that call can change the flag. The event is
        // then logged for taps that open the panel and not for those that close it.
        const bool opening = !isToneViewHasShown_;
        showToneView();
        if (opening)
            logEvent(QStringLiteral("back_click"), QStringLiteral("recordView_showToneView"));
        return;
    }
    // Cleared so that a screen opened from the cover menu does not make viewWillDisappear stop the
    // preview.
    isStop_ = false;
    if (isToneViewHasShown_) {
        isTongViewShow(false);
        return;
    }
    actionMenu();
    logEvent(QStringLiteral("changeAlbum_click"), QStringLiteral("recordView_changeAlbum_click"));
}

void RecordRoomViewControllerV5::popRecordView() {
    // During the count-down there is no take whose stop has to be awaited, so the pending
    // count-down steps are cancelled and the screen pops directly.
    if (countDownRunning_) {
        fnd::cancelPrevious(this, QString::fromLatin1(kTagCountDown));
        countDownRunning_ = false;
        popNow();
        return;
    }
    isBack_ = true;
    // This check has to come before status_ becomes kLeaving below; afterwards a running preview
    // video would no longer be recognised.
    if (isVideoRecord_ && status_ == kPreview)
        video_->stopPreviewVideo();
    stopScheduleTimer();
    // Set before stop(), because this path does not pop the screen itself: the pop follows from
    // handling the engine's "stopped", which must find the leaving mode.
    status_ = kLeaving;
    if (isVideoRecord_ && video_->hasWriter())
        video_->stopVideoRecord(true);
    engine_->stop();
    storeSettings();
}
