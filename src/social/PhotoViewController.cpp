/*
 * Feeds a shared album to the thumbnail grid and the paging viewer, and carries out deletions. A
 * deletion starts in deleteImageAtIndex, which notes the index and the photo id and sends the
 * request through this screen's own account object. onDeleteStatus then takes the pair out of the
 * album, reloads the grid and tells the viewer the outcome. The noted index is also the busy mark,
 * so both success and failure have to clear it before another deletion can start.
 */
#include "PhotoViewController.h"

#include "Account.h"
#include "AccountUi.h"
#include "ActivityIndicatorView.h"
#include "AppLog.h"
#include "Image.h"
#include "JQPhotoScrollViewController.h"
#include "JQPhotoView.h"
#include "JQThumbView.h"
#include "KNViewController.h"
#include "NavigationBarFake.h"
#include "PhotoAlbum.h"
#include "PhotoList.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "SongContext.h"
#include "ZoneText.h"

#include <utility>

namespace {
// Only the address of this variable is used, as the context passed along with the removal request.
int kDeleteContext;
}

PhotoViewController::PhotoViewController(QObject *parent)
    : JQThumbsViewController(parent), album_(std::make_shared<PhotoAlbum>()) {}

// The account is null if the view never loaded or nobody was signed in. The observer is removed
// before the request is cancelled, so a status change made by the cancelling finds this object no
// longer registered on the photo list.
PhotoViewController::~PhotoViewController() {
    if (m_account) {
        m_account->photoList()->removeContextObserver(this);
        m_account->photoList()->cancelRequest();
    }
}

PhotoViewController *PhotoViewController::fromSetup(const fnd::Value &setup) {
    auto *album = new PhotoViewController;
    album->setTitleName(setup.QVMStringForKey(QStringLiteral("titleName")));
    album->setImagesArray(PhotoAlbum::fromUrlPairs(setup.value(QStringLiteral("imagesArray"))));
    album->setIsMe(setup.boolForKey(QStringLiteral("isMe")));
    return album;
}

void PhotoViewController::present(ui::ViewController *presenter, PhotoViewController *album) {
    if (!presenter || !album)
        return;
    KBaseViewController::lastPushed = album;
    auto *nav = new KNViewController(album);
    auto *base = qobject_cast<KBaseViewController *>(presenter);
    // A presenter that isn't a KBaseViewController, or that has no root, presents the album
    // itself.
    ui::ViewController *from = base && base->rootViewController() ? base->rootViewController() : presenter;
    from->presentViewController(nav, true);
}

// A null album becomes an empty one, so album_ is never null and the other methods use it without
// a check.
void PhotoViewController::setImagesArray(std::shared_ptr<PhotoAlbum> album) {
    album_ = album ? std::move(album) : std::make_shared<PhotoAlbum>();
    if (isViewLoaded())
        reloadThumbs();
}

void PhotoViewController::viewDidLoad() {
    JQThumbsViewController::viewDidLoad();
    setTitle(titleName_);
    setDataSource(this);
    // Requests go through an account object of this screen, filled from the session's, and not
    // through the session's own. With nobody signed in it stays null and deleteImageAtIndex does
    // nothing.
    if (Account *me = Session::sharedSession()->account()) {
        m_account = RequestObj::makeShared<Account>();
        m_account->assignFrom(*me);
    }
    // The album's bar is the light one: its back button reads dark, as the other text buttons there.
    ui::Button *back = AccountUi::barButton(ZoneText::localized(QStringLiteral("返回")));
    back->addTarget(this, &PhotoViewController::doneButtonPressed, ui::ControlEventTouchUpInside);
    if (auto *bar = qobject_cast<NavigationBarFake *>(common::navBarItem(this)))
        bar->setLeftBarButtonItem(back);
    else
        delete back;
}

void PhotoViewController::viewWillAppear(bool animated) {
    JQThumbsViewController::viewWillAppear(animated);
    common::hideTabBar(this, true);
    SVTallyxLog::mcEvent(3, QStringLiteral("viewWillAppear"), QStringLiteral("PhotoViewController"));
}

