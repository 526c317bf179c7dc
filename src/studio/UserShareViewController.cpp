/*
 * Shows a sung work with its song, picture and times, and offers to upload it or add a photo.
 * viewDidLoad fills the fields still empty from the set-up, builds the views and then finds them
 * again by tag. mixer_ is the work; adoptQueuedWork swaps it for the upload queue's own object,
 * whose context reports the upload status to onWorkStatus. observeWork attaches that observer,
 * viewWillDisappear drops it, and viewWillAppear restores it while the status is not 3.
 */
#include "UserShareViewController.h"

#include "Account.h"
#include "AlertView.h"
#include "Application.h"
#include "AnimationInfo.h"
#include "Font.h"
#include "BarButtonItem.h"
#include "BundleInfo.h"
#include "Button.h"
#include "ImagePicker.h"
#include "PickedPicture.h"
#include "Label.h"
#include "NavigationItem.h"
#include "ProgressView.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Scheduler.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "StudioText.h"
#include "SystemLog.h"
#include "UIAsyncImageView.h"
#include "UserDefaults.h"
#include "iVelum.h"

#include <QPointer>

namespace {
const char *const kShareRatingCount = "userdefault_itunes_count";
constexpr int kShareVersionScope = 2;

// Takes seconds as text: "75" and "200" give "1分15秒/3分20秒". Text that is not a whole number, the
// empty one included, counts as 0.
QString shareMinutesAndSeconds(const QString &a, const QString &b) {
    const int x = a.toInt(), y = b.toInt();
    return QString::asprintf("%d分%d秒/%d分%d秒", x / 60, x % 60, y / 60, y % 60);
}
}  // namespace

UserShareViewController::UserShareViewController(QObject *parent) : KBaseViewController(parent) {}

UserShareViewController::~UserShareViewController() {
    // The work's context and the account can outlive this screen, so the observers registered
    // under its address are taken off both.
    if (mixer_ && mixer_->context())
        mixer_->context()->removeObserver(this);
    if (Session *s = Session::sharedSession(); s && s->account())
        s->account()->removeContextObserver(this);
}

void UserShareViewController::buildViews() {
    ui::View *root = view();
    auto *picture = new UIAsyncImageView(QRectF(20, 20, 100, 100));
    picture->setTag(kPicture);
    root->addSubview(picture);
    // Tag, top edge and font size of each label; the tags are how viewDidLoad finds the labels to
    // fill.
    const struct {
        int tag;
        double y;
        double size;
    } labels[] = {{kSongName, 30, 18}, {kSinger, 60, 14}, {kTime, 90, 13}};
    for (const auto &l : labels) {
        auto *label = new ui::Label(QRectF(135, l.y, 170, 22));
        label->setTag(l.tag);
        label->setFont(ui::Font::systemFontOfSize(l.size));
        root->addSubview(label);
    }
    progressView_ = new ui::ProgressView;
    progressView_->setFrame(QRectF(20, 140, 280, 10));
    // Stays hidden until onWorkStatus hears the first status change.
    progressView_->setHidden(true);
    root->addSubview(progressView_);
    const struct {
        int tag;
        const char *title;
        QRectF frame;
    } buttons[] = {{kUpload, "上传作品", QRectF(20, 170, 280, 44)},
                   {kChorus, "合唱分享", QRectF(20, 224, 280, 44)},
                   {kAddPhoto, "添加照片", QRectF(20, 278, 135, 44)},
                   {kOther, "分享", QRectF(165, 278, 135, 44)}};
    for (const auto &b : buttons) {
        auto *button = new ui::Button(b.frame);
        button->setTag(b.tag);
        button->setTitle(QString::fromUtf8(b.title));
        button->setBackgroundColor(QColor(132, 78, 130));
        button->addTarget(this, &UserShareViewController::onButtonClick, ui::ControlEventTouchUpInside);
        root->addSubview(button);
    }
}

void UserShareViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // Made by name: the opener's set-up carries the song, the work and the two times.
    const fnd::Value setup = screenSetup();
    auto songFrom = [](const fnd::Value &d) {
        auto s = std::shared_ptr<Song>(new Song());
        s->fromDict(d);
        return s;
    };
    // What was set on the screen beforehand wins; the set-up only fills gaps. The same holds for
    // the work and the two times.
    if (!song_ && setup.value("song").isDictionary())
        song_ = songFrom(setup.value("song"));
    if (!mixer_ && setup.value("mixer").isDictionary())
        mixer_ = songFrom(setup.value("mixer"));
    // Has to precede the status check further down, which would otherwise look at a copy instead
    // of the queued work.
    adoptQueuedWork();
    if (timeSongAlready_.isEmpty())
        timeSongAlready_ = setup.QVMStringForKey("timeSongAlready");
    if (timeSongTotalTime_.isEmpty())
        timeSongTotalTime_ = setup.QVMStringForKey("timeSongTotalTime");
    buildViews();
    ui::View *root = view();
    if (song_) {
        qobject_cast<ui::Label *>(root->viewWithTag(kSinger))->setText(song_->singer());
        qobject_cast<ui::Label *>(root->viewWithTag(kSongName))->setText(song_->name());
    }
    qobject_cast<ui::Label *>(root->viewWithTag(kTime))->setText(shareMinutesAndSeconds(timeSongAlready_, timeSongTotalTime_));
    auto *picture = qobject_cast<UIAsyncImageView *>(root->viewWithTag(kPicture));
    // A picture given to the screen is preferred; the singer's picture is loaded only when there
    // is none.
    if (!songPic_.isNull())
        picture->setImage(ui::Image(songPic_));
    else if (song_)
        picture->LoadImage(song_->singerPic());
    // Status 3 means the work is already uploaded, so it cannot be sent again from here.
    if (mixer_ && mixer_->context() && mixer_->context()->status() == 3) {
        fnd::systemLog(QStringLiteral("uploadsong uploadsong "));
        qobject_cast<ui::Button *>(root->viewWithTag(kUpload))->setEnabled(false);
    }
    auto *done = new ui::Button(QRectF(0, 0, 51, 31));
    done->setImage(ui::Image::named(QStringLiteral("DareVizozu_shareWancheng")));
    done->setImage(ui::Image::named(QStringLiteral("DareVizozu_shareWancheng_pressed")), ui::ControlStateHighlighted);
    done->setTag(kDone);
    done->addTarget(this, &UserShareViewController::onButtonClick, ui::ControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(done);
    // The done button, which pops to the root, takes the place of going back one screen.
    navigationItem()->setHidesBackButton(true);
    showAlertView();
}

void UserShareViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    // Back from the composer: the upload it started is followed here again.
    if (mixer_ && mixer_->context() && mixer_->context()->status() != 3)
        observeWork();
}

void UserShareViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);
    if (mixer_ && mixer_->context())
        mixer_->context()->removeObserver(this);
    // Cleared together with the observer. If it stayed true, observeWork would return at once on
    // the next appearance and the progress would stand still.
    observingWork_ = false;
}

void UserShareViewController::onButtonClick(ui::Control *sender) {
    const int tag = sender ? sender->tag() : 0;
    fnd::systemLogf("onButtonClick %d", tag);
    switch (tag) {
    case kUpload:
        uploadSongNoInvite();
        break;
    case kAddPhoto:
        actionMenu(this);
        break;
    case kDone:
        common::popToRoot(this, false);
        break;
    case kChorus:
        fnd::systemLog(QStringLiteral("合唱分享"));
        uploadSongInvite();
        break;
    default:
        break;
    }
}

void UserShareViewController::uploadSong() {
    Session *session = Session::sharedSession();
    // An anonymous user is sent to the login screen, and nothing is queued.
    if (session->isAnonymous()) {
        pushLoginView();
        return;
    }
    if (!mixer_)
        return;
    SongQueue::shared().addUploadSong(mixer_);
    // Done after queueing, because the queue may hold another Song object for the same uid. The
    // set-up and the observer below must refer to that one.
    adoptQueuedWork();
    fnd::Value setup{{"nib", QString("PostMessageView")}};
    setup.set("uSong", mixer_->toDict());
    setup.set("uSongUid", mixer_->uid());
    // The status is read next and the observer attaches to the context, so one has to exist by
    // now.
    if (!mixer_->context())
        mixer_->allocContext(session);
    if (mixer_->context()->status() == 2)
        return;
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    // Pushing the composer hides this screen, and viewWillDisappear then drops this observer until
    // the screen appears again.
    observeWork();
    lastPushed = composer;
    common::pushController(this, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
}

void UserShareViewController::adoptQueuedWork() {
    // A work already in the upload queue is that queued song: its status and progress are the
    // upload's, a copy of it would never hear of them.
    if (!mixer_)
        return;
    SongQueue::SongPtr queued = SongQueue::shared().queuedUpload(mixer_->uid());
    if (!queued || queued == mixer_)
        return;
    // The old object's context must stop reporting here before the swap. Clearing the flag lets
    // observeWork attach to the new context, which this method leaves to its callers.
    if (mixer_->context())
        mixer_->context()->removeObserver(this);
    observingWork_ = false;
    mixer_ = std::move(queued);
}

void UserShareViewController::observeWork() {
    // Both uploadSong and viewWillAppear call this; the flag keeps it to one observer, so a status
    // change is not handled twice.
    if (observingWork_ || !mixer_ || !mixer_->context())
        return;
    observingWork_ = true;
    QPointer<UserShareViewController> self(this);
    mixer_->context()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &) {
        if (self)
            self->onWorkStatus();
    });
}

