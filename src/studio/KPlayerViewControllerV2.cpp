/*
 * Plays back a work with lyrics and a seek slider, and lets the user change its cover, record
 * again or upload it. The shared movie player's notifications reach onPlayerEvent, which starts
 * and stops a timer whose ticks move the lyrics, slider and clocks. type_ selects the controls: 0
 * preview, 1 cover change, 2 listening. isStop_ tells viewWillDisappear that the screen is being
 * left, so playback stops and the play list level is popped; handleTap clears it for a picker
 * trip. Uploading passes a login check, the share menu and the composer.
 */
#include "KPlayerViewControllerV2.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "Files.h"
#include "ImagePicker.h"
#include "PickedPicture.h"
#include "PlumButton.h"
#include "KPlayer.h"
#include "KUISlider.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "MovieFrameReader.h"
#include "MoviePlayer.h"
#include "NavigationItem.h"
#include "NotificationCenter.h"
#include "PlayList.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screen.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "SongQueue.h"
#include "SystemLog.h"
#include "TapGestureRecognizer.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "WorkShareMenu.h"
#include "iVelum.h"

#include "Button.h"
#include "Font.h"
#include "ImageView.h"
#include "Layer.h"

#include <QBuffer>
#include <QFileInfo>

#include <cmath>

namespace {
// The tag put on an alert is how clickedButtonAtIndex knows which question was answered.
enum PreviewAlertTag { kPreviewAlertAgain = 1, kPreviewAlertLeave = 2, kPreviewAlertLogin = 3 };

// Compares the exact mode size, so a larger screen counts as not tall too.
bool previewIsTallScreen() { return ui::Screen::mainScreen().currentModeSize() == QSizeF(640, 1136); }

QString previewClock(double seconds) {
    // Negative and NaN times both fail the comparison and count as 0. 125.9 seconds prints as
    // 02:05, and minutes do not roll over into hours: 3700 seconds prints as 61:40.
    const int s = seconds > 0 ? int(seconds) : 0;
    return QString::asprintf("%02d:%02d", s / 60, s % 60);
}

// viewDidLoad subscribes to all five, while onPlayerEvent acts on four; a change of the playing
// movie is just logged.
const char *const kPreviewPlayerEvents[] = {media::MoviePlayer::kDurationAvailableNotification,
                                     media::MoviePlayer::kNowPlayingMovieDidChangeNotification,
                                     media::MoviePlayer::kLoadStateDidChangeNotification,
                                     media::MoviePlayer::kPlaybackDidFinishNotification,
                                     media::MoviePlayer::kPlaybackStateDidChangeNotification};

// An empty title gives a plain button instead of a PlumButton; playButton is made that way and
// gets its picture from setPlayImage.
ui::Button *previewButton(ui::View *parent, const QRectF &frame, const QString &title, int tag = 0) {
    if (!title.isEmpty())
        return PlumButton::add(parent, frame, title, tag, 14, 5);
    auto *b = new ui::Button(frame);   // a bare one, its picture set later
    b->setTitle(title);
    b->setTag(tag);
    parent->addSubview(b);
    return b;
}
}  // namespace

KPlayerViewControllerV2::KPlayerViewControllerV2(QObject *parent) : KBaseViewController(parent) {}

// The notification centre and the shared swap_ can outlive this screen, so both are told to forget
// it. The menu is deleted as well, because its callback holds a bare pointer to this object.
KPlayerViewControllerV2::~KPlayerViewControllerV2() {
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    closeTimer();
    if (swap_)
        swap_->setDelegate(nullptr);
    if (UIMenuBar *menu = menuBar())
        delete menu;
}

// This goes through the shared KPlayer, so leaveForGood and onTimerUpdate test KPlayer::exists
// first.
media::MoviePlayer *KPlayerViewControllerV2::player() const { return KPlayer::defaultPlayer()->player(); }

bool KPlayerViewControllerV2::isVideoWork() const { return song_ && song_->isVideo(); }

UIMenuBar *KPlayerViewControllerV2::menuBar() const { return qobject_cast<UIMenuBar *>(menuBar_.data()); }

