// The play-list screen on the offscreen platform: titles, rows and their download states, a new
// download raising the badge, deleting the playing row, clearing the downloads. PNGs go to
// build/test-artifacts.

#include "AlertView.h"
#include "Button.h"
#include "FileDownloadManager.h"
#include "FileDownloadRequestOperation.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "KPlayer.h"
#include "KSimpleProgressView.h"
#include "Label.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayListTableCell.h"
#include "PlayListTableView.h"
#include "PlayListViewController.h"
#include "PlayerTestEnv.h"
#include "Screenshot.h"
#include "TouchScript.h"
#include "UiTestSupport.h"
#include "WeiBo.h"

#include "Files.h"
#include "TestSupport.h"

#include <QDir>
#include <QPointer>
#include <QFileInfo>

using pt::fake;

namespace {

// Drives the play-list screen through its own handlers and through simulated taps and drags, then
// checks the views, the stored lists and the files on disk. Where a test needs items, it fills the
// main or the downloads list before open(), which builds the screen on whatever PlayList holds at
// that moment. post() makes the items, cell() asks a table for a row, and uitest sends touches in
// window coordinates. PlayList, the downloads and the notification centre are shared state outside
// the screen, so a check often reads them instead of the views.
PlayItem post(const QString &tid, const QString &song) {
    auto w = RequestObj::makeShared<WeiBo>();
    w->setTid(tid);
    // The fcid is derived from the tid, so post("7", ...) carries "fc7" and posts with different
    // tids never share an fcid.
    w->setFcid("fc" + tid);
    w->setSong_name(song);
    w->setNickname("歌手" + tid);
    return PlayItems::fromWeiBo(w);
}

// The fixture keeps screen and nav as plain pointers that open() overwrites. After a second open()
// in one test they refer to the new pair only.
class PlayListScreenTest : public pt::PlayerTest {
protected:
    // The pending layout is run at once, so a test can read frames and rows straight after open()
    // without a turn of the event loop.
    PlayListViewController *open() {
        screen = new PlayListViewController;
        nav = new KNViewController(screen);
        window->setRootViewController(nav);
        ui::View::flushLayouts();
        return screen;
    }
    // The table serves as its own data source, which is why it is passed to its own method. The
    // cast is unchecked, so the row must be one that the table fills with a PlayListTableCell.
    PlayListTableCell *cell(PlayListTableView *t, int row) {
        return static_cast<PlayListTableCell *>(t->cellForRowAtIndexPath(t, ui::IndexPath::make(row, 0)));
    }
    uitest::ShownWindow window;
    PlayListViewController *screen = nullptr;
    KNViewController *nav = nullptr;
};

TEST_F(PlayListScreenTest, TitlesRowsAndTheEmptyDownloadsTab) {
    // The first argument is the current index: 1 makes post "2" the playing item, so row 1 is the
    // one expected to show the current-play view below.
    PlayList::defaultPlayList()->replaceByList(1, {post("1", "月亮代表我的心"), post("2", "甜蜜蜜"), post("3", "小城故事")});
    open();
    EXPECT_EQ(screen->currentPlayList(), PlayListViewController::kOnlineTab);
    EXPECT_EQ(screen->titleText(), "播放列表（共3首）");
    PlayListTableView *online = screen->tempListTableView();
    EXPECT_FALSE(online->isHidden());
    EXPECT_EQ(online->numberOfRowsInSection(online, 0), 3);
    EXPECT_DOUBLE_EQ(online->heightForRowAtIndexPath(online, ui::IndexPath::make(0, 0)), 69.0);
    EXPECT_TRUE(cell(online, 0)->currentPlayView()->isHidden());
    EXPECT_FALSE(cell(online, 1)->currentPlayView()->isHidden());   // the playing item
    EXPECT_TRUE(cell(online, 1)->shadowImageView()->isHidden());
    EXPECT_FALSE(cell(online, 2)->shadowImageView()->isHidden());   // only the last row
    EXPECT_EQ(cell(online, 0)->downloadBtn()->currentTitle(), "下载");
    ui::Screenshot::save(window.window, pt::artifact("playlist_online.png"));

    // The tab is changed by calling the header's callback directly. Nothing was put in the
    // downloads list, so the blank view has to take the place of the table.
    screen->HatRefreshHeadButtonClicked(screen->hatView(), PlayListViewController::kDownloadsTab);
    EXPECT_EQ(screen->titleText(), "播放列表（空）");
    EXPECT_FALSE(screen->blankView()->isHidden());
    EXPECT_TRUE(screen->localListTableView()->isHidden());
    ui::Screenshot::save(window.window, pt::artifact("playlist_downloads_empty.png"));
}

TEST_F(PlayListScreenTest, RowsFollowTheirDownloadState) {
    EXPECT_EQ(PlayListTableCell::percentText(0.256f), "已下载25%");   // cut, not rounded
    EXPECT_EQ(PlayListTableCell::percentText(1.0f), "已下载100%");
    auto paused = fake("paused");
    auto done = fake("done");
    FileDownloadManager *m = FileDownloadManager::sharedManager();
    QDir().mkpath(FileDownloadRequestOperation::incompleteFolder());
    // The two states exist only as files: a partial at the temporary path makes an item resumable,
    // a file at the final path makes it downloaded. Both are written before open(), so the rows
    // find them when they are filled.
    ASSERT_TRUE(fnd::files::writeAtomically(FileDownloadRequestOperation::tempPathOf(m->localPathofItem(paused)), "part"));
    ASSERT_TRUE(fnd::files::writeAtomically(m->localPathofItem(done), "all"));
    PlayList::defaultPlayList()->replaceByList(0, {paused, done});
    open();
    PlayListTableCell *resume = cell(screen->tempListTableView(), 0);
    EXPECT_EQ(resume->downloadBtn()->currentTitle(), "续传");
    EXPECT_TRUE(resume->downloadBtn()->isEnabled());
    EXPECT_TRUE(resume->simpleProgress()->isHidden());
    PlayListTableCell *downloaded = cell(screen->tempListTableView(), 1);
    EXPECT_FALSE(downloaded->downloadBtn()->isEnabled());
    EXPECT_TRUE(downloaded->simpleProgress()->isHidden());
    // No transfer is running; the row is told of progress as if one were. The value 0.256 has to
    // hide the button and show the bar with 25%, although the row began as a paused one.
    resume->progressChanged(m, paused, 0.256f);
    EXPECT_TRUE(resume->downloadBtn()->isHidden());
    EXPECT_FALSE(resume->simpleProgress()->isHidden());
    EXPECT_EQ(resume->simpleProgress()->label()->text(), "已下载25%");
    ui::Screenshot::save(window.window, pt::artifact("playlist_rows.png"));
}

TEST_F(PlayListScreenTest, ANewDownloadJoinsTheDownloadsAndRaisesTheBadge) {
    PlayList::defaultPlayList()->replaceByList(0, {post("7", "甜蜜蜜")});
    open();
    int posted = 0;
    QObject owner;
    // The callback counts into posted by reference, so the counter has to live as long as the
    // registration.
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "notif_PlaylistDownload",
                                                         [&](const fnd::Notification &) { ++posted; });
    PlayListTableCell *row = cell(screen->tempListTableView(), 0);
    // The notification must go out before onDownload() returns: the counter and the badge are read
    // right after it, with no wait.
    row->onDownload();
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(screen->badge(), 1);
    EXPECT_FALSE(screen->badgeLabel()->isHidden());
    EXPECT_EQ(screen->badgeLabel()->frame(), QRectF(111, 2, 20, 20));
    EXPECT_EQ(screen->badgeLabel()->text(), "1");
    // The main list is still on top of the stack, so getList() gives a separate downloads list.
    // Finding the item there shows that it was stored and is not merely drawn on the screen.
    const PlayListRef local = PlayList::getList("localPlaylist.plist");
    // An empty list has a null current item, which the next check would dereference, so a wrong
    // count ends the test here.
    ASSERT_EQ(local->count(), 1);
    EXPECT_EQ(local->currentItem()->playUid(), "7");
    ui::Screenshot::save(window.window, pt::artifact("playlist_badge.png"));
    // Choosing the downloads tab clears the badge.
    screen->HatRefreshHeadButtonClicked(screen->hatView(), PlayListViewController::kDownloadsTab);
    EXPECT_EQ(screen->badge(), 0);
    EXPECT_TRUE(screen->badgeLabel()->isHidden());
    EXPECT_EQ(screen->titleText(), "播放列表（共1首）");
}

