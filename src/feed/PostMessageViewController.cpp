/*
 * Runs the post composer from its set-up to the finished post. viewDidLoad reads the setup, builds
 * the views and fills in a starting text; send() then cleans and checks the text and takes one of
 * three paths: upload a new song, write a post through m_weibo, or only share a post that already
 * went. Uploads and writes report back through observers on the "status" of their contexts, where
 * 3 is success and 4 is failure, and success may pass the text on to share_. Most methods need
 * nib_, which exists from viewDidLoad on.
 */
#include "PostMessageViewController.h"

#include "Account.h"
#include "AlertView.h"
#include "AnimationInfo.h"
#include "Application.h"
#include "Button.h"
#include "ContextError.h"
#include "Files.h"
#include "Image.h"
#include "ImageManager.h"
#include "ImageView.h"
#include "Label.h"
#include "ModelFactory.h"
#include "NavigationBarFake.h"
#include "NotificationCenter.h"
#include "PostMessageShareTargets.h"
#include "PostMessageView.h"
#include "ProgressBox.h"
#include "SNSCenter.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SnsLogRequest2.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "TextView.h"
#include "UploadSongProgressViewController.h"
#include "View.h"
#include "WeiBo.h"

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QUrl>

#include <cmath>

namespace {

const QColor kComposerCountGrey(70, 70, 70);
// The tags keep the two kinds of delayed job apart, so that replacing a pending leave does not
// cancel a pending keyboard, and the other way round.
const QString kComposerLeaveTag = QStringLiteral("leave");
const QString kComposerKeyboardTag = QStringLiteral("keyboard");

// The share picture a post's cover gives, as a JPEG of quality 0.5.
ui::Image composerJpegHalf(const ui::Image &image) {
    // Encoding and decoding applies the JPEG loss to the picture itself. If the round trip yields
    // no image, the original is returned, so a usable cover is not lost.
    const ui::Image again = ui::Image::fromData(image.jpegData(0.5));
    return again.isNull() ? image : again;
}

// A post's reply count grown by one (a count that is not a number counts as 0).
void composerAddReply(WeiBo *post) {
    if (post)
        post->setReplys(QString::number(post->replys().toLongLong() + 1));
}

}  // namespace

PostMessageViewController::PostMessageViewController(QObject *parent) : KBaseViewController(parent) {}

PostMessageViewController::~PostMessageViewController() {
    // The upload goes on in the session's queue; only this screen stops listening.
    if (uSong_ && uSong_->context())
        uSong_->context()->removeObserver(this);
    // m_weibo is a member and still alive here, so its context can be detached before it is
    // destroyed.
    if (m_weibo && m_weibo->context())
        m_weibo->context()->removeObserver(this);
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

// ---- counting ----

int PostMessageViewController::weiboCountWord(const QString &text) {
    if (text.isEmpty())
        return 0;
    // Narrow characters count half and the rest count one, rounded up: two Chinese characters, a
    // space and "abc" give 2 + ceil(4 / 2) = 4. The loop walks UTF-16 units, so a character stored
    // as a surrogate pair counts 2. A single space already counts 1, so only empty text gives 0.
    qsizetype blanks = 0, ascii = 0, wide = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t')
            ++blanks;
        else if (u < 128)
            ++ascii;
        else
            ++wide;
    }
    // Single precision, as the count has always been made.
    return int(wide + qsizetype(std::ceil(float(ascii + blanks) / 2.0f)));
}

// The recount repaints both labels at once for the new limit; before the views exist there is
// nothing to repaint.
void PostMessageViewController::setContentLength(int limit) {
    m_contentLength = limit;
    if (nib_)
        textViewDidChange(nib_->m_textView);
}

// The argument is ignored and the text is read through text(), so code that changes the editor
// itself can call this directly as well as the delegate mechanism.
void PostMessageViewController::textViewDidChange(ui::TextView *) {
    if (!nib_)
        return;
    const int count = weiboCountWord(text());
    // Red starts at the limit, not beyond it. With a limit of 140, a count of 139 shows 1 in grey,
    // 140 shows 0 in red, and 150 shows -10 in red; send() still accepts 140.
    const QColor colour = count >= m_contentLength ? QColor(Qt::red) : kComposerCountGrey;
    // Both labels are kept current, so it does not matter here which bar is visible.
    for (ui::Label *label : {nib_->m_labelWordCount, nib_->m_labelWordCount2}) {
        label->setText(QString::number(m_contentLength - count));
        label->setTextColor(colour);
    }
}

