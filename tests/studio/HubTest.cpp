// The studio hub against the local server: the board from the server and the cache, the tabs
// with the picked-tab badge and the empty-list notices, the 2-second revisit rule, the board's
// song paging and the buttons.

#include "BlankNotice.h"
#include "BrisaTableViewController.h"
#include "Button.h"
#include "Channel.h"
#include "Dispatch.h"
#include "IpodMusicViewController.h"
#include "NavigationController.h"
#include "ScreenCommon.h"
#include "SongContext.h"
#include "DareVizozuViewController.h"
#include "DianGeTableView.h"
#include "KBaseViewController.h"
#include "KSongTableView.h"
#include "KUISegmentControlView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "Screenshot.h"
#include "Session.h"
#include "SessionProfile.h"
#include "Song.h"
#include "SongSearchViewController.h"
#include "kUISearchBar.h"
#include "TextField.h"
#include "SongQueue.h"
#include "SquareV3.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UIBadgeView.h"
#include "UIViewBadgeView.h"
#include "UiTestSupport.h"
#include "UserDefaults.h"
#include "ZMCycleScrollView.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// Returns the song objects joined by commas but without brackets, so the caller puts them in its
// own array; a count of 0 gives an empty string. Ids and names carry the same running number from
// `first`, which lets a test build pages that overlap by a chosen amount.
QByteArray songsJson(int count, int first) {
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        if (i)
            list += ',';
        list += R"({"bzid": ")" + QByteArray::number(first + i) + R"(", "name": "歌曲)" + QByteArray::number(first + i) +
                R"(", "singer": "邓丽君", "type": "mp3", "size": "30477"})";
    }
    return list;
}

// A board with `banners` banners, `categories` categories and a song block of `songs` songs
// (of `total`).
QByteArray board(int banners, int categories, int songs, int total = 0, const QByteArray &songsUrl = "http://127.0.0.1:1/songs") {
    QByteArray ads, cats;
    for (int i = 0; i < banners; ++i)
        ads += QByteArray(i ? "," : "") + R"({"title": "横幅)" + QByteArray::number(i) +
               R"(", "url": "http://127.0.0.1:1/x", "image": "http://127.0.0.1:1/b.jpg", "data_type": 10})";
    for (int i = 0; i < categories; ++i)
        cats += QByteArray(i ? "," : "") + R"({"title": "分类)" + QByteArray::number(i) +
                R"(", "url": "http://127.0.0.1:1/c", "image": "http://127.0.0.1:1/c.jpg", "data_type": 5})";
    // The banner and category blocks are present even when empty. A negative `songs` leaves the
    // song block out, while 0 gives a block with an empty list. A `total` of 0 falls back to
    // `songs`: board(2, 5, 3) announces 3 hits, board(1, 2, 20, 45, ...) announces 45 and holds
    // ids 100 to 119.
    QByteArray items = R"({"type": "adv", "items": [)" + ads + R"(]}, {"type": "square", "items": [)" + cats + "]}";
    if (songs >= 0)
        items += R"(, {"type": "square_item", "data_type": 5, "title": "推荐", "url": ")" + songsUrl + R"(", "result": {"hitinfo": {"hit": ")" +
                 QByteArray::number(total ? total : songs) + R"(", "rn": "20", "pn": "1"}, "songs": [)" + songsJson(songs, 100) + "]}}";
    // The board is the reply object itself.
    return R"({"tag": "1", "items": [)" + items + "]}";
}

