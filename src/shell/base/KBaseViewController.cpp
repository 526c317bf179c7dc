/*
 * Gives screens their shared lifecycle work and opens other screens for them. Each appearance runs
 * showGuideView, which does a once-per-version clean-up and may then lay a picture guide over the
 * window; both keep their marks in one plist. The navigation helpers build a set-up dictionary,
 * let ScreenFactory create the screen by name, and hand it to push or pushFromTop, which record it
 * in lastPushed. Pictures go from an action sheet through clickedButtonAtIndex to a picker.
 * Callbacks that run later hold weak pointers, because the screen or the delegate may be gone by
 * then.
 */
#include "KBaseViewController.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AppLog.h"
#include "Application.h"
#include "BrisaTableViewController.h"
#include "BundleInfo.h"
#include "DeviceAccess.h"
#include "DeviceInformation.h"
#include "Dispatch.h"
#include "Files.h"
#include "ImagePicker.h"
#include "ImagePickerDelegate.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "KVersion.h"
#include "NavigationController.h"
#include "Paths.h"
#include "RadioItem.h"
#include "Scheduler.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "SVTallyxLog.h"
#include "SystemLog.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QFileInfo>
#include <QUrl>

QPointer<ui::ViewController> KBaseViewController::lastPushed;

namespace {

// Gives text such as "<SettingsViewController: 0x7f80>"; the address in base 16 tells two
// instances of one class apart in the event log.
QString describe(const KBaseViewController *screen) {
    return QStringLiteral("<%1: 0x%2>").arg(screen->screenClassName()).arg(quintptr(screen), 0, 16);
}

fnd::Value readGuideCache() {
    return fnd::Value::fromPlist(fnd::files::readAll(KBaseViewController::guideCachePath()));
}

// Writing keeps only the current version's entry.
void writeGuideFlags(const fnd::Value &flags) {
    // The dictionary starts empty instead of from the file, so callers must pass the complete
    // flags of the version: read them with currentGuideFlags, add one, write all. After an update
    // from 2.0 to 2.1, the first write drops the 2.0 entry.
    fnd::Value cache = fnd::Value::dictionary();
    cache.set(KVersion::currentVersion(), flags);
    const QString path = KBaseViewController::guideCachePath();
    fnd::files::createDirectories(QFileInfo(path).absolutePath());
    fnd::files::writeAtomically(path, cache.toPlist());
}

fnd::Value currentGuideFlags() {
    fnd::Value flags = readGuideCache().dictionaryForKey(KVersion::currentVersion());
    // A version without an entry, or with one of the wrong type, counts as having no flags set.
    // That is why guides and the clean-up run again after an update.
    return flags.isDictionary() ? flags : fnd::Value::dictionary();
}

}  // namespace

KBaseViewController::KBaseViewController(QObject *parent) : ui::ViewController(parent) {}

KBaseViewController::~KBaseViewController() {
    appLog(QStringLiteral("%1 ViewController dealloc").arg(screenClassName()));
    // The guide is created without a parent, so this screen has to delete it if it goes away
    // before the guide is closed. The QPointer reads null once the guide is gone, which prevents a
    // second delete.
    if (guide_)
        delete guide_.data();
}

QString KBaseViewController::screenClassName() const { return QString::fromLatin1(metaObject()->className()); }

void KBaseViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    background_ = new ui::ImageView(QRectF(QPointF(0, 0), view()->bounds().size()));
    background_->setImage(ui::Image::named(QStringLiteral("default_bg.png")));
    background_->setContentMode(ui::ContentMode::ScaleToFill);
    background_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    // Index 0 puts the picture beneath the subviews the view already has; added on top it would
    // cover them.
    view()->insertSubview(background_, 0);
    appLog(QStringLiteral("%1 viewDidLoad").arg(screenClassName()));
}

// An alternative to viewDidLoad that leaves out the background picture, so background_ stays null
// and setBackground does nothing. The guide is not affected, as it starts from viewWillAppear.
void KBaseViewController::viewDidLoadNotGuide() { ui::ViewController::viewDidLoad(); }