QString PostMessageViewController::text() const { return nib_ ? nib_->m_textView->text() : QString(); }

// Removes what should not travel in a post: control characters go, except newline and tab, and a
// broken surrogate becomes U+FFFD. For example, "a", carriage return, "b" becomes "ab".
QString PostMessageViewController::cleanText(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Whole pairs must be taken first, because the test for a lone surrogate below is also
        // true for each half of a valid pair. The extra ++i steps over the low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
            continue;
        }
        // The second range covers DEL and the C1 controls, 0x7f to 0x9f; the no-break space at
        // 0xa0 is kept.
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7f && u < 0xa0))
            continue;
        out += c;
    }
    return out;
}

// ---- set-up ----

void PostMessageViewController::readSetup() {
    // A key that is absent leaves its member as it was, so values given to the controller
    // beforehand survive an incomplete setup.
    const fnd::Value setup = screenSetup();
    if (!setup.isDictionary())
        return;
    // Both start equal, but send() may change type_ for a single post; screenType_ keeps the mode
    // the screen was opened in, so that each send can start from it again.
    if (setup.contains("type"))
        type_ = screenType_ = int(setup.integerForKey("type"));
    if (setup.contains("weiboId"))
        weiboId_ = setup.QVMStringForKey("weiboId");
    if (setup.contains("fcid"))
        fcid_ = setup.QVMStringForKey("fcid");
    if (setup.contains("title"))
        setTitle(setup.QVMStringForKey("title"));
    // A post object already set wins over the dictionary form, and so does a song below.
    if (!outsideWeibo_ && setup.value("outsideWeibo").isDictionary()) {
        auto post = ModelFactory::make<WeiBo>();
        post->fromDict(setup.value("outsideWeibo"));
        outsideWeibo_ = post;
    }
    if (!uSong_ && setup.value("uSong").isDictionary()) {
        const fnd::Value dict = setup.value("uSong");
        // The recording screen and the song rows queue the work before they open the composer:
        // the queued song is the one whose upload the session follows.
        QString uid = setup.QVMStringForKey("uSongUid");
        // The separate uid key has priority; the one inside the song's dictionary is the fallback.
        if (uid.isEmpty())
            uid = dict.QVMStringForKey("uid");
        std::shared_ptr<Song> song = uid.isEmpty() ? nullptr : SongQueue::shared().queuedUpload(uid);
        if (!song) {
            // Nothing is queued under that uid, so the song is built from the dictionary. The
            // queue is then asked once more with the uid the model read for itself, which can
            // differ from the one in the setup.
            song = ModelFactory::make<Song>();
            song->fromDict(dict);
            if (!uid.isEmpty())
                if (auto queued = SongQueue::shared().queuedUpload(song->uid()))
                    song = queued;
        }
        uSong_ = song;
    }
}

void PostMessageViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    // A title set now makes a drawn navigation stack wrap the view in its container: the
    // composer's views go into the view itself.
    ui::View *content = view();
    // Must come before the views are filled: the mode, song and post read here decide the starting
    // text, the bar and the extra box below.
    readSetup();
    nib_ = std::make_unique<PostMessageView>(content);
    PostMessageView &n = *nib_;
    n.m_textView->setDelegate(this);
    n.sendButton->addTarget(this, &PostMessageViewController::onToolBarItemClick, ui::ControlEventTouchUpInside);
    n.atButton->addTarget(this, &PostMessageViewController::atButtonPressed, ui::ControlEventTouchUpInside);
    n.isCommentButton->addTarget(this, &PostMessageViewController::isComment, ui::ControlEventTouchUpInside);
    n.backButton->addTarget(this, &PostMessageViewController::back, ui::ControlEventTouchUpInside);
    // The default share picture, used until a cover has been downloaded or taken from the uploaded
    // song.
    n.shareWeixinImageView->setImage(ui::Image::named(QStringLiteral("Icon")));
    share_ = std::make_unique<PostMessageShareTargets>(this);
    for (int code = 1; code <= 6; ++code)
        n.shareBox(code)->addTarget(share_.get(), &PostMessageShareTargets::buttonClick, ui::ControlEventTouchUpInside);
    const fnd::Value setup = screenSetup();
    if (setup.isDictionary()) {
        share_->applyPreset(setup.QVMStringForKey("preset"));
        if (setup.boolForKey("sinaWeiboEnable"))
            share_->setSinaWeiboEnable();
        if (setup.boolForKey("qqWeiboEnable"))
            share_->setQQWeiboeEnable();
    }
    m_weibo = std::make_unique<WeiBo>();

    // Remembered separately because type_ turns into kCommentForward when a repost also comments,
    // and send() must still recognise it as a repost.
    isRepost_ = type_ == kForward;
    // 1. Limit.
    m_contentLength = kLimit;
    // 2. The text a job starts with.
    initialText();
    // 3. The bar under the text.
    const bool withSong = bool(uSong_);
    // A song or a repost gets the bar with the share boxes; a new post or a comment without a song
    // gets the plain count. In the remaining case bar stays null, and both comparisons below then
    // hide their bar.
    ui::View *bar = nullptr;
    if (withSong || type_ == kForward)
        bar = n.accessView;
    else if (type_ == kNew || type_ == kComment || type_ == kCommentForward)
        bar = n.accessView2;
    n.accessView->setHidden(bar != n.accessView);
    n.accessView2->setHidden(bar != n.accessView2);
    if (withSong)
        n.m_btnCheckTeccentWX->setHidden(true);
    // 4. The extra box.
    n.isCommentButton->setHidden(true);
    // The same button serves two offers: a repost can also comment, and a comment can also repost
    // the song. Ticked, either one makes send() use kCommentForward.
    if (type_ == kForward || type_ == kCommentForward) {
        n.isCommentButton->setHidden(false);
        n.isCommentButton->setTitle(QStringLiteral("   同时评论"));
        if (WeiBo *source = sourcePost()) {
            const QString url = source->cover_url_data();
            if (!url.isEmpty()) {
                // The download can finish after the screen is gone, so the callback holds a
                // guarded pointer and checks it before touching the views.
                QPointer<PostMessageViewController> self(this);
                ImageManager::sharedManager()->downloadWithURL(
                    QStringLiteral("%1&sns=weixin").arg(url), this,
                    [self](const ui::Image &image) {
                        if (self && self->nib_ && !image.isNull())
                            self->nib_->shareWeixinImageView->setImage(composerJpegHalf(image));
                    },
                    {});
            }
        }
    } else if (type_ == kComment) {
        n.isCommentButton->setHidden(false);
        n.isCommentButton->setTitle(QStringLiteral("   同时转发此歌"));
    }
    n.atButton->setHidden(type_ == kCollectChorus);
    // 5. Count; the WeChat answer.
    textViewDidChange(n.m_textView);
}

void PostMessageViewController::initialText() {
    QString initial;
    // The order of the cases matters: a repost quotes the post even when a song is set, and the
    // song texts are used only when neither post case applied.
    const WeiBo *post = outsideWeibo_.get();
    if (type_ == kForward && post) {
        // Both values go into a single arg() call on purpose. Chained calls would rescan the
        // result, and a nickname containing "%2" would then swallow the post's text.
        initial = QStringLiteral("// @%1 :%2").arg(post->nickname(), post->real_content());
    } else if (type_ == kCollectChorus && post) {
        initial = QStringLiteral("快来听%1和我唱的《%2》吧！").arg(post->nickname(), post->real_content());
    } else if (uSong_ && type_ != kCollectChorus) {
        const Song &s = *uSong_;
        // An invitation is tested first, then a duet, recognised by a non-empty fcid, and last a
        // solo. The latter two also have a wording for video.
        if (s.isInvite())
            initial = QStringLiteral("快来和我一起合唱《%1》吧！").arg(s.name());
        else if (!s.fcid().isEmpty())
            initial = (s.isVideo() ? QStringLiteral("快来看看我和 @%1 视频合唱的《%2》吧！") : QStringLiteral("快来听我和 @%1 唱的《%2》吧！"))
                          .arg(s.singer(), s.name());
        else
            initial = (s.isVideo() ? QStringLiteral("快来看看我视频演唱的《%1》吧！") : QStringLiteral("快来听我唱的《%1》吧！")).arg(s.name());
    }
    nib_->m_textView->setText(initial);
    if (type_ == kForward) {
        // The caret goes in front of the quoted post, so that what the user types precedes the
        // "//". textCursor() returns a copy, so the moved cursor has to be set back.
        QTextCursor cursor = nib_->m_textView->editor()->textCursor();
        cursor.movePosition(QTextCursor::Start);
        nib_->m_textView->editor()->setTextCursor(cursor);
    }
}

void PostMessageViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    QObject *item = common::navBarItem(this);
    // With a drawn bar the items are handed over on each appearance, as another screen may have
    // put its own there in the meantime.
    if (auto *bar = qobject_cast<NavigationBarFake *>(item)) {
        bar->setTitleView(nib_->navTitleView);
        bar->setLeftBarButtonItem(nib_->backButton);
        bar->setRightBarButtonItem(nib_->sendButton);
    } else if (!nib_->sendButton->superview()) {
        // No drawn bar (a plain stack): the buttons sit in a bar of the screen's own.
        auto *own = new NavigationBarFake(QRectF(0, 0, nib_->root->width(), NavigationBarFake::kHeight));
        own->setTitleView(nib_->navTitleView);
        own->setLeftBarButtonItem(nib_->backButton);
        own->setRightBarButtonItem(nib_->sendButton);
        // Adding the buttons gives them a superview, which the condition above tests: on later
        // appearances no second bar is built.
        own->addSubview(nib_->backButton);
        own->addSubview(nib_->sendButton);
        nib_->root->addSubview(own);
        // Must be set before the layout() call below, which starts the text under this inset.
        nib_->topInset = NavigationBarFake::kHeight;
    }
    nib_->postTitleLabel->setText(title());
    nib_->layout(keyboardHeight_);
    const QPointer<PostMessageViewController> self(this);
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Removing first keeps one observer per notification even if the screen appears twice without
    // disappearing in between; otherwise one notification would be handled twice.
    center.removeObserver(this, QLatin1String(ui::kKeyboardDidShowNotification));
    center.removeObserver(this, QLatin1String(ui::kKeyboardWillHideNotification));
    center.removeObserver(this, QStringLiteral("notif_wx_resp"));
    // Heard again after every return (from the friend picker or a sign-in): a WeChat answer
    // that comes then still marks its box.
    QPointer<PostMessageShareTargets> targets(share_.get());
    center.addObserver(this, QStringLiteral("notif_wx_resp"), [targets](const fnd::Notification &note) {
        if (targets)
            targets->onWeixinResult(note.userInfo.boolForKey("result"));
    });
    center.addObserver(this, QLatin1String(ui::kKeyboardDidShowNotification), [self](const fnd::Notification &note) {
        if (self)
            self->keyboardShown(ui::keyboardFrame(note.userInfo).height());
    });
    center.addObserver(this, QLatin1String(ui::kKeyboardWillHideNotification), [self](const fnd::Notification &) {
        if (self)
            self->keyboardShown(0);
    });
    share_->showShareButton();
}

void PostMessageViewController::viewDidAppear(bool animated) {
    KBaseViewController::viewDidAppear(animated);
    showKeyBorad();
}