// Each test gets a fixture of its own, and with it a new environment. The board's reply has to be
// set before open(), because showing the hub is what asks for the board.
struct Hub : ::testing::Test {
    StudioTestEnv env;
    // Grows through the whole test, also across several hubs, so a test that opens more than one
    // compares with an earlier reading.
    int boardRequests() const { return env.count(StudioTestEnv::pathFor("content.category.aod_yq")); }
    // Leaves the hub ready for taps, with the guide closed. Returns null, with a failure recorded,
    // when another screen was pushed.
    DareVizozuViewController *open() {
        env.root()->pushDareVizozuView();
        auto *hub = qobject_cast<DareVizozuViewController *>(StudioTestEnv::pushed());
        EXPECT_TRUE(hub);
        // The first visit shows the screen's guide over everything: the user closes it.
        if (hub && hub->guideController())
            hub->brisaTableViewCloseButton();
        return hub;
    }
    // An empty string means that the tab has no badge or one without text; the tests take both as
    // nothing to show.
    static QString badge(DareVizozuViewController *hub, int tab) {
        const QList<UIBadgeView *> b = badgeView::badgesOf(hub->segControlView()->buttons().at(tab));
        return b.isEmpty() ? QString() : b.first()->badgeString();
    }
    // Reads the slot straight from the session, past the hub. A stored board counts as one entry,
    // however many songs it holds.
    static fnd::Value cachedBoard() {
        return Session::sharedSession()->valueForKeyPath(SessionProfile::keyString(DareVizozuViewController::kBoardCacheSlot));
    }
};
}  // namespace

TEST_F(Hub, LoadsTheBoardCachesItAndShowsItFirstNextTime) {
    // Raised before the hub opens, so that the 0 read after open() shows the hub lowering it.
    StudioTestEnv::setLiving(1);
    env.reply("content.category.aod_yq", board(2, 5, 3));
    auto *hub = open();
    ASSERT_TRUE(hub);
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey(QStringLiteral("isLivingVC")), 0);
    DianGeTableView *table = hub->categoryTableView();
    ASSERT_TRUE(waitUntil([&] { return table->songsArray.size() == 3; }, 20));
    EXPECT_EQ(table->adsArray.size(), 2u);
    EXPECT_EQ(table->classArray.size(), 5u);
    // The table has one row more than it has songs: 3 songs give 4 rows.
    EXPECT_EQ(table->numberOfRowsInSection(table, 0), 4);
    ASSERT_TRUE(hub->channel());
    EXPECT_EQ(hub->channel()->total, 3);
    EXPECT_FALSE(hub->boardContainer()->isHidden());
    EXPECT_TRUE(hub->selectedTableView()->isHidden());
    EXPECT_TRUE(hub->sungTableView()->isHidden());
    ASSERT_EQ(cachedBoard().count(), 1);
    ui::View::flushLayouts();
    ASSERT_TRUE(table->bannerView());
    EXPECT_EQ(table->bannerView()->totalPages(), 2);
    EXPECT_TRUE(ui::Screenshot::save(hub->view(), sv::test::artifactDir() + "/studio/hub.png"));

    // A new hub shows the cached board before (and whatever) the server answers.
    env.server().setRoute("*", StudioTestEnv::pathFor("content.category.aod_yq"), [](const sv::dev::DevServer::Request &) {
        // From here the server only fails, so whatever the second hub shows must come from the
        // cache.
        sv::dev::DevServer::Reply r;
        r.status = 500;
        r.body = "down";
        return r;
    });
    common::popView(hub);
    // Three seconds lie beyond the two within which a revisit does not load the board.
    StudioTestEnv::advance(3);
    auto *second = open();
    ASSERT_TRUE(waitUntil([&] { return second->categoryTableView()->classArray.size() == 5; }, 20));
    const int asked = boardRequests();
    // The songs are checked only once the failed request has ended. Before that they would be
    // there in any case, and the check would not show that a failure leaves them alone.
    ASSERT_TRUE(waitUntil([&] { return second->category()->context() && second->category()->context()->status() == 4; }, 20));
    EXPECT_GE(boardRequests(), asked);
    EXPECT_EQ(second->categoryTableView()->songsArray.size(), 3) << "a failed request leaves the cached board";
}