// Stacks bands over the view's width: pictures down to 300, lyrics to 400, slider to 434, buttons
// from 440. The cover, iphone5View and the video pane share one frame, so the order of adding them
// decides which lies on top.
void KPlayerViewControllerV2::buildViews() {
    ui::View *root = view();
    const double w = root->width();
    albumImageView = new UIAsyncImageView(QRectF(0, 0, w, 300));
    root->addSubview(albumImageView);
    iphone5View = new ui::View(QRectF(0, 0, w, 300));
    // This view lies over the cover, so it has to let touches through to the cover's tap
    // recognizer. The sign below does the same.
    iphone5View->setUserInteractionEnabled(false);
    root->addSubview(iphone5View);
    videoPreviewView = new ui::View(QRectF(0, 0, w, 300));
    videoPreviewView->setBackgroundColor(Qt::black);
    videoPreviewView->setClipsToBounds(true);
    root->addSubview(videoPreviewView);

    signAlbumView = new ui::View(QRectF(60, 250, 200, 28));
    signAlbumView->setBackgroundColor(QColor(0, 0, 0, 140));
    signAlbumView->setUserInteractionEnabled(false);
    auto *sign = new ui::Label(signAlbumView->bounds());
    sign->setText(QStringLiteral("点击图片设置专辑封面"));
    sign->setTextColor(Qt::white);
    sign->setTextAlignment(ui::TextAlignment::Center);
    sign->setFont(ui::Font::systemFontOfSize(13));
    signAlbumView->addSubview(sign);
    root->addSubview(signAlbumView);
    changeImageButton = previewButton(root, QRectF(w - 80, 262, 70, 28), QStringLiteral("换封面"));
    tipLabel = new ui::Label(QRectF(10, 266, w - 100, 20));
    tipLabel->setText(QStringLiteral("给作品选一张封面吧"));
    tipLabel->setTextColor(Qt::white);
    tipLabel->setFont(ui::Font::systemFontOfSize(12));
    root->addSubview(tipLabel);

    LyricsScrollView = new ui::View(QRectF(0, 300, w, 100));
    LyricsScrollView->setBackgroundColor(QColor(20, 20, 30));
    root->addSubview(LyricsScrollView);
    m_lyricView = new LyricScrollView(LyricsScrollView->bounds());
    LyricsScrollView->addSubview(m_lyricView);

    sliderView = new ui::View(QRectF(0, 400, w, 34));
    root->addSubview(sliderView);
    playerSlider = new KUISlider(QRectF(10, 0, w - 20, 20));
    sliderView->addSubview(playerSlider);
    leftTimeLabel = new ui::Label(QRectF(8, 20, 60, 13));
    rightTimeLabel = new ui::Label(QRectF(w - 68, 20, 60, 13));
    rightTimeLabel->setTextAlignment(ui::TextAlignment::Right);
    for (ui::Label *l : {leftTimeLabel, rightTimeLabel}) {
        l->setFont(ui::Font::systemFontOfSize(11));
        l->setText(QStringLiteral("00:00"));
        sliderView->addSubview(l);
    }

    const double y = 440;
    recordButton = previewButton(root, QRectF(14, y + 8, 60, 34), QStringLiteral("重唱"), 1);
    playButton = previewButton(root, QRectF((w - 50) / 2, y, 50, 50), QString());
    saveButton = previewButton(root, QRectF(w - 140, y + 8, 60, 34), QStringLiteral("保存"));
    uploadButton = previewButton(root, QRectF(w - 74, y + 8, 60, 34), QStringLiteral("上传"));

    titleView = new ui::View(QRectF(0, 0, 200, 44));
    titleLabel = new ui::Label(titleView->bounds());
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setTextColor(Qt::white);
    titleLabel->setFont(ui::Font::boldSystemFontOfSize(18));
    titleView->addSubview(titleLabel);
    leftButton = new ui::Button(QRectF(0, 0, 50, 30));
    // The bar shows these on the mode that has them; the screen keeps them on the others.
    titleView->setParent(this);
    leftButton->setParent(this);
    leftButton->setTitle(QStringLiteral("返回"));
    // record() tells its two buttons apart by tag: 1 asks about recording again, 2 about leaving.
    leftButton->setTag(2);

    playButton->addTarget(this, &KPlayerViewControllerV2::onPlayClick, ui::ControlEventTouchUpInside);
    playerSlider->addTarget(this, [this](ui::Control *c) { onSeeking(c); }, ui::ControlEventValueChanged);
    uploadButton->addTarget(this, &KPlayerViewControllerV2::uploadButtonPressed, ui::ControlEventTouchUpInside);
    saveButton->addTarget(this, &KPlayerViewControllerV2::saveButtonPressed, ui::ControlEventTouchUpInside);
    changeImageButton->addTarget(this, [this](ui::Control *) { handleTap(); }, ui::ControlEventTouchUpInside);
    recordButton->addTarget(this, &KPlayerViewControllerV2::record, ui::ControlEventTouchUpInside);
    leftButton->addTarget(this, &KPlayerViewControllerV2::record, ui::ControlEventTouchUpInside);
}