void KBaseViewController::viewWillAppear(bool animated) {
    ui::ViewController::viewWillAppear(animated);
    // Runs at every appearance, not just the first; the stored flags are what keep the clean-up
    // and the guide from repeating.
    showGuideView();
    common::adjustIndicator(this);
    SVTallyxLog::mcEvent(3, describe(this), QStringLiteral("appear ") + title());
    appLog(QStringLiteral("%1 viewWillAppear title %2").arg(screenClassName(), title()));
}

void KBaseViewController::viewWillDisappear(bool animated) {
    ui::ViewController::viewWillDisappear(animated);
    SVTallyxLog::mcEvent(3, describe(this), QStringLiteral("disappear ") + title());
    // Called at every disappearance, so an override must cope with repeated calls and with having
    // nothing to cancel.
    cancelRequest();
    appLog(QStringLiteral("%1 viewWillDisappear title %2").arg(screenClassName(), title()));
}

void KBaseViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    fnd::systemLog(QStringLiteral("%1 viewDidAppear").arg(screenClassName()));
}

void KBaseViewController::viewDidDisappear(bool animated) {
    ui::ViewController::viewDidDisappear(animated);
    fnd::systemLog(QStringLiteral("%1 viewDidDisappear").arg(screenClassName()));
}

void KBaseViewController::didReceiveMemoryWarning() {
    appLog(QStringLiteral("didReceiveMemoryWarning %1").arg(screenClassName()));
    ui::ViewController::didReceiveMemoryWarning();
    SVTallyxLog::mcEvent(3, describe(this), QStringLiteral("didReceiveMemoryWarning"));
}

void KBaseViewController::viewDidUnload() {
    SVTallyxLog::mcEvent(3, describe(this), QStringLiteral("viewDidUnload"));
    // The pointer does not own the picture view, so it is cleared before the base class handles
    // the unload. Until viewDidLoad runs again, setBackground finds null and does nothing.
    background_ = nullptr;
    ui::ViewController::viewDidUnload();
}

void KBaseViewController::setTitle(const QString &title) {
    ui::ViewController::setTitle(title);
    // The cast gives null when there is no navigation controller or it is of another class; then
    // only the base class keeps the title. The contains check stops a screen that is not itself on
    // the stack from overwriting the bar title of the one that is.
    if (auto *nav = qobject_cast<KNViewController *>(navigationController())) {
        if (nav->viewControllers().contains(this))
            nav->setNavTitle(title, this);
    }
}

void KBaseViewController::cancelRequest() { appLog(QStringLiteral("%1 cancelRequest").arg(screenClassName())); }

void KBaseViewController::setBackground(const QString &imageName) {
    if (background_)
        background_->setImage(ui::Image::named(imageName));
}

// Answers whether the previous call was less than 2.0 ago, and restarts the interval each time,
// even when the answer is true. Calls at 100.0, 101.5 and 103.0 give false, true, true: the third
// is 3.0 after the first but 1.5 after the second. With timeBefore_ starting at 0, the first call
// counts as not fast.
bool KBaseViewController::isFastReload() {
    const double now = fnd::wallTime();
    const bool fast = now - timeBefore_ < 2.0;
    timeBefore_ = now;
    return fast;
}

// ---- first-run guide ----

QString KBaseViewController::guideCachePath() {
    return Session::sharedSession()->getPath(6, QStringLiteral("guide_cache.plist"));
}

void KBaseViewController::showGuideView() {
    // Comes first because the clean-up must also happen on screens that have no guide pictures.
    removePlayList();
    const QString key = screenClassName();
    // Only a screen mode of exactly 640 by 1136 uses the guide_i5 list; all other sizes share
    // guide.plist.
    const QString listName = ui::Screen::mainScreen().currentModeSize() == QSizeF(640, 1136)
                                 ? QStringLiteral("guide_i5.plist")
                                 : QStringLiteral("guide.plist");
    const fnd::Value list = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile(listName)));
    // The lists are keyed by screen class name. A class without pictures in the list shows no
    // guide and leaves no flag behind.
    const QStringList images = list.stringArrayForKey(key);
    if (!images.isEmpty())
        firstLoginGuide(key, images);
}

