#include "RecordRoomViewControllerV5.h"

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

const char *const kTagCountDown = "hidden321";
const char *const kTagRecord = "record";
const char *const kTagToneClose = "toneClose";
const char *const kTagFeedbackToast = "feedbackToast";
const char *const kTagTips = "tips";

fnd::Timer *&scheduleSlot() {
    static fnd::Timer *slot = nullptr;
    return slot;
}

std::function<std::unique_ptr<RecordVideoPath>()> &videoPathMaker() {
    static std::function<std::unique_ptr<RecordVideoPath>()> maker;
    return maker;
}

// Whole seconds as "%02d:%02d" (minutes, seconds).
QString clockText(int seconds) {
    if (seconds < 0)
        seconds = 0;
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

// The texts behind the app's localized keys.
QString localized(const char *key) {
    const QString k = QString::fromLatin1(key);
    if (k == QLatin1String("Save success")) return QStringLiteral("保存成功，可在“我的作品”中上传");
    if (k == QLatin1String("Feedback Success")) return QStringLiteral("感谢您的反馈，我们会尽快处理");
    if (k == QLatin1String("Cancel")) return QStringLiteral("取消");
    if (k == QLatin1String("Feedback Quality Of Accompany")) return QStringLiteral("伴奏质量差");
    if (k == QLatin1String("Feedback Error Of lyric")) return QStringLiteral("歌词有错误");
    if (k == QLatin1String("Feedback Error Of Rhythm")) return QStringLiteral("歌词节奏不准");
    return k;
}

void recordToast(const QString &text) {
    if (iVelum *t = iVelum::makeText(text))
        t->show();
}

// A work playing in the shared player would sing over the take.
void stopSharedPlayer() {
    if (KPlayer::exists())
        KPlayer::defaultPlayer()->stop();
}

}  // namespace

// The SNS hub answers through the shell's hook ("weixin", "qq").
std::function<bool(const QString &client)> RecordRoomViewControllerV5::isClientInstalled = [](const QString &client) {
    return ScreenFactory::isAppInstalled(client == QLatin1String("WeChat") ? QStringLiteral("weixin") : QStringLiteral("qq"));
};

RecordRoomViewControllerV5::RecordRoomViewControllerV5(QObject *parent) : KBaseViewController(parent) {
    stopSharedPlayer();
}

RecordRoomViewControllerV5::~RecordRoomViewControllerV5() {
    if (auto *lyric = qobject_cast<LyricScrollView *>(lyricView_.data())) {
        lyric->cancelLoad();
        lyric->setDelegate(nullptr);
    }
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    fnd::cancelPrevious(this);
    if (engine_ && engine_->getObserver())
        engine_->getObserver()->removeObserver(this);
    stopScheduleTimer();
    delete menuBar_.data();
    engine_.reset();
    video_.reset();
}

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

void RecordRoomViewControllerV5::setEngine(std::unique_ptr<DareVizozu> engine) { engine_ = std::move(engine); }

void RecordRoomViewControllerV5::setVideoPathMaker(std::function<std::unique_ptr<RecordVideoPath>()> maker) {
    videoPathMaker() = std::move(maker);
}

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
    if (setup.contains("isVideoRecord"))
        isVideoRecord_ = setup.boolForKey("isVideoRecord");
    if (!song_)
        song_ = ModelFactory::make<Song>();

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
    QPointer<RecordRoomViewControllerV5> self(this);
    engine_->getObserver()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &) {
        fnd::mainAsync([self] {
            if (self)
                self->doPlayerObserver();
        });
    }, engine_.get());
    initToneSegment();

    // Headphone hint.
    if (!hasHeadset()) {
        ui::View *tips = n.m_tipsView;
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
        n.iphone5View->setTransform(QTransform::fromScale(1, -1));
        holder->setHidden(false);
    }
    Analytics::event(QStringLiteral("recordSong"), fnd::Value{{"label", song_->name()}});

    if (isVideoRecord_) {
        video_ = videoPathMaker() ? videoPathMaker()() : std::make_unique<RecordVideoPath>();
        if (!video_)
            video_ = std::make_unique<RecordVideoPath>();
        n.m_321ImageViewBackground->setHidden(true);
        n.m_321ImageView->setHidden(true);
        video_->setUp(this);
    } else {
        n.videoRecordView->setHidden(true);
        n.startVideoRecordView->setHidden(true);
    }
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("UIApplicationDidEnterBackgroundNotification"),
                       [this](const fnd::Notification &) { closeGL(); });
    center.addObserver(this, QStringLiteral("UIApplicationDidBecomeActiveNotification"),
                       [this](const fnd::Notification &) { openGL(); });
}

void RecordRoomViewControllerV5::layoutSongName() {
    RecordRoomNib &n = *nib_;
    const QString name = song_->songName();
    n.songNameLabel->setText(name);
    n.songNameLabel2->setText(name);
    const double width = std::min(182.0, std::ceil(QFontMetricsF(n.songNameLabel->font().qfont()).horizontalAdvance(name)));
    const double half = (width - n.songNameLabel->width()) / 2;
    for (ui::Label *l : {n.songNameLabel, n.songNameLabel2}) {
        const QRectF f = l->frame();
        l->setFrame(QRectF(f.x() - half, f.y(), width, f.height()));
    }
    const QRectF icon = n.feedBackImageView->frame();
    n.feedBackImageView->setFrame(icon.translated(half, 0));
}

