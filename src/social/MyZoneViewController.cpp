/*
 * Builds the user's own zone on top of the general user-detail screen, working on a private copy
 * of the session's account that is checked again before loading and before each appearance. A
 * picture travels one path: a tap sets uploadPhotoType and opens a menu, the picker hands the
 * picture back, uploadImage starts the request with an observer on the account, and onUploadStatus
 * finishes the job. Notifications run beside this: most just set needRefresh, new counts redraw
 * the badges, and a logout swaps the account before emptying posts and photos. Views are reached
 * through null checks, because several handlers can run while the view is not loaded.
 */
#include "MyZoneViewController.h"

#include "Account.h"
#include "AppLog.h"
#include "Button.h"
#include "Dispatch.h"
#include "Files.h"
#include "Image.h"
#include "ImagePicker.h"
#include "KUserDetailTableViewV2.h"
#include "Label.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PhotoAlbum.h"
#include "PhotoList.h"
#include "PickedPicture.h"
#include "SVTallyxLog.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScrollView.h"
#include "Session.h"
#include "SongContext.h"
#include "UIAsyncImageView.h"
#include "UIViewBadgeView.h"
#include "WeiBoList.h"
#include "ZoneText.h"

#include <QBuffer>
#include <QDir>

namespace {
// The values are not used, just the addresses: they give the three upload kinds different observer
// contexts on the same account.
int kUploadContext, kHeadContext, kBackgroundContext;
constexpr int kOwnPostsSlot = 13;
// One fixed name per kind, so a new upload overwrites the picture of the previous one. uploadImage
// writes the file and onUploadStatus reads it back under the same name.
const QString kHeadFile = QStringLiteral("myzoneHeadImage");
const QString kBackgroundFile = QStringLiteral("myzoneBackgroundImage");

// The callers choose the quality: 0.5 for album photos, 0.7 for the head image and the background.
QByteArray jpeg(const QImage &image, double quality) {
    return ui::Image(image).jpegData(quality);
}
}  // namespace

MyZoneViewController::MyZoneViewController(QObject *parent) : UserDetailViewController(parent) { setTitle(QStringLiteral("我的主页")); }

// The notification handlers capture a plain this, so they must be gone before the object is. The
// call is made whether or not viewDidLoad registered anything.
MyZoneViewController::~MyZoneViewController() { fnd::NotificationCenter::defaultCenter().removeObserver(this); }

// Keeps the present copy when it still stands for the same user, so calling this before each
// appearance does not throw away profile data already read into it. Without a session account the
// comparison fails and a new blank account is set each time.
void MyZoneViewController::useSessionAccount() {
    Account *me = Session::sharedSession()->account();
    const QString uid = me ? me->uid() : QString();
    // The uid alone does not decide: the same uid with a different anonymous state also gets a new
    // copy.
    if (m_account && m_account->uid() == uid && me && m_account->isAnonymous() == me->isAnonymous())
        return;
    // A copy that carries everything the session keeps (the token too): a finished profile read
    // or change hands the account back to the session, which must stay signed in.
    auto account = RequestObj::makeShared<Account>();
    if (me)
        account->assignFrom(*me);
    setAccount(account);
}

// The account is set before the base class loads, so the base code already finds the session's
// user in m_account. The table, the header and the other base views are touched after that call,
// once the base class has had its chance to build them.
void MyZoneViewController::viewDidLoad() {
    useSessionAccount();
    UserDetailViewController::viewDidLoad();
    // registered_ keeps a view that is loaded a second time from adding a second set of handlers.
    // hasNoNotifCenter_ is read just here, so it has to be set before the view loads.
    if (!hasNoNotifCenter_ && !registered_) {
        registered_ = true;
        auto &center = fnd::NotificationCenter::defaultCenter();
        for (const char *name : {"notif_tabbar_switched", "RemovePhoto", "NewNotification"})
            center.addObserver(this, QString::fromLatin1(name), [this](const fnd::Notification &n) { onNotification(n.name); });
        for (const char *name : {"notif_cache_flushed", "notif_profile_modified", "notif_logout", "notif_login"})
            center.addObserver(this, QString::fromLatin1(name), [this](const fnd::Notification &n) { onTableDataNotification(n.name); });
    }
    isMyZone_ = true;
    if (table_)
        table_->setIsMyPost(true);
    // Leaves the right 50 points of the header free and goes in at index 0, behind the pager's
    // other subviews, so that those still get their own taps.
    auto *control = new ui::Control(QRectF(0, 0, view()->width() - 50, 160));
    control->addTarget(this, &MyZoneViewController::onBackgroundImageControlClicked, ui::ControlEventTouchUpInside);
    headerPager->insertSubview(control, 0);
    backgroundImageControl_ = control;
    // Created hidden; showLoginButton decides at each appearance whether it covers the screen.
    m_btnLogin = new LoginButton(view()->bounds());
    m_btnLogin->setHidden(true);
    view()->addSubview(m_btnLogin);
    readFromCache();
}