void KBaseViewController::firstLoginGuide(const QString &key, const QStringList &images) {
    // Read again here, not passed in, because removePlayList may have just written its own flag;
    // saving an older copy would lose it.
    fnd::Value flags = currentGuideFlags();
    // Three reasons to stop: no class name to store the flag under, a guide already seen in this
    // version, or one still open on this screen.
    if (key.isEmpty() || flags.boolForKey(key) || guide_)
        return;
    guide_ = new BrisaTableViewController;
    guide_->setArrImages(images);
    ui::Application *app = ui::Application::sharedApplication();
    // The guide goes into the window and not into this screen's view, so it also covers the bars
    // around the screen.
    ui::Window *window = app->keyWindow() ? app->keyWindow() : app->firstWindow();
    if (window) {
        guide_->view()->setFrame(window->bounds());
        window->addSubview(guide_->view());
    }
    guide_->setDelegate(this);
    // The flag is stored when the guide opens, not when it is closed, so quitting with the guide
    // open does not bring it back at the next start.
    flags.set(key, true);
    writeGuideFlags(flags);
    // The lyric cache folder is emptied with the guide, as an update may change lyric formats.
    const QString lyrics = Session::sharedSession()->getPath(1, QStringLiteral("1.lrcx"));
    fnd::files::removeRecursively(QFileInfo(lyrics).absolutePath());
}

// Clears leftover play lists and downloads once per version. Its flag sits in the same dictionary
// as the guide flags, so no screen class may be called isPlaylistRemove.
void KBaseViewController::removePlayList() {
    fnd::Value flags = currentGuideFlags();
    if (flags.boolForKey(QStringLiteral("isPlaylistRemove")))
        return;
    // A list with a single entry is kept; clearing starts at two.
    if (ScreenFactory::playListCount(QStringLiteral("playlist.plist")) > 1)
        ScreenFactory::removeAllPlayListItems(QStringLiteral("playlist.plist"));
    // Downloads go only when the local list is empty, so files that the list still names are not
    // deleted.
    if (ScreenFactory::playListCount(QStringLiteral("localPlaylist.plist")) == 0)
        ScreenFactory::removeAllDownloads();
    flags.set(QStringLiteral("isPlaylistRemove"), true);
    writeGuideFlags(flags);
}

void KBaseViewController::brisaTableViewCloseButton() {
    appLog(QStringLiteral("brisaTableViewCloseButton "));
    if (!guide_)
        return;
    // The callback works with this copy, not with guide_, because guide_ may point to another
    // guide or be null half a second later.
    QPointer<BrisaTableViewController> guide = guide_;
    ui::View *v = guide->view();
    const QRectF f = v->frame();
    // Slides the guide out to the left, keeping its height on the screen. The view must stay in
    // the window until the animation ends, so removal waits for the callback.
    ui::View::animate(0.5, [v, f] { v->setFrame(QRectF(-320, f.y(), f.width(), f.height())); },
                      fnd::weakly(this, [this, guide](bool finished) {
                          appLog(QStringLiteral("animationDidStop is %1").arg(finished ? 1 : 0));
                          if (!guide)
                              return;
                          guide->view()->removeFromSuperview();
                          // The delegate is cleared before the deferred deletion, so the guide
                          // cannot call back into this screen in the time between.
                          guide->setDelegate(nullptr);
                          guide->deleteLater();
                          // Cleared only if it still names the guide just closed. While guide_ is
                          // set, firstLoginGuide refuses to open another.
                          if (guide_ == guide)
                              guide_ = nullptr;
                      }));
}

