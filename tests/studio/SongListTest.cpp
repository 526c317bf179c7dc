// The typed song lists: rows and heights by type, swipe delete, own-work states and deletion,
// paging, sharing, taps; the song-request board and its categories; the search results; the
// song list screen against the local server with bad pages.

#include "DianGeTableView.h"
#include "FakeDownloads.h"
#include "Files.h"
#include "KBaseViewController.h"
#include "KSimpleProgressView.h"
#include "KSongSearchTableView.h"
#include "KSongTableView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "ListOwner.h"
#include "ModelFactory.h"
#include "Scheduler.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "SongRichImageCell.h"
#include "SongSelectCell.h"
#include "SongTableViewController.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"

#include <QDir>
#include <QImage>

#include <cmath>
#include <QFile>

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// The fixture picks names by id modulo 6, so the table must keep six entries. Id 1 gives 甜蜜蜜, and
// id 6 comes back to the first name.
const char *const kNames[] = {"月亮代表我的心", "甜蜜蜜", "小城故事", "但愿人长久", "在水一方", "我只在乎你"};

// Members are built in the order written and destroyed in reverse. The owner takes its screen from
// env.root(), so it has to come after env, and the fake downloads come before both because rows in
// the window may still use them.
struct SongList : ::testing::Test {
    FakeDownloads fake;   // outlives the rows the window holds
    StudioTestEnv env;
    ListOwner owner{env.root()};
    // The factory's hook holds a pointer into this fixture, so TearDown has to reset it before the
    // fixture goes away.
    void SetUp() override { ScreenFactory::itemDownloads = [this] { return static_cast<ItemDownloads *>(&fake); }; }
    // Rows deleted later must not reach the fake once it is gone.
    void TearDown() override {
        // Qt keeps deleteLater objects until an event loop runs. Sending those events by hand
        // destroys the rows now, while the factory still hands out the fake; the reset has to come
        // second.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenFactory::resetForTests();
    }
    // Makes n songs with the ids from, from + 1 and so on: songs(1, 10) is the single song 10. Two
    // calls with the same arguments give different objects with equal ids.
    QList<std::shared_ptr<Song>> songs(int n, int from = 1) {
        QList<std::shared_ptr<Song>> out;
        for (int i = 0; i < n; ++i)
            out << env.accompaniment(QString::number(from + i), QString::fromUtf8(kNames[(from + i) % 6]));
        return out;
    }
    // Gives the table its owner and type before it joins the root view, so it never appears
    // without them. The root view holds the table afterwards, and a test that wants it gone
    // earlier removes it itself.
    template <class T = KSongTableView>
    T *list(int type) {
        auto *t = new T(QRectF(0, 0, 320, 460));
        t->setKdelegate(&owner);
        t->setType(type);
        env.root()->view()->addSubview(t);
        return t;
    }
    static QString png(const char *name) { return sv::test::artifactDir() + "/studio/" + name + ".png"; }
    static ui::IndexPath ip(int row, int section = 0) { return ui::IndexPath::make(row, section); }
};
}  // namespace

TEST_F(SongList, RowsAndHeightsByType) {
    // Compact rows are 58 high throughout. The others are 76, and their last row is 3 higher, at
    // 79. The layout is the reuse identifier of the row, not its class.
    const struct {
        int type;
        const char *layout;
        double height, last;
    } cases[] = {{0, "SongSimpleCell", 58, 58}, {1, "SongSimpleCell", 58, 58}, {2, "SongSelectCell", 76, 79},
                 {3, "SongSelectCell", 76, 79}, {4, "SongRichImageCell", 76, 79}, {5, "SongSearchCell", 58, 58}};
    // Types 2 and 4 show the download and upload queues, so both are filled first. The other types
    // show the rows given to them in the loop.
    for (auto s : songs(3)) {
        SongQueue::shared().addDownloadSong(s);
        SongQueue::shared().addUploadSong(s);
    }
    for (const auto &c : cases) {
        auto *t = list(c.type);
        if (c.type != 2 && c.type != 4)
            t->setTableDataSource(songs(3));
        t->reloadData();
        ui::View::flushLayouts();
        ASSERT_EQ(t->numberOfRowsInSection(t, 0), 3) << c.type;
        EXPECT_EQ(t->heightForRowAtIndexPath(t, ip(0)), c.height);
        EXPECT_EQ(t->heightForRowAtIndexPath(t, ip(2)), c.last);
        ASSERT_TRUE(t->ui::TableView::cellForRowAtIndexPath(ip(1)));
        EXPECT_EQ(t->ui::TableView::cellForRowAtIndexPath(ip(1))->reuseIdentifier(), QString::fromUtf8(c.layout));
        if (c.type == 0) {
            // The SongSimpleCell layout is still a SongSelectCell object, which is why this cast
            // holds. In type 0 the singer is hidden and the song name may be at most 230 wide.
            auto *row = static_cast<SongSelectCell *>(t->ui::TableView::cellForRowAtIndexPath(ip(0)));
            EXPECT_TRUE(row->singerNameLabel()->isHidden());
            EXPECT_LE(row->songNameLabel()->frame().width(), 230);
        }
        if (c.type == 3) {
            EXPECT_TRUE(ui::Screenshot::save(t, png("song_list")));
        }
        // Each list goes before the next is made, so that only one lies in the root view at a
        // time.
        t->removeFromSuperviewAndDelete();
    }
}