void KPlayerViewControllerV2::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // The opener's set-up when made by name: the work and the mode.
    const fnd::Value setup = screenSetup();
    // A work that was set before the view loaded wins over the one in the set-up.
    if (!song_ && setup.value("song").isDictionary()) {
        song_ = std::shared_ptr<Song>(new Song());
        song_->fromDict(setup.value("song"));
    }
    if (setup.contains("mode"))
        type_ = int(setup.integerForKey("mode"));
    // With an empty Song in place, the code below can use song_ without null checks.
    if (!song_)
        song_ = std::shared_ptr<Song>(new Song());
    buildViews();

    // 1. The shared movie player, driven directly.
    media::MoviePlayer *p = player();
    for (const char *name : kPreviewPlayerEvents) {
        const QString n = QString::fromLatin1(name);
        // The name is captured by value, as the loop variable is gone when an event arrives. The
        // bare this is the reason the destructor must remove the observer.
        fnd::NotificationCenter::defaultCenter().addObserver(this, n, [this, n](const fnd::Notification &) { onPlayerEvent(n); }, p);
    }
    p->setMovieSourceType(media::MoviePlayer::kSourceFile);
    // The player's view is shared, so it is moved into this screen for a video work; for audio the
    // pane is hidden, which uncovers the cover picture beneath it.
    if (isVideoWork()) {
        ui::View *picture = KPlayer::defaultPlayer()->view();
        picture->setBackgroundColor(Qt::transparent);
        picture->setFrame(videoPreviewView->bounds());
        p->setControlStyle(media::MoviePlayer::kControlNone);
        videoPreviewView->addSubview(picture);
    } else {
        videoPreviewView->setHidden(true);
    }

    // 2. Lyrics: the view never seeks here.
    m_lyricView->setLineHeight(50);
    m_lyricView->setSeekEnabled(false);
    m_lyricView->setTextSize(22);
    m_lyricView->setTextFont(QStringLiteral("Helvetica-Bold"));
    m_lyricView->setTextColorHighlighted(QColor::fromRgbF(1.0, 127 / 255.0, 244 / 255.0));
    m_lyricView->setTextColor(Qt::white);
    m_lyricView->setBackgroundColor(Qt::transparent);
    m_lyricView->setShadowColor(Qt::black);
    m_lyricView->setType(2);
    m_lyricView->setClipsToBounds(false);
    if (!song_->lyrcPath().isEmpty())
        m_lyricView->loadLyric(song_->lyrcPath());

    // 3. Slider.
    playerSlider->setThumbImage(ui::Image::named(QStringLiteral("progress_thumb.png")), ui::ControlStateNormal);
    playerSlider->setMinimumTrackImage(ui::Image::named(QStringLiteral("progress_drawable.png")), ui::ControlStateNormal);
    playerSlider->setMaximumTrackImage(ui::Image::named(QStringLiteral("bg_progress.png")), ui::ControlStateNormal);
    playerSlider->setBackgroundColor(Qt::transparent);
    // The slider was built at x 10. Moving its left edge to 0 keeps its width, 300 on a 320 wide
    // view.
    QRectF f = playerSlider->frame();
    f.moveLeft(0);
    playerSlider->setFrame(f);
    // Seeking multiplies by the duration, so the slider stays off until onPlayerEvent reports a
    // duration or a playing state.
    playerSlider->setEnabled(false);

    // 4. The cover is changed by a tap on it, except in listen-only mode.
    isStop_ = true;
    if (type_ != 2) {
        auto *tap = new ui::TapGestureRecognizer;
        tap->addTarget(this, [this](ui::GestureRecognizer *) { handleTap(); });
        albumImageView->setUserInteractionEnabled(true);
        albumImageView->addGestureRecognizer(tap);
    }
    setPlayImage(false);
}