// ---- navigation ----

void KBaseViewController::push(KBaseViewController *next) {
    // Recorded before the push, so code that runs during the push already sees the new screen. It
    // is a weak pointer and turns null when that screen is destroyed.
    lastPushed = next;
    common::pushView(this, next);
}

void KBaseViewController::pushFromTop(KBaseViewController *next) {
    lastPushed = next;
    common::pushController(this, next, AnimationInfo(fnd::Value{{"type", 4}}));
}

void KBaseViewController::pushLoginView() {
    // The login screen keeps this callback for as long as it is open, so it must not hold a plain
    // pointer to the screen that opened it.
    QPointer<KBaseViewController> self(this);
    pushLoginView([self] {
        if (self)
            common::popView(self);
    });
}

void KBaseViewController::pushLoginView(Block action) {
    KBaseViewController *login = ScreenFactory::create(QStringLiteral("LoginViewController"),
                                                       fnd::Value{{"nib", QString("LoginView")}});
    login->setTitle(QStringLiteral("登录"));
    // The action is set before the push, so the login screen has it by the time it appears.
    login->setAction(std::move(action));
    push(login);
}

void KBaseViewController::pushVerficationWithBlock(Block action) {
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("VerificationViewController"),
                                                        fnd::Value{{"nib", QString("VerificationViewController")}});
    screen->setAction(std::move(action));
    push(screen);
}

// The empty block is allowed: hasAction then answers false and runAction does nothing.
void KBaseViewController::pushVerfication() { pushVerficationWithBlock({}); }

void KBaseViewController::pushRegisterView(const fnd::Value &account) {
    fnd::Value setup{{"nib", QString("RegisterView")}};
    // Without an account the key is left out altogether, not set to a null value.
    if (!account.isNull())
        setup.set(QStringLiteral("account"), account);
    push(ScreenFactory::create(QStringLiteral("RegisterViewController"), setup));
}

KBaseViewController *KBaseViewController::getUserDetailController(const fnd::Value &account) {
    const QString uid = account.QVMStringForKey(QStringLiteral("uid"));
    Account *me = Session::sharedSession()->account();
    // Both sides need a real identity: an anonymous session never matches, and neither does an
    // account without a uid. An account given only by directAPIPath therefore opens
    // UserDetailViewController, even if the path leads to the user's own data.
    const bool isMe = me && !me->isAnonymous() && !uid.isEmpty() && uid == me->uid();
    fnd::Value setup{{"nib", QString("UserDetailView")}, {"account", account}};
    if (isMe) {
        setup.set(QStringLiteral("hasNoNotifCenter"), true);
        return ScreenFactory::create(QStringLiteral("MyZoneViewController"), setup);
    }
    return ScreenFactory::create(QStringLiteral("UserDetailViewController"), setup);
}

void KBaseViewController::pushUserZoneViewWithUid(const QString &uid) {
    // Stops only a null string. An empty one goes on, cannot match the session's uid, and opens
    // UserDetailViewController.
    if (uid.isNull())
        return;
    push(getUserDetailController(fnd::Value{{"name", QString("user")}, {"uid", uid}}));
}

void KBaseViewController::pushUserZoneView(const fnd::Value &account) { push(getUserDetailController(account)); }

void KBaseViewController::pushPlayerView() {
    if (screenClassName() == QLatin1String("WeiboDetailViewControllerV3"))
        return;
    push(ScreenFactory::create(QStringLiteral("WeiboDetailViewControllerV3")));
}

void KBaseViewController::pushPlayerViewWithWeibo(const fnd::Value &weibo) {
    // A player screen does not stack a second player on itself; the request is dropped, even for a
    // different post.
    if (screenClassName() == QLatin1String("WeiboDetailViewControllerV3"))
        return;
    push(ScreenFactory::create(QStringLiteral("WeiboDetailViewControllerV3"), fnd::Value{{"weibo", weibo}}));
}

