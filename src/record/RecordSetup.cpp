/*
 * Prepares the singing screen's song name, lyrics and sound settings panel, and answers the
 * panel's controls. The work is done on the members of page_: its views, its engine and settings_.
 * Lyrics start in initLyrics, which makes the loader that loadLyric needs; the word-timed text is
 * tried first and the whole-page view takes over when that fails. Stored settings flow into the
 * sliders and the engine, and a change made by the singer flows back into settings_ and on to the
 * engine. The panel slides in over the current page and closes itself after a delay, unless a
 * change to an effect or volume cancels that close.
 */
#include "RecordSetup.h"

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

// Fits the name labels to the text, up to 182 points, by growing them evenly to both sides. With a
// label 100 wide and a text of 140, half is 20: the labels move 20 left and the feedback icon 20
// right, so it keeps its gap to the text's end. half is taken before the loop because setFrame
// changes the width it is computed from. A second call with the same name gives half 0 and moves
// nothing.
void RecordSetup::layoutSongName() {
    RecordRoomNib &n = *page_.nib_;
    const QString name = page_.song_->songName();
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

void RecordSetup::initLyrics() {
    LyricScrollView *lv = page_.nib_->m_lyricView;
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
    lv->setDelegate(&page_);
    lv->setLyricShowView(1);
    // Made even when the song has no lyric url, and before loadLyric, which uses it without a null
    // check.
    page_.lrcLoader_ = new LrcxLoader(&page_);
    const QString url = page_.song_->getLyrcURL();
    if (!url.isEmpty())
        loadLyric(url);
}

// Starts from a clean slate: the status is reset and the tap recognizers of both lyric views are
// dropped, so repeated loads do not stack them. Taps come back only when the plain lyric arrives.
// An empty url ends here, with no request made.
void RecordSetup::loadLyric(const QString &url) {
    LyricScrollView *lv = page_.nib_->m_lyricView;
    lv->setLyricStatus(0);
    for (ui::GestureRecognizer *g : lv->gestureRecognizers())
        lv->removeGestureRecognizer(g);
    if (page_.lyricWeb_)
        for (ui::GestureRecognizer *g : page_.lyricWeb_->gestureRecognizers())
            page_.lyricWeb_->removeGestureRecognizer(g);
    if (url.isEmpty())
        return;
    // The lyric answers can come after the window took the screen's views away while the screen
    // itself lives on: they touch the views only while the screen still has them.
    QPointer<RecordRoomViewControllerV5> self(&page_);
    // The plain lyric of the song for the whole-page view, when the word-timed one cannot be had.
    auto fallback = [self] {
        if (!self || !self->isViewLoaded())
            return;
        LyricScrollView *lv = self->nib_->m_lyricView;
        lv->setActive(false);
        // Has to come before the request, since both answers below use lyricWeb_ without a null
        // check.
        self->createWebLyric();
        QString webURL;
        if (BaseAPI *api = Session::sharedSession()->songAPI())
            webURL = api->urlForApiKey(QStringLiteral("content.url.netlyric"));
        // The separator depends on the configured address: one that already has a query gets
        // "&bzid=", one without gets "?bzid=". An empty address gets no id and is passed on empty.
        if (!webURL.isEmpty())
            webURL += (webURL.contains(QLatin1Char('?')) ? QStringLiteral("&bzid=") : QStringLiteral("?bzid=")) + self->song_->bzid();
        self->lrcLoader_->loadLyric(webURL, 8, [self](const QString &path) {
            if (!self || !self->isViewLoaded())
                return;
            LyricScrollView *lv = self->nib_->m_lyricView;
            wholePageLyricView *web = self->lyricWeb_;
            // One handler serves both views, so a tap on either reaches the same screen method. It
            // tests self again because a tap can come long after the load.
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
            // Both lyric sources have failed. The whole-page view is hidden again because an
            // earlier load may have shown it.
            self->lyricWeb_->setHidden(true);
            self->nib_->m_lyricView->setLyricStatus(4);
        });
    };
    page_.lrcLoader_->loadLyric(url, 1, [self, fallback](const QString &path) {
        if (!self || !self->isViewLoaded())
            return;
        // The lines are read right after loadLyric, so this counts on the file being parsed within
        // that call. fallback therefore has two ways in: a failed load, and a load that gave no
        // line.
        LyricScrollView *lv = self->nib_->m_lyricView;
        lv->loadLyric(QUrl::fromLocalFile(path).toString());
        // A file that gives no line (damaged, or not a lyric) is no better than none.
        if (lv->lyricLines().empty())
            fallback();
    }, fallback);
}

// Makes the whole-page view once and reuses it for later loads. It goes below recordControls so
// that the buttons stay on top of the text.
void RecordSetup::createWebLyric() {
    if (page_.lyricWeb_)
        return;
    page_.lyricWeb_ = new wholePageLyricView(page_.nib_->videoRecordView->frame());
    page_.lyricWeb_->setDelegate(&page_);
    page_.lyricWeb_->setHidden(true);
    page_.nib_->m_backgroudView->insertSubviewBelow(page_.lyricWeb_, page_.nib_->recordControls);
}

// Slot 0 of m_volume is the accompaniment and slot 1 the voice, the numbering that OnSliderChange
// writes with. Slider and engine are set from the same slot so that what is shown matches what is
// heard.
void RecordSetup::applyVolumes() {
    RecordRoomNib &n = *page_.nib_;
    n.m_progressAccompany->setValue(page_.settings_.m_volume[0]);
    page_.engine_->setVolume(0, page_.settings_.m_volume[0]);
    n.m_progressVoice->setValue(page_.settings_.m_volume[1]);
    page_.engine_->setVolume(1, page_.settings_.m_volume[1]);
}

// Brings the panel and the engine in line with the stored settings. turnStoredValues runs first
// because the volumes, the bass and the effect are all read from settings_ after it.
void RecordSetup::initToneSegment() {
    RecordRoomNib &n = *page_.nib_;
    page_.settings_.turnStoredValues();
    applyVolumes();
    for (ui::Slider *s : {n.m_progressAccompany, n.m_progressVoice}) {
        s->setMinimumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_up")).stretchable(4, 0));
        s->setMaximumTrackImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_progress_down")).stretchable(7, 0));
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")), ui::ControlStateNormal);
        s->setThumbImage(ui::Image::named(QStringLiteral("DareVizozu_yinxiao_drag")), ui::ControlStateHighlighted);
        s->setBackgroundColor(Qt::transparent);
        const QRectF f = s->frame();
        // Relative to the current frame: a slider at y 30 ends up covering 20 to 64. Another run
        // on the same views would lift it 10 more.
        s->setFrame(QRectF(f.x(), f.y() - 10, f.width(), 44));
    }
    page_.engine_->setBassLevel(page_.settings_.m_volume[2]);
    // Takes the same way as a tap on the effect's button, so engine and highlight are set
    // together. An index outside the list falls back to the first button; first() is evaluated in
    // either case, so the list must not be empty.
    onSegmentChange(n.m_soundEffects.value(page_.settings_.m_effectIndex, n.m_soundEffects.first()));
}

// Refills settings_ from the session's cache and applies it again, leaving the look and frames of
// the sliders as initToneSegment made them.
void RecordSetup::resetSoundEffect() {
    Session::sharedSession()->fillWithCache(SingingSettings::kCacheType, page_.settings_);
    page_.settings_.turnStoredValues();
    applyVolumes();
    onSegmentChange(page_.nib_->m_soundEffects.value(page_.settings_.m_effectIndex, page_.nib_->m_soundEffects.first()));
}

// The button's tag is the effect's number, clamped before it is stored: -1 becomes 0, and anything
// above kNoEffect becomes kNoEffect. Besides taps, the two setup methods above call this to apply
// a stored effect.
void RecordSetup::onSegmentChange(ui::Control *button) {
    if (!button)
        return;
    // Picking an effect calls off the pending automatic close, so the panel does not slide away
    // while the singer is choosing.
    fnd::cancelPrevious(&page_, QString::fromLatin1(RecordRoomViewControllerV5::kTagToneClose));
    const int index = std::clamp(button->tag(), 0, SingingSettings::kNoEffect);
    page_.settings_.m_effectIndex = index;
    page_.logEvent(QString::asprintf("%d", index), QStringLiteral("RecordRoom"));
    // kNoEffect is the highest index and means the effect is switched off, so preset() is asked
    // only for indexes below it.
    if (index == SingingSettings::kNoEffect) {
        page_.engine_->enableEffect(false);
    } else {
        const SingingSettings::ReverbPreset &p = SingingSettings::preset(index);
        page_.engine_->soundEffect(1);
        page_.engine_->enableEffect(true);
        page_.engine_->setEffectParam(p.roomsize, p.wet, p.dry, p.mode, p.width, p.damp);
    }
    for (ui::Button *b : page_.nib_->m_soundEffects) {
        const bool selected = b->tag() == index;
        b->setBackgroundImage(ui::Image::named(selected ? QStringLiteral("DareVizozu_yinxiao_select")
                                                        : QStringLiteral("DareVizozu_yinxiao_no_select")),
                              ui::ControlStateNormal);
        b->setBackgroundImage(ui::Image::named(selected ? QStringLiteral("DareVizozu_yinxiao_select_pressed")
                                                        : QStringLiteral("DareVizozu_yinxiao_no_select_pressed")),
                              ui::ControlStateHighlighted);
    }
}

// Serves two kinds of control. The position slider, recognised as either the outer view or its
// inner slider, seeks in the take; other sliders are told apart by tag and change a level.
void RecordSetup::OnSliderChange(ui::Control *slider) {
    RecordRoomNib &n = *page_.nib_;
    if (slider == n.playSliderView || slider == n.playSliderView->sliderView()) {
        const int s = page_.playerStatus();
        if (s == PlayerProtocol::kIdle)
            return;
        // A stopped player is not asked to seek: slider and lyric both go back to the start.
        if (s == PlayerProtocol::kStopped) {
            n.playSliderView->setValue(0);
            n.m_lyricView->setSchedule(0);
            return;
        }
        // Read from the inner slider and copied to the outer view, so the result is the same
        // whichever of the two sent the event.
        const double value = n.playSliderView->sliderView()->value();
        n.playSliderView->setValue(value);
        RecordRoomViewControllerV5::stopScheduleTimer();
        page_.engine_->playerDelegate()->setProgress(float(value));
        return;
    }
    auto *s = qobject_cast<ui::Slider *>(slider);
    if (!s)
        return;
    // The tag is also the index into m_volume, so the clamp keeps the write inside slots 0 to 2.
    // Tag 1 at 0.6 stores 0.6 in slot 1 and calls setVolume(1, 0.6); tag 2 is the bass, which has
    // its own engine call.
    const int tag = std::clamp(s->tag(), 0, 2);
    const float value = float(s->value());
    page_.settings_.m_volume[size_t(tag)] = value;
    if (tag == 2)
        page_.engine_->setBassLevel(value);
    else
        page_.engine_->setVolume(tag, value);
    page_.logEvent(QStringLiteral("changeEffect"), page_.status_ == RecordRoomViewControllerV5::kRecording ? QStringLiteral("Recording") : QStringLiteral("Houqi"));
    fnd::cancelPrevious(&page_, QString::fromLatin1(RecordRoomViewControllerV5::kTagToneClose));
}

// Slides the panel in or out; asking for the state it is already in does nothing.
// isToneViewHasShown_ changes when the 0.3 second animation completes, not when it starts, so
// until then callers still read the former state.
void RecordSetup::isTongViewShow(bool show) {
    if (page_.isToneViewHasShown_ == show || !page_.nib_)
        return;
    RecordRoomNib &n = *page_.nib_;
    ui::View *panel = n.m_volumeView, *dim = n.m_volumeBackView;
    LyricScrollView *lyric = n.m_lyricView;
    QPointer<RecordRoomViewControllerV5> self(&page_);
    if (show) {
        panel->setAlpha(0);
        dim->setAlpha(0);
        ui::View *page = page_.pageOfMode();
        // The panel serves both pages, so the dimming layer is moved to the one now showing. If
        // the lyric background lies on that page the layer goes beneath it, which keeps the lyric
        // undimmed.
        dim->removeFromSuperview();
        if (n.m_lyricBackgroundView->superview() == page)
            page->insertSubviewBelow(dim, n.m_lyricBackgroundView);
        else
            page->addSubview(dim);
        // Moves the lyric to suit the panel's height. With a button of 80, a panel of 200 and a
        // slider row of 40 this gives 80 - 200 + 40 + 70 = -10, so the lyric rises by 10. A taller
        // panel pushes it further up.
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
            // panel is a plain pointer that goes with the screen's views, so the views must still
            // be loaded here. The opening animation's end sets only a flag and needs just the
            // screen.
            if (!self || !self->isViewLoaded())
                return;
            self->isToneViewHasShown_ = false;
            panel->setAlpha(0);
        });
    }
}

// Toggles the panel, and on opening arms a close after kToneAutoClose seconds.
void RecordSetup::showToneView() {
    if (page_.isToneViewHasShown_) {
        isTongViewShow(false);
        return;
    }
    isTongViewShow(true);
    // A panel closed by hand leaves its timer pending. Opened at 0 s, closed at 3 and reopened at
    // 3.5, it would be shut by the old timer at 4; cancelling first lets it stay until 7.5.
    fnd::cancelPrevious(&page_, QString::fromLatin1(RecordRoomViewControllerV5::kTagToneClose));
    QPointer<RecordRoomViewControllerV5> self(&page_);
    fnd::afterDelay(&page_, RecordRoomViewControllerV5::kToneAutoClose, [self] {
        if (self)
            self->isTongViewShow(false);
    }, QString::fromLatin1(RecordRoomViewControllerV5::kTagToneClose));
}