// Runs at each appearance, so its steps must bear repeating. Modes other than 1 and 2 take the
// default branch, but the record button is tied to 0 itself.
void KPlayerViewControllerV2::configureForType() {
    switch (type_) {
    case 2:
        setTitle(song_->name());
        for (ui::View *v : {(ui::View *)changeImageButton, (ui::View *)tipLabel, signAlbumView, (ui::View *)saveButton, (ui::View *)uploadButton})
            v->setHidden(true);
        break;
    case 1:
        // Only the title changes: the button still calls saveButtonPressed, which opens the cover
        // menu for audio and grabs a frame for video.
        saveButton->setTitle(QStringLiteral("更换封面"));
        setTitle(song_->name());
        changeImageButton->setHidden(true);
        tipLabel->setHidden(true);
        break;
    default:
        titleLabel->setText(song_->name());
        navigationItem()->setLeftBarButtonItem(leftButton);
        common::setNavBarTitle(this, titleView);
        saveButton->setTitle(QStringLiteral("保存"));
        changeImageButton->setHidden(false);
        tipLabel->setHidden(false);
        break;
    }
    recordButton->setHidden(type_ != 0);
    // The sign invites the user to set a cover, so it shows while the work has none. Mode 2 has
    // hidden it above and must not get it back here.
    if (type_ != 2)
        signAlbumView->setHidden(!song_->album_imgPaths().isEmpty());
    // The shift is relative, so without the sv_moved mark the sign would climb another 58 at each
    // appearance. Its top goes from 250 to 192 once.
    if (!previewIsTallScreen() && !signAlbumView->property("sv_moved").toBool()) {
        signAlbumView->setCenter(signAlbumView->center() - QPointF(0, 58));
        signAlbumView->setProperty("sv_moved", true);
    }
    videoPreviewView->setHidden(!isVideoWork());
}

void KPlayerViewControllerV2::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    configureForType();
    common::hideNavBar(this, false);
    common::hideTabBar(this, true);
    // pushedLevel_ pairs one push with one pop. A return from the picker finds isStop_ false and
    // the level still in place; a return from a pushed screen finds it popped by leaveForGood and
    // pushes again.
    if (isStop_ && !pushedLevel_) {
        PlayList::pushPlayList();
        pushedLevel_ = true;
    }
    // From here a disappearance counts as leaving, until handleTap says otherwise.
    isStop_ = true;

    media::MoviePlayer *p = player();
    const QUrl url = song_->songURL();
    // The player is given text: a plain path for a local file, the full URL for anything else. The
    // comparison below relies on the same form.
    const QString text = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // An unchanged address means the screen is coming back: the shared player is reloaded only if
    // it now holds other content, and playback is not started. A new address is loaded and played
    // at once.
    if (url == currentURL_) {
        if (p->contentURL() != text)
            p->setContentURL(text);
    } else {
        currentURL_ = url;
        p->setContentURL(text);
        p->play();
    }

    albumImageView->enableHighlight(false);
    albumImageView->setImageLoadStype(1024);
    const QStringList covers = song_->album_imgPaths();
    // The first cover path is the one shown; with no path, or a file that cannot be read as an
    // image, the stock picture is used.
    if (!covers.isEmpty() && !covers.first().isEmpty()) {
        QImage picture(covers.first());
        albumImageView->setImage(picture.isNull() ? ui::Image::named(QStringLiteral("album_moren_iphone4.jpg")) : ui::Image(picture, 2.0));
    } else {
        albumImageView->setImage(ui::Image::named(QStringLiteral("album_moren_iphone4.jpg")));
    }
}

void KPlayerViewControllerV2::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    // During a picker trip isStop_ is false, so the player and the play list level are left as
    // they are.
    if (isStop_)
        leaveForGood();
}

// Can run at more than one disappearance: closeTimer returns early without a timer, and
// pushedLevel_ prevents a second pop.
void KPlayerViewControllerV2::leaveForGood() {
    closeTimer();
    if (KPlayer::exists())
        player()->stop();
    if (pushedLevel_) {
        PlayList::popPlayList();
        pushedLevel_ = false;
    }
}