void KBaseViewController::pushManageRoomViewController(int type) {
    KBaseViewController *screen =
        ScreenFactory::create(QStringLiteral("NewManageRoomViewController"), fnd::Value{{"managerType", type}});
    // The types differ in the transition alone: 0 and 2 use the ordinary push, the others
    // pushFromTop. The screen gets the type in its set-up either way.
    if (type == 0 || type == 2)
        push(screen);
    else
        pushFromTop(screen);
}

void KBaseViewController::pushMyBalance() {
    push(ScreenFactory::create(QStringLiteral("RechargeViewController"), fnd::Value{{"nib", QString("RechargeViewController")}}));
}

void KBaseViewController::showFindFriendView() {
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("FindFriendViewController"),
                                                        fnd::Value{{"nib", QString("FindFriendViewController")}});
    screen->setTitle(QStringLiteral("找朋友"));
    push(screen);
}

void KBaseViewController::showLocalMusicView() {
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("IpodMusicViewController"),
                                                        fnd::Value{{"nib", QString("IpodMusicViewController")}});
    screen->setTitle(QStringLiteral("本地歌曲"));
    push(screen);
}

void KBaseViewController::pushDareVizozuView() {
    if (screenClassName() == QLatin1String("DareVizozuViewController"))
        return;
    KBaseViewController *screen = ScreenFactory::create(QStringLiteral("DareVizozuViewController"),
                                                        fnd::Value{{"nib", QString("DareVizozuMainView")}});
    screen->setTitle(QStringLiteral("点歌"));
    push(screen);
}

void KBaseViewController::pushBanZouDetail(const fnd::Value &song) {
    KBaseViewController *screen = ScreenFactory::create(
        QStringLiteral("AccompanyProfileController"), fnd::Value{{"nib", QString("AccompanyProfileController")}, {"song", song}});
    screen->setTitle(QStringLiteral("伴奏详情"));
    push(screen);
}

void KBaseViewController::pushBanZouDetailWithBzid(const QString &bzid) { pushBanZouDetail(fnd::Value{{"bzid", bzid}}); }

void KBaseViewController::pushRoomList(const fnd::Value &roomList) {
    push(ScreenFactory::create(QStringLiteral("LiveRoomViewTypesController"),
                               fnd::Value{{"nib", QString("LiveRoomViewTypesController")}, {"roomList", roomList}}));
}

void KBaseViewController::pushSettingView() {
    if (screenClassName() == QLatin1String("SettingsViewController"))
        return;
    push(ScreenFactory::create(QStringLiteral("SettingsViewController")));
}

void KBaseViewController::pushRecordRoom(const fnd::Value &song) { pushRecordRoom(song, false); }

void KBaseViewController::pushRecordRoom(const fnd::Value &song, bool isVideo) {
    if (isVideo) {
        // Created at the first video request and kept, so audio recording never needs it and later
        // video requests reuse it.
        if (!deviceInfo_)
            deviceInfo_ = std::make_unique<DeviceInformation>();
        if (deviceInfo_->deviceCores() <= 1) {
            iVelum::makeText(QStringLiteral("该机型暂不支持视频演唱"))->show();
            return;
        }
    }
    fnd::Value s = song;
    const QString fileURL = s.QVMStringForKey(QStringLiteral("fileURL"));
    const QString path = fileURL.startsWith(QLatin1String("file:")) ? QUrl(fileURL).toLocalFile() : fileURL;
    // A missing or deleted file is replaced by the downloaded copy looked up by uid. When the file
    // exists, fileURL keeps its original form, so the recording screen must accept both a URL and
    // a path.
    if (path.isEmpty() || !fnd::files::exists(path))
        s.set(QStringLiteral("fileURL"), ScreenFactory::downloadedFileForSong(s.QVMStringForKey(QStringLiteral("uid"))));
    KBaseViewController *screen = ScreenFactory::create(
        QStringLiteral("RecordRoomViewControllerV5"),
        fnd::Value{{"nib", QString("RecordRoomViewControllerV5")}, {"song", s}, {"isVideoRecord", isVideo}});
    QPointer<KBaseViewController> self(this);
    screen->setAction([self] {
        if (self)
            common::popView(self);
    });
    push(screen);
}