void MyZoneViewController::readFromCache() {
    // The cached posts fill a list of their own, handed to the screen afterwards: the live posts
    // list may be loading meanwhile.
    fnd::mainAsync(fnd::weakly(this, [this] {
        // Checked when the block runs, not when it is queued: the account may have been swapped,
        // or the table may have gone, in between.
        if (!m_account || !m_account->isMe() || !table_)
            return;
        WeiBoList cached;
        Session::sharedSession()->fillWithCache(kOwnPostsSlot, cached);
        if (!m_allWeiboList.empty())
            return;   // the server's answer came first
        const auto &posts = cached.weiboList();
        m_allWeiboList.insert(m_allWeiboList.end(), posts.begin(), posts.end());
        reloadPosts();
    }));
}

// The account comes first, so that refresh already works for a user who signed in or out while the
// screen was hidden. showDefaultInfo comes last, so its texts and pictures win over what the base
// class sets on appearing.
void MyZoneViewController::viewWillAppear(bool animated) {
    useSessionAccount();
    refresh();
    showLoginButton();
    UserDetailViewController::viewWillAppear(animated);
    setNotifications();
    showDefaultInfo();
}

// Drops the flag on leaving. A notification that arrives while the screen is hidden sets it again,
// and the next appearance finds it.
void MyZoneViewController::viewWillDisappear(bool animated) {
    UserDetailViewController::viewWillDisappear(animated);
    needRefresh = false;
}

// Follows the session rather than the account copy. The prompt is brought to the front on each
// call, because views added after viewDidLoad would otherwise lie over it.
void MyZoneViewController::showLoginButton() {
    if (!m_btnLogin)
        return;
    if (Session::sharedSession()->isAnonymous()) {
        m_btnLogin->createFullButton();
        m_btnLogin->setFullScreenLoginDelegate(this);
        m_btnLogin->setHidden(false);
        view()->bringSubviewToFront(m_btnLogin);
    } else {
        m_btnLogin->setHidden(true);
    }
}

// In the own zone the focus button opens the profile editor (see onFocus), so it gets the edit
// pictures for both its normal and its pressed state.
void MyZoneViewController::showDefaultInfo() {
    if (focusButton) {
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_edit")));
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_edit_clicked")), ui::ControlStateHighlighted);
    }
    if (labelRecentLike)
        labelRecentLike->setText(QStringLiteral("最近喜欢我的TA"));
}

// The signature is drawn after the base class has updated its views, so that it is the last to
// write there.
void MyZoneViewController::updateView() {
    UserDetailViewController::updateView();
    if (m_account && labelUserDetailViewnearestWeibo)
        drawSignature(m_account);
}

// Brings both badges in line with the shared counts: a badge is shown or hidden on every call, so
// calling this repeatedly does no harm. Its frame starts at (-5, -3), a little outside the tile's
// upper left corner.
void MyZoneViewController::setNotifications() {
    Notification *n = Notification::sharedNotification();
    if (asyncVFans) {
        if (n->isHaveAccountInfoCount())
            badgeView::showBadgeView(asyncVFans, n->stringFromNewFansCount(), QRectF(-5, -3, 40, 20));
        else
            badgeView::hideBadgeView(asyncVFans);
    }
    if (asyncVLikeMe) {
        if (n->isHaveGiftInfoCount()) {
            badgeView::showBadgeView(asyncVLikeMe, n->stringFromGiftCount(), QRectF(-5, -3, 40, 20));
            // The reminder appears while the strip is still near its start: an offset of 249 shows
            // it, 250 does not. A missing strip counts as not scrolled.
            if ((!buttonsScrollView || buttonsScrollView->contentOffset().x() < 250) && !Session::sharedSession()->isAnonymous() && remindView) {
                remindView->setFrame(QRectF(235, 323, 84, 30));
                remindView->setHidden(false);
            }
        } else {
            badgeView::hideBadgeView(asyncVLikeMe);
        }
    }
}