TEST_F(SongList, SwipeDeleteOfPickedSongs) {
    auto picked = songs(2);
    for (auto s : picked)
        SongQueue::shared().addDownloadSong(s);
    auto *t = list(2);
    t->setNeedEdit(true);
    t->reloadData();
    // This is a copy of the list, so its song pointers stay good while rows are deleted from the
    // table below.
    const auto shown = t->tableDataSource();
    // The context does not exist until it is allocated, so this has to come before the status is
    // set.
    shown.at(0)->allocContext(Session::sharedSession());
    shown.at(0)->context()->setStatus(1);   // its request runs
    EXPECT_FALSE(t->canEditRowAtIndexPath(t, ip(0)));
    EXPECT_TRUE(t->canEditRowAtIndexPath(t, ip(1)));
    t->commitEditingStyle(t, ui::TableViewCellEditingStyle::Delete, ip(1));
    EXPECT_EQ(fake.removed, 1);
    EXPECT_EQ(SongQueue::shared().downloadQueue().size(), 1);
    // One song is left, so the blank view is not asked for and the owner still has its starting
    // value of -1.
    EXPECT_EQ(owner.blank, -1);
    // Status 3 means that the request is over, and the row that could not be deleted before now
    // can be.
    shown.at(0)->context()->setStatus(3);
    t->commitEditingStyle(t, ui::TableViewCellEditingStyle::Delete, ip(0));
    EXPECT_TRUE(SongQueue::shared().downloadQueue().isEmpty());
    // Removing the last picked song asks the owner for blank view 1; an emptied works list asks
    // for 2.
    EXPECT_EQ(owner.blank, 1);
    EXPECT_EQ(t->numberOfRowsInSection(t, 0), 0);
    auto *other = list(3);
    other->setNeedEdit(true);
    other->setTableDataSource(songs(1));
    EXPECT_FALSE(other->canEditRowAtIndexPath(other, ip(0)));   // only the picked and works lists
}