void KBaseViewController::pushVideoLivingRoom(const fnd::Value &room) {
    // Only one live room runs at a time; while one does, the request is dropped without a message.
    if (ScreenFactory::isLiveRoomRunning())
        return;
    push(ScreenFactory::create(QStringLiteral("VideoLivingViewController"),
                               fnd::Value{{"nib", QString("VideoLivingViewController")}, {"videoRoom", room}}));
}

void KBaseViewController::pushVideoModelSettingViewController() {
    push(ScreenFactory::create(QStringLiteral("VideoModelChoiceViewController")));
}

void KBaseViewController::pushPostMessageWithSong(const fnd::Value &song) { pushPostMessage(QStringLiteral("uSong"), song); }

void KBaseViewController::pushPostMessageWithWeibo(const fnd::Value &weibo) { pushPostMessage(QStringLiteral("outsideWeibo"), weibo); }

void KBaseViewController::pushPostMessage(const QString &key, const fnd::Value &item) {
    // An anonymous user gets only the login screen. The item is not kept, so the composer has to
    // be asked for again after login, unlike the picture sheet in actionMenuWithTitle, which goes
    // on by itself.
    if (Session::sharedSession()->isAnonymous()) {
        pushLoginView();
        return;
    }
    fnd::Value setup{{"nib", QString("PostMessageView")}};
    setup.set(key, item);
    pushFromTop(ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup));
}

void KBaseViewController::pushProvisionController() { push(ScreenFactory::create(QStringLiteral("GongyueViewController"))); }

void KBaseViewController::openURLOutside(const RadioItem &item) {
    ui::Application *app = ui::Application::sharedApplication();
    const QUrl url = item.fullURL();
    // Only the allow-listed schemes (http, https, mailto) leave the program.
    if (app->canOpenURL(url))
        app->openURL(url);
}