TEST_F(Hub, AnAnswerWithoutContentIsNotCached) {
    const struct {
        const char *name;
        QByteArray reply;
        // Whether the reply should be kept: one category or one song is enough, while empty blocks
        // count as nothing.
        bool cached;
    } cases[] = {{"nothing", board(0, 0, -1), false},
                 {"empty song block", board(0, 0, 0), false},
                 {"one category", board(0, 1, -1), true},
                 {"one song", board(0, 0, 1), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the slot, so a board kept by an earlier case cannot pass for this one's.
        Session::sharedSession()->setValue(fnd::Value::array(), SessionProfile::keyString(DareVizozuViewController::kBoardCacheSlot));
        env.reply("content.category.aod_yq", c.reply);
        const int before = boardRequests();
        auto *hub = open();
        // Waits for the request to arrive and for its answer to be handled, since the cache can be
        // judged only after that. `before` keeps an earlier case's request from ending the wait.
        ASSERT_TRUE(waitUntil([&] { return boardRequests() > before && hub->category()->context() &&
                                           hub->category()->context()->status() == 3; }, 20));
        EXPECT_EQ(cachedBoard().count() == 1, c.cached);
        common::popView(hub);
        StudioTestEnv::advance(3);
    }
}

// Follows cacheReads() because it can be checked right after each appearance, while a request that
// is not sent cannot be waited for. The hub appears three times: on opening, after 1 s and after
// 2.5 s away. Only the first and the last read the cache.
TEST_F(Hub, RevisitWithinTwoSecondsDoesNotReloadTheBoard) {
    env.reply("content.category.aod_yq", board(0, 2, 2));
    auto *hub = open();
    ASSERT_TRUE(waitUntil([&] { return boardRequests() == 1; }, 20));
    EXPECT_EQ(hub->cacheReads(), 1);
    hub->viewWillDisappear(false);
    StudioTestEnv::advance(1);
    hub->viewWillAppear(false);
    EXPECT_EQ(hub->cacheReads(), 1);
    hub->viewWillDisappear(false);
    StudioTestEnv::advance(2.5);
    hub->viewWillAppear(false);
    EXPECT_EQ(hub->cacheReads(), 2);
    // Two requests for three appearances: the visit after one second sent none.
    ASSERT_TRUE(waitUntil([&] { return boardRequests() == 2; }, 20));
}

TEST_F(Hub, PickedTabBadgeCountsNewDownloadsUntilOpened) {
    env.reply("content.category.aod_yq", board(0, 0, 0));
    auto *hub = open();
    EXPECT_TRUE(badge(hub, 1).isEmpty());
    int badgePosts = 0;
    QObject observer;
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notif_set_badge"), [&](const fnd::Notification &n) {
        // Other badge posts may pass by; only the one that sets index 20 to zero is counted.
        if (n.userInfo.QVMStringForKey("badge") == QLatin1String("0") && n.userInfo.QVMStringForKey("index") == QLatin1String("20"))
            ++badgePosts;
    });
    for (const char *uid : {"1", "2"}) {
        // The song goes into the queue before the notice is posted, so the count is already right
        // when the hub hears of it. Two different ids make the badge 2.
        SongQueue::shared().addDownloadSong(env.accompaniment(uid));
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), hub);
    }
    ASSERT_TRUE(waitUntil([&] { return badge(hub, 1) == QLatin1String("2"); }, 5));

    // Opening the tab does several things in one go: it takes the badge off, sets the queue's
    // count of new downloads to 0, posts the zero badge once and shows both songs.
    uitest::tapView(hub->segControlView()->buttons().at(1));
    EXPECT_EQ(hub->segControlView()->selectedSegmentIndex(), 1);
    EXPECT_TRUE(badge(hub, 1).isEmpty());
    EXPECT_EQ(SongQueue::shared().downloadNotif(), 0);
    EXPECT_EQ(badgePosts, 1);
    EXPECT_FALSE(hub->selectedTableView()->isHidden());
    EXPECT_TRUE(hub->boardContainer()->isHidden());
    EXPECT_EQ(hub->selectedTableView()->tableDataSource().size(), 2);
    EXPECT_TRUE(hub->blankView()->isHidden());

    SongQueue::shared().addDownloadSong(env.accompaniment("3"));
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), hub);
    // The count starts over after the tab was opened, so the third song shows 1 and not 3. The
    // badge appears although the picked tab is still the open one.
    ASSERT_TRUE(waitUntil([&] { return badge(hub, 1) == QLatin1String("1"); }, 5));
}