TEST_F(SongList, OwnWorkStates) {
    // An uploaded work counts as shared only when no album pictures are still to be sent. Uploaded
    // without pictures gives 比一比 and the shared mark; Uploaded with pictures goes back to 分享
    // without it, until the status is AlbumUploaded. Loading has no button, as the progress takes
    // its place.
    const struct {
        int status;
        bool album;
        const char *title;
        bool buttonHidden;
        const char *shared;   // "" when hidden
    } cases[] = {
        {Song::AlbumUploaded, true, "比一比", false, "已分享"}, {Song::Uploaded, false, "比一比", false, "已分享"},
        {Song::Loading, false, "", true, ""},                {Song::Paused, false, "继续", false, ""},
        {Song::Mixed, false, "分享", false, ""},             {Song::Uploaded, true, "分享", false, ""},
    };
    auto work = env.accompaniment("40");
    // The progress is kept in the queue under the song's uid and not in the song, and the cell
    // looks it up there.
    SongQueue::shared().setUploadProgress(work->uid(), 0.42f);
    // One cell serves all cases, as a table does when it reuses rows, so anything left over from
    // the case before would make the next one fail.
    SongRichImageCell cell(QStringLiteral("SongRichImageCell"));
    for (const auto &c : cases) {
        work->setM_status(c.status);
        work->setAlbum_imgPaths(c.album ? QStringList{"/nonexistent/cover.jpg"} : QStringList());
        cell.cellForSong(work.get());
        EXPECT_EQ(cell.shareButton()->isHidden(), c.buttonHidden) << c.status;
        if (!c.buttonHidden) {
            EXPECT_EQ(cell.shareButton()->titleForState(ui::ControlStateNormal), QString::fromUtf8(c.title)) << c.status;
        }
        EXPECT_EQ(cell.progressView()->isHidden(), !c.buttonHidden);
        EXPECT_EQ(cell.sharedLabel()->isHidden(), QByteArray(c.shared).isEmpty());
    }
    // The last case is not Loading, so the bar is hidden by now, yet its label still holds the
    // text 0.42 gave.
    EXPECT_EQ(cell.progressView()->label()->text(), QStringLiteral("上传中42%"));
    // A filled fcid marks a chorus and puts 我 + in front of the singer's name. An invitation shows
    // only the singer, and a work with none of the three marks is a solo.
    const struct {
        bool video, invite;
        const char *fcid, *tag, *singer;
    } tags[] = {{true, false, "", "视频", "邓丽君"}, {false, false, "7", "合唱", "我 + 邓丽君"},
                {false, true, "", "邀请", "邓丽君"}, {false, false, "", "独唱", "邓丽君"}};
    for (const auto &t : tags) {
        auto w = env.accompaniment("41");
        w->setIsVideo(t.video);
        w->setIsInvite(t.invite);
        w->setFcid(QString::fromLatin1(t.fcid));
        cell.cellForSong(w.get());
        EXPECT_EQ(cell.inviteLabel()->text(), QString::fromUtf8(t.tag));
        EXPECT_EQ(cell.singerLabel()->text(), QString::fromUtf8(t.singer));
    }
}

TEST_F(SongList, DeletingAWorkRemovesItsFilesOnceTheUploadStopped) {
    const QString dir = sv::test::tempDir();
    // Writes a real work file and its cover, whose name is the work's path with .jpg added. The
    // song must be in the upload queue, because a list of type 4 shows that queue.
    auto make = [&](const QString &id, int status) {
        auto w = env.accompaniment(id);
        const QString path = dir + "/" + id + ".mp4";
        fnd::files::writeAtomically(path, "work");
        fnd::files::writeAtomically(path + ".jpg", "cover");
        w->setFileURL(QUrl::fromLocalFile(path));
        w->setM_status(status);
        SongQueue::shared().addUploadSong(w);
        return w;
    };
    auto saved = make("50", Song::Mixed);
    auto uploading = make("51", Song::Loading);
    auto *t = list(4);
    t->reloadData();
    EXPECT_TRUE(ui::Screenshot::save(t, png("works_list")));
    // No upload reads this work, so the file and its cover are gone when the call returns.
    t->deleteUploadSong(saved);
    EXPECT_FALSE(QFile::exists(dir + "/50.mp4"));
    EXPECT_FALSE(QFile::exists(dir + "/50.mp4.jpg"));
    // A running upload is only told to stop here, which shows as the status Paused. Its files must
    // outlive the call, since the upload may still have them open.
    t->deleteUploadSong(uploading);
    EXPECT_TRUE(QFile::exists(dir + "/51.mp4"));   // still being read by the upload
    EXPECT_EQ(uploading->m_status(), int(Song::Paused));
    // The removal happens after the upload has let go, so it has to be waited for, and the cover
    // must go along with the work.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(dir + "/51.mp4") && !QFile::exists(dir + "/51.mp4.jpg"); }, 5));
    EXPECT_TRUE(SongQueue::shared().uploadQueue().isEmpty());
    EXPECT_EQ(owner.blank, 2);
}

TEST_F(SongList, PagingAsksOncePerReload) {
    auto *t = list(1);
    t->setTableDataSource(songs(30));
    t->reloadData();
    ui::View::flushLayouts();
    // The largest normal offset is the content height less the visible height; 40 more pulls the
    // list past its end, which is what asks for the next page.
    const double end = t->contentSize().height() - t->bounds().height() + 40;
    t->setContentOffset(QPointF(0, end));
    // The second move past the end finds the list busy and does not ask again.
    t->setContentOffset(QPointF(0, end + 5));
    EXPECT_EQ(owner.asked, 1);
    EXPECT_TRUE(t->isBusy());
    // Reloading is what ends the busy state, so a page that arrives must be followed by a reload
    // or the list never asks again.
    t->reloadData();
    t->setContentOffset(QPointF(0, end));
    EXPECT_EQ(owner.asked, 2);
    // From here on the owner says there is no more, and the same pull past the end leaves the
    // count at 2.
    owner.more = false;
    t->reloadData();
    t->setContentOffset(QPointF(0, end));
    EXPECT_EQ(owner.asked, 2);
}