// The block holds a guarded pointer and checks it again, since the strip belongs to the table and
// may be gone by the time the block runs.
void MyZoneViewController::scrollButtonsView() {
    QPointer<ui::ScrollView> strip(table_ ? table_->userDeatilViewMySongs : nullptr);
    if (!strip)
        return;
    ui::View::animate(1.5, [strip] {
        if (strip)
            strip->setContentOffset(QPointF(0, 0));
    });
}

// Clears the shared count and leaves the drawn badge alone; that changes when setNotifications
// runs next.
void MyZoneViewController::clearBadge() { Notification::sharedNotification()->clearFromFromNewFansCount(); }

void MyZoneViewController::clearGiftBadge() { Notification::sharedNotification()->clearFromFromNewGiftCount(); }

// Sorts taps by the view they came from. The editor, the login prompt and the black list are
// handled completely here; other senders go on to the base class.
void MyZoneViewController::onFocus(ui::View *sender) {
    if (sender == focusButton) {
        if (Session::sharedSession()->isAnonymous())
            return;
        KBaseViewController *modify = ScreenFactory::create(QStringLiteral("UserModifyViewController"), fnd::Value{{"nib", QString("UserModifyView")}});
        modify->setTitle(QStringLiteral("个人设置"));
        QPointer<KBaseViewController> editor(modify);
        // The action is given to the editor itself, so it refers back through a guarded pointer
        // and pops the editor just while that still exists.
        modify->setAction([editor] {
            if (editor)
                common::popView(editor);
        });
        KBaseViewController::lastPushed = modify;
        common::pushView(this, modify);
        return;
    }
    if (sender == m_btnLogin) {
        pushLoginView();
        return;
    }
    if (sender == m_asyncVBlackList) {
        KBaseViewController *list = ScreenFactory::create(
            QStringLiteral("PersonTableViewController"),
            fnd::Value{{"nib", QString("PersonTableView")}, {"tableType", 3}, {"search", QString("")}, {"type", 11}});
        list->setTitle(QStringLiteral("黑名单"));
        appLog(QStringLiteral("m_asyncVBlackList click"));
        KBaseViewController::lastPushed = list;
        common::pushView(this, list);
        return;
    }
    // Opening the fans or the gifts counts as having seen the news: the count is cleared first,
    // then the base class handles the tap as usual.
    if (sender == asyncVFans)
        clearBadge();
    else if (sender == asyncVLikeMe)
        clearGiftBadge();
    UserDetailViewController::onFocus(sender);
}

// In the own zone the photos button starts an album upload. uploadPhotoType is set before the menu
// opens, because the picked picture comes back without saying what it is for.
void MyZoneViewController::onNewsButtonClick(ui::View *sender) {
    if (sender != photosButton) {
        UserDetailViewController::onNewsButtonClick(sender);
        return;
    }
    uploadPhotoType = UploadAlbumPhoto;
    SVTallyxLog::mcEvent(3, QStringLiteral("photo_click"), QStringLiteral("upload_photo"));
    actionMenu(this);
}

void MyZoneViewController::onBackgroundImageControlClicked() {
    uploadPhotoType = UploadBackground;
    actionMenuBackgroundImage(this);
    appLog(QStringLiteral("onBackgroundImageControlClicked"));
}

void MyZoneViewController::getPost() {
    KBaseViewController *list = ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                                      fnd::Value{{"nib", QString("WeiboTableView")}, {"list", QString("realMyPostList")},
                                                                 {"uid", m_account ? m_account->uid() : QString()}});
    list->setTitle(ZoneText::localized(QStringLiteral("Posted Message")));
    KBaseViewController::lastPushed = list;
    common::pushView(this, list);
}

void MyZoneViewController::fullScreenLoginButtonClicked(LoginButton *) { pushLoginView(); }