TEST_F(PlayListScreenTest, DeletingThePlayingRowOfAOneItemListStopsThePlayer) {
    PlayList::defaultPlayList()->replaceByList(0, {post("9", "小城故事")});
    // The result is not used; the call is there so that the shared player exists before its only
    // item is deleted.
    KPlayer::defaultPlayer();
    open();
    QStringList heard;
    QObject owner;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "kplayer_stop_by_app",
                                                         [&](const fnd::Notification &n) { heard << n.name; });
    screen->commiteditForIndex(screen->tempListTableView(), ui::IndexPath::make(0, 0));
    // Comparing the whole list also catches a second stop: deleting the row must post exactly one.
    EXPECT_EQ(heard, QStringList({"kplayer_stop_by_app"}));
    EXPECT_EQ(PlayList::defaultPlayList()->count(), 0);
    EXPECT_EQ(screen->titleText(), "播放列表（空）");
    EXPECT_FALSE(screen->blankView()->isHidden());
}

TEST_F(PlayListScreenTest, ClearingTheDownloadsDeletesWorksAndPartialsButNotAccompaniments) {
    // Pushing puts the downloads list on top of the stack, which makes it the playing list and
    // decides the tab the screen opens on.
    PlayList::pushPlayList("localPlaylist.plist")->replaceByList(0, {post("5", "甜蜜蜜"), post("6", "童年")});
    // The first argument separates the two kinds of file: the one under 0 has to survive the
    // clearing, the one under 5 has to go.
    const QString song = ModelSession::path(0, "kept.mp3");
    const QString work = ModelSession::path(5, "work.mp4");
    const QString partial = FileDownloadRequestOperation::incompleteFolder() + "/part";
    QDir().mkpath(FileDownloadRequestOperation::incompleteFolder());
    // Only the existence of the files matters. Were one of the doomed files never written, the
    // checks at the end would pass with nothing deleted.
    for (const QString &p : {song, work, partial}) ASSERT_TRUE(fnd::files::writeAtomically(p, "x"));
    open();
    EXPECT_EQ(screen->currentPlayList(), PlayListViewController::kDownloadsTab);   // the playing list's tab
    screen->editPlayList(1);
    EXPECT_TRUE(screen->isEdit());
    EXPECT_TRUE(screen->editButton()->isHidden());
    ui::Screenshot::save(window.window, pt::artifact("playlist_edit.png"));
    ui::AlertView confirm(QString(), "确认清空所有的歌曲列表吗?", nullptr, "确定", {"取消"});
    // The alert is never shown. It is tagged and handed to the screen's callback with button index
    // 0, the answer that clears the list.
    confirm.setTag(1);
    screen->clickedButtonAtIndex(&confirm, 0);
    EXPECT_FALSE(screen->isEdit());
    EXPECT_EQ(PlayList::getList("localPlaylist.plist")->count(), 0);
    EXPECT_TRUE(QFileInfo::exists(song));
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(partial));
    EXPECT_EQ(screen->titleText(), "播放列表（空）");
}