TEST_F(SongList, OwnWorkButtonSharesOrCompares) {
    StudioTestEnv::setLiving(0);
    auto phone = env.accompaniment("-1");
    // The bzid -1 marks a work sung to a backing track from the phone, which nobody else can have
    // sung.
    phone->setBzid("-1");
    phone->setM_status(Song::Uploaded);
    auto fresh = env.accompaniment("60");
    fresh->setM_status(Song::Mixed);
    SongQueue::shared().addUploadSong(fresh);
    // Added last but shown first: the works list puts the newest on top, so row 0 is the phone
    // work and row 1 the fresh one.
    SongQueue::shared().addUploadSong(phone);
    auto *t = list(4);
    t->reloadData();
    // Lays out before each lookup, because the row and its button exist only after layout. The row
    // must be there, as the cell is used unchecked.
    auto button = [&](int row) {
        ui::View::flushLayouts();
        return static_cast<SongRichImageCell *>(t->ui::TableView::cellForRowAtIndexPath(ip(row)))->shareButton();
    };
    t->onButtonClicked(button(0));   // a phone-library work has no other singers
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("手机伴奏作品，暂无他人演唱"));
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);

    // Anonymous: the login screen first.
    t->onButtonClicked(button(1));
    // The fresh work is Mixed, so its button shares, and sharing needs a login. The phone work
    // above gave its toast without one.
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("LoginViewController"));
}

TEST_F(SongList, ShareMenuChoosesTargets) {
    auto work = env.accompaniment("61");
    work->setM_status(Song::Mixed);
    auto *t = list(4);
    // The menu action works on the song set here and not on a selected row.
    t->setUploadSong(work);
    bool wechat = false;
    // The hook captures the flag by reference, so setting wechat later changes its answer without
    // a new hook.
    ScreenFactory::isAppInstalled = [&wechat](const QString &app) { return wechat && app == QLatin1String("weixin"); };
    t->clickAction(1);   // no WeChat: a toast half a second later, no composer
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);
    StudioTestEnv::advance(0.6);
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("您还没有安装微信"));
    // Each menu tag leads to one choice value, and the tags 3 and 4 also switch on the matching
    // target in the composer beforehand.
    const struct {
        int tag, choice;
        const char *preset;
    } cases[] = {{1, 65552, ""}, {0, 16, ""}, {3, 8, "sinaWeiboEnable"}, {4, 4, "qqWeiboEnable"}, {5, 0, ""}};
    wechat = true;
    for (const auto &c : cases) {
        // Forgets the composer of the case before; otherwise a tap that opened nothing would still
        // pass the next assertion.
        KBaseViewController::lastPushed = nullptr;
        t->clickAction(c.tag);
        ASSERT_TRUE(StudioTestEnv::pushed());
        EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("PostMessageViewController"));
        EXPECT_EQ(StudioTestEnv::pushed()->title(), QStringLiteral("上传歌曲"));
        EXPECT_EQ(work->snsChoise(), c.choice);
        // The choice has to arrive in both places, in the song itself and in the setup handed to
        // the composer.
        EXPECT_EQ(StudioTestEnv::pushed()->screenSetup().dictionaryForKey("uSong").integerForKey("sns_choise"), c.choice);
        if (*c.preset) {
            EXPECT_TRUE(StudioTestEnv::pushed()->screenSetup().boolForKey(QString::fromLatin1(c.preset)));
        }
    }
}

