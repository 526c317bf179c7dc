/*
 * Polls the song on a repeating timer and turns its state into a bar, a text or the panel's
 * removal. A tick goes through onTimerUpdate to updateProgressView, which reads the song afresh,
 * so the panel needs no event from the upload. Success, pause and cancel all end in
 * moveToParentViewController, which stops the timer and detaches the panel. closing_ marks the
 * wait after success, and viewWillAppear clears it. The subviews are made in viewDidLoad; a tick
 * without them does nothing.
 */
#include "UploadSongProgressViewController.h"

#include "AppLog.h"
#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "Label.h"
#include "Layer.h"
#include "Scheduler.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "View.h"

UploadSongProgressViewController::UploadSongProgressViewController(QObject *parent) : KBaseViewController(parent) {}

UploadSongProgressViewController::~UploadSongProgressViewController() { closeTimer(); }

bool UploadSongProgressViewController::isTimerRunning() const { return timer_ && timer_->isValid(); }

void UploadSongProgressViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    ui::View *root = view();
    root->setFrame(QRectF(0, 0, 320, 60));
    root->setBackgroundColor(QColor(0, 0, 0, 170));
    progressLabel_ = new ui::Label(QRectF(10, 6, 230, 16));
    progressLabel_->setHidden(true);
    root->addSubview(progressLabel_);
    progressView_ = new KSimpleProgressView(QRectF(10, 20, 230, 20));
    root->addSubview(progressView_);
    progressView_->label()->setTextColor(Qt::white);
    progressView_->label()->setFont(ui::Font::systemFontOfSize(12));
    cancelButton_ = new ui::Button(QRectF(250, 12, 60, 36));
    cancelButton_->setTitle(QStringLiteral("取消"));
    cancelButton_->setTitleColor(Qt::white);
    cancelButton_->addTarget(this, &UploadSongProgressViewController::buttonClicked, ui::ControlEventTouchUpInside);
    root->addSubview(cancelButton_);
    for (ui::ImageView *part : {progressView_->leftImageView(), progressView_->rightImageView()}) {
        part->layer()->setCornerRadius(6);
        part->layer()->setMasksToBounds(true);
        part->setClipsToBounds(true);
    }
    progressView_->leftImageView()->setBackgroundColor(QColor::fromRgbF(0.833, 0.153, 0.774, 1));
    progressView_->rightImageView()->setBackgroundColor(QColor::fromRgbF(0.793, 0.788, 0.802, 1));
}

// Stops a timer left from an earlier appearance before starting a new one, so a panel shown twice
// has a single refresh running. closing_ must go back to false, or after an earlier success every
// tick would return at once.
void UploadSongProgressViewController::viewWillAppear(bool animated) {
    closing_ = false;
    closeTimer();
    startTimer();
    KBaseViewController::viewWillAppear(animated);
}

// Clears the subview pointers, so the accessors give null and a late tick stops at the
// progressView_ test.
void UploadSongProgressViewController::viewDidUnload() {
    cancelButton_ = nullptr;
    progressLabel_ = nullptr;
    progressView_ = nullptr;
    closeTimer();
    KBaseViewController::viewDidUnload();
}

void UploadSongProgressViewController::startTimer() {
    timer_ = std::make_unique<fnd::Timer>();
    timer_->start(this, kTick, true, [this] { onTimerUpdate(); });
    appLog(QStringLiteral("UploadSongProgressViewController timer started"));
}

void UploadSongProgressViewController::closeTimer() {
    if (!timer_)
        return;
    timer_->invalidate();
    timer_.reset();
    appLog(QStringLiteral("UploadSongProgressViewController timer closed"));
}

void UploadSongProgressViewController::onTimerUpdate() { updateProgressView(); }

void UploadSongProgressViewController::updateProgressView() {
    if (!uploadSong_ || !progressView_ || closing_)
        return;
    Song &song = *uploadSong_;
    // A song that is neither loading, uploaded nor paused leaves the panel as it is until a later
    // tick.
    if (song.isLoading()) {
        const float p = SongQueue::shared().getUploadProgress(song.uid());
        appLog(QString::asprintf("value is %f", double(p)));
        // The text shows the bar's value of the previous tick.
        progressView_->label()->setText(song.isRetrying()
                                            ? QStringLiteral("重试中")
                                            : QString::asprintf("上传中%0.0f%%", progressView_->value() * 100));
        // After a tick at 0.30, one at 0.45 writes 30% and then moves the bar to 0.45; the next
        // loading tick writes 45%.
        progressView_->setValue(p);
    } else if (song.isAlbumUploaded()) {
        progressView_->setValue(1.0);
        progressView_->label()->setText(QStringLiteral("上传本站成功"));
        // From here a tick returns early, so the success text stays in place for the half second.
        closing_ = true;
        closeTimer();
        // The panel may be destroyed during the wait; the QPointer is then null and the call is
        // dropped.
        QPointer<UploadSongProgressViewController> self(this);
        fnd::afterDelay(this, 0.5, [self] {
            if (self)
                self->moveToParentViewController();
        });
    } else if (song.isPaused()) {
        moveToParentViewController();
    }
}

void UploadSongProgressViewController::buttonClicked() {
    // The callback runs before this method pauses the song or detaches the panel.
    if (cancelButtonClicked_)
        cancelButtonClicked_();
    if (uploadSong_) {
        uploadSong_->pauseLoad(Session::sharedSession());
        uploadSong_->cancelRequest();
    }
    popUploadSongProgressViewController();
}

void UploadSongProgressViewController::popUploadSongProgressViewController() { moveToParentViewController(); }

// Can run on a panel that is already detached, as when cancel is pressed in the half second after
// success: closeTimer returns early without a timer, and the view and the parent are touched only
// if they are there.
void UploadSongProgressViewController::moveToParentViewController() {
    closeTimer();
    willMoveToParentViewController(nullptr);
    if (isViewLoaded())
        view()->removeFromSuperview();
    if (parentViewController())
        removeFromParentViewController();
}