// The bar of 完成 and 清空 shows only while editing, and goes with the screen whether or not it
// shows.
TEST_F(PlayListScreenTest, TheEditBarGoesWithTheScreen) {
    open();
    uitest::tapView(screen->editButton());
    ui::View *clear = ui::TouchScript::findShowing(window.window, "清空");
    ASSERT_NE(clear, nullptr);
    // A QPointer turns null when its object is destroyed, so the bar can still be asked about
    // after the screen is gone.
    QPointer<ui::View> bar(clear->superview());
    ui::View *done = ui::TouchScript::findShowing(window.window, "完成");
    ASSERT_NE(done, nullptr);
    // Editing is ended first, so the bar is hidden when the screen is deleted and cannot depend on
    // being visible to be destroyed.
    uitest::tapView(done);
    ASSERT_FALSE(screen->isEdit());
    EXPECT_EQ(ui::TouchScript::findShowing(window.window, "清空"), nullptr);
    window->setRootViewController(nullptr);
    // The window has let go of the controller just before, so it holds no pointer to it during the
    // deletion. From here on nav and screen must not be used.
    delete nav;
    EXPECT_TRUE(bar.isNull());
}

}  // namespace

namespace {

// Edit mode shows a grip on each row; dragging the first row's grip onto the third exchanges the
// two, the play list is saved so, and after a restart the screen shows the new order.
TEST_F(PlayListScreenTest, RowsDraggedByTheirGripKeepTheNewOrderAfterARestart) {
    uitest::Instant instant;
    PlayList::defaultPlayList()->replaceByList(0, {post("1", "甜蜜蜜"), post("2", "月亮代表我的心"), post("3", "小城故事"),
                                                   post("4", "我只在乎你")});
    open();
    PlayListTableView *table = screen->tempListTableView();
    ASSERT_EQ(table->playListArray().size(), 4);
    // The edit button sits inside the window, above its bottom edge, and a tap on it edits.
    ui::View::flushLayouts();
    // A null target view means window coordinates, so the result can be compared with the window's
    // height.
    const QRectF edit = screen->editButton()->convertRectToView(screen->editButton()->bounds(), nullptr);
    EXPECT_LE(edit.bottom(), window->bounds().height());
    EXPECT_FALSE(screen->editButton()->isHidden());
    uitest::tapView(screen->editButton());
    ui::View::flushLayouts();
    ASSERT_TRUE(table->isEditing());
    // The qualified name picks the base table's one-argument lookup, not the two-argument
    // data-source method that cell() calls.
    ui::TableViewCell *first = table->ui::TableView::cellForRowAtIndexPath(ui::IndexPath::make(0, 0));
    ASSERT_NE(first, nullptr);
    ui::View *grip = nullptr;
    for (ui::View *v : first->subviews())
        if (v->objectName() == QStringLiteral("TableViewReorderGrip"))
            grip = v;
    ASSERT_NE(grip, nullptr);
    EXPECT_FALSE(grip->isHidden());
    ui::Screenshot::save(window.window, pt::artifact(QStringLiteral("playlist_reorder_edit.png")));

    // A drag that starts beside the grip moves nothing.
    const QRectF third = table->rectForRowAtIndexPath(ui::IndexPath::make(2, 0));
    // Row rectangles are in content coordinates, so the scroll offset comes off before the
    // conversion to the window: with an offset of 69, content y 100 lies at 31 in the table.
    auto inWindow = [&](const QPointF &p) { return table->convertPointToView(p - table->contentOffset(), nullptr); };
    uitest::drag(window.window, inWindow(QPointF(60, 30)), inWindow(QPointF(60, third.center().y())));
    // playUid() follows the tid, so a throwaway post with the same tid is enough to compare with.
    EXPECT_EQ(table->playListArray().value(0)->playUid(), post("1", "")->playUid());

    // Half a grip's width in from the right edge is the middle of the grip; y 30 falls inside the
    // first row, which is 69 high.
    const QPointF from = inWindow(QPointF(table->width() - ui::TableView::kReorderGripWidth / 2, 30));
    const QPointF to = inWindow(QPointF(table->width() - ui::TableView::kReorderGripWidth / 2, third.center().y()));
    uitest::drag(window.window, from, to);
    EXPECT_FALSE(table->reorderingRow().isValid());
    QStringList order;
    for (const PlayItem &item : table->playListArray())
        order << item->songName();
    // The rows trade places: 1 2 3 4 becomes 3 2 1 4. Moving the first row down to the third place
    // would give 2 3 1 4 instead.
    EXPECT_EQ(order, QStringList({"小城故事", "月亮代表我的心", "甜蜜蜜", "我只在乎你"}));
    screen->editPlayList(3);

    // A restart reads the saved order.
    window->setRootViewController(nullptr);
    // Dropping the lists held in memory is what makes this a restart. Without it open() would show
    // the object the drag changed, and the check would pass with nothing saved.
    PlayList::resetForTests();
    open();
    order.clear();
    for (const PlayItem &item : screen->tempListTableView()->playListArray())
        order << item->songName();
    EXPECT_EQ(order, QStringList({"小城故事", "月亮代表我的心", "甜蜜蜜", "我只在乎你"}));
}

}  // namespace