TEST_F(SongList, TapsOpenDetailOrChorusOutsideLiveRooms) {
    auto plain = env.accompaniment("70");
    auto invite = env.accompaniment("71");
    invite->setIsInvite(true);
    invite->setFcid("900");
    auto *t = list(3);
    t->setTableDataSource({plain, invite});
    t->reloadData();
    // In a live room a tap on a row opens nothing; the same tap outside the room opens the detail.
    StudioTestEnv::setLiving(1);
    t->didSelectRowAtIndexPath(t, ip(0));
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);
    StudioTestEnv::setLiving(0);
    t->didSelectRowAtIndexPath(t, ip(0));
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("AccompanyProfileController"));
    // An invitation leads to the list of its choruses, and the song's fcid is passed on to say
    // which ones.
    t->didSelectRowAtIndexPath(t, ip(1));
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("WeiboTableViewController"));
    EXPECT_EQ(StudioTestEnv::pushed()->screenSetup().QVMStringForKey("fcid"), "900");
    EXPECT_EQ(StudioTestEnv::pushed()->title(), QStringLiteral("合唱列表"));
}

TEST_F(SongList, BoardHeaderAndCategories) {
    auto item = [](int data, const QString &title) {
        RadioItem r;
        r.dataType = data;
        r.title = title;
        r.url = "http://127.0.0.1:1/list";
        return r;
    };
    // Two categories share a grid row of 63, so n of them take (n + 1) / 2 rows. The header is 78
    // plus the grid with a banner and 6 plus the grid without, and never less than 138. One banner
    // and 5 categories give 78 + 3 * 63 = 267; 7 without a banner give 6 + 4 * 63 = 258; 4 without
    // one would be 132 and are raised to 138.
    const struct {
        int banners, categories;
        double height;
        int gridRows;
    } cases[] = {{0, 0, 138, 0}, {1, 4, 204, 2}, {1, 5, 267, 3}, {0, 4, 138, 2}, {0, 7, 258, 4}, {1, 1, 141, 1}};
    auto *t = list<DianGeTableView>(1);
    for (const auto &c : cases) {
        t->adsArray.assign(size_t(c.banners), item(5, "banner"));
        t->classArray.clear();
        for (int i = 0; i < c.categories; ++i)
            t->classArray.push_back(item(i == 0 ? 10 : 5, QStringLiteral("分类%1").arg(i + 1)));
        t->songsArray = songs(2);
        t->reloadData();
        ui::View::flushLayouts();
        EXPECT_EQ(t->headerHeight(), c.height) << c.categories;
        // The header is row 0 of the table, so the songs start at row 1.
        EXPECT_EQ(t->rectForRowAtIndexPath(ip(0)).height(), c.height);
        const auto pictures = t->categoryViews();
        ASSERT_EQ(pictures.size(), c.categories);
        if (c.categories % 2 == 1) {   // the odd last category is shown, in a row of its own
            // With 5 categories and a banner the last picture starts at 77 + 2 * 63 + 1 = 204. The
            // integer division counts the full rows above it.
            EXPECT_DOUBLE_EQ(pictures.last()->frame().y(), (c.banners ? 77 : 5) + (c.categories / 2) * 63 + 1);
        }
        EXPECT_EQ(DianGeTableView::gridRows(c.categories), c.gridRows);
        auto *first = qobject_cast<SongSelectCell *>(t->ui::TableView::cellForRowAtIndexPath(ip(1)));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->downloadSong()->uid(), t->songsArray.first()->uid());
    }
    ui::View::flushLayouts();
    EXPECT_TRUE(ui::Screenshot::save(t, png("song_board")));
    // The first picture now has data type 10 and the second 5, to show that the type decides which
    // screen a tap opens.
    t->adsArray.clear();
    t->classArray = {item(10, QStringLiteral("分类1")), item(5, QStringLiteral("分类2"))};
    t->reloadData();
    ui::View::flushLayouts();
    ASSERT_EQ(t->categoryViews().size(), 2);
    t->onImageClickHeader(t->categoryViews().first());   // data type 10: the sub-categories
    ASSERT_TRUE(StudioTestEnv::pushed());
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("SongSubCategoryViewController"));
    EXPECT_EQ(StudioTestEnv::pushed()->title(), QStringLiteral("分类1"));
    t->onImageClickHeader(t->categoryViews().at(1));   // a song list: through the item dispatcher
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), QStringLiteral("SongTableViewController"));
}

