/*
 * Runs a two-tab screen over two lists that are stored by name. The tables hold copies of the
 * lists' items, so a deletion, reorder or clearing is made both in a table's array and in the list
 * that PlayList::getList returns. current_ selects the shown table and list name, and must be set
 * before the methods that fill, position or hide the tables. Each appearance reloads the rows and
 * opens the tab of the default list. Edit mode starts with code 1 and ends with code 3 or a
 * confirmed clearing, each passing through toggleEdit once.
 */
#include "PlayListViewController.h"

#include "AlertView.h"
#include "Button.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "KPlayer.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "PlayList.h"
#include "PlayListTableView.h"
#include "SVTallyxLog.h"
#include "ScreenCommon.h"
#include "iVelum.h"

#include <QPointer>

namespace {
// These names are file names and also the keys compared with the default list's name. The row's
// download action uses the same local name, so the two must stay equal.
const QString kOnlineList = QStringLiteral("playlist.plist");
const QString kLocalList = QStringLiteral("localPlaylist.plist");
constexpr double kTop = 0;         // the screen's view starts below the bar
constexpr double kToolHeight = 44;   // the loop and edit buttons along the bottom
constexpr double kTabHeight = 36;
constexpr double kBarHeight = 44;  // the clear-all bar of edit mode
constexpr int kClearAlertTag = 1;
}  // namespace

PlayListViewController::PlayListViewController(QObject *parent) : KBaseViewController(parent) {}

PlayListViewController::~PlayListViewController() = default;

PlayListTableView *PlayListViewController::shownTable() const { return current_ == kDownloadsTab ? local_ : online_; }
QString PlayListViewController::shownListName() const { return current_ == kDownloadsTab ? kLocalList : kOnlineList; }

void PlayListViewController::viewDidLoad() {
    KBaseViewController::viewDidLoad();
    ui::View *root = view();
    // A view without a size yet is laid out as 320 by 568; the autoresizing masks adapt it later.
    const double w = root->width() > 0 ? root->width() : 320, h = root->height() > 0 ? root->height() : 568;
    // The observations end with the views they update.
    auto &nc = fnd::NotificationCenter::defaultCenter();
    // Cells decide the playing mark when they are filled, so a reload is what moves it to the new
    // track.
    nc.addObserver(root, QStringLiteral("kplayer_source_changed"), [this](const fnd::Notification &) {
        online_->reloadData();
        local_->reloadData();
    });
    nc.addObserver(root, QStringLiteral("notif_PlaylistDownload"), [this](const fnd::Notification &) { callBack(); });
    isEdit_ = false;

    // With a height of 568 the tables start at y 36 and are 568 - 36 - 44 = 488 high. Both share
    // this frame, and hiding decides which is seen.
    const QRectF tableFrame(0, kTop + kTabHeight, w, h - kTop - kTabHeight - kToolHeight);
    online_ = new PlayListTableView(tableFrame);
    local_ = new PlayListTableView(tableFrame);
    for (PlayListTableView *t : {online_, local_}) {
        // The navigation fits the view below its bar: the lists take the height left and the
        // buttons stay along the bottom.
        t->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        t->setPlaylistTableDelegate(this);
        root->addSubview(t);
    }

    hat_ = new HatRefreshHeadView(QRectF(0, kTop, w, kTabHeight));
    const QStringList titles = {QStringLiteral("在线播放"), QStringLiteral("我的下载")};
    QList<ui::Button *> items;
    for (int i = 0; i < 2; ++i) {
        auto *b = new ui::Button(QRectF(i * w / 2, 0, w / 2, kTabHeight));
        b->setBackgroundColor(Qt::transparent);
        b->setTitle(titles[i]);
        b->setTitleColor(QColor(106, 102, 107));
        b->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
        tabs_[i] = b;
        items << b;
    }
    hat_->setItems(items);
    hat_->setDelegate(this);
    hat_->setUp();
    root->addSubview(hat_);
    // Positioned in the coordinates of the downloads tab's button, which becomes its parent below.
    badgeLabel_ = new ui::Label(QRectF(111, 2, 20, 20));
    badgeLabel_->setBackgroundColor(QColor(220, 60, 60));
    badgeLabel_->setTextColor(Qt::white);
    badgeLabel_->setFont(ui::Font::systemFontOfSize(11));
    badgeLabel_->setTextAlignment(ui::TextAlignment::Center);
    badgeLabel_->setHidden(true);
    tabs_[kDownloadsTab]->addSubview(badgeLabel_);

    edit_ = new ui::Button(QRectF(w - 70, h - kToolHeight, 60, kToolHeight));
    edit_->setTitleColor(QColor(106, 102, 107));
    edit_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
    edit_->setTitle(QStringLiteral("编辑"));
    // The tags repeat the codes of editPlayList, but the handlers pass the code themselves and do
    // not read the tag.
    edit_->setTag(1);
    edit_->addTarget(this, [this](ui::Control *) { editPlayList(1); }, ui::ControlEventTouchUpInside);
    loop_ = new ui::Button(QRectF(10, h - kToolHeight, 60, kToolHeight));
    loop_->setTitleColor(QColor(106, 102, 107));
    loop_->setTitleColor(QColor(193, 127, 191), ui::ControlStateSelected);
    loop_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica"), 13));
    loop_->setTitle(QStringLiteral("循环"));
    loop_->setTitle(QStringLiteral("单曲"), ui::ControlStateSelected);
    loop_->addTarget(this, [this](ui::Control *) { isLoopPlay(); }, ui::ControlEventTouchUpInside);
    edit_->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleLeftMargin);
    loop_->setAutoresizingMask(ui::FlexibleTopMargin | ui::FlexibleRightMargin);
    root->addSubview(edit_);
    root->addSubview(loop_);

    // Starts just below the bottom edge, from where edit mode slides it up. It joins the view tree
    // only when editing begins.
    clearAll_ = new ui::View(QRectF(0, h, w, kBarHeight));
    clearAll_->setParent(this);   // shown only while editing; the screen keeps it in between
    clearAll_->setBackgroundColor(QColor(246, 242, 255));
    auto *done = new ui::Button(QRectF(10, 6, 90, 32));
    done->setTitle(QStringLiteral("完成"));
    done->setTag(3);
    done->setTitleColor(QColor(106, 102, 107));
    done->addTarget(this, [this](ui::Control *) { editPlayList(3); }, ui::ControlEventTouchUpInside);
    auto *clear = new ui::Button(QRectF(w - 100, 6, 90, 32));
    clear->setTitle(QStringLiteral("清空"));
    clear->setTag(2);
    clear->setTitleColor(QColor(220, 60, 60));
    clear->addTarget(this, [this](ui::Control *) { editPlayList(2); }, ui::ControlEventTouchUpInside);
    clearAll_->addSubview(done);
    clearAll_->addSubview(clear);

    blank_ = new ui::Label(QRectF(0, 0, 200, 40));
    static_cast<ui::Label *>(blank_)->setText(QStringLiteral("播放列表为空"));
    static_cast<ui::Label *>(blank_)->setTextAlignment(ui::TextAlignment::Center);
    blank_->setCenter(QPointF(w / 2, h / 2));
    blank_->setHidden(true);
    root->addSubview(blank_);
    hideTableView();
    badge_ = 0;
}