void PostMessageViewController::viewWillDisappear(bool animated) {
    KBaseViewController::viewWillDisappear(animated);   // cancels the write (cancelRequest)
    // share_ is null if the view was never loaded. The observer on the song's context is not
    // removed in this method, so an upload's result still reaches the screen while it is covered.
    if (share_)
        share_->storeDisabledFlags();
    // Every observer of the screen goes; appearing adds them again.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

void PostMessageViewController::cancelRequest() {
    KBaseViewController::cancelRequest();
    if (m_weibo)
        m_weibo->cancelRequest();
}

void PostMessageViewController::keyboardShown(double height) {
    // Stored even without views, because viewWillAppear lays out with the last known height.
    keyboardHeight_ = height;
    if (nib_)
        nib_->layout(height);
}

// ---- keyboard, progress box, leaving ----

void PostMessageViewController::showKeyBorad() {
    if (nib_ && isViewLoaded())
        nib_->m_textView->becomeFirstResponder();
}

void PostMessageViewController::showKeyBoradAfter(double seconds) {
    const QPointer<PostMessageViewController> self(this);
    // A newer request replaces the waiting one, so the keyboard comes up once, after the latest
    // delay.
    fnd::Scheduler::instance().cancelPrevious(this, kComposerKeyboardTag);
    fnd::afterDelay(this, seconds, [self] {
        if (self)
            self->showKeyBorad();
    }, kComposerKeyboardTag);
}

void PostMessageViewController::dismissKeyboard() {
    if (nib_)
        nib_->m_textView->resignFirstResponder();
}

void PostMessageViewController::showWithGradient() {
    // The box is created on first use and kept, as hideProgressBox() only hides it. Its frame and
    // place in front are renewed on each showing, since the root may have changed size or gained
    // views such as the upload panel.
    if (!hud_ && nib_) {
        hud_ = new ProgressBox(nib_->root);
        hud_->setDimBackground(true);
        nib_->root->addSubview(hud_);
    }
    if (!hud_)
        return;
    hud_->setFrame(nib_->root->bounds());
    nib_->root->bringSubviewToFront(hud_);
    hud_->setHidden(false);
    hud_->show(true);
}

void PostMessageViewController::hideProgressBox() {
    if (hud_)
        hud_->setHidden(true);
}

bool PostMessageViewController::isProgressBoxShown() const { return hud_ && !hud_->isHidden(); }

void PostMessageViewController::setBackEnabled(bool enabled) {
    if (nib_)
        nib_->backButton->setEnabled(enabled);
}

void PostMessageViewController::toast(const QString &text) { SNSCenter::showToast(text); }

QString PostMessageViewController::localizedText(const QString &key) {
    static const QHash<QString, QString> texts = {
        {QStringLiteral("Already push to UploadQueue"), QStringLiteral("已加入上传队列")},
        {QStringLiteral("Post Successfully"), QStringLiteral("发布成功")},
    };
    // A key without an entry is returned as it is, so an unknown message still shows something.
    return texts.value(key, key);
}

void PostMessageViewController::leaveAfterDelay(double seconds) {
    const QPointer<PostMessageViewController> self(this);
    // Only the latest request counts. The leave goes through dismissModalViewControllerAnimated(),
    // so a tap on back during the delay does not leave twice.
    fnd::Scheduler::instance().cancelPrevious(this, kComposerLeaveTag);
    fnd::afterDelay(this, seconds, [self] {
        if (self)
            self->dismissModalViewControllerAnimated(true);
    }, kComposerLeaveTag);
}

void PostMessageViewController::dismissModalViewControllerAnimated(bool) {
    // Leaving twice would take the opener's screen away too.
    if (left_)
        return;
    left_ = true;
    // Drops a delayed leave that is still waiting when the user goes back by hand. After that an
    // action given by the opener takes the place of the plain pop.
    fnd::Scheduler::instance().cancelPrevious(this, kComposerLeaveTag);
    if (hasAction())
        runAction();
    else
        common::popView(this);
}

void PostMessageViewController::back() { dismissModalViewControllerAnimated(true); }

WeiBo *PostMessageViewController::sourcePost() const {
    if (!outsideWeibo_)
        return nullptr;
    // For a reply, the source is the post it answers, one step up and no further; otherwise it is
    // the post itself.
    return outsideWeibo_->replyTo() ? outsideWeibo_->replyTo().get() : outsideWeibo_.get();
}

// ---- sending ----

void PostMessageViewController::onToolBarItemClick(ui::Control *sender) {
    // A null sender or any tag other than kCancel falls through to sending.
    if (sender && sender->tag() == PostMessageView::kCancel) {
        common::popView(this);
        return;
    }
    send();
}

bool PostMessageViewController::isWriting() const {
    // Status 1 is the running state; onWriteStatus() handles the two end states, 3 and 4.
    return m_weibo && m_weibo->context() && m_weibo->context()->status() == 1;
}

void PostMessageViewController::send() {
    if (!nib_ || !m_weibo)
        return;
    // A write under way is not sent a second time by a second tap.
    if (isWriting())
        return;
    const QString raw = text();
    const QString clean = cleanText(raw);
    // The cleaned text goes back into the editor because later steps, such as sharing after a
    // successful write, read the editor again and must get the text that was posted.
    if (clean != raw) {
        nib_->m_textView->setText(clean);
        textViewDidChange(nib_->m_textView);
    }
    // 1. The target.
    m_weibo->setTid(weiboId_.isEmpty() && outsideWeibo_ ? outsideWeibo_->tid() : weiboId_);
    // 2. Length.
    const int count = weiboCountWord(clean);
    // Exactly the limit is allowed. Both length checks come before the progress box appears, so
    // returning here leaves nothing to undo.
    if (count > m_contentLength) {
        (new ui::AlertView(QStringLiteral("错误"), QStringLiteral("输入内容超过%1个字限制！").arg(m_contentLength), nullptr,
                           QStringLiteral("确定"), {}))
            ->show();
        return;
    }
    if (count == 0) {
        toast(QStringLiteral("输入内容不能为空"));
        return;
    }
    // 3, 4. Authorisations of the checked boxes.
    if (uSong_)
        uSong_->setSnsChoise(0);
    // Comes before the progress box for the same reason: a false result ends this attempt with the
    // editor still usable.
    if (!share_->checkAuthorisations())
        return;
    // 5.
    m_isFoward = share_->followsPost();
    // The m_isFoward value just taken is kept for the answer: onWriteStatus() uses it to choose
    // between sharing the post and leaving.
    dismissKeyboard();
    showWithGradient();
    // 6. A new work: its upload is the post.
    if (uSong_ && !outsideWeibo_) {
        // outsideWeibo_ is filled in when the upload succeeds, so a further tap after that no
        // longer enters this branch but counts as a repeat.
        startUpload(clean);
        return;
    }
    // 7, 8. A post that already went only shares again.
    // A repost that also comments (mode 3 after the first send) is still a repost.
    const bool repeat = isRepost_ ? isHostSended_ : (uSong_ && outsideWeibo_);
    // The back button is locked while a repost is out; a failed write unlocks it in
    // onWriteStatus().
    if (isRepost_)
        setBackEnabled(false);
    if (repeat) {
        // Nothing is written again here. Either some box can still be shared, or the user is told
        // not to send twice.
        if (share_->anyResharable()) {
            share_->postWeibo(clean);
        } else {
            hideProgressBox();
            toast(QStringLiteral("请不要重复发送"));
        }
        return;
    }
    // The mode of this send, from the screen's own mode and the box as it is now: a failed
    // repost that also commented must not keep commenting once the box is unticked.
    type_ = screenType_;
    if (type_ != kCollectChorus && type_ != kNew && !nib_->isCommentButton->isHidden() && nib_->isCommentButton->isSelected())
        type_ = kCommentForward;
    write(clean);
}

void PostMessageViewController::startUpload(const QString &text) {
    Song *song = uSong_.get();
    if (song->isLoading() || song->isStarted()) {
        // Already on its way: a second upload of the same work would post it twice.
        hideProgressBox();
        toast(QStringLiteral("请不要重复发送"));
        return;
    }
    // The chosen platforms and the message are stored on the song before the upload begins.
    song->setSnsChoise(share_->songBits());
    song->setM_messageContent(text);
    // A retry starts with a new context, so the observer comes off the earlier one first.
    if (song->context())
        song->context()->removeObserver(this);
    song->allocContext(Session::sharedSession());
    // Both flags make onUploadStatus() ignore what comes in. Without this reset, a retry after a
    // failure or a cancel would never get its answer.
    uploadCancelled_ = false;
    uploadAnswered_ = false;
    const QPointer<PostMessageViewController> self(this);
    // Registered before upload() is called, so that an early status change is not missed.
    song->context()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &change) {
        if (self)
            self->onUploadStatus(int(change.newValue.toInt64()));
    });
    SongQueue::shared().addUploadSong(uSong_);
    song->upload(Session::sharedSession(), text);
    toast(localizedText(QStringLiteral("Already push to UploadQueue")));
    // Shares to the QQ app (5) and WeChat (4) are made from this screen once the upload is done,
    // so it stays open and shows the progress panel. Without them the screen can go after a
    // second, while the queue carries on.
    if (share_->isChecked(5) || share_->isChecked(4)) {
        hideProgressBox();
        showUploadProgressViewController();
    } else {
        leaveAfterDelay(1.0);
    }
}

