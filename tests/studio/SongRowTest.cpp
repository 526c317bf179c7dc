// The accompaniment row: its states, its download against the local server (badge, lyrics,
// file name, a cut-short transfer resumed with a byte range, a web page instead of a song) and
// what a tap does in and out of a live room.

#include "ActionSheet.h"
#include "Crypto.h"
#include "FakeDownloads.h"
#include "Dispatch.h"
#include "Files.h"
#include "ImageView.h"
#include "KSimpleProgressView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "ModelSession.h"
#include "NotificationCenter.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "SongDownload.h"
#include "SongFileDownloads.h"
#include "SongQueue.h"
#include "SongSelectCell.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"

#include <QDir>

#include <cmath>

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {
// Drives a single SongSelectCell through binding, tapping and downloading, and checks the title,
// files, requests and notifications that result. Tests that install FakeDownloads choose the
// download state by hand; the others let the row fetch from the server in StudioTestEnv and wait
// for its title to change. Notifications are recorded from SetUp on, so counts cover the whole
// test.
struct SongRow : ::testing::Test {
    StudioTestEnv env;
    QObject observer;
    // Kept in posting order across all three names; tests rely on that when they take first() or
    // last().
    QList<fnd::Notification> posted;
    void SetUp() override {
        for (const char *name : {"notif_set_badge", "notif_new_download", "notif_reqmic"})
            fnd::NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name),
                                                                 [this](const fnd::Notification &n) { posted << n; });
    }
    int countOf(const char *name) const {
        int n = 0;
        for (const auto &p : posted)
            n += p.name == QLatin1String(name) ? 1 : 0;
        return n;
    }
    // The controller and song are set before the row is returned, so a test can tap it at once.
    // The caller owns the row and may bind it to another song with cellForSong.
    std::unique_ptr<SongSelectCell> row(const std::shared_ptr<Song> &song) {
        auto cell = std::make_unique<SongSelectCell>(QStringLiteral("SongSelectCell"), QStringLiteral("SongSelectCell"));
        cell->setViewController(env.root());
        cell->cellForSong(song);
        return cell;
    }
    static QString title(SongSelectCell &c) { return c.diangeButton()->titleForState(ui::ControlStateNormal); }
    static bool waitForTitle(SongSelectCell &c, const QString &t) {
        // The button is hidden while the progress bar shows, so a title still set on a hidden
        // button must not end the wait.
        return waitUntil([&] { return !c.diangeButton()->isHidden() && title(c) == t; }, 20);
    }
};
}  // namespace

TEST_F(SongRow, StateFollowsTheDownloaderAndTheLiveRoom) {
    FakeDownloads fake;
    ScreenFactory::itemDownloads = [&fake] { return static_cast<ItemDownloads *>(&fake); };
    struct Case {
        bool local, paused, downloading;
        float progress;
        int living;
        bool invite;
        const char *shown;   // button title, or the bar's text when the button is hidden
    };
    // The percentage is cut, not rounded: 0.427 is 42.7 percent and reads 42. The last three rows
    // differ only in the living value, which alone changes the title of a local invite song.
    const Case cases[] = {
        {false, false, false, 0, 0, false, "点歌"},  {false, true, false, 0.3f, 0, false, "续传"},
        {false, false, true, 0.427f, 0, false, "下载中42%"},
        {true, false, false, 0, 0, false, "演唱"},  {true, false, false, 0, 0, true, "合唱"},
        {true, false, false, 0, 1, true, "排麦"},   {true, false, false, 0, 2, true, "演唱"},
    };
    // One row serves all cases, so anything a case fails to reset shows up in the next. The flags
    // are set before cellForSong because binding is what redraws the row.
    auto cell = row(env.accompaniment("1"));
    for (const Case &c : cases) {
        fake.local = c.local;
        fake.paused = c.paused;
        fake.downloading = c.downloading;
        fake.progress = c.progress;
        StudioTestEnv::setLiving(c.living);
        auto song = env.accompaniment("1");
        song->setIsInvite(c.invite);
        cell->cellForSong(song);   // the same row reused
        const bool bar = cell->diangeButton()->isHidden();
        EXPECT_EQ(bar ? cell->progressView()->label()->text() : title(*cell), QString::fromUtf8(c.shown)) << c.shown;
        EXPECT_EQ(bar, !cell->progressView()->isHidden());
        // The title reads on its button, pressed or not.
        for (const unsigned state : {unsigned(ui::ControlStateNormal), unsigned(ui::ControlStateHighlighted)}) {
            if (bar)
                break;
            const QImage ground = cell->diangeButton()->backgroundImageForState(state).qimage();
            ASSERT_FALSE(ground.isNull()) << c.shown;
            // The middle pixel stands for the ground behind the title. Lightness runs from 0 to 1,
            // so text at 1.0 on a ground of 0.6 passes with a gap of 0.4, while 0.75 would fail.
            const QColor under = ground.pixelColor(ground.width() / 2, ground.height() / 2);
            const QColor text = cell->diangeButton()->titleColorForState(state);
            EXPECT_GT(std::abs(text.lightnessF() - under.lightnessF()), 0.3) << c.shown << " in state " << state;
        }
    }
    // A tap while the transfer runs starts nothing more.
    fake.local = false;
    fake.downloading = true;
    cell->downLoadSongs();
    // The count has run since the fake was made, so zero also shows that binding the row in the
    // cases above started no download.
    EXPECT_EQ(fake.downloads, 0);
}