void PhotoViewController::viewWillDisappear(bool animated) {
    SVTallyxLog::mcEvent(3, QStringLiteral("viewWillDidAppear"), QStringLiteral("PhotoViewController"));
    JQThumbsViewController::viewWillDisappear(animated);
}

void PhotoViewController::doneButtonPressed() {
    // What was presented is the navigation controller around the album, so that one is asked for
    // its presenter; the screen itself is asked only when it has no navigation.
    ui::ViewController *shown = navigationController() ? static_cast<ui::ViewController *>(navigationController()) : this;
    ui::ViewController *presenter = shown->presentingViewController();
    if (!presenter)
        return;
    presenter->dismissViewControllerAnimated(true);
}

void PhotoViewController::willLoadThumbs() {
    if (!activityIndicatorView_) {
        activityIndicatorView_ = new ui::ActivityIndicatorView(ui::ActivityIndicatorView::Gray);
        activityIndicatorView_->setCenter(QPointF(view()->width() / 2, view()->height() / 2));
        view()->addSubview(activityIndicatorView_);
    }
    activityIndicatorView_->setHidden(false);
    activityIndicatorView_->startAnimating();
}

void PhotoViewController::didLoadThumbs() {
    if (activityIndicatorView_) {
        activityIndicatorView_->stopAnimating();
        activityIndicatorView_->setHidden(true);
    }
}

int PhotoViewController::numberOfPhotos() { return album_->count(); }

void PhotoViewController::thumbImageAtIndex(int index, JQThumbView *thumbView) {
    if (!thumbView || index < 0 || index >= album_->count())
        return;
    thumbView->setImageWithURL(album_->pairs[index].small.url(), ui::Image::named(QStringLiteral("avatar_default")));
}

void PhotoViewController::imageAtIndex(int index, JQPhotoView *photoView) {
    if (!photoView || index < 0 || index >= album_->count())
        return;
    photoView->setImageWithURL(album_->pairs[index].big.url());
}

void PhotoViewController::deleteImageAtIndex(int index) {
    Session *session = Session::sharedSession();
    // These cases end without a word to the viewer; the ones below do report back.
    if (session->isAnonymous() || !m_account || !isMe() || index < 0 || index >= album_->count())
        return;
    const QString pid = album_->pairs[index].big.pid();
    // A photo known only by its address can't be named to the server; one removal at a time.
    if (pid.isEmpty() || deletingIndex_ >= 0) {
        // The true tells the viewer that the deletion failed, as status 4 does in onDeleteStatus.
        if (JQPhotoScrollViewController *viewer = newController())
            viewer->deleteCurrentPhoto(index, true);
        return;
    }
    deletingIndex_ = index;
    deletingPid_ = pid;
    // The answer may come after the screen has gone, hence the weak pointer.
    QPointer<PhotoViewController> self(this);
    m_account->removePhoto(pid, this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onDeleteStatus(int(c.newValue.toInt64()));
    }, &kDeleteContext);
}

void PhotoViewController::onDeleteStatus(int status) {
    // Only 3 (removed) and 4 (failed) end a deletion. The index check drops a final status that
    // comes when no deletion is open.
    if ((status != 3 && status != 4) || deletingIndex_ < 0)
        return;
    // Copied and cleared before the grid and the viewer are called, so a new deletion can already
    // start from there.
    int index = deletingIndex_;
    const QString pid = deletingPid_;
    deletingIndex_ = -1;
    deletingPid_.clear();
    if (status == 3) {
        // The album may have changed meanwhile: the pair goes by its id.
        for (int i = 0; i < album_->count(); ++i) {
            // If an earlier pair has gone since the request, a photo noted at index 3 is found at
            // 2, and 2 is what the viewer gets. If the id is no longer there, nothing is removed
            // and the noted index is passed on.
            if (album_->pairs[i].big.pid() == pid) {
                album_->pairs.removeAt(i);
                index = i;
                break;
            }
        }
        setTitle(QStringLiteral("%1张").arg(album_->count()));
        reloadThumbs();
    }
    if (JQPhotoScrollViewController *viewer = newController())
        viewer->deleteCurrentPhoto(index, status == 4);
}