void RecordRoomViewControllerV5::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    if (ui::NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(true);
    common::hideTabBar(this, true);
    isTongViewShow(false);
    if (isStop_) {
        setButtonImage(1, false);
        // Back from a pushed screen (share, the work's page), the shared player may have started.
        stopSharedPlayer();
    }
    UIAsyncImageView *cover = nib_->albumImageView;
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
    if (status_ != kRecording)
        return;
    if (!accompanimentUsable()) {
        // A missing, empty or damaged accompaniment cannot be sung over: say so and leave.
        recordToast(QStringLiteral("伴奏文件无法播放，请重新下载"));
        QPointer<RecordRoomViewControllerV5> self(this);
        fnd::afterDelay(this, 0, [self] {
            if (self)
                self->popNow();
        });
        return;
    }
    ImageCache::sharedImageCache().clearMemory();
    nib_->recordButton->setEnabled(false);
    nib_->m_timeLabelLeft->setText(QStringLiteral("-") + clockText(int(length(0))));
    nib_->m_timeLabelEscaped->setText(QStringLiteral("00:00"));
    QPointer<RecordRoomViewControllerV5> self(this);
    DeviceAccess::accessMicphontFinishedBlock([self](bool granted) {
        if (!self || !self->isViewLoaded())
            return;
        if (!granted) {
            auto *alert = new ui::AlertView(QString(),
                                            QStringLiteral("您没有授权访问麦克风，不能演唱。您可以在 设置➔隐私➔麦克风 里面修改访问权限"),
                                            self.data(), QStringLiteral("知道了"));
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
    if (isStop_) {
        if (engine_)
            engine_->stop();
        isLoaded_ = false;
    }
}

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

void RecordRoomViewControllerV5::showCountDown() {
    RecordRoomNib &n = *nib_;
    countDownRunning_ = true;
    n.m_321ImageViewBackground->setHidden(false);
    n.m_321ImageView->setHidden(false);
    // One picture a second, on the app's scheduler, then recording begins.
    static const char *const frames[] = {"DareVizozu_time_3", "DareVizozu_time_2", "DareVizozu_time_1"};
    n.m_321ImageView->setImage(ui::Image::named(QString::fromLatin1(frames[0])));
    QPointer<RecordRoomViewControllerV5> self(this);
    for (int i = 1; i < 3; ++i) {
        fnd::afterDelay(this, kCountDown * i / 3, [self, i] {
            if (self && self->isViewLoaded())
                self->nib_->m_321ImageView->setImage(ui::Image::named(QString::fromLatin1(frames[i])));
        }, QString::fromLatin1(kTagCountDown));
    }
    fnd::afterDelay(this, kCountDown, [self] {
        if (self && self->isViewLoaded())
            self->hidden321ImageViews(QStringLiteral("0"));
    }, QString::fromLatin1(kTagCountDown));
}

void RecordRoomViewControllerV5::hidden321ImageViews(const QString &delay) {
    RecordRoomNib &n = *nib_;
    countDownRunning_ = false;
    fnd::cancelPrevious(this, QString::fromLatin1(kTagCountDown));
    n.recordButton->setEnabled(true);
    n.m_321ImageViewBackground->setHidden(true);
    n.m_321ImageView->setHidden(true);
    hiddenLyricViews(false);
    beginRecord(delay.toInt());
}

void RecordRoomViewControllerV5::beginRecord(int delay) {
    if (!isLoaded_)
        return;
    if (ui::Application::sharedApplication()->applicationState() == ui::Application::Active) {
        status_ = kRecording;
        recordRecordView(delay);
    } else {
        enterBackWhenCountDown_ = true;
    }
}

void RecordRoomViewControllerV5::recordRecordView(int delay) {
    updateViewWithStatus(status_);
    if (isVideoRecord_)
        video_->startVideoRecord();
    // A new take: the previous take's work (queued or not) is no longer this screen's.
    work_.reset();
    mixerUid_.clear();
    deviceErrorShown_ = false;
    if (delay <= 0) {
        engine_->record();
    } else {
        QPointer<RecordRoomViewControllerV5> self(this);
        fnd::afterDelay(this, delay, [self] {
            if (self)
                self->engine_->record();
        }, QString::fromLatin1(kTagRecord));
    }
    isPauseNow_ = false;
    logEvent(QStringLiteral("startRecord"), nib_->m_timeLabelEscaped->text());
    if (isVideoRecord_ && delay >= 1)
        showWithGradient();
}

// ---- engine statuses ----

void RecordRoomViewControllerV5::doPlayerObserver() {
    if (!engine_ || !nib_)
        return;
    const int s = playerStatus();
    appLog(QString::asprintf("player observer status %d", s));
    reportEngineErrors();
    RecordRoomNib &n = *nib_;
    switch (s) {
    case PlayerProtocol::kPlaying: {
        if (lyricWeb_ && lyricWeb_->superview() != n.uploadView) {
            lyricWeb_->removeFromSuperview();
            n.uploadView->addSubview(lyricWeb_);
        }
        startScheduleTimer();
        setButtonImage(2, true);
        if (isVideoRecord_) {
            QPointer<RecordRoomViewControllerV5> self(this);
            fnd::mainAsync([self] {
                if (self && self->video_)
                    self->video_->previewPlayAt(self->currentTime());
            });
        }
        break;
    }
    case PlayerProtocol::kRecording:
        if (lyricWeb_ && lyricWeb_->superview() != n.m_backgroudView) {
            lyricWeb_->removeFromSuperview();
            n.m_backgroudView->insertSubviewBelow(lyricWeb_, n.recordControls);
        }
        startScheduleTimer();
        setButtonImage(1, true);
        if (isVideoRecord_) {
            if (!isPauseNow_) {
                video_->pauseVideoRecord(false, true);
                hideHUD();
            } else {
                video_->pauseVideoRecord(false, false);
            }
            video_->setIndicatorBlinking(true);
            isPauseNow_ = false;
        }
        break;
    case PlayerProtocol::kStopped:
        stoppedHandling();
        break;
    case PlayerProtocol::kPaused:
        if (status_ == kRecording) {
            stopScheduleTimer();
            setButtonImage(1, false);
            if (isVideoRecord_) {
                video_->setIndicatorBlinking(false);
                isPauseNow_ = true;
                video_->pauseVideoRecord(true, false);
            }
        } else if (status_ == kPreview) {
            setButtonImage(2, false);
            if (isVideoRecord_) {
                QPointer<RecordRoomViewControllerV5> self(this);
                fnd::mainAsync([self] {
                    if (self && self->video_)
                        self->video_->previewPause();
                });
            }
        }
        break;
    case PlayerProtocol::kEnded:
        status_ = kFinishing;
        finishing_ = true;
        stoppedHandling();
        break;
    default:
        break;
    }
}

void RecordRoomViewControllerV5::stoppedHandling() {
    RecordRoomNib &n = *nib_;
    if (isBack_) {
        storeSettings();
        popNow();
        return;
    }
    setButtonImage(1, false);
    setButtonImage(2, false);
    n.m_lyricView->setSchedule(0);
    if (status_ == kFinishing)
        appLog(QStringLiteral("doPlayerObserver status recording"));
    switch (status_) {
    case kPreview:
        stopScheduleTimer();
        n.m_timeLabelEscaped2->setText(QStringLiteral("00:00"));
        n.m_lyricView->setSchedule(0);
        n.playSliderView->setValue(0);
        n.m_timeLabelLeft2->setText(clockText(int(length(1))));
        if (isVideoRecord_)
            video_->previewRewind();
        break;
    case kRecording:
        n.recordSliderView->setValue(0);
        stopScheduleTimer();
        n.recordSliderView->setHidden(false);
        n.playSliderView->setHidden(false);
        hideHUD();
        if (isVideoRecord_)
            video_->restartVideoRecord();
        hidden321ImageViews(isVideoRecord_ ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case kFinishing: {
        if (isVideoRecord_)
            video_->stopVideoRecord(false);
        const std::shared_ptr<EngineSong> mix = engine_->mixer();
        mixerUid_ = mix ? QString::fromStdString(mix->uid) : QString();
        work_ = HostSong::productSong(song_.get(), mix.get());
        status_ = kPreview;
        engine_->preview();
        logEvent(QStringLiteral("play"), QStringLiteral("RecordRoom"));
        updateViewWithStatus(kPreview);
        hiddenLyricViews(true);
        transformToPlayView(kPreview);
        if (isVideoRecord_ && work_) {
            // The progress box stays up (and save and share wait) until the merge is done.
            QPointer<RecordRoomViewControllerV5> self(this);
            video_->combineSoundAndMovie(work_, [self](bool ok) {
                if (!self || !self->isViewLoaded())
                    return;
                self->finishing_ = false;
                self->hideHUD();
                if (!ok)
                    self->uninstallTips(QStringLiteral("合并失败"));
            });
            return;
        }
        finishing_ = false;
        hideHUD();
        break;
    }
    case kLeaving:
        hideHUD();
        break;
    default:
        break;
    }
}

void RecordRoomViewControllerV5::reportEngineErrors() {
    PlayerProtocol *p = engine_->playerDelegate();
    if (!p || deviceErrorShown_)
        return;
    const std::string reason = p->soundDeviceError();
    if (p->lastError() == PlayerProtocol::kErrorDevice || !reason.empty()) {
        deviceErrorShown_ = true;
        recordToast(reason.empty() ? QStringLiteral("声卡出现故障，录音已停止")
                             : QStringLiteral("无法打开声卡：%1").arg(QString::fromStdString(reason)));
    }
}

// ---- schedule timer ----

bool RecordRoomViewControllerV5::isScheduleTimerRunning() { return scheduleSlot() != nullptr; }

void RecordRoomViewControllerV5::startScheduleTimer() {
    if (scheduleSlot())
        return;
    auto *timer = new fnd::Timer;
    timer->start(this, kTick, true, [this] { updateSchedule(); });
    scheduleSlot() = timer;
}

void RecordRoomViewControllerV5::stopScheduleTimer() {
    fnd::Timer *timer = scheduleSlot();
    scheduleSlot() = nullptr;
    if (timer) {
        timer->invalidate();
        delete timer;
    }
}

void RecordRoomViewControllerV5::updateSchedule() {
    if (!engine_ || !nib_)
        return;
    RecordRoomNib &n = *nib_;
    const double t = currentTime();
    n.m_lyricView->setSchedule(int(t * 1000));
    const double progress = engine_->playerDelegate()->progress();
    if (status_ == kPreview && !n.playSliderView->isTouchInside())
        n.playSliderView->setValue(progress);
    else if (status_ == kRecording)
        n.recordSliderView->setValue(progress);
    const int elapsed = int(t);
    if (status_ == kPreview) {
        n.m_timeLabelEscaped2->setText(clockText(elapsed));
        n.m_timeLabelLeft2->setText(clockText(int(length(1)) - elapsed));
    } else if (status_ == kRecording) {
        n.m_timeLabelEscaped->setText(clockText(elapsed));
        n.m_timeLabelLeft->setText(QStringLiteral("-") + clockText(int(length(0)) - elapsed));
    }
}

// ---- pages and the lyric panel ----

void RecordRoomViewControllerV5::setButtonImage(int which, bool pause) {
    ui::Button *b = which == 1 ? nib_->recordButton : nib_->recordButton2;
    b->setImage(ui::Image::named(pause ? pauseImageName() : playImageName()), ui::ControlStateNormal);
}

void RecordRoomViewControllerV5::updateViewWithStatus(int mode) {
    if (mode == kRecording)
        setButtonImage(1, true);
    else if (mode == kPreview)
        setButtonImage(2, true);
}

ui::View *RecordRoomViewControllerV5::pageOfMode() const {
    return status_ == kPreview ? nib_->uploadView : nib_->m_backgroudView;
}

void RecordRoomViewControllerV5::transformToPlayView(int mode) {
    RecordRoomNib &n = *nib_;
    QPointer<RecordRoomViewControllerV5> self(this);
    auto showLyrics = [self](bool) {
        if (self)
            self->hiddenLyricViews(false);
    };
    if (mode == kPreview) {
        if (!albumImage_.isNull())
            n.albumImageView->setImage(ui::Image(albumImage_, 2.0));
        else
            n.albumImageView->setImage(ui::Image::named(isTallScreen() ? QStringLiteral("album_moren_iphone5.jpg")
                                                                       : QStringLiteral("album_moren_iphone4.jpg")));
        n.albumImageView->setFrame(QRectF(0, 40, 320, 320));
        n.videoPreviewView->superview()->setHidden(!isVideoRecord_);
        ui::View *rec = n.m_backgroudView, *up = n.uploadView;
        ui::View::animate(0.5, [rec, up] {
            rec->setTransform(ui::translation(-rec->width(), 0));
            up->setTransform(ui::translation(-up->width(), 0));
        }, showLyrics);
    } else if (mode == kRecording) {
        ui::View *rec = n.m_backgroudView, *up = n.uploadView;
        ui::View::animate(0.5, [rec, up] {
            rec->setTransform(QTransform());
            up->setTransform(QTransform());
        }, showLyrics);
    }
}

void RecordRoomViewControllerV5::hiddenLyricViews(bool hide) { hiddenLyricViews(hide, true); }

void RecordRoomViewControllerV5::hiddenLyricViews(bool hide, bool stop) {
    (void)stop;   // our animations settle on their final values, so nothing is left to remove
    RecordRoomNib &n = *nib_;
    ui::View *panel = n.m_lyricBackgroundView;
    LyricScrollView *lyric = n.m_lyricView;
    if (hide) {
        panel->setAlpha(1);
        lyric->setAlpha(1);
        ui::View::animate(0.3, [panel, lyric] {
            panel->setAlpha(0);
            lyric->setAlpha(0);
            panel->setTransform(QTransform());
        });
        return;
    }
    panel->setTransform(QTransform());
    const QRectF camera = n.videoRecordView->frame();
    panel->setFrame(QRectF(0, camera.bottom(), panel->width(), panel->height()));
    panel->removeFromSuperview();
    // On the preview page the cover's hint lies along the cover's bottom: the lyrics rise above
    // it instead of running over its text.
    double rise = panel->height();
    if (status_ == kPreview) {
        n.uploadView->insertSubviewBelow(panel, n.sliderHolder);
        if (!n.ablumView->isHidden())
            rise += std::max(0.0, camera.bottom() - n.ablumView->frame().top());
    } else {
        n.m_backgroudView->insertSubviewBelow(panel, n.recordControls);
    }
    panel->setAlpha(0);
    lyric->setAlpha(0);
    ui::View::animate(0.3, [panel, lyric, rise] {
        panel->setAlpha(1);
        lyric->setAlpha(1);
        panel->setTransform(ui::translation(0, -rise));
    });
}

void RecordRoomViewControllerV5::initSliderWithStatus() {
    RecordRoomNib &n = *nib_;
    n.playSliderView->setThumbImage(ui::Image::named(QStringLiteral("progress_thumb.png")), ui::ControlStateNormal);
    n.playSliderView->setThumbImage(ui::Image::named(QStringLiteral("progress_thumb.png")), ui::ControlStateHighlighted);
    n.playSliderView->setMinimumTrackImage(ui::Image::named(QStringLiteral("progress_drawable.png")).stretchable(1, 10),
                                           ui::ControlStateNormal);
    n.playSliderView->setMaximumTrackImage(ui::Image::named(QStringLiteral("bg_progress.png")).stretchable(1, 10),
                                           ui::ControlStateNormal);
    n.playSliderView->setBackgroundColor(Qt::transparent);
    n.recordSliderView->setValue(0);
    n.recordSliderView->leftImageView()->setImage(ui::Image::named(QStringLiteral("progress_drawable.png")));
    n.recordSliderView->rightImageView()->setImage(ui::Image::named(QStringLiteral("bg_progress.png")));
}

// ---- lyrics ----

void RecordRoomViewControllerV5::initLyrics() {
    LyricScrollView *lv = nib_->m_lyricView;
    lv->initExtraData();
    lv->setLineHeight(50);
    lv->setSeekEnabled(false);
    lv->setTextSize(22);
    lv->setTextFont(QStringLiteral("Helvetica-Bold"));
    lv->setTextColorHighlighted(QColor::fromRgbF(1.0, 127.0 / 255, 244.0 / 255, 1));
    lv->setTextColor(Qt::white);
    lv->setBackgroundColor(Qt::transparent);
    lv->setShadowColor(Qt::black);
    lv->setType(2);
    lv->setClipsToBounds(false);
    lv->setDelegate(this);
    lv->setLyricShowView(1);
    lrcLoader_ = new LrcxLoader(this);
    const QString url = song_->getLyrcURL();
    if (!url.isEmpty())
        loadLyric(url);
}

void RecordRoomViewControllerV5::loadLyric(const QString &url) {
    LyricScrollView *lv = nib_->m_lyricView;
    lv->setLyricStatus(0);
    for (ui::GestureRecognizer *g : lv->gestureRecognizers())
        lv->removeGestureRecognizer(g);
    if (lyricWeb_)
        for (ui::GestureRecognizer *g : lyricWeb_->gestureRecognizers())
            lyricWeb_->removeGestureRecognizer(g);
    if (url.isEmpty())
        return;
    // The lyric answers can come after the window took the screen's views away while the screen
    // itself lives on: they touch the views only while the screen still has them.
    QPointer<RecordRoomViewControllerV5> self(this);
    // The plain lyric of the song for the whole-page view, when the word-timed one cannot be had.
    auto fallback = [self] {
        if (!self || !self->isViewLoaded())
            return;
        LyricScrollView *lv = self->nib_->m_lyricView;
        lv->setActive(false);
        self->createWebLyric();
        QString webURL;
        if (BaseAPI *api = Session::sharedSession()->songAPI())
            webURL = api->urlForApiKey(QStringLiteral("content.url.netlyric"));
        if (!webURL.isEmpty())
            webURL += (webURL.contains(QLatin1Char('?')) ? QStringLiteral("&bzid=") : QStringLiteral("?bzid=")) + self->song_->bzid();
        self->lrcLoader_->loadLyric(webURL, 8, [self](const QString &path) {
            if (!self || !self->isViewLoaded())
                return;
            LyricScrollView *lv = self->nib_->m_lyricView;
            wholePageLyricView *web = self->lyricWeb_;
            auto tap = [self](ui::GestureRecognizer *g) {
                if (self && self->isViewLoaded())
                    self->handleUserTapAction(g);
            };
            lv->addGestureRecognizer(new ui::TapGestureRecognizer(self.data(), tap));
            web->addGestureRecognizer(new ui::TapGestureRecognizer(self.data(), tap));
            web->loadLyric(QUrl::fromLocalFile(path).toString());
            web->setHidden(false);   // kept hidden until it has a text to show
            lv->setLyricStatus(5);
        }, [self] {
            if (!self || !self->isViewLoaded())
                return;
            self->lyricWeb_->setHidden(true);
            self->nib_->m_lyricView->setLyricStatus(4);
        });
    };
    lrcLoader_->loadLyric(url, 1, [self, fallback](const QString &path) {
        if (!self || !self->isViewLoaded())
            return;
        LyricScrollView *lv = self->nib_->m_lyricView;
        lv->loadLyric(QUrl::fromLocalFile(path).toString());
        // A file that gives no line (damaged, or not a lyric) is no better than none.
        if (lv->lyricLines().empty())
            fallback();
    }, fallback);
}

void RecordRoomViewControllerV5::createWebLyric() {
    if (lyricWeb_)
        return;
    lyricWeb_ = new wholePageLyricView(nib_->videoRecordView->frame());
    lyricWeb_->setDelegate(this);
    lyricWeb_->setHidden(true);
    nib_->m_backgroudView->insertSubviewBelow(lyricWeb_, nib_->recordControls);
}

void RecordRoomViewControllerV5::handleUserTapAction(ui::GestureRecognizer *) {
    if (ui::View *panel = nib_->m_lyricView->superview())
        panel->setHidden(!panel->isHidden());
    if (lyricWeb_)
        lyricWeb_->setHidden(!lyricWeb_->isHidden());
}

void RecordRoomViewControllerV5::handleUserTapAction(wholePageLyricView *) { handleUserTapAction(static_cast<ui::GestureRecognizer *>(nullptr)); }

void RecordRoomViewControllerV5::onUIEventSeek(QObject *, double) { appLog(QStringLiteral("onUIEventSeek")); }

// ---- small helpers of the page ----

bool RecordRoomViewControllerV5::hasHeadset() const {
    const QString route = QString::fromStdString(media::AudioSession::shared().currentRouteName());
    if (route.isEmpty()) {
        appLog(QStringLiteral("AudioRoute: SILENT, do nothing!"));
        return false;
    }
    appLog(QStringLiteral("AudioRoute: %1").arg(route));
    return route.contains(QLatin1String("Headphone")) || route.contains(QLatin1String("Headset"));
}

void RecordRoomViewControllerV5::removeTipsView() {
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
    if (!hud_) {
        hud_ = new ProgressBox(view());
        hud_->setDimBackground(true);
        view()->addSubview(hud_);   // owned by the view from here on
    }
    // Over everything the screen shows, so it takes the touches while the work runs.
    hud_->setFrame(view()->bounds());
    view()->bringSubviewToFront(hud_);
    hud_->setHidden(false);
    hud_->show(true);
}

void RecordRoomViewControllerV5::hideHUD() {
    if (hud_)
        hud_->setHidden(true);
}

void RecordRoomViewControllerV5::closeGL() {
    if (status_ != kRecording || !engine_)
        return;
    if (playerStatus() == PlayerProtocol::kRecording)
        engine_->pause();
    if (isVideoRecord_)
        video_->stopRecordingMovie();
}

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
        v->addGestureRecognizer(new ui::TapGestureRecognizer(this, [this](ui::GestureRecognizer *) { backViewGesture(); }));
    }
}

void RecordRoomViewControllerV5::popNow() { common::popView(this); }

void RecordRoomViewControllerV5::storeSettings() { settings_.store(Session::sharedSession()); }

// ---- singing settings ----

void RecordRoomViewControllerV5::applyVolumes() {
    RecordRoomNib &n = *nib_;
    n.m_progressAccompany->setValue(settings_.m_volume[0]);
    engine_->setVolume(0, settings_.m_volume[0]);
    n.m_progressVoice->setValue(settings_.m_volume[1]);
    engine_->setVolume(1, settings_.m_volume[1]);
}

void RecordRoomViewControllerV5::initToneSegment() {
    RecordRoomNib &n = *nib_;
    settings_.turnStoredValues();
    applyVolumes();
    for (ui::Slider *s : {n.m_progressAccompany, n.m_progressVoice}) {
        s->setMinimumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_up")).stretchable(4, 0));
        s->setMaximumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_down")).stretchable(7, 0));
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")), ui::ControlStateNormal);
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")), ui::ControlStateHighlighted);
        s->setBackgroundColor(Qt::transparent);
        const QRectF f = s->frame();
        s->setFrame(QRectF(f.x(), f.y() - 10, f.width(), 44));
    }
    engine_->setBassLevel(settings_.m_volume[2]);
    onSegmentChange(n.m_soundEffects.value(settings_.m_effectIndex, n.m_soundEffects.first()));
}

void RecordRoomViewControllerV5::resetSoundEffect() {
    Session::sharedSession()->fillWithCache(SingingSettings::kCacheType, settings_);
    settings_.turnStoredValues();
    applyVolumes();
    onSegmentChange(nib_->m_soundEffects.value(settings_.m_effectIndex, nib_->m_soundEffects.first()));
}

void RecordRoomViewControllerV5::onSegmentChange(ui::Control *button) {
    if (!button)
        return;
    fnd::cancelPrevious(this, QString::fromLatin1(kTagToneClose));
    const int index = std::clamp(button->tag(), 0, SingingSettings::kNoEffect);
    settings_.m_effectIndex = index;
    logEvent(QString::asprintf("%d", index), QStringLiteral("RecordRoom"));
    if (index == SingingSettings::kNoEffect) {
        engine_->enableEffect(false);
    } else {
        const SingingSettings::ReverbPreset &p = SingingSettings::preset(index);
        engine_->soundEffect(1);
        engine_->enableEffect(true);
        engine_->setEffectParam(p.roomsize, p.wet, p.dry, p.mode, p.width, p.damp);
    }
    for (ui::Button *b : nib_->m_soundEffects) {
        const bool selected = b->tag() == index;
        b->setBackgroundImage(ui::Image::named(selected ? QStringLiteral("DareVizozu_yinxiao_select")
                                                        : QStringLiteral("DareVizozu_yinxiao_no_select")),
                              ui::ControlStateNormal);
        b->setBackgroundImage(ui::Image::named(selected ? QStringLiteral("DareVizozu_yinxiao_select_pressed")
                                                        : QStringLiteral("DareVizozu_yinxiao_no_select_pressed")),
                              ui::ControlStateHighlighted);
    }
}

void RecordRoomViewControllerV5::OnSliderChange(ui::Control *slider) {
    RecordRoomNib &n = *nib_;
    if (slider == n.playSliderView || slider == n.playSliderView->sliderView()) {
        const int s = playerStatus();
        if (s == PlayerProtocol::kIdle)
            return;
        if (s == PlayerProtocol::kStopped) {
            n.playSliderView->setValue(0);
            n.m_lyricView->setSchedule(0);
            return;
        }
        const double value = n.playSliderView->sliderView()->value();
        n.playSliderView->setValue(value);
        stopScheduleTimer();
        engine_->playerDelegate()->setProgress(float(value));
        return;
    }
    auto *s = qobject_cast<ui::Slider *>(slider);
    if (!s)
        return;
    const int tag = std::clamp(s->tag(), 0, 2);
    const float value = float(s->value());
    settings_.m_volume[size_t(tag)] = value;
    if (tag == 2)
        engine_->setBassLevel(value);
    else
        engine_->setVolume(tag, value);
    logEvent(QStringLiteral("changeEffect"), status_ == kRecording ? QStringLiteral("Recording") : QStringLiteral("Houqi"));
    fnd::cancelPrevious(this, QString::fromLatin1(kTagToneClose));
}

void RecordRoomViewControllerV5::isTongViewShow(bool show) {
    if (isToneViewHasShown_ == show || !nib_)
        return;
    RecordRoomNib &n = *nib_;
    ui::View *panel = n.m_volumeView, *dim = n.m_volumeBackView;
    LyricScrollView *lyric = n.m_lyricView;
    QPointer<RecordRoomViewControllerV5> self(this);
    if (show) {
        panel->setAlpha(0);
        dim->setAlpha(0);
        ui::View *page = pageOfMode();
        dim->removeFromSuperview();
        if (n.m_lyricBackgroundView->superview() == page)
            page->insertSubviewBelow(dim, n.m_lyricBackgroundView);
        else
            page->addSubview(dim);
        const double lyricShift = n.recordButton->height() - panel->height() + n.recordSliderView->height() + 70;
        ui::View::animate(0.3, [panel, dim, lyric, lyricShift] {
            panel->setAlpha(1);
            dim->setAlpha(0.5);
            lyric->setTransform(ui::translation(0, lyricShift));
            panel->setTransform(ui::translation(0, -panel->height()));
        }, [self](bool) {
            if (self)
                self->isToneViewHasShown_ = true;
        });
    } else {
        ui::View::animate(0.3, [panel, dim, lyric] {
            dim->setAlpha(0);
            lyric->setTransform(QTransform());
            panel->setTransform(QTransform());
        }, [self, panel](bool) {
            if (!self || !self->isViewLoaded())
                return;
            self->isToneViewHasShown_ = false;
            panel->setAlpha(0);
        });
    }
}

void RecordRoomViewControllerV5::showToneView() {
    if (isToneViewHasShown_) {
        isTongViewShow(false);
        return;
    }
    isTongViewShow(true);
    fnd::cancelPrevious(this, QString::fromLatin1(kTagToneClose));
    QPointer<RecordRoomViewControllerV5> self(this);
    fnd::afterDelay(this, kToneAutoClose, [self] {
        if (self)
            self->isTongViewShow(false);
    }, QString::fromLatin1(kTagToneClose));
}

void RecordRoomViewControllerV5::VolumeViewGesture() { isTongViewShow(false); }

// ---- finishing a work ----

QString RecordRoomViewControllerV5::workRefusal() const {
    if (finishing_ || status_ == kFinishing)
        return QStringLiteral("作品正在生成，请稍候");
    if (engine_ && engine_->playerDelegate() && engine_->playerDelegate()->mixWriteError() != 0)
        return QStringLiteral("录音写入失败，无法保存，请重新录制");
    return {};
}

bool RecordRoomViewControllerV5::renameSong() {
    WorkNaming::Input input;
    // A video take whose movie could not be joined is saved as a sound work (the path says so).
    input.isVideo = isVideoRecord_ && work_ && work_->isVideo();
    input.mixerUid = mixerUid_;
    input.wholeSeconds = length(0);
    input.cover = albumImage_;
    if (input.cover.isNull() && isVideoRecord_ && video_)
        input.cover = video_->defaultCover();
    const int result = WorkNaming::renameSong(work_, input, Session::sharedSession());
    if (result == WorkNaming::kNamed)
        return true;
    uninstallTips(WorkNaming::failureText(result));
    return result == WorkNaming::kCoverFailed;
}

void RecordRoomViewControllerV5::uninstallTips(const QString &text) { recordToast(text); }

void RecordRoomViewControllerV5::showShareView() {
    if (Session::sharedSession()->isAnonymous()) {
        QPointer<RecordRoomViewControllerV5> self(this);
        pushLoginView([self] {
            if (self)
                common::popView(self, self, true);
        });
        return;
    }
    delete menuBar_.data();
    menuBar_ = WorkShareMenu::show(view()->width(), this, [this](ui::Control *c) { clickAction(c); });
}

void RecordRoomViewControllerV5::clickAction(ui::Control *item) {
    const int tag = item ? item->tag() : -1;
    RecordRoomNib &n = *nib_;
    if (Session::sharedSession()->isAnonymous()) {
        QPointer<RecordRoomViewControllerV5> self(this);
        pushLoginView([self] {
            if (self)
                common::popView(self, self, true);
        });
        n.recordSliderView->setHidden(false);
        n.playSliderView->setHidden(false);
        return;
    }
    const QString refusal = workRefusal();
    if (!refusal.isEmpty()) {
        uninstallTips(refusal);
        return;
    }
    if (!work_) {
        // Nothing to hand over: no composer is made or pushed.
        n.recordSliderView->setHidden(false);
        n.playSliderView->setHidden(false);
        stopScheduleTimer();
        return;
    }
    if (!renameSong())
        return;
    QPointer<RecordRoomViewControllerV5> self(this);
    auto later = [self](const QString &text) {
        fnd::afterDelay(self.data(), 0.5, [self, text] {
            if (self)
                self->uninstallTips(text);
        });
    };
    const WorkShareMenu::Choice choice = WorkShareMenu::choose(tag, work_->snsChoise(), [](const QString &app) {
        return isClientInstalled(app == QLatin1String("weixin") ? QStringLiteral("WeChat") : QStringLiteral("QQ"));
    });
    if (!choice.go) {
        later(choice.refusal);
        return;
    }
    const QString preset = choice.preset;
    work_->setSnsChoise(choice.sns);
    fnd::Value setup{{"nib", QString("PostMessageView")}, {"title", QString("上传歌曲")}};
    setup.set("uSong", work_->toDict());
    setup.set("uSongUid", work_->uid());
    if (!preset.isEmpty())
        setup.set("preset", preset);
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    composer->setTitle(QStringLiteral("上传歌曲"));
    composer->setAction([self] {
        if (!self || !self->isViewLoaded())
            return;
        self->runAction();
        self->storeSettings();
    });
    lastPushed = composer;
    common::pushView(this, composer);
    logEvent(QStringLiteral("upload_click"), QStringLiteral("recordView_uploadClick"));
    if (UIMenuBar *menu = menuBar())
        menu->dismiss();
}

void RecordRoomViewControllerV5::actionMenu() {
    if (ui::ActionSheet *sheet = KBaseViewController::actionMenu(this))
        sheet->setTag(kSheetCover);
}

void RecordRoomViewControllerV5::transformCamera() {
    if (isVideoRecord_ && video_)
        video_->transformCamera();
}

ui::ImageView *RecordRoomViewControllerV5::tipsImageView() const { return tipsImageView_; }

void RecordRoomViewControllerV5::getCaptureImage() {
    if (!isVideoRecord_ || !video_ || !nib_)
        return;
    const QImage frame = video_->captureVideo();
    if (frame.isNull())
        return;   // no movie yet: the cover stays as it is
    albumImage_ = frame;
    RecordRoomNib &n = *nib_;

    // The white flash over the movie.
    auto *flash = new ui::View(QRectF(0, 0, 320, 320));
    flash->setBackgroundColor(Qt::white);
    flash->setAlpha(0);
    flash->setUserInteractionEnabled(false);
    n.videoPreviewView->addSubview(flash);
    QPointer<ui::View> flashRef(flash);
    ui::View::animate(0.25, 0, ui::AnimationOptionCurveEaseIn, [flashRef] { flashRef->setAlpha(1); }, [flashRef](bool) {
        if (!flashRef)
            return;
        ui::View::animate(0.25, 0, ui::AnimationOptionCurveEaseOut, [flashRef] { flashRef->setAlpha(0); }, [flashRef](bool) {
            if (flashRef)
                flashRef->removeFromSuperviewAndDelete();
        });
    });

    // One flag at the cover's position.
    KUISlider *slider = n.playSliderView;
    slider->removeAllFlags();
    const int flag = slider->addFlag(slider->value());
    ui::View *holder = slider->superview();
    if (!holder)
        return;

    // The tip under the flag; taking the cover again restarts its fade.
    ui::ImageView *tip = tipsImageView_;
    if (tip) {
        tip->layer()->removeAllAnimations();
        tip->setAlpha(1);
    } else {
        const ui::Image picture = ui::Image::named(QStringLiteral("DareVizozu_tips"));
        tip = new ui::ImageView(QRectF(QPointF(0, 0), picture.size()));
        tip->setImage(picture);
        tip->setUserInteractionEnabled(false);
        holder->addSubview(tip);
        tipsImageView_ = tip;
    }
    const QRectF mark = slider->getFlagPoint(flag, holder);
    tip->setCenter(QPointF(mark.center().x(), mark.bottom() + tip->height() / 2));
    const int fade = ++tipFades_;
    QPointer<RecordRoomViewControllerV5> self(this);
    fnd::afterDelay(this, 2.0, [self, fade] {
        if (!self || fade != self->tipFades_ || !self->tipsImageView_)
            return;
        QPointer<ui::ImageView> faded = self->tipsImageView_;
        ui::View::animate(0.5, 0, ui::AnimationOptionCurveEaseOut, [faded] { faded->setAlpha(0); }, [self, faded, fade](bool) {
            // A newer take brought the tip back meanwhile: it stays for that take's fade.
            if (!self || !faded || fade != self->tipFades_)
                return;
            faded->removeFromSuperviewAndDelete();
            self->tipsImageView_ = nullptr;
        });
    });
}

void RecordRoomViewControllerV5::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    const QImage picked = PickedPicture::fromInfo(picker, info);
    if (picked.isNull())
        return;
    // The cover keeps what a JPEG of quality 0.5 keeps.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picked.save(&buffer, "JPEG", 50);
    QImage cover;
    if (!cover.loadFromData(jpeg, "JPEG"))
        return;
    albumImage_ = cover;
    RecordRoomNib &n = *nib_;
    n.ablumView->setHidden(true);
    n.albumImageView->setImage(ui::Image(cover, 2.0));
    if (isTallScreen()) {
        for (ui::View *v : n.iphone5View->subviews())
            if (auto *image = qobject_cast<UIAsyncImageView *>(v)) {
                image->enableHighlight(false);
                image->setImageLoadStype(1024);
                image->setImage(ui::Image(cover, 2.0));
            }
    }
}

// ---- controls ----

bool RecordRoomViewControllerV5::manageAlertView() const { return currentTime() >= 0; }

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
    if (sender == n.m_soundEffectRestore) {
        resetSoundEffect();
        logEvent(QStringLiteral("reset_click"), QStringLiteral("recordView_resetEffect"));
        return;
    }
    if (sender == n.m_soundEffectOver) {
        isTongViewShow(false);
        return;
    }
    const int s = playerStatus();
    switch (sender->tag()) {
    case RecordRoomNib::kRetry:
        if (countDownRunning_)
            return;
        status_ = kRecording;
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
        if (s == PlayerProtocol::kIdle || status_ != kRecording)
            return;
        n.m_lyricView->setSchedule(0);
        progressViewShow();
        status_ = kFinishing;
        finishing_ = true;
        engine_->stop();
        stopScheduleTimer();
        showWithGradient();
        logEvent(QStringLiteral("finish"), QStringLiteral("recordView_finishRecord"));
        break;
    case RecordRoomNib::kPause:
        if (s == PlayerProtocol::kStopped) {
            if (status_ == kPreview) {
                engine_->preview();
                if (isVideoRecord_)
                    video_->previewPlayAt(0);
                logEvent(QStringLiteral("preview"), QStringLiteral("recordView_preview"));
            }
            return;
        }
        if (enterBackWhenCountDown_) {
            beginRecord(0);
            enterBackWhenCountDown_ = false;
        } else {
            engine_->pause();
            if (status_ == kPreview && isVideoRecord_)
                video_->previewPause();
        }
        logEvent(QStringLiteral("pause_click"), QStringLiteral("recordView_pauseClick"));
        break;
    case RecordRoomNib::kSave: {
        const QString refusal = workRefusal();
        if (!refusal.isEmpty()) {
            uninstallTips(refusal);
            return;
        }
        logEvent(QStringLiteral("save"), QStringLiteral("RecordRoom"));
        if (!renameSong())
            return;
        uninstallTips(localized("Save success"));
        engine_->stop();
        runAction();
        logEvent(QStringLiteral("save_click"), QStringLiteral("recordView_saveClick"));
        break;
    }
    case RecordRoomNib::kShare:
        isStop_ = true;
        n.m_lyricView->setSchedule(0);
        showShareView();
        break;
    default:
        break;
    }
}