// Takes pictures from the library or the camera and ignores other sources. The tab bar is brought
// back before the image is checked, so it returns even when nothing usable was picked.
void MyZoneViewController::didFinishPickingMediaWithInfo(ImagePicker *picker, const fnd::Value &info) {
    if (!picker || (picker->sourceType() != ImagePicker::PhotoLibrary && picker->sourceType() != ImagePicker::Camera))
        return;
    const QImage image = PickedPicture::fromInfo(picker, info);
    common::hideTabBar(this, false);
    if (image.isNull())
        return;   // nothing usable was picked: no request, no progress box
    // The image is captured by value, but uploadPhotoType is read when the block runs, half a
    // second later, so it must still hold the same kind then.
    fnd::afterDelay(this, 0.5, [this, image] { uploadImage(image); });
}

// Creates the folder on each call, which succeeds if it already exists, so callers can read or
// write at the returned path directly.
QString MyZoneViewController::getBackgroundCacheImage(const QString &fileName) {
    const QString dir = fnd::paths::caches() + QStringLiteral("/ImageCache");
    QDir().mkpath(dir);
    return dir + u'/' + fileName;
}

// Puts the observer on the account before starting the request, so that no status change is
// missed. Without an image, an account or a signed-in session nothing is started and no progress
// indicator appears.
void MyZoneViewController::uploadImage(const QImage &image) {
    if (image.isNull() || !m_account || Session::sharedSession()->isAnonymous())
        return;
    Session *session = Session::sharedSession();
    QPointer<MyZoneViewController> self(this);
    // Binds the kind at the start of the request. If uploadPhotoType changes while the upload
    // runs, the answer is still handled as what was sent. The guarded pointer covers an answer
    // that outlives the screen.
    auto observe = [self](int kind) {
        return [self, kind](const fnd::KeyChange &c) {
            if (self)
                self->onUploadStatus(kind, int(c.newValue.toInt64()));
        };
    };
    switch (uploadPhotoType) {
    case UploadAlbumPhoto:
        m_account->initWithObserverContext(this, &kUploadContext, observe(UploadAlbumPhoto));
        m_account->uploadPhoto(session, jpeg(image, 0.5));
        break;
    case UploadBackground: {
        appLog(QStringLiteral("上传空间背景图片"));
        const QByteArray data = jpeg(image, 0.7);
        // The file is written before the request starts, since the success branch of
        // onUploadStatus loads the picture from it.
        fnd::files::writeAtomically(getBackgroundCacheImage(kBackgroundFile), data);
        m_account->initWithObserverContext(this, &kBackgroundContext, observe(UploadBackground));
        m_account->modifyBackgroundImageProfile(session, fnd::Value{{"img_path", fnd::Value(data)}});
        break;
    }
    case UploadHeadImage: {
        // Must be taken before the request: on success the account holds the new urls, and the old
        // ones are needed to clear the image cache and to tell the listeners.
        oldFaces_ = QStringList{m_account->face_small(), m_account->face(), m_account->face_original()};
        const QByteArray data = jpeg(image, 0.7);
        fnd::files::writeAtomically(getBackgroundCacheImage(kHeadFile), data);
        m_account->initWithObserverContext(this, &kHeadContext, observe(UploadHeadImage));
        m_account->modifyProfile(session, fnd::Value{{"img_path", fnd::Value(data)}});
        break;
    }
    default:
        return;
    }
    // Reached just when a request was started. onUploadStatus takes the indicator down again at
    // status 3 or 4.
    common::showActivityIndicatorWithTime(this, 0);
}

