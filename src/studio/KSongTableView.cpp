/*
 * Lists songs in a table that is its own data source and delegate, with type_ choosing the rows'
 * source, the cell layout, the row height and what a tap opens. Types 2 and 4 take their rows from
 * SongQueue again at each reloadData(), so a removal has to reach the queue as well as
 * tableDataSource_. Screens are opened through ownerScreen(), and without one those actions do
 * nothing. A new upload goes from onButtonClicked(), which keeps the work in uploadSong_, through
 * the share menu to clickAction(), which opens the composer.
 */
#include "KSongTableView.h"

#include "AnimationInfo.h"
#include "AppLog.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "KBaseViewController.h"
#include "KSimpleProgressView.h"
#include "KSongTableOwner.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "SongRichImageCell.h"
#include "SongSelectCell.h"
#include "StudioText.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "iVelum.h"

#include <QFile>
#include <QFontMetricsF>

#include <cmath>

namespace {
// The name serves both as the cell's layout and as its reuse identifier, so cells of different
// layouts are not mixed. Type 4 does not reach this, because cellForRowAtIndexPath() builds its
// rich cell first.
QString layoutForType(int type) {
    switch (type) {
    case 2:
    case 3: return QStringLiteral("SongSelectCell");
    case 5: return QStringLiteral("SongSearchCell");
    default: return QStringLiteral("SongSimpleCell");
    }
}

ui::View *selectedBackground(const QSizeF &size) {
    auto *v = new ui::View(QRectF(QPointF(0, 0), size));
    v->setBackgroundColor(QColor(216, 199, 233));
    return v;
}

void removeWorkFiles(const QString &path) {
    // Without this check an empty path would go on to try removing a file called ".jpg".
    if (path.isEmpty())
        return;
    if (QFile::remove(path))
        appLog(QStringLiteral("remove Mixer song success"));
    else
        appLog(QStringLiteral("fatal error: canot remove song %1").arg(path));
    // The cover lies beside the work under the full file name plus ".jpg", as in "a.mp4" and
    // "a.mp4.jpg". It is tried even if the first removal failed, and a failure is just logged, so
    // a work without a cover is still deleted.
    if (QFile::remove(path + QStringLiteral(".jpg")))
        appLog(QStringLiteral("remove Mixer song ablum success"));
    else
        appLog(QStringLiteral("fatal error: canot remove song %1 ablum").arg(path));
}
}  // namespace

KSongTableView::KSongTableView(const QRectF &frame) : UITableViewCustomer(frame) {
    setDataSource(this);
    setDelegate(this);
}

// The menu's items act on this table, so an open menu is taken down with it.
KSongTableView::~KSongTableView() {
    if (menu_)
        menu_->dismiss();
}

QString KSongTableView::stripeImage(int row) {
    static const char *const names[] = {"findSong_red.png", "findSong_yellow.png", "findSong_blue.png",
                                        "findSong_green.png", "findSong_purple.png"};
    // The second modulo keeps a negative row inside the array: row 7 gives 2 (blue), and row -1
    // gives -1, then 4 (purple).
    return QString::fromLatin1(names[((row % 5) + 5) % 5]);
}

// Null when the delegate is not a KSongTableOwner, so callers check the result before asking for a
// blank view.
KSongTableOwner *KSongTableView::songOwner() const { return dynamic_cast<KSongTableOwner *>(kdelegate()); }

KBaseViewController *KSongTableView::ownerScreen() const {
    KTableDelegate *owner = tableOwner();
    return owner ? qobject_cast<KBaseViewController *>(owner->viewController()) : nullptr;
}

void KSongTableView::setType(int type) {
    type_ = type;
    // A type outside 1 to 5, such as 0, is stored but leaves the separators and the rows as they
    // were. Types 1, 3 and 5 change the separators and keep the current rows.
    if (type < 1 || type > 5)
        return;
    setSeparatorStyle(ui::TableView::SeparatorStyleNone);
    if (type == 2)
        tableDataSource_ = SongQueue::shared().downloadQueue();
    else if (type == 4)
        tableDataSource_ = SongQueue::shared().uploadQueue();
}