TEST_F(SongList, SearchResultsSections) {
    auto *t = list<KSongSearchTableView>(5);
    EXPECT_EQ(t->numberOfSectionsInTableView(t), 0);
    // Only the second group is filled, yet there are two sections. The first stays as an empty one
    // without a header, so the other songs are always section 1.
    t->otherSongs = songs(2);
    t->otherTitle = QStringLiteral("相关歌曲");
    t->reloadData();
    ASSERT_EQ(t->numberOfSectionsInTableView(t), 2);
    EXPECT_EQ(t->numberOfRowsInSection(t, 0), 0);
    EXPECT_EQ(t->numberOfRowsInSection(t, 1), 2);
    EXPECT_EQ(t->heightForHeaderInSection(t, 0), 0);
    EXPECT_EQ(t->heightForHeaderInSection(t, 1), 20);
    // The caller gets a header that nobody else holds, so the pointer deletes it when the test
    // ends.
    std::unique_ptr<ui::View> header(t->viewForHeaderInSection(t, 1));
    ASSERT_TRUE(header);
    // value(0) gives null for a header without subviews, where at(0) would stop the program.
    auto *label = qobject_cast<ui::Label *>(header->subviews().value(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("相关歌曲"));
    t->songs = songs(1, 10);
    // The section count comes straight from the two lists, so it changes without a reload.
    t->otherSongs.clear();
    EXPECT_EQ(t->numberOfSectionsInTableView(t), 1);
    t->didSelectRowAtIndexPath(t, ip(5));   // beyond the section: ignored
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);
}

// ---- the song list screen against the local server ----

namespace {
// The total is what the server claims and may differ from the entries sent. Entries are put in as
// they stand, so a test can mix in items that are not songs.
QByteArray page(int total, const QList<QByteArray> &entries) {
    QByteArray out = R"({"hitinfo": {"hit": ")" + QByteArray::number(total) + R"(", "rn": "20", "pn": "1"}, "songs": [)";
    out += entries.join(',');
    return out + "]}";
}
QByteArray entry(int bzid, const char *name) {
    return R"({"bzid": ")" + QByteArray::number(bzid) + R"(", "name": ")" + name + R"(", "singer": "邓丽君", "type": "mp3"})";
}
}  // namespace

TEST_F(SongList, SongListScreenPagesThroughTheServer) {
    auto *screen = new SongTableViewController;
    // The singer is set before the screen is pushed, so its first request already names him.
    screen->setSearch(QStringLiteral("邓丽君"), 0, 0);
    common::pushView(env.root(), screen);
    ASSERT_TRUE(waitUntil([&] { return screen->tableView() && screen->tableView()->tableDataSource().size() == 3; }, 20));
    EXPECT_EQ(screen->tableView()->tableDataSource().first()->name(), QStringLiteral("月亮代表我的心"));
    EXPECT_FALSE(screen->needMore(screen->tableView()));   // 3 of 3
    EXPECT_TRUE(ui::Screenshot::save(screen->view(), png("singer_songs")));

    // A server that repeats its page, with a duplicated, a mistyped and a bare item.
    env.reply("content.search.singer",
              page(10, {entry(1, "甜蜜蜜"), entry(1, "甜蜜蜜"), "\"oops\"", "{}", entry(2, "小城故事")}));
    screen->didSelectAtIndex(ip(0));   // another sub-list: the rows are replaced
    ASSERT_TRUE(waitUntil([&] { return screen->pageCounter() == 1; }, 20));
    const int shown = int(screen->tableView()->tableDataSource().size());
    // Of the five items at most three can become rows: the second 甜蜜蜜 repeats an id and "oops" is
    // not an object. Whether the empty object makes a row is left open, so the count is kept for
    // the checks below.
    EXPECT_LE(shown, 3);
    EXPECT_TRUE(screen->needMore(screen->tableView()));
    screen->doMore(screen->tableView());
    ASSERT_TRUE(waitUntil([&] { return screen->pageCounter() == 2; }, 20));
    EXPECT_EQ(screen->tableView()->tableDataSource().size(), shown);   // nothing repeated
    // The server claims 10 songs but repeats the same page, so the total can never be reached. A
    // page that brings nothing new must end the paging, or the list would ask without end.
    EXPECT_FALSE(screen->needMore(screen->tableView()));             // and no asking again

    // A failed page keeps the rows.
    env.server().setRaw(StudioTestEnv::pathFor("content.search.singer"), 500, "oops", "text/plain");
    screen->didSelectAtIndex(ip(0));
    ASSERT_TRUE(waitUntil([&] { return screen->isNeedSearch(); }, 20));
    // The rows of the page before are still there; a failed answer replaces nothing, even when the
    // sub-list was chosen again.
    EXPECT_EQ(screen->tableView()->tableDataSource().size(), shown);
    EXPECT_FALSE(StudioTestEnv::toast().isEmpty());
}