void PlayListViewController::viewWillAppear(bool animated) {
    KBaseViewController::viewWillAppear(animated);
    // Read on each appearance, so changes made to the lists while the screen was away are picked
    // up.
    initPlaylist();
}

void PlayListViewController::initPlaylist() {
    online_->setPlayListArray(PlayList::getList(kOnlineList)->list());
    local_->setPlayListArray(PlayList::getList(kLocalList)->list());
    online_->reloadData();
    local_->reloadData();
    // A default list with another name, or none, opens the online tab.
    current_ = PlayList::defaultPlayList()->listName() == kLocalList ? kDownloadsTab : kOnlineTab;
    hideTableView();
    hat_->setSelectIndex(current_);
    // Called directly to fill the chosen table. It empties the other one, and on the downloads tab
    // it also resets the badge.
    HatRefreshHeadButtonClicked(hat_, current_);
    // The mode is not saved, so a list freshly loaded from its file reads as looping; single can
    // come only from the default list.
    loop_->setSelected(PlayList::getList(shownListName())->isSinglePlay());
    settitleText(int(shownTable()->playListArray().size()));
    // Hidden first, because getTablePosition shows it again when the list has no rows.
    blank_->setHidden(true);
    getTablePosition();
    SVTallyxLog::mcEvent(3, QStringLiteral("PlayList"), QStringLiteral("count %1").arg(PlayList::defaultPlayList()->count()));
    common::hideTabBar(this, true);
}

// A count of 12 gives "播放列表（共12首）" and 0 gives "播放列表（空）".
void PlayListViewController::settitleText(int count) {
    title_ = QStringLiteral("播放列表（%1）").arg(count > 0 ? QStringLiteral("共%1首").arg(count) : QStringLiteral("空"));
    setTitle(title_);
}

// Hides the other tab's table, and swaps the shown one for the blank label when it has no rows.
void PlayListViewController::showMorenView() {
    const bool localRows = !local_->playListArray().isEmpty(), onlineRows = !online_->playListArray().isEmpty();
    if (current_ == kDownloadsTab) {
        local_->setHidden(!localRows);
        online_->setHidden(true);
        blank_->setHidden(localRows);
    } else {
        local_->setHidden(true);
        online_->setHidden(!onlineRows);
        blank_->setHidden(onlineRows);
    }
}