TEST_F(Hub, EmptyListsShowTheirNotices) {
    env.reply("content.category.aod_yq", board(0, 0, 0));
    auto *hub = open();
    // Index 2 is the sung list, 1 the picked list and 0 the board. The two lists share one blank
    // view, whose text has to change with the tab.
    uitest::tapView(hub->segControlView()->buttons().at(2));
    EXPECT_FALSE(hub->sungTableView()->isHidden());
    EXPECT_FALSE(hub->blankView()->isHidden());
    EXPECT_EQ(hub->blankLabel()->text(), QStringLiteral("你还没有演唱任何歌曲哦~"));

    uitest::tapView(hub->segControlView()->buttons().at(1));
    EXPECT_EQ(hub->blankLabel()->text(), QStringLiteral("你还没有点任何歌曲哦~"));
    EXPECT_FALSE(hub->blankView()->isHidden());

    // The picked list's own empty-list report (after its last row is deleted) reaches the hub.
    SongQueue::shared().addDownloadSong(env.accompaniment("7"));
    // This tab is already selected and no download notice was posted, so the second tap itself has
    // to read the queue again and hide the blank view.
    uitest::tapView(hub->segControlView()->buttons().at(1));
    EXPECT_TRUE(hub->blankView()->isHidden());
    SongQueue::shared().removeDownloadSong(QStringLiteral("7"));
    hub->selectedTableView()->setTableDataSource(SongQueue::shared().downloadQueue());
    // Called directly in place of the list's own report, with the index of the picked tab. The
    // table's data is replaced first, so the list is really empty by then.
    hub->showBlankView(1);
    EXPECT_FALSE(hub->blankView()->isHidden());

    uitest::tapView(hub->segControlView()->buttons().at(0));
    // The board has no songs either, but the blank view belongs to the two lists and must go when
    // the board comes back.
    EXPECT_TRUE(hub->blankView()->isHidden());
    EXPECT_FALSE(hub->boardContainer()->isHidden());
}

TEST_F(Hub, BoardSongsPageOnceAtATimeAndSkipRepeats) {
    // Ids 100 to 119 of 45 hits, with the address of the following pages on the test server so
    // that doMore() can reach it.
    env.reply("content.category.aod_yq", board(1, 2, 20, 45, env.url("/songs").toUtf8()));
    auto *hub = open();
    DianGeTableView *table = hub->categoryTableView();
    ASSERT_TRUE(waitUntil([&] { return table->songsArray.size() == 20; }, 20));
    ASSERT_TRUE(hub->needMore(table));
    // Only the board's table pages; the picked list never asks for more.
    EXPECT_FALSE(hub->needMore(hub->selectedTableView()));
    // The next page repeats five songs of the first.
    env.server().setJson("/songs", R"({"hitinfo": {"hit": "45", "rn": "20", "pn": "2"}, "songs": [)" +
                                        songsJson(20, 115) + "]}");
    // The answer holds ids 115 to 134. Of these, 115 to 119 are already on the board, so 15 are
    // added and 20 become 35.
    hub->doMore(table);
    EXPECT_FALSE(hub->needMore(table)) << "no second page while one is asked";
    ASSERT_TRUE(waitUntil([&] { return table->songsArray.size() == 35; }, 20));
    EXPECT_EQ(hub->channel()->type, 5);
    // 35 of 45 are shown, so repeats within a page do not end the paging as long as new songs come
    // with them.
    EXPECT_TRUE(hub->needMore(table));

    // A page without songs toasts and ends nothing else.
    env.server().setJson("/songs", R"({"hitinfo": {"hit": "45", "rn": "20", "pn": "3"}, "songs": []})");
    hub->doMore(table);
    // No toast has been checked for before this point, so the text is compared below to make sure
    // it is the one about missing songs.
    ASSERT_TRUE(waitUntil([&] { return !StudioTestEnv::toast().isEmpty(); }, 20));
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("暂时没有更多歌曲"));
    EXPECT_EQ(table->songsArray.size(), 35);
}