// Decides in two stages. accessType 5 and 4 take the item out of the program or into the web
// screen whatever its dataType is; for other values dataType picks the screen. Cases that leave by
// break must have set `screen`, because the lines after the switch use it unchecked; cases with
// their own push helper return instead.
void KBaseViewController::pushRadioItemView(const RadioItem &item) {
    if (item.accessType == 5) {
        openURLOutside(item);
        return;
    }
    const QString title = item.title;
    if (item.accessType == 4) {
        // The web page takes the full height only for view types 0 and 5; other types keep the
        // navigation bar.
        const bool hideBar = item.viewType == 0 || item.viewType == 5;
        KBaseViewController *web = ScreenFactory::create(
            QStringLiteral("WebViewController"),
            fnd::Value{{"nib", QString("WebView")}, {"url", item.fullURL().toString()}, {"isHideNavigationBar", hideBar}});
        web->setTitle(title);
        push(web);
        return;
    }
    KBaseViewController *screen = nullptr;
    switch (item.dataType) {
    case 1:
        appLog(QStringLiteral("kSquareDataType_Singer"));
        screen = ScreenFactory::create(QStringLiteral("PersonTableViewController"),
                                       fnd::Value{{"nib", QString("PersonTableView")}, {"search", item.fullPath()},
                                                  {"type", 0}, {"tableType", 1}});
        break;
    case 2:
        screen = ScreenFactory::create(
            QStringLiteral("UserTotalRankingViewController"),
            fnd::Value{{"nib", QString("UserTotalRankingTableView")}, {"radioType", item.viewType},
                       {"userList", fnd::Value{{"type", 5}, {"directAPIPath", item.fullPath()}, {"accessType", item.accessType}}}});
        break;
    case 3:
        appLog(QStringLiteral("kSquareDataType_SearchUser"));
        return;
    case 4:
    // Both data types show posts. viewType picks the screen and accessType the kind of list: with
    // accessType 2 and viewType 1 the result is WeiboTableViewController with rankPageList, with
    // accessType 1 and viewType 1 the same screen with simpleTimelineList, and viewType 4 leads to
    // InviteSongViewController.
    case 16: {
        const QString url = item.fullURL().toString();
        if (item.viewType == 4) {
            const QString list = item.accessType == 2 ? QStringLiteral("simplePageList") : QStringLiteral("simpleTimelineList");
            fnd::Value params = fnd::Value::array();
            for (const QString &p : item.appendParams)
                params.append(p);
            screen = ScreenFactory::create(QStringLiteral("InviteSongViewController"),
                                           fnd::Value{{"nib", QString("InviteSongViewController")}, {"list", list},
                                                      {"url", url}, {"appendParams", params}});
        } else {
            QString list = QStringLiteral("simpleTimelineList");
            if (item.accessType == 2)
                list = item.viewType == 1 ? QStringLiteral("rankPageList") : QStringLiteral("simplePageList");
            screen = ScreenFactory::create(QStringLiteral("WeiboTableViewController"),
                                           fnd::Value{{"nib", QString("WeiboTableView")}, {"list", list}, {"url", url}});
        }
        break;
    }
    case 5:
        appLog(QStringLiteral("kSquareDataType_BanZou"));
        screen = ScreenFactory::create(QStringLiteral("SongTableViewController"),
                                       fnd::Value{{"nib", QString("SongTableView")}, {"search", item.fullPath()},
                                                  {"type", 5}, {"tableType", 3}});
        break;
    case 11:
    case 15:
        pushPlayerViewWithWeibo(fnd::Value{{"directAPIPath", item.fullPath()}});
        return;
    case 12:
        pushUserZoneView(fnd::Value{{"name", QString("user")}, {"directAPIPath", item.fullPath()}, {"isDirectAPI", true}});
        return;
    case 13:
        // The title travels inside the set-up here, because this case returns before the shared
        // setTitle below.
        pushRoomList(fnd::Value{{"directAPIPath", item.fullPath()}, {"accessType", item.accessType},
                                {"dataType", item.dataType}, {"viewType", item.viewType}, {"title", title}});
        appLog(QStringLiteral("push roomlist"));
        return;
    case 14:
        // The room id comes from outside (a push or an app link): only a decimal number is kept.
        pushVideoLivingRoom(fnd::Value{{"directAPIPath", item.fullPath()}, {"rid", item.roomId()}});
        return;
    case 17:
        pushMyBalance();
        return;
    // An unknown type from the server opens nothing. Returning here also keeps a null `screen`
    // from reaching setTitle.
    default:
        return;
    }
    screen->setTitle(title);
    push(screen);
}

// ---- pictures ----

ImagePicker *KBaseViewController::OpenPhoLibray(ImagePickerDelegate *delegate) {
    common::hideTabBar(this, true);
    auto *picker = new ImagePicker(this);
    picker->setSourceType(ImagePicker::PhotoLibrary);
    // Every screen that opens the library takes a picture (a face, a cover): movies are not offered.
    picker->setMediaTypes({QStringLiteral("public.image")});
    picker->setAllowsEditing(true);
    picker->setDelegate(delegate);
    // A picker that was not presented has no further use, so it is deleted at once; callers must
    // be ready for null.
    if (!picker->present(this, true)) {
        delete picker;
        return nullptr;
    }
    return picker;
}

