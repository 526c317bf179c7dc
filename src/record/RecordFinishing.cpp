/*
 * Takes a finished recording to the upload composer and gives it a cover, working on the state of
 * the recording screen held in page_. A tap in the share menu reaches clickAction, which goes
 * through the login check, workRefusal, renameSong and the menu's choice in that order and pushes
 * the composer only when they all pass. The cover is page_.albumImage_, set from a movie frame or
 * from a picked picture and handed over when renameSong names the work. Delayed callbacks hold the
 * screen through a QPointer, since it may be gone when they run.
 */
#include "RecordFinishing.h"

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

#include <QFontMetricsF>
#include <QUrl>
#include <cmath>

// Gives the text to show the user, or an empty string when the work may be saved. A work still
// being generated is reported before a write error.
QString RecordFinishing::workRefusal() const {
    if (page_.finishing_ || page_.status_ == RecordRoomViewControllerV5::kFinishing)
        return QStringLiteral("作品正在生成，请稍候");
    // A missing engine or player delegate counts as no write error.
    if (page_.engine_ && page_.engine_->playerDelegate() && page_.engine_->playerDelegate()->mixWriteError() != 0)
        return QStringLiteral("录音写入失败，无法保存，请重新录制");
    return {};
}

// True means the caller may go on. kNamed returns true without a tip, kCoverFailed shows its tip
// and still returns true, and other results show a tip and return false.
bool RecordFinishing::renameSong() {
    WorkNaming::Input input;
    // A video take whose movie could not be joined is saved as a sound work (the path says so).
    input.isVideo = page_.isVideoRecord_ && page_.work_ && page_.work_->isVideo();
    input.mixerUid = page_.mixerUid_;
    input.wholeSeconds = page_.length(0);
    input.cover = page_.albumImage_;
    // A cover already taken or picked wins. The movie's default cover is tried for a video take
    // even when the work itself is to be saved as sound.
    if (input.cover.isNull() && page_.isVideoRecord_ && page_.video_)
        input.cover = page_.video_->defaultCover();
    const int result = WorkNaming::renameSong(page_.work_, input, Session::sharedSession());
    // Named (a cover that could not be written aside): the work is queued under its own name.
    page_.takeKept_ = page_.takeKept_ || result == WorkNaming::kNamed || result == WorkNaming::kCoverFailed;
    if (result == WorkNaming::kNamed)
        return true;
    page_.uninstallTips(WorkNaming::failureText(result));
    return result == WorkNaming::kCoverFailed;
}

void RecordFinishing::showShareView() {
    // After the login the callback does not come back here, so the share menu has to be asked for
    // again.
    if (Session::sharedSession()->isAnonymous()) {
        QPointer<RecordRoomViewControllerV5> self(&page_);
        page_.pushLoginView([self] {
            if (self)
                common::popView(self, self, true);
        });
        return;
    }
    // A second call replaces the menu instead of stacking another one. Deleting null does nothing,
    // so the first call needs no check.
    delete page_.menuBar_.data();
    page_.menuBar_ = WorkShareMenu::show(page_.view()->width(), &page_, [this](ui::Control *c) { clickAction(c); });
}

void RecordFinishing::clickAction(ui::Control *item) {
    const int tag = item ? item->tag() : -1;
    RecordRoomNib &n = *page_.nib_;
    if (Session::sharedSession()->isAnonymous()) {
        QPointer<RecordRoomViewControllerV5> self(&page_);
        page_.pushLoginView([self] {
            if (self)
                common::popView(self, self, true);
        });
        n.recordSliderView->setHidden(false);
        n.playSliderView->setHidden(false);
        return;
    }
    // Asked before renameSong, so that a work still being generated or badly written is not named
    // and queued.
    const QString refusal = workRefusal();
    if (!refusal.isEmpty()) {
        page_.uninstallTips(refusal);
        return;
    }
    if (!page_.work_) {
        // Nothing to hand over: no composer is made or pushed.
        n.recordSliderView->setHidden(false);
        n.playSliderView->setHidden(false);
        RecordRoomViewControllerV5::stopScheduleTimer();
        return;
    }
    // Naming comes before the menu's choice is judged: a choice refused below still leaves the
    // work named and takeKept_ set.
    if (!renameSong())
        return;
    QPointer<RecordRoomViewControllerV5> self(&page_);
    // Shows a refusal half a second later, if the screen still exists by then.
    auto later = [self](const QString &text) {
        fnd::afterDelay(self.data(), 0.5, [self, text] {
            if (self)
                self->uninstallTips(text);
        });
    };
    // The menu asks by app name whether a client is installed: "weixin" is looked up as WeChat,
    // and any other name as QQ.
    const WorkShareMenu::Choice choice = WorkShareMenu::choose(tag, page_.work_->snsChoise(), [](const QString &app) {
        return RecordRoomViewControllerV5::isClientInstalled(app == QLatin1String("weixin") ? QStringLiteral("WeChat") : QStringLiteral("QQ"));
    });
    if (!choice.go) {
        later(choice.refusal);
        return;
    }
    const QString preset = choice.preset;
    page_.work_->setSnsChoise(choice.sns);
    fnd::Value setup{{"nib", QString("PostMessageView")}, {"title", QString("上传歌曲")}};
    // Taken after renameSong and setSnsChoise, so the composer's copy holds the new name and the
    // chosen platform.
    setup.set("uSong", page_.work_->toDict());
    setup.set("uSongUid", page_.work_->uid());
    if (!preset.isEmpty())
        setup.set("preset", preset);
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    composer->setTitle(QStringLiteral("上传歌曲"));
    // Runs when the composer calls back, perhaps long after this method: the screen may be deleted
    // or its view not loaded, and then nothing is done.
    composer->setAction([self] {
        if (!self || !self->isViewLoaded())
            return;
        self->runAction();
        self->storeSettings();
    });
    KBaseViewController::lastPushed = composer;
    common::pushView(&page_, composer);
    page_.logEvent(QStringLiteral("upload_click"), QStringLiteral("recordView_uploadClick"));
    // The menu closes only once the composer is pushed; the early returns above leave it as it is.
    if (UIMenuBar *menu = page_.menuBar())
        menu->dismiss();
}