void KSongTableView::reloadData() {
    nextPageArrived();
    setTailViewWithStyle(-1);
    // The picked and works lists show the session's queues as they are now.
    if (type_ == 2)
        tableDataSource_ = SongQueue::shared().downloadQueue();
    else if (type_ == 4)
        tableDataSource_ = SongQueue::shared().uploadQueue();
    // Called last, so the base class reloads from the list just taken from the queue.
    UITableViewCustomer::reloadData();
}

// Refills the visible cells in place from the current rows, without a reload and without reading
// the queues again.
void KSongTableView::updateProgress() {
    for (const ui::IndexPath &ip : indexPathsForVisibleRows()) {
        // The qualified call looks up a cell already on screen. The two-argument override in this
        // class would build or dequeue one instead.
        ui::TableViewCell *cell = ui::TableView::cellForRowAtIndexPath(ip);
        if (ip.row < 0 || ip.row >= tableDataSource_.size())
            continue;
        if (auto *rich = qobject_cast<SongRichImageCell *>(cell))
            rich->cellForSong(tableDataSource_.at(ip.row).get());
        else if (auto *row = qobject_cast<SongSelectCell *>(cell))
            row->cellForSong(tableDataSource_.at(ip.row));
    }
}

int KSongTableView::numberOfRowsInSection(ui::TableView *, int) { return int(tableDataSource_.size()); }

ui::TableViewCell *KSongTableView::songCell(const std::shared_ptr<Song> &song, int row, bool last, const QString &layout) {
    auto *cell = qobject_cast<SongSelectCell *>(dequeueReusableCellWithIdentifier(layout));
    // A null or foreign cell from the reuse pool ends here and a new one is made. Everything set
    // below this block is set for each row, because a reused cell still carries the values of the
    // row it showed before.
    if (!cell) {
        cell = new SongSelectCell(layout, layout);
        cell->setSelectedBackgroundView(selectedBackground(cell->bounds().size()));
    }
    cell->setViewController(ownerScreen());
    cell->setRoomID(roomID_);
    cell->cellForSong(song);
    cell->lastCellShadow()->setHidden(!last);
    cell->setSelectionStyle(StudioText::livingMode() != 0 ? ui::TableViewCell::SelectionStyleNone
                                                          : ui::TableViewCell::SelectionStyleBlue);
    // The coloured stripe is set for this layout alone, so types 2 and 3 get it while the simple
    // and search layouts do not.
    if (layout == QLatin1String("SongSelectCell"))
        cell->colorImageView()->setImage(ui::Image::named(stripeImage(row)));
    return cell;
}

ui::TableViewCell *KSongTableView::cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= tableDataSource_.size())
        return new ui::TableViewCell();
    const auto song = tableDataSource_.at(row);
    const bool last = row == tableDataSource_.size() - 1;
    if (type_ == 4) {
        static const QString id = QStringLiteral("SongRichImageCell");
        auto *cell = qobject_cast<SongRichImageCell *>(dequeueReusableCellWithIdentifier(id));
        if (!cell) {
            cell = new SongRichImageCell(id);
            // Registered once, when the cell is created. Outside this block each reuse would
            // register the target again.
            cell->shareButton()->addTarget(this, &KSongTableView::onButtonClicked, ui::ControlEventTouchUpInside);
            cell->setSelectedBackgroundView(selectedBackground(cell->bounds().size()));
        }
        // onButtonClicked() finds the song through this number, so it has to be renewed whenever
        // the cell is given to another row.
        cell->shareButton()->row = row;
        cell->shareButton()->indexPath = indexPath;
        // Shown again: an upload the server's silence ended goes on (and a work the server
        // stored meanwhile ends as posted) without a tap.
        song->resumeAfterStall(Session::sharedSession());
        // Filled after the resume above, so the cell shows the state the song is in by then.
        cell->cellForSong(song.get());
        cell->backgroundImageView()->setImage(
            ui::Image::named(last ? QStringLiteral("findSong_zuopinBack2") : QStringLiteral("findSong_zuopinBack")));
        cell->colorImageView()->setImage(ui::Image::named(stripeImage(row)));
        return cell;
    }
    ui::TableViewCell *cell = songCell(song, row, last, layoutForType(type_));
    if (type_ == 0)
        static_cast<SongSelectCell *>(cell)->showNameOnly(230);
    return cell;
}

double KSongTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    if (type_ == 2 || type_ == 3 || type_ == 4)
        return indexPath.row == tableDataSource_.size() - 1 ? 79 : 76;
    return 58;
}

bool KSongTableView::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    if (!needEdit_ || (type_ != 2 && type_ != 4))
        return false;
    const int row = indexPath.row;
    if (row < 0 || row >= tableDataSource_.size())
        return false;
    const auto ctx = tableDataSource_.at(row)->context();
    // A song without a context can be edited; one whose context has status 1 cannot, until that
    // status changes.
    return !(ctx && ctx->status() == 1);
}

void KSongTableView::commitEditingStyle(ui::TableView *, ui::TableViewCellEditingStyle, const ui::IndexPath &indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= tableDataSource_.size())
        return;
    // This shared pointer keeps the song alive after its row has left the list, as both branches
    // still use it.
    const auto song = tableDataSource_.at(row);
    if (type_ == 2) {
        tableDataSource_.removeAt(row);
        SongSelectCell::deleteDownload(*song);
        if (SongQueue::shared().downloadQueue().isEmpty())
            if (KSongTableOwner *owner = songOwner())
                owner->showBlankView(1);
    } else if (type_ == 4) {
        deleteUploadSong(song);
    }
    // Takes the queue afresh for both types, so a row stays away only if the branch above also
    // removed the song from the queue.
    reloadData();
}

// Stops a running upload, takes the song out of the queue and the rows, and deletes its files. The
// path is read first because the delayed steps may run after the song itself is gone.
void KSongTableView::deleteUploadSong(const std::shared_ptr<Song> &song) {
    if (!song)
        return;
    const QString path = song->filePath();
    if (song->isLoading() || song->isStarted()) {
        // The upload reads the file: stop it first, and remove the files once it has let go.
        song->pauseLoad(Session::sharedSession());
        // Held weakly so the pending step does not keep the deleted song alive. If the song is
        // gone or has stopped by then, the files are removed at once. If it is still started, it
        // is paused again and the removal waits one more turn of the main queue.
        std::weak_ptr<Song> weak = song;
        fnd::mainAsync([weak, path] {
            auto s = weak.lock();
            if (s && s->isStarted()) {
                s->pauseLoad(Session::sharedSession());
                fnd::mainAsync([path] { removeWorkFiles(path); });
                return;
            }
            removeWorkFiles(path);
        });
    } else {
        removeWorkFiles(path);
    }
    SongQueue::shared().removeUploadSong(song->uid());
    tableDataSource_.removeAll(song);
    if (SongQueue::shared().uploadQueue().isEmpty())
        if (KSongTableOwner *owner = songOwner())
            owner->showBlankView(2);
}

void KSongTableView::openSong(const std::shared_ptr<Song> &song) {
    KBaseViewController *owner = ownerScreen();
    if (!owner || !song)
        return;
    // An invitation opens the list of takes recorded for its fcid; other songs open their detail
    // screen.
    if (song->isInvite()) {
        pushChorusTakes(owner, song->fcid());
        return;
    }
    owner->pushBanZouDetail(song->toDict());
}

void KSongTableView::pushChorusTakes(KBaseViewController *from, const QString &fcid) {
    if (!from)
        return;
    KBaseViewController *list = ScreenFactory::create(
        QStringLiteral("WeiboTableViewController"),
        fnd::Value{{"nib", QString("WeiboTableView")}, {"list", QString("fanChangList")}, {"fcid", fcid}});
    list->setTitle(QStringLiteral("合唱列表"));
    KBaseViewController::lastPushed = list;
    common::pushView(from, list);
}

void KSongTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
    const int row = indexPath.row;
    if (StudioText::livingMode() == 0 && row >= 0 && row < tableDataSource_.size()) {
        if (type_ == 4)
            pushListenView(tableDataSource_.at(row));
        else
            openSong(tableDataSource_.at(row));
    }
    // Done for ignored taps too, so that no row stays highlighted.
    deselectRowAtIndexPath(indexPath, true);
}

