/*
 * Takes the screen from the count-down through a take to the preview page. showCountDown ends in
 * hidden321ImageViews, which goes through beginRecord to recordRecordView, where the engine is
 * started. From then on the statuses announced to doPlayerObserver steer buttons, timer and video
 * path, and a stop or an end goes on to stoppedHandling, which restarts, previews or leaves. The
 * shared state lies in the page, above all status_, which gives the same engine status a different
 * meaning while recording and while previewing. Work put off to the scheduler or the main queue
 * holds a QPointer, as the screen may be gone by then.
 */
#include "RecordTakeStates.h"

#include "RecordRoomViewControllerV5.h"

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
#include "PickedPicture.h"
#include "ProgressBox.h"
#include "RecordFinishing.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "RecordSetup.h"
#include "RecordTakeStates.h"
#include "RecordVideoPath.h"
#include "SVTallyxLog.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "View.h"
#include "Window.h"
#include "WorkNaming.h"
#include "WorkShareMenu.h"
#include "iVelum.h"
#include "wholePageLyricView.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QUrl>
#include <cmath>

void RecordTakeStates::showCountDown() {
    RecordRoomNib &n = *page_.nib_;
    // Stays set until hidden321ImageViews clears it, whether the count-down ran out or was cut
    // short.
    page_.countDownRunning_ = true;
    n.m_321ImageViewBackground->setHidden(false);
    n.m_321ImageView->setHidden(false);
    // One picture a second, on the app's scheduler, then recording begins.
    static const char *const frames[] = {"DareVizozu_time_3", "DareVizozu_time_2", "DareVizozu_time_1"};
    n.m_321ImageView->setImage(ui::Image::named(QString::fromLatin1(frames[0])));
    QPointer<RecordRoomViewControllerV5> self(&page_);
    for (int i = 1; i < 3; ++i) {
        // The second and third pictures come at one third and two thirds of kCountDown. They share
        // one tag with the final call below, so a single cancel drops whatever is still waiting.
        fnd::afterDelay(&page_, RecordRoomViewControllerV5::kCountDown * i / 3, [self, i] {
            if (self && self->isViewLoaded())
                self->nib_->m_321ImageView->setImage(ui::Image::named(QString::fromLatin1(frames[i])));
        }, QString::fromLatin1(RecordRoomViewControllerV5::kTagCountDown));
    }
    // "0" travels as text to beginRecord(0), so the engine starts as soon as the last picture
    // goes.
    fnd::afterDelay(&page_, RecordRoomViewControllerV5::kCountDown, [self] {
        if (self && self->isViewLoaded())
            self->hidden321ImageViews(QStringLiteral("0"));
    }, QString::fromLatin1(RecordRoomViewControllerV5::kTagCountDown));
}

// Ends the count-down and starts the take; stoppedHandling also comes here to re-record without a
// new count-down. The delay is text read with toInt, so text that is no number counts as 0.
void RecordTakeStates::hidden321ImageViews(const QString &delay) {
    RecordRoomNib &n = *page_.nib_;
    page_.countDownRunning_ = false;
    // Without this, a count-down cut short would still fire its final call later and begin the
    // take a second time.
    fnd::cancelPrevious(&page_, QString::fromLatin1(RecordRoomViewControllerV5::kTagCountDown));
    n.recordButton->setEnabled(true);
    n.m_321ImageViewBackground->setHidden(true);
    n.m_321ImageView->setHidden(true);
    hiddenLyricViews(false);
    beginRecord(delay.toInt());
}

void RecordTakeStates::beginRecord(int delay) {
    if (!page_.isLoaded_)
        return;
    // A take starts only while the app is in front. Otherwise status_ keeps its old value and the
    // engine stays untouched.
    if (ui::Application::sharedApplication()->applicationState() == ui::Application::Active) {
        page_.status_ = RecordRoomViewControllerV5::kRecording;
        recordRecordView(delay);
    } else {
        // Marks a take that is still owed; recordRecordView clears the mark once a take really
        // starts.
        page_.enterBackWhenCountDown_ = true;
    }
}