void UserShareViewController::onWorkStatus() {
    if (!mixer_)
        return;
    // The progress comes from the queue by uid; the context supplies only the status.
    const float progress = SongQueue::shared().getUploadProgress(mixer_->uid());
    fnd::systemLogf("upload status %d progress %f", mixer_->context() ? mixer_->context()->status() : -1, double(progress));
    // The progress bar exists only once the view is loaded, while the toasts below do not depend
    // on it.
    if (isViewLoaded()) {
        progressView_->setHidden(false);
        if (progressView_->progress() != progress)
            progressView_->setProgress(progress);
    }
    const int status = mixer_->context() ? mixer_->context()->status() : 0;
    // Both conditions must hold: at status 3 with a progress of 0.98 the bar just shows 0.98, and
    // neither the toast nor the disabling happens. Without a context the status counts as 0 and
    // neither branch runs.
    if (status == 3 && progress == 1.0f) {
        iVelum::makeText(StudioText::localized(QStringLiteral("Upload success")))->show();
        if (isViewLoaded()) {
            progressView_->setHidden(true);
            if (auto *b = qobject_cast<ui::Button *>(view()->viewWithTag(kUpload)))
                b->setEnabled(false);
        }
    } else if (status == 4) {
        iVelum::makeText(StudioText::localized(QStringLiteral("Upload failed")))->show();
    }
}

void UserShareViewController::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    const QByteArray jpeg = PickedPicture::jpegFromInfo(picker, info, 0);
    // No picture data means there is nothing to send, so the account is left alone.
    if (jpeg.isEmpty())
        return;
    Session *session = Session::sharedSession();
    Account *account = session->account();
    if (!account)
        return;
    QPointer<UserShareViewController> self(this);
    // The observer goes in before uploadPhoto, so that the result cannot arrive unheard.
    account->initWithObserver(this, [self](const fnd::KeyChange &change) {
        if (self)
            self->onPhotoStatus(int(change.newValue.toInt64()));
    });
    account->uploadPhoto(session, jpeg);
    common::hideTabBar(this, false);
}

void UserShareViewController::onPhotoStatus(int status) {
    if (status == 3)
        iVelum::makeText(QStringLiteral("上传照片成功"))->show();
    else if (status == 4)
        iVelum::makeText(QStringLiteral("网络故障，上传失败"))->show();
}

void UserShareViewController::showAlertView() {
    ratingCount_ = int(SessionDefaults::integerForKey(QString::fromLatin1(kShareRatingCount), kShareVersionScope));
    fnd::systemLogf("intCountCancelClick %d", ratingCount_);
    const double checked = fnd::UserDefaults::standard().doubleForKey(QStringLiteral("timeForm1970"));
    // The shell stores the time of its version check in seconds since 1970: the same clock here.
    const double now = fnd::wallTime();
    // Asks for a rating only when at least 86400 seconds, one day, have passed since the version
    // check and the count is 3 or 4. With a count of 3, a check 90000 seconds ago brings the
    // prompt and one 80000 seconds ago does not.
    if (now - checked >= 86400 && (ratingCount_ == 3 || ratingCount_ == 4)) {
        auto *alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("亲，为了您的唱功和Sonvela产品的稳步提升，请给个好评吧，亲！"), this,
                                        QStringLiteral("取消"), {QStringLiteral("确认")});
        alert->setTag(kRatingPromptTag);
        alert->show();
        // Nothing is stored yet: clickedButtonAtIndex writes the count once the user has answered.
        return;
    }
    SessionDefaults::setInteger(ratingCount_, QString::fromLatin1(kShareRatingCount), kShareVersionScope);
}

void UserShareViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Only the rating prompt is handled here, so an alert with another tag cannot change the
    // stored count.
    if (!alert || alert->tag() != kRatingPromptTag)
        return;
    int count = ratingCount_;
    if (buttonIndex == 0) {
        // Both answers store 6, which lies outside the 3 or 4 that showAlertView asks for, so the
        // prompt does not return while that count stands. Any other button index stores the count
        // as it was read.
        count = 6;
    } else if (buttonIndex == 1) {
        const QUrl review(fnd::BundleInfo::value(QStringLiteral("AppStoreReviewURL")).toString());
        // Without a usable address no page is opened, but the answer still counts.
        if (review.isValid() && !review.isEmpty())
            ui::Application::sharedApplication()->openURL(review);
        count = 6;
    }
    SessionDefaults::setInteger(count, QString::fromLatin1(kShareRatingCount), kShareVersionScope);
}