TEST_F(Hub, ButtonsOpenSearchAndTheMusicFolder) {
    env.reply("content.category.aod_yq", board(0, 0, 0));
    auto *hub = open();
    uitest::tapView(hub->searchButton());
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("SongSearchViewController"));
    // The search opens ready for typing: its field takes the keys without another tap.
    auto *search = qobject_cast<SongSearchViewController *>(StudioTestEnv::pushed());
    ASSERT_TRUE(search);
    // Runs the work queued for the main thread first, so that a focus request waiting there has
    // taken effect before the field is checked.
    fnd::drainMainQueue();
    EXPECT_TRUE(search->searchBar()->textField()->isFirstResponder());
    // Goes back to the hub, so the second button is tried from the same place as the first.
    common::popView(StudioTestEnv::pushed());
    hub->onIpodSongClick();
    ASSERT_TRUE(StudioTestEnv::pushed());
    // The class name matters here: a pushed screen alone could still be the search opened above.
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("IpodMusicViewController"));
}

// The music folder holds no song: the local songs page says so in place of its rows.
TEST_F(Hub, AnEmptyMusicFolderShowsItsNotice) {
    // The folder exists and holds a text file, so the notice has to come from finding no songs,
    // not from a missing or bare folder.
    const QString folder = sv::test::tempDir() + QStringLiteral("/music");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile other(folder + QStringLiteral("/notes.txt"));   // not a song
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("la la");
    other.close();
    qputenv("SV_MUSIC_DIR", QFile::encodeName(folder));
    // Its destructor also runs when a failed ASSERT leaves the test early, so the variable does
    // not reach later tests in the same process.
    struct Unset {
        ~Unset() { qunsetenv("SV_MUSIC_DIR"); }
    } unset;
    env.reply("content.category.aod_yq", board(0, 0, 0));
    auto *hub = open();
    ASSERT_TRUE(hub);
    uitest::tapView(hub->ipodButton());
    auto *local = qobject_cast<IpodMusicViewController *>(StudioTestEnv::pushed());
    ASSERT_TRUE(local);
    // The folder is read in the background. Zero rows mean something only after loading has ended,
    // since the table may be empty before that too.
    ASSERT_TRUE(waitUntil([&] { return !local->isLoading(); }, 60));
    fnd::drainMainQueue();
    EXPECT_EQ(local->localMusicTableView()->numberOfRowsInSection(0), 0);
    ASSERT_TRUE(local->blankNotice());
    EXPECT_FALSE(local->blankNotice()->isHidden());
    EXPECT_EQ(local->blankNotice()->text(), QStringLiteral("音乐文件夹里还没有歌曲"));
    ui::View::flushLayouts();
    EXPECT_TRUE(ui::Screenshot::save(env.window(), sv::test::artifactDir() + "/studio/local-songs-empty.png"));
}

// Covers the hub while another screen lies on top: the warning drops its view and channel but not
// the controller, and coming back builds the view again.
TEST_F(Hub, MemoryWarningOffScreenDropsTheViewAndRebuildsIt) {
    env.reply("content.category.aod_yq", board(0, 1, 1));
    auto *hub = open();
    ASSERT_TRUE(waitUntil([&] { return hub->categoryTableView()->songsArray.size() == 1; }, 20));
    // Turns null if the hub is deleted, so the check after the warning can tell a dropped view
    // from a destroyed controller.
    QPointer<DareVizozuViewController> guard(hub);
    env.root()->navigationController()->pushViewController(new KBaseViewController, false);
    hub->didReceiveMemoryWarning();
    ASSERT_TRUE(guard);
    EXPECT_FALSE(hub->isViewLoaded());
    EXPECT_FALSE(hub->channel());
    // A download posted meanwhile reaches no dropped view.
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), nullptr);
    // Delivers the notice now, while there is no view; a handler that used one of the dropped
    // views would fail here.
    fnd::drainMainQueue();
    // Back within 2 s: the rebuilt view still gets its board.
    common::popView(env.root()->navigationController()->topViewController());
    ASSERT_TRUE(hub->isViewLoaded());
    ASSERT_TRUE(hub->segControlView());
    // No time was advanced, so the two-second rule alone would skip the load and leave the new
    // table empty. A rebuilt view has to be filled in spite of it.
    ASSERT_TRUE(waitUntil([&] { return hub->categoryTableView() && hub->categoryTableView()->songsArray.size() == 1; }, 20));
}