TEST_F(SongRow, PlayCountAndBadgeFollowTheSong) {
    auto song = env.accompaniment("1");
    song->setSingCount("12");
    song->setLyrcType("0");
    auto cell = row(song);
    EXPECT_FALSE(cell->fanchangNumberLabel()->isHidden());
    EXPECT_EQ(cell->fanchangNumberLabel()->text(), QStringLiteral("已有12首作品"));
    EXPECT_FALSE(cell->lyrcTypeImageView()->isHidden());
    // A long name stops at the button; a short one pulls the badge back next to it.
    auto longName = env.accompaniment("2", QStringLiteral("月亮代表我的心月亮代表我的心月亮代表我的心"));
    cell->cellForSong(longName);
    // The previous song showed both the count and the badge on this same row, so binding a song
    // without them has to hide them again.
    EXPECT_TRUE(cell->fanchangNumberLabel()->isHidden());
    EXPECT_TRUE(cell->lyrcTypeImageView()->isHidden());
    // The badge's frame is checked although it is hidden, since layout still places it; half a
    // unit allows for rounding.
    EXPECT_LE(cell->lyrcTypeImageView()->frame().right(), cell->diangeButton()->frame().x() + 0.5);
    cell->cellForSong(env.accompaniment("3", QStringLiteral("心")));
    EXPECT_NEAR(cell->lyrcTypeImageView()->frame().x() - cell->songNameLabel()->frame().right(), 2, 0.5);
    // Fails if the label keeps the width the long name gave it instead of shrinking to one
    // character.
    EXPECT_LT(cell->songNameLabel()->frame().width(), 40);
}

TEST_F(SongRow, TapDownloadsSongAndLyricsOnceThenSings) {
    auto song = env.accompaniment("123");
    auto cell = row(song);
    cell->downLoadSongs();
    cell->downLoadSongs();   // a second tap while loading is ignored
    // Checked without waiting: the queue entry and both notifications must be there by the time
    // the tap returns.
    EXPECT_EQ(SongQueue::shared().downloadQueue().size(), 1);
    ASSERT_EQ(countOf("notif_set_badge"), 1);
    // Reading first() also fixes the order: the badge notice goes out before the one for the new
    // download.
    EXPECT_EQ(posted.first().userInfo.QVMStringForKey("badge"), "1");
    EXPECT_EQ(posted.first().userInfo.QVMStringForKey("index"), "20");
    ASSERT_EQ(countOf("notif_new_download"), 1);
    ASSERT_TRUE(waitForTitle(*cell, QStringLiteral("演唱")));
    // The file is named by the MD5 of the song's uid, not by its title or its address on the
    // server.
    const QString file = ModelSession::path(0, fnd::md5Hex(QStringLiteral("123")) + ".mp3");
    EXPECT_EQ(fnd::files::readAll(file), StudioTestEnv::fixtureSong());
    // The lyric is written to a temporary file beside it and renamed once whole: wait for the name.
    EXPECT_TRUE(waitUntil([] { return !QDir(ModelSession::path(1)).entryList({"*.lrcx", "*.lrc"}, QDir::Files).isEmpty(); }, 20));
    // Counts requests at the server, so it would catch a second transfer that the queue size alone
    // does not show.
    EXPECT_EQ(env.count("/static/banzou/123.mp3"), 1);

    // Downloaded: outside a live room the solo sheet, inside one the mic request and no sheet.
    cell->downLoadSongs();
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    EXPECT_EQ(ui::ActionSheet::visibleSheets().first()->tag(), 102);
    // Index 3 is cancel on the solo sheet. It has to be gone before the next tap, or the check for
    // no sheets would see this one.
    ui::ActionSheet::visibleSheets().first()->dismissWithClickedButtonIndex(3, false);
    StudioTestEnv::setLiving(1);
    cell->downLoadSongs();
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
    ASSERT_EQ(countOf("notif_reqmic"), 1);
    // Compares addresses: the notice must carry the very object held in the queue, not merely a
    // song with the same uid.
    EXPECT_EQ(posted.last().object, SongQueue::shared().downloadQueue().first().get());
}