void KPlayerViewControllerV2::didReceiveMemoryWarning() {
    KBaseViewController::didReceiveMemoryWarning();
    // The timer is closed only for a view that is loaded but off screen, where its ticks would
    // update nothing visible.
    if (!isViewLoaded() || view()->window())
        return;
    closeTimer();
}

// ---- player events ----

void KPlayerViewControllerV2::onPlayerEvent(const QString &name) {
    fnd::systemLogf("KPlayerViewControllerV2 onPlayerEvent %s", name.toUtf8().constData());
    // The controls used below exist only while the view is loaded, and the subscription lasts
    // longer than that.
    if (!isViewLoaded())
        return;
    media::MoviePlayer *p = player();
    if (name == QLatin1String(media::MoviePlayer::kDurationAvailableNotification)) {
        startTimer();
        playerSlider->setEnabled(true);
    } else if (name == QLatin1String(media::MoviePlayer::kLoadStateDidChangeNotification)) {
        const int state = p->loadState();
        fnd::systemLogf("KPlayerViewControllerV2 onPlayerEvent loadState %d", state);
        // The state is a set of flags, hence the masks. Playable is tested first and wins when
        // both bits are set; stalled alone disables the play button until a playable state
        // arrives.
        if (state & media::MoviePlayer::kLoadPlayable) {
            playButton->setEnabled(true);
        } else if (state & media::MoviePlayer::kLoadStalled) {
            setPlayImage(false);
            playButton->setEnabled(false);
        }
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackDidFinishNotification)) {
        closeTimer();
        setPlayImage(false);
        // Makes the next press of the play button start over instead of toggling pause.
        playFinished_ = true;
        resetProgress();
    } else if (name == QLatin1String(media::MoviePlayer::kPlaybackStateDidChangeNotification)) {
        const int state = p->playbackState();
        fnd::systemLogf("KPlayerViewControllerV2 onPlayerEvent playbackState %d", state);
        // The button's picture follows the state the player reports; onPlayClick does not touch
        // it, so the picture changes once the player has reacted.
        if (state == media::MoviePlayer::kStatePaused) {
            closeTimer();
            setPlayImage(false);
        } else if (state == media::MoviePlayer::kStatePlaying) {
            startTimer();
            setPlayImage(true);
            playerSlider->setEnabled(true);
        } else if (state == media::MoviePlayer::kStateStopped) {
            closeTimer();
            setPlayImage(false);
            resetProgress();
        }
    }
}

void KPlayerViewControllerV2::setPlayImage(bool playing) {
    const bool tall = previewIsTallScreen();
    // While playing, the button shows the pause picture, which is what a press will do. Screens
    // that are not tall use the names ending in 1.
    const QString name = playing ? (tall ? QStringLiteral("player_pause") : QStringLiteral("player_pause1"))
                                 : (tall ? QStringLiteral("player_play") : QStringLiteral("player_play1"));
    playButton->setImage(ui::Image::named(name));
    playButton->setProperty("sv_image", name);
}

void KPlayerViewControllerV2::resetProgress() {
    playerSlider->setValue(0);
    leftTimeLabel->setText(QStringLiteral("00:00"));
}

void KPlayerViewControllerV2::startTimer() {
    // Both the duration event and the playing state start the timer, so a running one is closed
    // first to avoid double ticks.
    closeTimer();
    // swap_ stands between the timer and this screen and is reused for later timers; the
    // destructor clears its delegate, so a late tick does not reach a dead screen.
    if (!swap_) {
        swap_ = std::make_shared<TimerSwap>();
        swap_->setDelegate(this);
    }
    TimerSwap::startTimer(timer_, swap_);
    fnd::systemLog(QStringLiteral("KPlayerViewControllerV2 timer started"));
}

void KPlayerViewControllerV2::closeTimer() {
    if (!timer_)
        return;
    TimerSwap::closeTimer(timer_);
    fnd::systemLog(QStringLiteral("KPlayerViewControllerV2 timer closed"));
}