TEST_F(SongList, SingerWithoutSongs) {
    env.reply("content.search.singer", page(0, {}));
    auto *screen = new SongTableViewController;
    screen->setSearch(QStringLiteral("无名"), 0, 0);
    common::pushView(env.root(), screen);
    ASSERT_TRUE(waitUntil([&] { return screen->pageCounter() == 1; }, 20));
    EXPECT_TRUE(screen->tableView()->tableDataSource().isEmpty());
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("暂时没有更多歌曲"));
    EXPECT_FALSE(screen->needMore(screen->tableView()));
    // An empty first page ends the matter: with a total of 0 there is one request and no repeat.
    EXPECT_EQ(env.count(StudioTestEnv::pathFor("content.search.singer")), 1);
}

TEST_F(SongList, TenThousandRowsStayUsable) {
    auto *t = list(1);
    QList<std::shared_ptr<Song>> many;
    for (int i = 0; i < 10000; ++i) {
        auto s = ModelFactory::make<Song>();
        s->setUid(QString::number(i + 1));
        s->setName(QStringLiteral("歌曲%1").arg(i));
        many << s;
    }
    t->setTableDataSource(many);
    t->reloadData();
    ui::View::flushLayouts();
    t->scrollToRowAtIndexPath(ip(9999), ui::TableView::ScrollPositionBottom, false);
    ui::View::flushLayouts();
    // At 58 a row about eight fit into the height of 460, so fewer than 40 cells for 10000 songs
    // shows that rows are reused and not made one per song.
    EXPECT_LT(t->cellsCreated(), 40);
    // The last row must really exist after the jump, so the low cell count does not come from rows
    // never laid out.
    EXPECT_TRUE(t->ui::TableView::cellForRowAtIndexPath(ip(9999)));
}

// The own-work row's button is read on its picture: its title stands out from the picture's
// inside in every state (the filled button's white title is near 3:1; white on the outlined
// button's pale inside was about 1:1).
TEST_F(SongList, TheWorkRowsButtonTitleReadsOnItsPicture) {
    // The relative luminance of the web accessibility guidelines: each sRGB channel is made linear
    // first, then the three are weighted, green the most. White gives 1 and black 0.
    auto luminance = [](const QColor &c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    // The mean colour of the picture's inside (its middle half, away from the outline).
    auto inside = [](const QImage &picture) {
        const QImage img = picture.convertToFormat(QImage::Format_ARGB32);
        double r = 0, g = 0, b = 0;
        int n = 0;
        for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
            for (int x = img.width() / 4; x < img.width() * 3 / 4; ++x) {
                const QColor c = img.pixelColor(x, y);
                r += c.redF(), g += c.greenF(), b += c.blueF(), ++n;
            }
        return QColor::fromRgbF(float(r / n), float(g / n), float(b / n));
    };
    // A null title means that only the contrast is checked for that state, not the wording.
    const struct { int status; const char *title; } states[] = {
        {Song::Uploaded, "比一比"}, {Song::Paused, nullptr}, {Song::Mixed, "分享"}};
    for (const auto &s : states) {
        SCOPED_TRACE(s.status);
        auto song = songs(1).front();
        song->setM_status(s.status);
        SongRichImageCell cell(QStringLiteral("SongRichImageCell"));
        cell.cellForSong(song.get());
        KTableViewButton *button = cell.shareButton();
        ASSERT_FALSE(button->isHidden());
        if (s.title)
            EXPECT_EQ(button->titleForState(ui::ControlStateNormal), QString::fromUtf8(s.title));
        const QImage picture = button->backgroundImageForState(ui::ControlStateNormal).qimage();
        // A button without a picture would leave nothing to measure, so it stops the test before
        // the mean is taken.
        ASSERT_FALSE(picture.isNull());
        const double a = luminance(button->titleColorForState(ui::ControlStateNormal)), b = luminance(inside(picture));
        // The lighter of the two goes on top, so the ratio is at least 1 whichever it is. White on
        // an inside of luminance 0.30 gives 1.05 / 0.35 = 3, which passes; on one of 0.95 it gives
        // 1.05 and fails.
        const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        EXPECT_GE(contrast, 2.5);
    }
}