void RecordFinishing::actionMenu() {
    // The qualified call runs the base class's version even where the page overrides it. The tag
    // marks the sheet as the cover's, and a null sheet is left alone.
    if (ui::ActionSheet *sheet = page_.KBaseViewController::actionMenu(&page_))
        sheet->setTag(RecordRoomViewControllerV5::kSheetCover);
}

void RecordFinishing::getCaptureImage() {
    if (!page_.isVideoRecord_ || !page_.video_ || !page_.nib_)
        return;
    const QImage frame = page_.video_->captureVideo();
    if (frame.isNull())
        return;   // no movie yet: the cover stays as it is
    page_.albumImage_ = frame;
    RecordRoomNib &n = *page_.nib_;

    // The white flash over the movie.
    auto *flash = new ui::View(QRectF(0, 0, 320, 320));
    flash->setBackgroundColor(Qt::white);
    flash->setAlpha(0);
    // Taps go through the flash to the views below it.
    flash->setUserInteractionEnabled(false);
    n.videoPreviewView->addSubview(flash);
    QPointer<ui::View> flashRef(flash);
    // The flash rises for 0.25 s, falls for 0.25 s and then deletes itself, so it lasts half a
    // second in all.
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
    // Old flags go first, which keeps it at one flag however often a cover is taken.
    slider->removeAllFlags();
    const int flag = slider->addFlag(slider->value());
    ui::View *holder = slider->superview();
    // Without a superview the new cover and the flag still stand; just the tip is left out.
    if (!holder)
        return;

    // The tip under the flag; taking the cover again restarts its fade.
    ui::ImageView *tip = page_.tipsImageView_;
    if (tip) {
        tip->layer()->removeAllAnimations();
        tip->setAlpha(1);
    } else {
        const ui::Image picture = ui::Image::named(QStringLiteral("DareVizozu_tips"));
        tip = new ui::ImageView(QRectF(QPointF(0, 0), picture.size()));
        tip->setImage(picture);
        tip->setUserInteractionEnabled(false);
        holder->addSubview(tip);
        page_.tipsImageView_ = tip;
    }
    const QRectF mark = slider->getFlagPoint(flag, holder);
    // Puts the tip's top edge on the flag's bottom edge: a flag ending at 30 and a tip 20 high
    // give a centre of 40, so the tip spans 30 to 50.
    tip->setCenter(QPointF(mark.center().x(), mark.bottom() + tip->height() / 2));
    // Each take gets its own number. Takes at 0 s and 1 s get 1 and 2: at 2 s the first timer
    // finds 2 and gives up, and at 3 s the second one fades the tip.
    const int fade = ++page_.tipFades_;
    QPointer<RecordRoomViewControllerV5> self(&page_);
    fnd::afterDelay(&page_, 2.0, [self, fade] {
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

void RecordFinishing::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    // The cover keeps what a JPEG of quality 0.5 keeps.
    const QByteArray jpeg = PickedPicture::jpegFromInfo(picker, info, 50);
    QImage cover;
    // No picture, or data that does not decode, leaves the current cover untouched.
    if (jpeg.isEmpty() || !cover.loadFromData(jpeg, "JPEG"))
        return;
    page_.albumImage_ = cover;
    RecordRoomNib &n = *page_.nib_;
    // The strip asking for a picture is no longer needed once one is chosen.
    n.ablumView->setHidden(true);
    n.albumImageView->setImage(ui::Image(cover, 2.0));
    if (RecordRoomViewControllerV5::isTallScreen()) {
        // On tall screens the cover's reflection must change too. Its image view has no member of
        // its own, so it is found by type among the subviews.
        for (ui::View *v : n.iphone5View->subviews())
            if (auto *image = qobject_cast<UIAsyncImageView *>(v)) {
                image->enableHighlight(false);
                image->setImageLoadStype(1024);
                image->setImage(ui::Image(cover, 2.0));
            }
    }
}