void KBaseViewController::OpenCanmera(ImagePickerDelegate *delegate) {
    common::hideTabBar(this, true);
    QPointer<KBaseViewController> self(this);
    // The delegate interface cannot be watched by a QPointer, so its QObject side is. For a
    // delegate that is not a QObject, owner is null and nothing tracks its lifetime: it must
    // outlive the permission question and the picker.
    QObject *owner = dynamic_cast<QObject *>(delegate);
    QPointer<QObject> guard(owner);
    DeviceAccess::accessCamaraFinishBlock([self, delegate, owner, guard](bool granted) {
        // The checks and the presentation run in one go on the main queue, where screens are
        // destroyed, so neither the screen nor the delegate can vanish between the check and the
        // use.
        fnd::mainAsync([self, delegate, owner, guard, granted] {
            if (!self)
                return;
            if (!granted) {
                iVelum::makeText(QStringLiteral("您没有授权访问相机，不能视频演唱。您可以在 设置➔隐私➔相机 里面修改访问权限。"))->show();
                return;
            }
            if (!ImagePicker::isSourceTypeAvailable(ImagePicker::Camera))
                return;
            // owner is only compared with null, never dereferenced. It tells a delegate that was
            // never a QObject (owner null, go on) from one since destroyed (owner set, guard null,
            // stop).
            if (owner && !guard)
                return;   // the delegate went away meanwhile
            ui::Window *window = self->view()->window();
            // Falls back to this screen when its view is in no window or the window has no root
            // screen.
            QObject *presenter = window && window->rootViewController() ? static_cast<QObject *>(window->rootViewController())
                                                                          : static_cast<QObject *>(self.data());
            auto *picker = new ImagePicker(presenter);
            picker->setSourceType(ImagePicker::Camera);
            picker->setDelegate(delegate);
            picker->setAllowsEditing(true);
            picker->setVideoQuality(5);
            if (!picker->present(presenter, true))
                delete picker;
        });
    });
}

ui::ActionSheet *KBaseViewController::showActionMenu(ui::ActionSheetDelegate *delegate, const QString &title) {
    // The order of the two labels fixes the button numbers that clickedButtonAtIndex tests: the
    // library is 0 and the camera 1. Change both places together.
    auto *sheet = new ui::ActionSheet(title, delegate, QStringLiteral("取消"), QStringLiteral("从相册选择"), {QStringLiteral("拍照")});
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    // Without a key window the sheet goes into the window that holds this screen's view.
    if (!key)
        key = view()->window();
    sheet->showInView(key);
    return sheet;
}

ui::ActionSheet *KBaseViewController::actionMenu(ui::ActionSheetDelegate *delegate) { return showActionMenu(delegate, QString()); }

void KBaseViewController::actionMenuWithTitle(ui::ActionSheetDelegate *delegate, const QString &title) {
    if (Session::sharedSession()->isAnonymous()) {
        QPointer<KBaseViewController> self(this);
        QObject *owner = dynamic_cast<QObject *>(delegate);
        QPointer<QObject> guard(owner);
        // Passing a block replaces the default completion of pushLoginView. After login it opens
        // the sheet through actionMenu, which carries no title, provided the screen and a QObject
        // delegate still exist.
        pushLoginView([self, delegate, owner, guard] {
            if (self && (!owner || guard))
                self->actionMenu(delegate);
        });
        return;
    }
    showActionMenu(delegate, title);
}

void KBaseViewController::actionMenuBackgroundImage(ui::ActionSheetDelegate *delegate) {
    actionMenuWithTitle(delegate, QStringLiteral("快来设置您的封面吧"));
}

void KBaseViewController::actionMenuHeadImage(ui::ActionSheetDelegate *delegate) {
    actionMenuWithTitle(delegate, QStringLiteral("您尚未上传头像，为了大家方便的认出您，请上传个头像吧！"));
}

void KBaseViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    appLog(QStringLiteral("User Pressed Button %1\n").arg(buttonIndex));
    // The sheet knows its delegate only as an ActionSheetDelegate, so the cast looks for the
    // picker interface on the same object. A screen that wants the chosen picture must implement
    // both. Other buttons, such as cancel, match neither number and do nothing.
    auto *delegate = dynamic_cast<ImagePickerDelegate *>(sheet->delegate());
    if (buttonIndex == 0)
        OpenPhoLibray(delegate);
    else if (buttonIndex == 1)
        OpenCanmera(delegate);
}