void PostMessageViewController::onUploadStatus(int status) {
    Song *song = uSong_.get();
    // A cancelled upload, or one already answered, is not handled again, even if its context
    // reports more changes.
    if (!song || uploadCancelled_ || uploadAnswered_)
        return;
    if (status == 4) {
        uploadAnswered_ = true;
        hideProgressBox();
        share_->stopSpinners(true);
        toast(QStringLiteral("发送失败"));
        setBackEnabled(true);
        showKeyBoradAfter(1.0);
        return;
    }
    // Status 3 alone is not enough: the album pictures must be up as well. These early returns
    // leave uploadAnswered_ false, so a later status change can still complete the job.
    if (status != 3 || !song->isAlbumUploaded())
        return;
    // Only a work the server stored and posted is shared.
    const std::shared_ptr<WeiBo> post = song->weibo();
    if (!post || !post->hasSong())
        return;
    uploadAnswered_ = true;
    hideProgressBox();
    // From here on send() sees both a song and a post and treats another tap as sharing again, not
    // as a new upload.
    outsideWeibo_ = post;
    // The first album picture, scaled to 300 by 300, replaces the share picture before the sharing
    // below starts. A file that cannot be read leaves the earlier picture in place.
    if (!song->album_imgPaths().isEmpty()) {
        const ui::Image cover = ui::Image::fromFile(song->album_imgPaths().first());
        if (!cover.isNull())
            nib_->shareWeixinImageView->setImage(composerJpegHalf(cover.scaledToSize(QSizeF(300, 300))));
    }
    if (share_->isChecked(5) || share_->isChecked(4)) {
        share_->postWeibo(text());
        share_->callSSO(text());
        // The screen leaves from here only if none of boxes 1, 2 and 3 is ticked as well.
        if (!(share_->isChecked(3) || share_->isChecked(1) || share_->isChecked(2)))
            leaveAfterDelay(1.0);
    }
}