// Statuses 3 (finished) and 4 (failed) end an upload; others are passed over. For the head image
// and the background a finished request can still count as failed: status 3 with a nonzero error
// code is a refusal. An album photo is judged by its status alone.
void MyZoneViewController::onUploadStatus(int kind, int status) {
    if (status != 3 && status != 4)
        return;
    common::hideActvityIndicator(this);
    needRefresh = true;
    const bool failed = status == 4 || (kind != UploadAlbumPhoto && m_account->error().code() != 0);
    switch (kind) {
    case UploadAlbumPhoto:
        if (status == 4) {
            ZoneText::toast(QStringLiteral("网络故障，上传失败"));
            return;
        }
        insertToAlbum(*m_account->photoList(), 0);
        if (photos_ && !photos_->isEmpty() && asyncVPhotoes)
            showTilePicture(asyncVPhotoes, photos_->pairs.first().small.url(), QStringLiteral("userzone_photoes"));
        // The count is raised locally instead of being read again: "9" becomes "10", and an empty
        // or unreadable count is taken as 0 and becomes "1".
        m_account->setPicCount(QString::number(m_account->picCount().toLongLong() + 1));
        if (photoCountLabel)
            photoCountLabel->setText(QStringLiteral("相片 %1").arg(m_account->picCount()));
        ZoneText::toast(QStringLiteral("上传照片成功"));
        return;
    case UploadHeadImage: {
        if (failed) {
            appLog(QStringLiteral("更改资料 Error"));
            ZoneText::toast(ZoneText::localized(QStringLiteral("Change The Profile Is Failed")));
            return;
        }
        const QStringList newFaces{m_account->face_small(), m_account->face(), m_account->face_original()};
        // Drops the cached pictures no longer in use. With old urls a, b, c and new urls a, d, c,
        // just b is removed; empty urls are skipped.
        for (const QString &url : oldFaces_)
            if (!url.isEmpty() && !newFaces.contains(url))
                UIAsyncImageView::removeCache(url);
        // The picture sent is stored in the cache under the new url, so it can be shown without
        // being downloaded again.
        const ui::Image picked = ui::Image::fromFile(getBackgroundCacheImage(kHeadFile));
        if (!picked.isNull() && !m_account->face().isEmpty())
            UIAsyncImageView::storeImage(picked, m_account->face(), true);
        // Both lists keep the order small, normal, original, with empty urls left in, so that
        // entries at the same index belong together.
        fnd::Value oldList = fnd::Value::array(), newList = fnd::Value::array();
        for (const QString &u : oldFaces_)
            oldList.append(u);
        for (const QString &u : newFaces)
            newList.append(u);
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_profile_modified"), nullptr,
                                                      fnd::Value{{"old", oldList}, {"new", newList}});
        // m_account is a copy, so the session's own account has to be given the new face
        // separately. The uids are compared because the user may have changed during the upload.
        if (Account *me = Session::sharedSession()->account(); me && me->uid() == m_account->uid())
            me->setFace(m_account->face());
        ZoneText::toast(ZoneText::localized(QStringLiteral("Success Of Change The Profile")));
        updateView();
        return;
    }
    case UploadBackground: {
        appLog(QStringLiteral("background change error %1").arg(m_account->error().code()));
        if (failed) {
            ZoneText::toast(ZoneText::localized(QStringLiteral("Change The Userzone Background Image Is Failed")));
            return;
        }
        // As with the head image, the picture goes into the cache under its new url before
        // updateView redraws the screen.
        const ui::Image picked = ui::Image::fromFile(getBackgroundCacheImage(kBackgroundFile));
        if (!picked.isNull() && !m_account->homeimage().isEmpty())
            UIAsyncImageView::storeImage(picked, m_account->homeimage(), true);
        ZoneText::toast(ZoneText::localized(QStringLiteral("Success Of Change The Userzone Background Image")));
        updateView();
        return;
    }
    default:
        return;
    }
}

void MyZoneViewController::onNotification(const QString &name) {
    if (name == QLatin1String("notif_tabbar_switched")) {
        appLog(QStringLiteral("MyZoneViewController notif_tabbar_switched"));
    } else if (name == QLatin1String("NewNotification")) {
        // The registration lasts until the destructor, so a notification can arrive while the view
        // is unloaded and there are no badges to draw.
        if (isViewLoaded())
            setNotifications();
    }
    // "RemovePhoto" comes from a browser nothing opens over the own album: photos are deleted
    // through the album grid, so it is ignored here.
}

// A logout empties the screen at once; the other names just mark the data as stale for the next
// refresh. The account is swapped first, so that updateView at the end already draws the session's
// new state and not the user who left.
void MyZoneViewController::onTableDataNotification(const QString &name) {
    if (name == QLatin1String("notif_logout")) {
        useSessionAccount();
        clearBadge();
        clearGiftBadge();
        photos_.reset();
        m_allWeiboList.clear();
        if (table_) {
            table_->setSourceData({});
            table_->reloadData();
        }
        m_weiboList->reset();
        if (isViewLoaded())
            updateView();
        needRefresh = true;
    } else {
        needRefresh = true;
    }
}