void KSongTableView::pushListenView(const std::shared_ptr<Song> &song) {
    KBaseViewController *owner = ownerScreen();
    if (!owner || !song)
        return;
    // A paused or running upload counts as sent and opens the player in listen-only mode 2, so its
    // cover cannot be changed midway. Only a work with none of the four states opens in mode 1.
    const bool sent = song->isAlbumUploaded() || song->isUploaded() || song->isPaused() || song->isLoading();
    KBaseViewController *player = ScreenFactory::create(
        QStringLiteral("KPlayerViewControllerV2"),
        fnd::Value{{"nib", QString("KPlayerView")}, {"song", song->toDict()}, {"mode", sent ? 2 : 1}});
    // The player keeps this action for later, when the owner may already have been destroyed; the
    // guarded pointer then turns it into nothing.
    QPointer<KBaseViewController> back(owner);
    player->setAction([back] {
        if (back)
            common::popView(back, back, true);
    });
    KBaseViewController::lastPushed = player;
    common::pushView(owner, player);
}

// One button serves every state of a work, and the first match wins: uploaded shows other takes,
// paused resumes, loading pauses, and anything else starts a new share. The last step and resuming
// need a signed-in user.
void KSongTableView::onButtonClicked(ui::Control *sender) {
    auto *button = qobject_cast<KTableViewButton *>(sender);
    KBaseViewController *owner = ownerScreen();
    // The list may have become shorter since the cell was filled, so the stored row is checked
    // again.
    if (!button || !owner || button->row < 0 || button->row >= tableDataSource_.size())
        return;
    const auto song = tableDataSource_.at(button->row);
    // The title is compared as well, so a work with bzid "-1" whose button reads otherwise still
    // reaches the upload steps below.
    if (song->bzid() == QLatin1String("-1") && button->titleForState(ui::ControlStateNormal) == QStringLiteral("比一比")) {
        iVelum::makeText(QStringLiteral("手机伴奏作品，暂无他人演唱"))->show();
        return;
    }
    if (song->isAlbumUploaded()) {
        if (song->fcid().isEmpty()) {
            owner->pushBanZouDetailWithBzid(song->bzid());
        } else {
            pushChorusTakes(owner, song->fcid());
        }
        return;
    }
    QPointer<KBaseViewController> back(owner);
    QPointer<KTableViewButton> weakButton(button);
    if (song->isPaused()) {
        // Signing in can take a while and the work may be deleted meanwhile, in which case
        // resuming does nothing. The button is guarded separately, so the upload goes on even if
        // its cell has gone.
        std::weak_ptr<Song> weak = song;
        auto resume = [back, weakButton, weak] {
            auto s = weak.lock();
            if (!s || !back)
                return;
            if (weakButton) {
                weakButton->setHidden(true);
                // Climbs two levels from the button to reach its cell. If the view found there is
                // not a SongRichImageCell, the progress view is left alone.
                if (auto *cell = qobject_cast<SongRichImageCell *>(weakButton->superview() ? weakButton->superview()->superview() : nullptr))
                    cell->progressView()->setHidden(false);
            }
            // Tests for the choices 16 and 32 made in clickAction(). A stored 65552 (16 + 65536)
            // still has bit 16 and goes through the post screen, while 8, 4 and 0 upload directly
            // with the saved message.
            if (s->snsChoise() & (16 | 32))
                back->pushPostMessageWithSong(s->toDict());
            else
                s->upload(Session::sharedSession(), s->m_messageContent());
        };
        if (Session::sharedSession()->isAnonymous()) {
            owner->pushLoginView([back, resume] {
                // The login screen is popped before resuming, because resume() may push another
                // screen from the owner.
                if (back)
                    common::popToSelf(back);
                resume();
            });
            return;
        }
        resume();
        return;
    }
    if (song->isLoading()) {
        song->pauseLoad(Session::sharedSession());
        return;
    }
    if (Session::sharedSession()->isAnonymous()) {
        // This login just returns to the list. uploadSong_ is not set yet, so the user presses the
        // button again to share.
        owner->pushLoginView([back] {
            if (back)
                common::popToSelf(back);
        });
        return;
    }
    // Set before the menu opens, since clickAction() returns at once without it.
    uploadSong_ = song;
    showShareView();
}