// Expects status_ to be set already, as beginRecord does, because the button picture is chosen
// from it. The movie writer is started before the engine, so that it exists when the engine's
// kRecording reaches pauseVideoRecord.
void RecordTakeStates::recordRecordView(int delay) {
    updateViewWithStatus(page_.status_);
    if (page_.isVideoRecord_)
        page_.video_->startVideoRecord();
    // A new take: the previous take's work (queued or not) is no longer this screen's.
    page_.work_.reset();
    // The uid belongs to the dropped work's mix and goes with it. Clearing the error mark lets a
    // device failure in the new take be told again.
    page_.mixerUid_.clear();
    page_.deviceErrorShown_ = false;
    page_.enterBackWhenCountDown_ = false;   // this take no longer waits for the play button
    // One start per take: a start still waiting from an earlier take would stop this one.
    fnd::cancelPrevious(&page_, QString::fromLatin1(RecordRoomViewControllerV5::kTagRecord));
    // With no delay the engine starts within this call; otherwise the start waits under
    // kTagRecord, where the next take can cancel it.
    if (delay <= 0) {
        page_.engine_->record();
    } else {
        QPointer<RecordRoomViewControllerV5> self(&page_);
        fnd::afterDelay(&page_, delay, [self] {
            if (self)
                self->engine_->record();
        }, QString::fromLatin1(RecordRoomViewControllerV5::kTagRecord));
    }
    // doPlayerObserver reads this at kRecording: false means a first start, true means going on
    // after a pause.
    page_.isPauseNow_ = false;
    page_.logEvent(QStringLiteral("startRecord"), page_.nib_->m_timeLabelEscaped->text());
    if (page_.isVideoRecord_ && delay >= 1)
        page_.showWithGradient();
}

// Turns one announced engine status into changes on screen. Announcements that come without an
// engine or a loaded nib are dropped, since the cases below use both.
void RecordTakeStates::doPlayerObserver(int s) {
    if (!page_.engine_ || !page_.nib_)
        return;
    appLog(QString::asprintf("player observer status %d", s));
    // Checked before the switch, because stoppedHandling may leave the screen and the message
    // would then be lost.
    reportEngineErrors();
    RecordRoomNib &n = *page_.nib_;
    switch (s) {
    case PlayerProtocol::kPlaying: {
        // Both pages share one web lyric view, so it moves to the page now in use. The superview
        // test spares it the move when playing merely resumes.
        if (page_.lyricWeb_ && page_.lyricWeb_->superview() != n.uploadView) {
            page_.lyricWeb_->removeFromSuperview();
            n.uploadView->addSubview(page_.lyricWeb_);
        }
        page_.startScheduleTimer();
        setButtonImage(2, true);
        if (page_.isVideoRecord_) {
            // The position is read when the posted block runs, so the movie is set to the engine's
            // time at that moment and not to the time of the announcement.
            QPointer<RecordRoomViewControllerV5> self(&page_);
            fnd::mainAsync([self] {
                if (self && self->video_)
                    self->video_->previewPlayAt(self->currentTime());
            });
        }
        break;
    }
    case PlayerProtocol::kRecording:
        if (page_.lyricWeb_ && page_.lyricWeb_->superview() != n.m_backgroudView) {
            page_.lyricWeb_->removeFromSuperview();
            // Placed below the record controls so that the lyrics do not cover the buttons.
            n.m_backgroudView->insertSubviewBelow(page_.lyricWeb_, n.recordControls);
        }
        page_.startScheduleTimer();
        setButtonImage(1, true);
        if (page_.isVideoRecord_) {
            // isPauseNow_ was set by kPaused, so here it separates a resume from a take's first
            // start. The progress box is taken down only at the first start.
            if (!page_.isPauseNow_) {
                page_.video_->pauseVideoRecord(false, true);
                page_.hideHUD();
            } else {
                page_.video_->pauseVideoRecord(false, false);
            }
            page_.video_->setIndicatorBlinking(true);
            page_.isPauseNow_ = false;
        }
        break;
    case PlayerProtocol::kStopped:
        stoppedHandling();
        break;
    case PlayerProtocol::kPaused:
        // status_ tells which page the pause belongs to. While finishing or leaving, a pause
        // changes nothing here.
        if (page_.status_ == RecordRoomViewControllerV5::kRecording) {
            RecordRoomViewControllerV5::stopScheduleTimer();
            setButtonImage(1, false);
            if (page_.isVideoRecord_) {
                page_.video_->setIndicatorBlinking(false);
                page_.isPauseNow_ = true;
                page_.video_->pauseVideoRecord(true, false);
            }
        } else if (page_.status_ == RecordRoomViewControllerV5::kPreview) {
            setButtonImage(2, false);
            if (page_.isVideoRecord_) {
                QPointer<RecordRoomViewControllerV5> self(&page_);
                fnd::mainAsync([self] {
                    if (self && self->video_)
                        self->video_->previewPause();
                });
            }
        }
        break;
    case PlayerProtocol::kEnded:
        // Set before stoppedHandling, which picks its branch by status_: this value makes it build
        // the work, where a plain stop while recording would begin the take again. finishing_ then
        // stays true until the work is ready.
        page_.status_ = RecordRoomViewControllerV5::kFinishing;
        page_.finishing_ = true;
        stoppedHandling();
        break;
    default:
        break;
    }
}