void PostMessageViewController::showUploadProgressViewController() {
    if (!uSong_)
        return;
    // The panel is made once and shown again for a retry; the song is set on each showing, and the
    // parent test below keeps it from being added as a child twice.
    if (!uploadPanel_) {
        uploadPanel_ = new UploadSongProgressViewController(this);
        uploadPanel_->setScreenSetup(fnd::Value{{"nib", QString("UploadSongProgressViewController")}});
        const QPointer<PostMessageViewController> self(this);
        uploadPanel_->setCancelButtonClicked([self] {
            if (!self)
                return;
            // Nothing is posted or shared for a cancelled upload.
            self->uploadCancelled_ = true;
            // uploadCancelled_ has just been set, so a status that still arrives is dropped by
            // onUploadStatus(). The rest gives the editor back for another try.
            toast(QStringLiteral("上传失败!"));
            self->showKeyBoradAfter(1.0);
            self->share_->stopSpinners(false);
            self->setBackEnabled(true);
        });
    }
    uploadPanel_->setUploadSong(uSong_);
    if (uploadPanel_->parentViewController() != this)
        addChildViewController(uploadPanel_);
    nib_->root->addSubview(uploadPanel_->view());
    uploadPanel_->didMoveToParentViewController(this);
    // Called by hand because the panel joins a screen that is already visible and so gets no
    // appearance of its own from it.
    uploadPanel_->viewWillAppear(false);
}

void PostMessageViewController::write(const QString &text) {
    // As with the upload, the old context is let go and the new one observed before the request
    // starts, so that each write is answered once.
    if (m_weibo->context())
        m_weibo->context()->removeObserver(this);
    m_weibo->allocContext(Session::sharedSession());
    const QPointer<PostMessageViewController> self(this);
    m_weibo->context()->addObserver(this, QStringLiteral("status"), [self](const fnd::KeyChange &change) {
        if (self)
            self->onWriteStatus(int(change.newValue.toInt64()));
    });
    // Only a chorus post carries the fcid; the other modes leave it unset here.
    if (type_ == kCollectChorus)
        m_weibo->setFcid(fcid_);
    m_weibo->plzfWeiBo(Session::sharedSession(), text, type_, m_weibo.get());
}