void KPlayerViewControllerV2::onTimerUpdate(fnd::Timer *) {
    if (!isViewLoaded() || !KPlayer::exists())
        return;
    media::MoviePlayer *p = player();
    // The time can be NaN, and converting that to int is undefined, so it counts as 0. The lyrics
    // take milliseconds: 12.5 seconds becomes 12500.
    const double now = p->currentPlaybackTime();
    const double current = std::isnan(now) ? 0 : now;
    m_lyricView->setSchedule(int(current * 1000));
    const double duration = p->duration();
    // The check avoids dividing by a zero duration and leaves the slider to the user while it is
    // being touched; the lyrics have moved by then in either case. At 30 of 120 seconds the slider
    // gets 0.25 and the clocks read 00:30 and 02:00.
    if (duration > 0 && !playerSlider->isTouchInside()) {
        playerSlider->setValue(current / duration);
        leftTimeLabel->setText(previewClock(current));
        rightTimeLabel->setText(previewClock(duration));
    }
}

// ---- controls ----

void KPlayerViewControllerV2::onPlayClick(ui::Control *) {
    media::MoviePlayer *p = player();
    // A finished work is stopped and played from its start. The flag has to be cleared, or later
    // presses would keep restarting the work instead of pausing it.
    if (playFinished_) {
        p->stop();
        p->play();
        playFinished_ = false;
        showFirstFrame();
        return;
    }
    const int state = p->playbackState();
    fnd::systemLogf("onPlayClick %d", state);
    // Paused and stopped lead to play; the remaining states, playing among them, lead to pause.
    if (state != media::MoviePlayer::kStateStopped && state != media::MoviePlayer::kStatePaused)
        p->pause();
    else
        p->play();
}

void KPlayerViewControllerV2::onSeeking(ui::Control *) {
    media::MoviePlayer *p = player();
    // The slider's value is a share of the duration: 0.25 of a 200 second work seeks to 50
    // seconds.
    p->setCurrentPlaybackTime(p->duration() * playerSlider->value());
}

QImage KPlayerViewControllerV2::frameAt(double seconds) const {
    media::MovieFrameReader reader;
    std::vector<std::uint8_t> rgb;
    // A failed open or read, an empty width or a short buffer gives a null image, which callers
    // test. The size check keeps QImage from reading past the vector: 640 by 480 needs 921600
    // bytes.
    if (!reader.open(song_->songURL().toLocalFile().toStdString()) || !reader.frameAt(seconds, &rgb) || reader.width() <= 0 ||
        rgb.size() < size_t(reader.width()) * size_t(reader.height()) * 3)
        return QImage();
    // QImage does not own the memory it is given, so copy() must take the pixels before rgb is
    // freed on return.
    return QImage(rgb.data(), reader.width(), reader.height(), reader.width() * 3, QImage::Format_RGB888).copy();
}

void KPlayerViewControllerV2::showFirstFrame() {
    if (!isVideoWork())
        return;
    const QImage frame = frameAt(0.1);
    if (frame.isNull())
        return;
    // The picture stays under the player's view until the player draws again.
    if (!frameLayer_) {
        auto *layer = new ui::ImageView(videoPreviewView->bounds());
        layer->setClipsToBounds(true);
        videoPreviewView->insertSubview(layer, 0);
        frameLayer_ = layer;
    }
    // frameLayer_ is set to an ImageView in the branch above, which is what makes the static cast
    // valid.
    static_cast<ui::ImageView *>(frameLayer_)->setImage(ui::Image(frame));
}

// ---- cover ----

void KPlayerViewControllerV2::handleTap() {
    if (type_ == 2)
        return;
    isStop_ = false;   // the picker trip is not a leave
    actionMenu(this);
}

void KPlayerViewControllerV2::saveButtonPressed(ui::Control *sender) {
    if (sender != saveButton)
        return;
    // An audio work has no frames to take a cover from, so the cover menu opens instead; for a
    // video the frame at the current time becomes the cover.
    if (!isVideoWork()) {
        handleTap();
        return;
    }
    const QImage frame = frameAt(player()->currentPlaybackTime());
    if (!frame.isNull())
        updateAlbum(frame);
    flashAndTip();
}