// Shared by kStopped and kEnded. The outcome depends on status_: preview rewinds, recording starts
// over, finishing builds the work and opens the preview.
void RecordTakeStates::stoppedHandling() {
    RecordRoomNib &n = *page_.nib_;
    // The user is leaving: the settings are stored first, and nothing on the page is touched after
    // popNow.
    if (page_.isBack_) {
        page_.storeSettings();
        page_.popNow();
        return;
    }
    setButtonImage(1, false);
    setButtonImage(2, false);
    n.m_lyricView->setSchedule(0);
    if (page_.status_ == RecordRoomViewControllerV5::kFinishing)
        appLog(QStringLiteral("doPlayerObserver status recording"));
    switch (page_.status_) {
    // The preview goes back to its start and stays open: slider and elapsed clock at zero, the
    // other clock at the full length.
    case RecordRoomViewControllerV5::kPreview:
        RecordRoomViewControllerV5::stopScheduleTimer();
        n.m_timeLabelEscaped2->setText(QStringLiteral("00:00"));
        n.m_lyricView->setSchedule(0);
        n.playSliderView->setValue(0);
        n.m_timeLabelLeft2->setText(RecordRoomViewControllerV5::timeLeftText(int(page_.length(1))));
        if (page_.isVideoRecord_)
            page_.video_->previewRewind();
        break;
    // A stop during a take means re-recording. The movie is dropped before the new start, so that
    // no frames of the old take remain in the new one.
    case RecordRoomViewControllerV5::kRecording:
        n.recordSliderView->setValue(0);
        RecordRoomViewControllerV5::stopScheduleTimer();
        n.recordSliderView->setHidden(false);
        n.playSliderView->setHidden(false);
        page_.hideHUD();
        if (page_.isVideoRecord_)
            page_.video_->restartVideoRecord();
        // Video passes "1", which makes recordRecordView put the engine's start off by 1; sound
        // alone starts at once.
        hidden321ImageViews(page_.isVideoRecord_ ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case RecordRoomViewControllerV5::kFinishing: {
        // The writer is closed before the mix is fetched and long before the merge, which needs a
        // finished movie.
        if (page_.isVideoRecord_)
            page_.video_->stopVideoRecord(false);
        const std::shared_ptr<EngineSong> mix = page_.engine_->mixer();
        // A missing mix gives an empty uid, and productSong then receives a null pointer for it.
        page_.mixerUid_ = mix ? QString::fromStdString(mix->uid) : QString();
        page_.work_ = HostSong::productSong(page_.song_.get(), mix.get());
        page_.takeKept_ = false;
        // Must precede preview() and the page change: the kPlaying handling, the schedule and
        // hiddenLyricViews all go by status_, and would otherwise still act for the recording
        // page.
        page_.status_ = RecordRoomViewControllerV5::kPreview;
        page_.engine_->preview();
        page_.logEvent(QStringLiteral("play"), QStringLiteral("RecordRoom"));
        updateViewWithStatus(RecordRoomViewControllerV5::kPreview);
        // The lyrics fade out on the old page; transformToPlayView brings them back on the new one
        // when its slide ends.
        hiddenLyricViews(true);
        transformToPlayView(RecordRoomViewControllerV5::kPreview);
        if (page_.isVideoRecord_ && page_.work_) {
            // The progress box stays up (and save and share wait) until the merge is done.
            QPointer<RecordRoomViewControllerV5> self(&page_);
            page_.video_->combineSoundAndMovie(page_.work_, [self](bool ok) {
                if (!self || !self->isViewLoaded())
                    return;
                // Cleared on failure too, so that a failed merge does not leave the screen
                // waiting.
                self->finishing_ = false;
                self->hideHUD();
                if (!ok)
                    self->uninstallTips(QStringLiteral("合并失败"));
            });
            // Skips the clean-up below, which the callback does itself. With the base video path
            // the callback has already run by now.
            return;
        }
        page_.finishing_ = false;
        page_.hideHUD();
        break;
    }
    case RecordRoomViewControllerV5::kLeaving:
        page_.hideHUD();
        break;
    default:
        break;
    }
}

// Tells a sound device failure at most once per take: deviceErrorShown_ is set here and cleared by
// recordRecordView.
void RecordTakeStates::reportEngineErrors() {
    PlayerProtocol *p = page_.engine_->playerDelegate();
    if (!p || page_.deviceErrorShown_)
        return;
    const std::string reason = p->soundDeviceError();
    // Either sign is enough. An error code without a reason still gets a message, the general one
    // from deviceErrorText.
    if (p->lastError() == PlayerProtocol::kErrorDevice || !reason.empty()) {
        page_.deviceErrorShown_ = true;
        if (!reason.empty())
            appLog(QStringLiteral("sound device: %1").arg(QString::fromStdString(reason)));
        const QString text = deviceErrorText(reason);
        RecordRoomViewControllerV5::recordToast(text);
        // In the window's middle the toast would lie over the lyrics and the count-down dots of
        // the line to come: it shows just below them. Another toast up first keeps its place (this
        // one waits its turn behind it).
        iVelum *toast = iVelum::shared();
        // The text comparison shows whether the visible toast is this one; another toast is left
        // where it is.
        ui::View *box = toast && toast->text() == text ? toast->view() : nullptr;
        ui::View *lyrics = page_.nib_ ? page_.nib_->m_lyricBackgroundView : nullptr;
        if (box && lyrics && box->superview()) {
            // The panel and the toast have different parents, so the panel's area is converted to
            // the toast's coordinates first.
            const QRectF band = lyrics->convertRectToView(lyrics->bounds(), box->superview());
            // Only the height on screen changes. With the band ending at 400 and a toast 40 high,
            // the centre goes to 400 + 8 + 20 = 428, which leaves a gap of 8.
            box->setCenter(QPointF(box->center().x(), band.bottom() + 8 + box->height() / 2));
        }
    }
}

// Looks for known phrases in the lower-cased reason, and the first match wins. "No Output Device"
// gives "无法打开声卡：没有找到扬声器或耳机"; a reason that matches nothing keeps the general wording set first.
QString RecordTakeStates::deviceErrorText(const std::string &reason) {
    if (reason.empty())
        return QStringLiteral("声卡出现故障，录音已停止");
    // The device layer explains itself in English; the singer is told in the app's language,
    // the device's own words go to the log.
    const QString why = QString::fromStdString(reason).toLower();
    QString said = QStringLiteral("声音设备不可用");
    if (why.contains(QLatin1String("no output device")))
        said = QStringLiteral("没有找到扬声器或耳机");
    else if (why.contains(QLatin1String("no input device")))
        said = QStringLiteral("没有找到麦克风");
    else if (why.contains(QLatin1String("sound server")))
        said = QStringLiteral("连接不上系统的声音服务");
    else if (why.contains(QLatin1String("busy")) || why.contains(QLatin1String("in use")))
        said = QStringLiteral("声卡正被其他程序占用");
    return QStringLiteral("无法打开声卡：%1").arg(said);
}

// One tick of the schedule: lyrics, slider and clocks are all set from the engine's present
// position, so a late or missed tick leaves no lasting error.
void RecordTakeStates::updateSchedule() {
    if (!page_.engine_ || !page_.nib_)
        return;
    RecordRoomNib &n = *page_.nib_;
    const double t = page_.currentTime();
    // The lyrics count in milliseconds: 12.5 seconds becomes 12500.
    n.m_lyricView->setSchedule(int(t * 1000));
    const double progress = page_.engine_->playerDelegate()->progress();
    // While the singer's finger is on the slider the tick leaves it alone, or it would jump back
    // under the finger.
    if (page_.status_ == RecordRoomViewControllerV5::kPreview && !n.playSliderView->isTouchInside())
        n.playSliderView->setValue(progress);
    else if (page_.status_ == RecordRoomViewControllerV5::kRecording)
        n.recordSliderView->setValue(progress);
    // Whole seconds, cut off and not rounded: at 59.9 the clock shows 59, and a length of 200
    // leaves 141.
    const int elapsed = int(t);
    if (page_.status_ == RecordRoomViewControllerV5::kPreview) {
        n.m_timeLabelEscaped2->setText(RecordRoomViewControllerV5::clockText(elapsed));
        n.m_timeLabelLeft2->setText(RecordRoomViewControllerV5::timeLeftText(int(page_.length(1)) - elapsed));
    } else if (page_.status_ == RecordRoomViewControllerV5::kRecording) {
        n.m_timeLabelEscaped->setText(RecordRoomViewControllerV5::clockText(elapsed));
        n.m_timeLabelLeft->setText(RecordRoomViewControllerV5::timeLeftText(int(page_.length(0)) - elapsed));
    }
}

// 1 means the recording page's button, any other number the preview page's. The pause picture
// stands for a running engine, since it shows what a press will do.
void RecordTakeStates::setButtonImage(int which, bool pause) {
    ui::Button *b = which == 1 ? page_.nib_->recordButton : page_.nib_->recordButton2;
    b->setImage(ui::Image::named(pause ? RecordRoomViewControllerV5::pauseImageName() : RecordRoomViewControllerV5::playImageName()), ui::ControlStateNormal);
}

void RecordTakeStates::updateViewWithStatus(int mode) {
    if (mode == RecordRoomViewControllerV5::kRecording)
        setButtonImage(1, true);
    else if (mode == RecordRoomViewControllerV5::kPreview)
        setButtonImage(2, true);
}

// Any status but kPreview, finishing and leaving included, yields the recording page.
ui::View *RecordTakeStates::pageOfMode() const {
    return page_.status_ == RecordRoomViewControllerV5::kPreview ? page_.nib_->uploadView : page_.nib_->m_backgroudView;
}

// Slides between the two pages in half a second; a mode other than preview or recording does
// nothing.
void RecordTakeStates::transformToPlayView(int mode) {
    RecordRoomNib &n = *page_.nib_;
    QPointer<RecordRoomViewControllerV5> self(&page_);
    // Runs when the slide is over. hiddenLyricViews then puts the panel on the page that status_
    // names at that moment.
    auto showLyrics = [self](bool) {
        if (self)
            self->hiddenLyricViews(false);
    };
    if (mode == RecordRoomViewControllerV5::kPreview) {
        if (!page_.albumImage_.isNull())
            n.albumImageView->setImage(ui::Image(page_.albumImage_, 2.0));
        else
            n.albumImageView->setImage(ui::Image::named(RecordRoomViewControllerV5::isTallScreen() ? QStringLiteral("album_moren_iphone5.jpg")
                                                                       : QStringLiteral("album_moren_iphone4.jpg")));
        n.albumImageView->setFrame(QRectF(0, 40, 320, 320));
        n.videoPreviewView->superview()->setHidden(!page_.isVideoRecord_);
        ui::View *rec = n.m_backgroudView, *up = n.uploadView;
        ui::View::animate(0.5, [rec, up] {
            // Both pages move left by their own width, a 320 wide page by -320. The empty
            // transforms in the recording branch undo exactly this.
            rec->setTransform(ui::translation(-rec->width(), 0));
            up->setTransform(ui::translation(-up->width(), 0));
        }, showLyrics);
    } else if (mode == RecordRoomViewControllerV5::kRecording) {
        ui::View *rec = n.m_backgroudView, *up = n.uploadView;
        ui::View::animate(0.5, [rec, up] {
            rec->setTransform(QTransform());
            up->setTransform(QTransform());
        }, showLyrics);
    }
}

void RecordTakeStates::hiddenLyricViews(bool hide) { hiddenLyricViews(hide, true); }

// Hiding fades the panel where it is. Showing moves it to the page that fits status_ and lets it
// rise into place, so status_ must be right before the call.
void RecordTakeStates::hiddenLyricViews(bool hide, bool stop) {
    (void)stop;   // our animations settle on their final values, so nothing is left to remove
    RecordRoomNib &n = *page_.nib_;
    ui::View *panel = n.m_lyricBackgroundView;
    LyricScrollView *lyric = n.m_lyricView;
    if (hide) {
        // Full opacity first, so that the fade has the same start even if an earlier one had left
        // other values.
        panel->setAlpha(1);
        lyric->setAlpha(1);
        ui::View::animate(0.3, [panel, lyric] {
            panel->setAlpha(0);
            lyric->setAlpha(0);
            panel->setTransform(QTransform());
        });
        return;
    }
    // The old shift is removed before the frame is set; otherwise the new rise would not start
    // from the camera view's lower edge.
    panel->setTransform(QTransform());
    const QRectF camera = n.videoRecordView->frame();
    // The panel starts just under the camera view and rises by its own height. With the camera
    // ending at 360 and a panel 100 high, it ends up covering 260 to 360.
    panel->setFrame(QRectF(0, camera.bottom(), panel->width(), panel->height()));
    panel->removeFromSuperview();
    // On the preview page the cover's hint lies along the cover's bottom: the lyrics rise above
    // it instead of running over its text.
    double rise = panel->height();
    if (page_.status_ == RecordRoomViewControllerV5::kPreview) {
        n.uploadView->insertSubviewBelow(panel, n.sliderHolder);
        // If the hint starts at 330 in that example, the rise grows by 30 to 130 and the panel
        // ends at 330. The lower bound of 0 keeps a hint further down from reducing the rise.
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

// Dresses both progress bars with the same two track pictures. The preview slider also gets a
// thumb, the same one for normal and pressed, so it does not change under the finger.
void RecordTakeStates::initSliderWithStatus() {
    RecordRoomNib &n = *page_.nib_;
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