void RecordRoomViewControllerV5::back() {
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

void RecordRoomViewControllerV5::reRecord() {
    RecordRoomNib &n = *nib_;
    logEvent(QStringLiteral("record"), QStringLiteral("Houqi_record"));
    showWithGradient();
    n.m_lyricView->setSchedule(0);
    engine_->stop();
    n.m_timeLabelEscaped->setText(QStringLiteral("00:00"));
    n.m_timeLabelLeft->setText(QStringLiteral("-") + clockText(int(length(0))));
    stopScheduleTimer();
    isPauseNow_ = false;
    if (status_ == kPreview) {
        if (isVideoRecord_)
            video_->stopPreviewVideo();
        n.playSliderView->removeAllFlags();
        status_ = kRecording;
        hiddenLyricViews(true);
        transformToPlayView(kRecording);
    }
}

void RecordRoomViewControllerV5::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    const int tag = sheet ? sheet->tag() : 0;
    if (tag == kSheetBack) {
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
        fnd::afterDelay(this, 1.0, [self] {
            if (self)
                self->feedbackToast();
        }, QString::fromLatin1(kTagFeedbackToast));
        if (buttonIndex >= 0 && buttonIndex <= 2)
            feedBack_->reportIssue(buttonIndex);
        else
            fnd::cancelPrevious(this, QString::fromLatin1(kTagFeedbackToast));
        ui::View *icon = nib_->feedBackImageView;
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
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void RecordRoomViewControllerV5::feedbackToast() { uninstallTips(localized("Feedback Success")); }

void RecordRoomViewControllerV5::backViewGesture() {
    if (status_ == kRecording) {
        const bool opening = !isToneViewHasShown_;
        showToneView();
        if (opening)
            logEvent(QStringLiteral("back_click"), QStringLiteral("recordView_showToneView"));
        return;
    }
    isStop_ = false;
    if (isToneViewHasShown_) {
        isTongViewShow(false);
        return;
    }
    actionMenu();
    logEvent(QStringLiteral("changeAlbum_click"), QStringLiteral("recordView_changeAlbum_click"));
}

void RecordRoomViewControllerV5::popRecordView() {
    if (countDownRunning_) {
        fnd::cancelPrevious(this, QString::fromLatin1(kTagCountDown));
        countDownRunning_ = false;
        popNow();
        return;
    }
    isBack_ = true;
    if (isVideoRecord_ && status_ == kPreview)
        video_->stopPreviewVideo();
    stopScheduleTimer();
    status_ = kLeaving;
    if (isVideoRecord_ && video_->hasWriter())
        video_->stopVideoRecord(true);
    engine_->stop();
    storeSettings();
}