TEST_F(SongRow, CutShortTransferResumesWithRange) {
    const QByteArray bytes = StudioTestEnv::fixtureSong();
    // The last argument makes the server stop after half the bytes, which leaves the transfer
    // broken with a known amount received.
    env.serveFile("/cut/song.mp3", bytes, bytes.size() / 2);
    auto song = env.accompaniment("77");
    song->setPath(env.url("/cut/song.mp3"));
    auto cell = row(song);
    cell->downLoadSongs();
    ASSERT_TRUE(waitForTitle(*cell, QStringLiteral("续传")));
    const QString target = SongFileDownloads::targetPath(*song);
    EXPECT_FALSE(fnd::files::exists(target));   // half a file is never the song
    // Received bytes wait under a separate partial name, so the target path exists only for a
    // complete song.
    EXPECT_EQ(fnd::files::size(SongDownload::partialPath(target)), bytes.size() / 2);
    EXPECT_TRUE(ScreenFactory::itemDownloads()->isPaused(*song));

    cell->downLoadSongs();   // resume: not listed again, no new lyric fetch
    ASSERT_TRUE(waitForTitle(*cell, QStringLiteral("演唱")));
    // Comparing every byte shows that the second part was joined at the right place, with no gap
    // or overlap.
    EXPECT_EQ(fnd::files::readAll(target), bytes);
    EXPECT_EQ(countOf("notif_new_download"), 1);
    EXPECT_EQ(SongQueue::shared().downloadQueue().size(), 1);
    const auto all = env.server().requests();
    ASSERT_GE(all.size(), 2);
    // The range starts at the number of bytes already held: with 500 of 1000 stored it is
    // "bytes=500-", and since offsets count from zero that is the next one needed. Taking last()
    // relies on no other request following the resume.
    EXPECT_EQ(all.last().header("Range"), QStringLiteral("bytes=%1-").arg(bytes.size() / 2));
}

TEST_F(SongRow, WebPageInsteadOfSongIsRefused) {
    env.server().setRaw("/html/song.mp3", 200, "<!DOCTYPE html><html><body>offline</body></html>", "text/html");
    auto song = env.accompaniment("78");
    song->setPath(env.url("/html/song.mp3"));
    song->setSize(0);   // unknown: the size check alone would take the page
    // This reply gives no size either, so asking the server leaves it unknown. With status 200 as
    // well, the refusal has to come from what was received.
    env.reply("content.common.banzou_detail", R"({"result": {"bzid": "78"}})");
    auto cell = row(song);
    cell->downLoadSongs();
    ASSERT_TRUE(waitForTitle(*cell, QStringLiteral("续传")));
    EXPECT_FALSE(ScreenFactory::itemDownloads()->hasLocalItem(*song));
}

TEST_F(SongRow, AReusedRowKeepsItsSongsStateWhenAnEarlierSongsSizeIsUnknown) {
    // Counts pauses instead of acting on them, which gives the test a definite event to wait for.
    struct Downloads : FakeDownloads {
        int pauses = 0;
        void pause(Song &) override { ++pauses; }
    } fake;
    ScreenFactory::itemDownloads = [&fake] { return static_cast<ItemDownloads *>(&fake); };
    auto first = env.accompaniment("78");
    first->setSize(0);   // unknown: the transfer is paused once the server cannot tell it either
    env.reply("content.common.banzou_detail", R"({"error":"down","code":500,"errmsg":"down"})");
    auto cell = row(first);
    cell->downLoadSongs();
    // Rebinding happens before the size lookup for the first song has been answered, so its
    // failure arrives while the row belongs to song 79.
    cell->cellForSong(env.accompaniment("79"));   // scrolled: the row now shows another song
    ASSERT_TRUE(waitUntil([&] { return fake.pauses == 1; }, 20));
    // Work queued for the row around the pause must have run before the title is read; otherwise
    // the checks could pass before a late update overwrote it.
    fnd::drainMainQueue();
    EXPECT_EQ(title(*cell), QStringLiteral("点歌"));
    EXPECT_FALSE(cell->diangeButton()->isHidden());
}

TEST_F(SongRow, ServerTypeNamesNoPath) {
    // An unusable type falls back to mp3, and an accepted one keeps its case, as MP4 shows. Used
    // as it came, "../../x" would put path separators into the file name and lead out of the song
    // folder.
    const struct {
        const char *type, *ext;
    } cases[] = {{"m4a", "m4a"}, {"", "mp3"}, {"../../x", "mp3"}, {"toolong", "mp3"}, {"mp3/", "mp3"}, {"MP4", "MP4"}};
    for (const auto &c : cases) {
        auto song = env.accompaniment("5");
        song->setType(QString::fromUtf8(c.type));
        EXPECT_EQ(song->extension(), QString::fromUtf8(c.ext)) << c.type;
        // Only the folders are compared, so the "a" is just a filler name that absolutePath()
        // drops.
        EXPECT_EQ(QFileInfo(SongFileDownloads::targetPath(*song)).absolutePath(), QFileInfo(ModelSession::path(0, "a")).absolutePath());
    }
}