// Goes by the tab alone, without looking at the rows, so it also serves before any are loaded.
void PlayListViewController::hideTableView() {
    local_->setHidden(current_ != kDownloadsTab);
    online_->setHidden(current_ == kDownloadsTab);
}

void PlayListViewController::getTablePosition() {
    PlayListTableView *t = shownTable();
    // There is no row to scroll to, so only the blank label is brought up.
    if (t->playListArray().isEmpty()) {
        showMorenView();
        return;
    }
    const int index = PlayList::defaultPlayList()->currentItemIndex();
    // The index belongs to the default list, which need not be the shown one. An index without a
    // row, such as 7 in a table of 5, falls back to the first row.
    const int row = index >= 0 && index < t->playListArray().size() ? index : 0;
    t->scrollToRowAtIndexPath(ui::IndexPath::make(row, 0), ui::TableView::ScrollPositionTop, false);
}

// Empties both arrays and refills only the shown one; the hidden table stays empty until its tab
// is chosen. Asking for the list again at each switch brings in downloads added from the online
// tab.
void PlayListViewController::fillShown() {
    online_->playListArray().clear();
    local_->playListArray().clear();
    shownTable()->setPlayListArray(PlayList::getList(shownListName())->list());
    settitleText(int(shownTable()->playListArray().size()));
    online_->reloadData();
    local_->reloadData();
}

void PlayListViewController::HatRefreshHeadButtonClicked(HatRefreshHeadView *, int index) {
    if (index == kDownloadsTab) {
        badge_ = 0;
        badgeLabel_->setHidden(true);
    }
    if (index == kDownloadsTab || index == kOnlineTab) {
        // Set before fillShown, which takes the table and the list name from it.
        current_ = index;
        fillShown();
    }
    // Also runs for an index that is neither tab; the tab and its rows then stay as they were.
    showMorenView();
    getTablePosition();
}

void PlayListViewController::callBack() {
    ++badge_;
    badgeLabel_->setText(QString::number(badge_));
    badgeLabel_->setHidden(false);
}

void PlayListViewController::didSelectIndexPath(PlayListTableView *table, const ui::IndexPath &indexPath) {
    // A row outside the array gives a null item, and the choice is ignored.
    const PlayItem item = table->playListArray().value(indexPath.row);
    if (!item) return;
    // The push puts a list newly loaded from its file on top of the stack, which makes it the
    // default one; the item is then made current in that new list.
    PlayList::pushPlayList(table == local_ ? kLocalList : kOnlineList)->setCurrentItem(item);
    common::popView(this);
}

void PlayListViewController::isLoopPlay() {
    loop_->setSelected(!loop_->isSelected());
    PlayList::getList(shownListName())->setType(loop_->isSelected() ? 1 : 0);
}

// The first three lines work from the old value: on entering, isEdit_ is false, so the buttons are
// hidden and the table starts editing. The flip therefore comes last.
void PlayListViewController::toggleEdit() {
    edit_->setHidden(!isEdit_);
    loop_->setHidden(!isEdit_);
    shownTable()->setEditing(!isEdit_, true);
    isEdit_ = !isEdit_;
}

void PlayListViewController::editPlayList(int tag) {
    ui::View *root = view();
    const double h = root->height() > 0 ? root->height() : 568;
    const QRectF tableFrame(0, kTop + kTabHeight, root->width(), h - kTop - kTabHeight - kToolHeight);
    if (tag == 1) {
        // Put back below the edge before the animation, so that it slides in from there. With a
        // height of 568 the bar ends at y 524, the tabs go up to -36, and the table grows from 488
        // to 524 points.
        clearAll_->setFrame(QRectF(0, h, root->width(), kBarHeight));
        root->addSubview(clearAll_);
        ui::View::animate(0.5, [this, h, tableFrame] {
            hat_->setFrame(QRectF(0, kTop - kTabHeight, hat_->width(), kTabHeight));
            clearAll_->setFrame(QRectF(0, h - kBarHeight, clearAll_->width(), kBarHeight));
            shownTable()->setFrame(QRectF(0, kTop, tableFrame.width(), h - kTop - kBarHeight));
        });
        toggleEdit();
    } else if (tag == 3) {
        ui::View::animate(
            0.5,
            [this, h, tableFrame] {
                hat_->setFrame(QRectF(0, kTop, hat_->width(), kTabHeight));
                clearAll_->setFrame(QRectF(0, h, clearAll_->width(), kBarHeight));
                shownTable()->setFrame(tableFrame);
            },
            [bar = QPointer<ui::View>(clearAll_)](bool) {
                // Removed only when the slide is over, so the bar stays visible on its way out.
                // The guarded pointer covers a bar destroyed before the animation ends.
                if (bar) bar->removeFromSuperview();
            });
        toggleEdit();
    } else if (tag == 2) {
        // An empty list gets a short message instead of a question. Otherwise nothing is cleared
        // until the alert's answer arrives in clickedButtonAtIndex.
        if (shownTable()->playListArray().isEmpty()) {
            iVelum::makeText(QStringLiteral("播放列表为空"))->show();
            return;
        }
        auto *alert = new ui::AlertView(QString(), QStringLiteral("确认清空所有的歌曲列表吗?"), this, QStringLiteral("确定"),
                                        {QStringLiteral("取消")});
        alert->setTag(kClearAlertTag);
        alert->show();
    }
}