// Fades a white pane in and out over the preview, a quarter second each way, then marks the
// current position on the slider and shows a tip below the mark that starts to fade after two
// seconds.
void KPlayerViewControllerV2::flashAndTip() {
    auto *flash = new ui::View(QRectF(0, 0, 320, 320));
    flash->setBackgroundColor(Qt::white);
    flash->setAlpha(0);
    videoPreviewView->addSubview(flash);
    // The animation callbacks test this guarded pointer, because the pane goes with the preview if
    // the screen is closed midway.
    QPointer<ui::View> weakFlash(flash);
    ui::View::animate(0.25, [flash] { flash->setAlpha(1); }, [weakFlash](bool) {
        if (!weakFlash)
            return;
        ui::View *f = weakFlash;
        ui::View::animate(0.25, [f] { f->setAlpha(0); }, [weakFlash](bool) {
            if (weakFlash)
                weakFlash->removeFromSuperviewAndDelete();
        });
    });
    // Marks from earlier saves go first, so the slider shows just the latest one.
    playerSlider->removeAllFlags();
    const int flag = playerSlider->addFlag(playerSlider->value());
    const ui::Image tipImage = ui::Image::named(QStringLiteral("DareVizozu_tips"));
    if (!coverTip) {
        coverTip = new ui::ImageView(tipImage);
        playerSlider->superview()->addSubview(coverTip);
    } else {
        // A tip left from an earlier save is used again: its running fade is stopped and its full
        // opacity restored.
        coverTip->layer()->removeAllAnimations();
        coverTip->setAlpha(1);
    }
    const QRectF at = playerSlider->getFlagPoint(flag, playerSlider->superview());
    // setCenter places the middle of the tip, so half its height is added to put its top edge at
    // the bottom of the mark.
    coverTip->setCenter(QPointF(at.center().x(), at.bottom() + coverTip->height() / 2));
    QPointer<ui::ImageView> tip(coverTip);
    QPointer<KPlayerViewControllerV2> self(this);
    fnd::afterDelay(this, 2.0, [self, tip] {
        if (!tip)
            return;
        ui::View::animate(0.5, [tip] { tip->setAlpha(0); }, [self, tip](bool finished) {
            // A fade that was cut short reports false; the tip is then in use for a newer save and
            // has to stay.
            if (finished && tip) {
                tip->removeFromSuperviewAndDelete();
                if (self)
                    self->coverTip = nullptr;
            }
        });
    });
}

void KPlayerViewControllerV2::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (buttonIndex == 0 || buttonIndex == 1) {
        KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);   // the library or the camera
    } else {
        // No picker follows this choice, so the flag handleTap cleared is set again and the next
        // disappearance counts as leaving.
        isStop_ = true;
    }
}

void KPlayerViewControllerV2::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    const QImage picked = PickedPicture::fromInfo(picker, info);
    // A picture that could not be read leaves the cover unchanged. isStop_ is not touched here;
    // viewWillAppear sets it again.
    if (!picked.isNull())
        updateAlbum(picked);
}

void KPlayerViewControllerV2::imagePickerControllerDidCancel(ImagePicker *) { isStop_ = true; }

// The name comes from the work's hash, so a new cover replaces the previous file of the same work.
// A work file abc.mp4 gets the cover abc.mp4.jpg.
QString KPlayerViewControllerV2::coverPath() const {
    Session *session = Session::sharedSession();
    const QUrl work = session->getURL(4, song_->hash() + QStringLiteral(".mp4"));
    return session->getPath(4, QFileInfo(work.toLocalFile()).fileName() + QStringLiteral(".jpg"));
}

// Encodes the picture as JPEG at quality 50, stores it and then updates the song and the screen. A
// null picture, a failed encoding or a failed write returns false before either has changed.
bool KPlayerViewControllerV2::updateAlbum(const QImage &picture) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "JPEG", 50))
        return false;
    const QString path = coverPath();
    // The file is written before the song is given its path, so a failed write does not leave the
    // song pointing at a cover that was not stored.
    if (!fnd::files::writeAtomically(path, jpeg)) {
        fnd::systemLog(QStringLiteral("Path: %1 (not written)").arg(path));
        return false;
    }
    song_->setAlbum_imgPaths({path});
    fnd::systemLog(QStringLiteral("Path: %1").arg(path));
    // Mode 1 puts the work in the upload queue as soon as its cover changes; in mode 0 uploading
    // waits for the upload button.
    if (type_ == 1)
        SongQueue::shared().addUploadSong(song_);
    changeImageButton->setHidden(true);
    tipLabel->setHidden(true);
    signAlbumView->setHidden(true);
    // The picture shown is decoded from the encoded bytes, so the user sees the cover with the
    // same compression as the stored file.
    QImage shown;
    shown.loadFromData(jpeg, "JPEG");
    albumImageView->setImage(ui::Image(shown, 2.0));
    return true;
}