void KSongTableView::showShareView() {
    struct Entry {
        const char *title;
        const char *image;
    };
    // An entry's position is the tag that clickAction() switches on, so reordering, adding or
    // removing one means changing that switch and the loop's limit of 6 too.
    static const Entry entries[] = {{"微信朋友", "share_Icon.png"},  {"微信朋友圈", "share_IconFriends.png"},
                                    {"QQ", "share_QQ.png"},          {"新浪微博", "share_SinaWeibo"},
                                    {"腾讯微博", "share_tencentWeibo"}, {"Sonvela", "share_Sonvela"}};
    QList<UIMenuBarItem *> items;
    for (int tag = 0; tag < 6; ++tag) {
        QPointer<KSongTableView> self(this);
        auto *item = new UIMenuBarItem(QString::fromUtf8(entries[tag].title), this,
                                       ui::Image::named(QString::fromLatin1(entries[tag].image)),
                                       [self, tag](ui::Control *) {
                                           if (self)
                                               self->clickAction(tag);
                                       });
        if (item->containView())
            item->containView()->setTag(tag);
        items.append(item);
    }
    // An earlier menu is dismissed before its pointer is replaced, as it could not be reached
    // through menu_ afterwards.
    if (menu_)
        menu_->dismiss();
    menu_ = new UIMenuBar(QRectF(0, 0, bounds().width(), 0), items);
    menu_->show();
}

void KSongTableView::clickAction(int tag) {
    KBaseViewController *owner = ownerScreen();
    if (!uploadSong_ || !owner)
        return;
    int choice = 0;
    fnd::Value setup{{"nib", QString("PostMessageView")}};
    QString missing;
    switch (tag) {
    case 0:
    case 1:
        if (ScreenFactory::isAppInstalled(QStringLiteral("weixin")))
            choice = 16 + tag * 65536;
        else
            missing = QStringLiteral("您还没有安装微信");
        break;
    case 2:
        if (ScreenFactory::isAppInstalled(QStringLiteral("qq")))
            choice = 32;
        else
            missing = QStringLiteral("您还没有安装QQ");
        break;
    case 3:
        choice = 8;
        setup.set("sinaWeiboEnable", true);
        break;
    case 4:
        choice = 4;
        setup.set("qqWeiboEnable", true);
        break;
    // Tag 5 ends here with choice 0, so no outside service is selected and the composer still
    // opens.
    default:
        choice = 0;
        break;
    }
    // Returns before the choice is stored, so the song keeps its earlier one and uploadSong_ stays
    // set for another pick from the menu.
    if (!missing.isEmpty()) {
        QPointer<KSongTableView> self(this);
        fnd::afterDelay(this, 0.5, [self, missing] {
            if (self)
                self->uninstallTips(missing);
        });
        return;
    }
    // Stored before toDict() is called, so the composer's data is built from the song with its new
    // choice.
    uploadSong_->setSnsChoise(choice);
    setup.set("uSong", uploadSong_->toDict());
    KBaseViewController *composer = ScreenFactory::create(QStringLiteral("PostMessageViewController"), setup);
    composer->setTitle(QStringLiteral("上传歌曲"));
    KBaseViewController::lastPushed = composer;
    common::pushController(owner, composer, AnimationInfo(fnd::Value{{"type", QString("4")}}));
    if (menu_)
        menu_->dismiss();
}

void KSongTableView::uninstallTips(const QString &text) {
    if (iVelum *toast = iVelum::makeText(text))
        toast->show();
}

void KSongTableView::scrollViewDidScroll(ui::ScrollView *scrollView) {
    UITableViewCustomer::scrollViewDidScroll(scrollView);
    // This table is its own delegate, so the host hears of scrolling only through this call, and
    // only if it is a ScrollViewDelegate.
    if (auto *forward = dynamic_cast<ui::ScrollViewDelegate *>(kdelegate()))
        forward->scrollViewDidScroll(scrollView);
    askNextPageBelow();
}

void KSongTableView::scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) {
    UITableViewCustomer::scrollViewDidEndDragging(scrollView, decelerate);
    askNextPageBelow();
}

// Asked both while scrolling and when a drag ends. The offset moves only when askNextPageAtEnd()
// returns true, so ordinary scrolling is not disturbed.
void KSongTableView::askNextPageBelow() {
    // 40 points past the end; the rows step back a little so the spinner shows.
    if (askNextPageAtEnd(40, -1))
        setContentOffset(contentOffset() - QPointF(0, 10), false);
}