void PlayListViewController::clickedButtonAtIndex(ui::AlertView *alert, int buttonIndex) {
    // Index 0 is taken as the confirming button, the first one named when the alert is made.
    if (alert->tag() != kClearAlertTag || buttonIndex != 0) return;
    clearShownList();
}

// Expects edit mode to be on, since the closing toggleEdit flips the state: called outside edit
// mode it would switch editing on.
void PlayListViewController::clearShownList() {
    ui::View *root = view();
    const double h = root->height() > 0 ? root->height() : 568;
    ui::View::animate(
        0.5,
        [this, h] {
            hat_->setFrame(QRectF(0, kTop, hat_->width(), kTabHeight));
            clearAll_->setFrame(QRectF(0, h, clearAll_->width(), kBarHeight));
        },
        [bar = QPointer<ui::View>(clearAll_)](bool) {
            if (bar) bar->removeFromSuperview();
        });
    const QString name = shownListName();
    // The player plays from the default list, so it is stopped before that list loses its items.
    // Clearing the other list leaves playback alone.
    if (name == PlayList::defaultPlayList()->listName()) KPlayer::defaultPlayer()->stop();
    PlayList::getList(name)->removeAllItem();
    common::showActivityIndicator(this);
    // Clearing the downloads removes them from the manager too; clearing the online list only
    // detaches the rows that were listening.
    if (current_ == kDownloadsTab)
        FileDownloadManager::sharedManager()->removeAll();
    else
        FileDownloadManager::sharedManager()->unattachAllDelegates();
    settitleText(0);
    common::hideActvityIndicator(this);
    // The table has its own copy of the items, so emptying the list does not empty the rows.
    shownTable()->playListArray().clear();
    shownTable()->reloadData();
    showMorenView();
    // Set outside the animation, so the table takes its normal frame at once while the bar is
    // still sliding.
    shownTable()->setFrame(QRectF(0, kTop + kTabHeight, root->width(), h - kTop - kTabHeight - kToolHeight));
    toggleEdit();
}

// Removes the row from the table's array, then from the list by the same index. That relies on
// both having the same order, which is why reorders are written back at once.
void PlayListViewController::commiteditForIndex(PlayListTableView *table, const ui::IndexPath &indexPath) {
    const int row = indexPath.row;
    QList<PlayItem> &items = table->playListArray();
    if (row < 0 || row >= items.size()) return;
    // Copied before the removal, after which this position holds the following item or nothing.
    const PlayItem item = items[row];
    const bool downloads = table == local_;
    if (downloads) {
        items.removeAt(row);
        FileDownloadManager::sharedManager()->removeItem(item);
    } else {
        // Deleting from the online list only stops the row listening; the manager's removeItem is
        // left to the downloads table.
        FileDownloadManager::sharedManager()->unattachDelegateForItem(item);
        items.removeAt(row);
    }
    const QString name = downloads ? kLocalList : kOnlineList;
    PlayListRef list = PlayList::getList(name);
    PlayListRef top = PlayList::defaultPlayList();
    // When the default list has this name, getList returned that very list, so the playing
    // position has to move before the item is taken out.
    if (top->listName() == name && top->currentItemIndex() == row) {
        // With a single item there is nothing to move on to, so playback stops.
        if (top->count() == 1) {
            KPlayer::defaultPlayer()->stop();
        } else {
            // The next item plays, not the deleted one, also in single mode.
            const bool single = top->isSinglePlay();
            // In mode 1 the next item is the current one, so the step is made in mode 0, which
            // loops the list, and single mode is put back afterwards.
            if (single) top->setType(0);
            KPlayer::defaultPlayer()->nextTrack();
            if (single) top->setType(1);
        }
    }
    list->removeItemAtIndex(row);
    // The array is already shorter here, so removing the last remaining row brings up the blank
    // label.
    if (items.isEmpty()) showMorenView();
    settitleText(int(items.size()));
    table->reloadData();
}

void PlayListViewController::replaceWithArray(PlayListTableView *table, const QList<PlayItem> &items) {
    // The array holds the full new order, so the whole list is replaced. The number of items is
    // unchanged and the title can stay.
    PlayList::getList(table == local_ ? kLocalList : kOnlineList)->replaceByList(items);
}