// ---- upload and leaving ----

void KPlayerViewControllerV2::loginThenReturn() {
    QPointer<KPlayerViewControllerV2> self(this);
    // Login may end after this screen is gone, hence the guarded pointer in the callback.
    pushLoginView([self] {
        if (self)
            common::popView(self, self, true);
    });
}

void KPlayerViewControllerV2::uploadButtonPressed(ui::Control *) {
    if (Session::sharedSession()->isAnonymous()) {
        auto *alert = new ui::AlertView(QString(), QStringLiteral("你还没有登录"), this, QStringLiteral("登录"), {QStringLiteral("取消")});
        alert->setTag(kPreviewAlertLogin);
        alert->show();
        return;
    }
    player()->stop();
    // An earlier menu is deleted before a new one is made, so repeated presses do not pile up
    // menus.
    delete menuBar_.data();
    menuBar_ = WorkShareMenu::show(view()->width(), this, [this](ui::Control *c) { clickAction(c); });
}

void KPlayerViewControllerV2::clickAction(ui::Control *item) {
    // Asked again here because the session can change while the menu is open.
    if (Session::sharedSession()->isAnonymous()) {
        loginThenReturn();
        return;
    }
    // Without an item the tag counts as -1. The answer carries either a refusal text, shown after
    // half a second, or the sns value and preset for the composer.
    const WorkShareMenu::Choice choice = WorkShareMenu::choose(item ? item->tag() : -1, song_->snsChoise());
    if (!choice.go) {
        const QString text = choice.refusal;
        // The text is copied into the callback because choice no longer exists when the delay
        // ends.
        fnd::afterDelay(this, 0.5, [text] { iVelum::makeText(text)->show(); });
        return;
    }
    song_->setSnsChoise(choice.sns);
    fnd::Value setup{{"nib", QString("PostMessageView")}, {"title", QString("上传歌曲")}};
    setup.set("uSong", song_->toDict());
    setup.set("uSongUid", song_->uid());
    if (!choice.preset.isEmpty())
        setup.set("preset", choice.preset);
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    composer->setTitle(QStringLiteral("上传歌曲"));
    QPointer<KPlayerViewControllerV2> self(this);
    // The composer's action is passed on to this screen's own, provided the screen still exists.
    composer->setAction([self] {
        if (self)
            self->runAction();
    });
    lastPushed = composer;
    common::pushView(this, composer);
    if (UIMenuBar *menu = menuBar())
        menu->dismiss();
}

void KPlayerViewControllerV2::record(ui::Control *sender) {
    const int tag = sender ? sender->tag() : 0;
    ui::AlertView *alert = nullptr;
    if (tag == 2)
        alert = new ui::AlertView(QString(), QStringLiteral("歌曲还没有上传，忍心退出么？"), this, QStringLiteral("我走了"), {QStringLiteral("再留会儿")});
    else if (tag == 1)
        alert = new ui::AlertView(QString(), QStringLiteral("确定要重录么？"), this, QStringLiteral("重录"), {QStringLiteral("算了吧")});
    // A missing sender or a tag other than 1 and 2 asks nothing.
    if (!alert)
        return;
    alert->setTag(tag == 2 ? kPreviewAlertLeave : kPreviewAlertAgain);
    alert->show();
}

void KPlayerViewControllerV2::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Index 0 is the first button title given to each alert, the one that acts: log in, leave or
    // record again. The other button just closes the alert.
    if (!alert || buttonIndex != 0)
        return;
    switch (alert->tag()) {
    case kPreviewAlertLogin:
        loginThenReturn();
        break;
    case kPreviewAlertLeave:
        // Playback is stopped before the action runs, since the action may take the screen away.
        player()->stop();
        runAction();
        break;
    case kPreviewAlertAgain:
        // No stop is needed before the pop: viewWillDisappear stops the player through
        // leaveForGood while isStop_ is true.
        common::popView(this);
        break;
    default:
        break;
    }
}