void PostMessageViewController::onWriteStatus(int status) {
    if (status == 4) {
        hideProgressBox();
        QString info = ContextError::errorString(m_weibo->error().code());
        // An error code without a text gives a null string; the log and the message get an empty
        // one instead.
        if (info.isNull())
            info = QStringLiteral("");
        SnsLogRequest2::send(QStringLiteral("localWeibo"), false, info);
        toast(QStringLiteral("发送失败: %1").arg(info));
        setBackEnabled(true);
        showKeyBoradAfter(1.5);
        share_->markPostFailed();
        return;
    }
    // Other values are intermediate states and leave the progress box up.
    if (status != 3)
        return;
    hideProgressBox();
    toast(localizedText(QStringLiteral("Post Successfully")));
    // Makes the next send of a repost share only, without writing the post again.
    isHostSended_ = true;
    // Tests type_ rather than screenType_, so a repost sent with the comment box ticked is counted
    // as a comment too.
    if (type_ == kComment || type_ == kCommentForward)
        afterSuccessfulComment();
    if (m_isFoward)
        share_->postWeibo(text());
    else
        leaveAfterDelay(1.0);
}

void PostMessageViewController::afterSuccessfulComment() {
    WeiBo *post = outsideWeibo_.get();
    if (!post)
        return;
    // The comment may have gone to the post itself or to the one it replies to, and at most one of
    // the two counts grows. The mark below is set under the outer post's tid in either case.
    const QString target = m_weibo->tid();
    if (post->tid() == target)
        composerAddReply(post);
    else if (post->replyTo() && post->replyTo()->tid() == target)
        composerAddReply(post->replyTo().get());
    setCommented(post->tid());
}

QString PostMessageViewController::commentPlistPath() {
    return Session::sharedSession()->getPath(-1, QStringLiteral("Comment.plist"));
}

void PostMessageViewController::setCommented(const QString &tid) {
    if (tid.isEmpty())
        return;
    const QString path = commentPlistPath();
    // The whole file is read, changed and written back. Content that is not a dictionary is
    // replaced by a new one, and since the tid is the key, marking a post twice leaves one entry.
    fnd::Value marks = fnd::Value::fromPlist(fnd::files::readAll(path));
    if (!marks.isDictionary())
        marks = fnd::Value::dictionary();
    marks.set(tid, QStringLiteral(""));
    fnd::files::writeAtomically(path, marks.toPlist());
}

// ---- mentions, extra box ----

void PostMessageViewController::atButtonPressed() {
    KBaseViewController *picker =
        ScreenFactory::create(QStringLiteral("MyFriendsViewController"), fnd::Value{{"nib", QString("MyFriendsView")}});
    // The picker delivers its choice through the data delegate, which ends up in onDataReceived().
    // A screen that is not a KDataSource is still pushed, but has no way to answer.
    if (auto *source = dynamic_cast<KDataSource *>(picker))
        source->setDataDelegate(this);
    lastPushed = picker;
    common::pushController(this, picker, AnimationInfo(fnd::Value{{"type", QString("4")}}));
}

void PostMessageViewController::onDataReceived(QObject *data) {
    auto *account = qobject_cast<Account *>(data);
    // The meta-object comparison demands exactly Account: qobject_cast alone would also let
    // subclasses through.
    if (!account || account->metaObject() != &Account::staticMetaObject || !nib_)
        return;
    QPlainTextEdit *editor = nib_->m_textView->editor();
    QTextCursor cursor = editor->textCursor();
    // Setting the position drops the selection, so the mention goes in front of the selected text
    // instead of replacing it: "hello" with "ll" selected becomes "he@name llo". The caret ends up
    // after the added space.
    cursor.setPosition(std::min(cursor.selectionStart(), cursor.selectionEnd()));
    cursor.insertText(QStringLiteral("@%1 ").arg(account->nickName()));
    editor->setTextCursor(cursor);
    textViewDidChange(nib_->m_textView);
}

void PostMessageViewController::isComment() {
    // Changes only the look of the box; send() reads the state when it picks the mode, so the user
    // can toggle freely until then.
    if (nib_)
        nib_->isCommentButton->setSelected(!nib_->isCommentButton->isSelected());
}
