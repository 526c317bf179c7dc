// The user's music folder as the song picker's library: which files are listed and how they are
// read, the walk off the main thread, and the picker screen: rows, the sing-mode sheet, the live
// room hand-over, and the accompaniment the recording screen and the engine get.

#include "AudioProcess.h"
#include "EngineSong.h"
#include "HostSong.h"
#include "BlankNotice.h"
#include "IpodMusicViewController.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "MusicFolderFixture.h"
#include "MusicLibrary.h"
#include "Paths.h"
#include "NotificationCenter.h"
#include "PlayerTestSupport.h"
#include "RecordRoomViewControllerV5.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "Song.h"
#include "SongSelectCell.h"
#include "StudioTestEnv.h"
#include "TableView.h"
#include "TestSupport.h"
#include "ActionSheet.h"
#include "DCMediaExporter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

using media::MusicLibrary;
using media::MusicLibraryItem;
using sv::test::MusicFolderFixture;
using sv::test::StudioTestEnv;

namespace {
std::map<std::string, MusicLibraryItem> byName(const std::vector<MusicLibraryItem> &items) {
    std::map<std::string, MusicLibraryItem> out;
    for (const auto &i : items)
        out[std::filesystem::path(i.path).filename().string()] = i;
    return out;
}
}  // namespace

// Only local, decodable audio is listed, once per real file, with its tags cleaned; text renamed
// to .mp3, empty files, FIFOs, hidden and dangling entries are skipped, link cycles end.
TEST(MusicLibraryTest, ListsDecodableAudioOncePerFile) {
    MusicFolderFixture f;
    const auto items = MusicLibrary::scan(f.root());
    const auto named = byName(items);
    ASSERT_EQ(items.size(), 6u) << [&] {
        std::string s;
        for (const auto &i : items)
            s += i.path + "\n";
        return s;
    }();
    struct Case {
        const char *file;
        QString title, artist;
        double seconds;
    };
    for (const Case &c : {Case{"a.mp3", QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"), 2},
                          Case{"b.m4a", QStringLiteral("Yesterday"), QStringLiteral("The Beatles"), 3},
                          Case{"c.flac", QStringLiteral("c"), QString(), 1},
                          Case{"d.mp3", QStringLiteral("Outside"), QStringLiteral("Someone"), 1},
                          Case{"e.mp3", QStringLiteral("Bad Tag Name"), QStringLiteral("Art ist"), 1}}) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(named.count(c.file), 1u);
        const MusicLibraryItem &i = named.at(c.file);
        EXPECT_EQ(i.title, c.title);
        EXPECT_EQ(i.artist, c.artist);
        EXPECT_NEAR(i.duration, c.seconds, 0.1);
        EXPECT_TRUE(i.assetURL.isLocalFile());
        EXPECT_TRUE(QFile::exists(i.assetURL.toLocalFile()));
    }
    // The folder outside, linked twice, is walked once.
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const auto &i) { return i.title == "Outside"; }), 1);
    // A name that is not UTF-8 is listed and reachable through its URL.
    const auto latin = named.find("caf\xe9.mp3");
    ASSERT_NE(latin, named.end());
    EXPECT_TRUE(MusicLibrary::readItem(latin->second.assetURL.toLocalFile().toStdString(), nullptr));
    for (const char *skipped : {"notes.mp3", "empty.m4a", "pipe.mp3", ".hidden.mp3", "dangling.mp3"})
        EXPECT_EQ(named.count(skipped), 0u) << skipped;
    // A folder that does not exist is an empty library.
    EXPECT_TRUE(MusicLibrary::scan(f.root() + "/missing").empty());
}

// The walk runs off the main thread: the first rows come before the end, every item comes once,
// and a query dropped mid-walk reports nothing more.
TEST(MusicLibraryTest, QueryDeliversEarlyRowsThenTheEnd) {
    MusicFolderFixture f;
    std::vector<MusicLibraryItem> got;
    std::vector<bool> calls;
    MusicLibrary library;
    library.query(f.root(), [&](std::vector<MusicLibraryItem> items, bool finished) {
        calls.push_back(finished);
        for (auto &i : items)
            got.push_back(std::move(i));
    });
    ASSERT_TRUE(sv::test::waitUntil([&] { return !calls.empty() && calls.back(); }, 60));
    EXPECT_GE(calls.size(), 2u);
    EXPECT_FALSE(calls.front());   // rows before the walk ended
    EXPECT_EQ(got.size(), 6u);
    EXPECT_FALSE(library.isRunning());

    int late = 0;
    {
        MusicLibrary dropped;
        dropped.query(f.root(), [&](std::vector<MusicLibraryItem>, bool) { ++late; });
    }
    sv::test::waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(late, 0);
}

// A file whose name is not text is reached through a link in the app's own folder. What a
// stranger planted in the temporary folder every user shares changes nothing: the links' folder
// there made first as a link to a folder of his, or that folder holding his own link at the
// link's name.
TEST(MusicLibraryTest, AnUnreadableNameIsLinkedInTheAppsOwnFolder) {
    MusicFolderFixture f;
    const std::string path = (QFile::encodeName(f.root()) + "/caf\xe9.mp3").toStdString();
    const QString linkName = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(path), QCryptographicHash::Sha1).toHex() + ".mp3");
    const QByteArray sharedBefore = qgetenv("TMPDIR");
    struct Planting {
        const char *name;
        bool asLink;   // the links' folder is a link to the stranger's folder, else a folder with his link in it
    };
    for (const Planting &p : {Planting{"the folder a link to his", true}, Planting{"his link at the link's name", false}}) {
        SCOPED_TRACE(p.name);
        const QString shared = sv::test::tempDir(), strangers = sv::test::tempDir();
        const QString planted = shared + "/sonvela-music-links";
        const QString strangersFile = f.root() + "/Album/b.m4a";
        if (p.asLink) {
            ASSERT_TRUE(QFile::link(strangers, planted));
        } else {
            ASSERT_TRUE(QDir().mkpath(planted));
            ASSERT_TRUE(QFile::link(strangersFile, planted + "/" + linkName));
        }
        qputenv("TMPDIR", shared.toLocal8Bit());
        MusicLibraryItem item;
        const bool read = MusicLibrary::readItem(path, &item);
        qputenv("TMPDIR", sharedBefore);
        ASSERT_TRUE(read);
        const QString link = item.assetURL.toLocalFile();
        EXPECT_TRUE(link.startsWith(fnd::paths::tmp() + "/")) << link.toStdString();
        EXPECT_EQ(std::filesystem::canonical(QFile::encodeName(link).toStdString()), std::filesystem::canonical(path));
        EXPECT_TRUE(QDir(strangers).isEmpty());
        if (!p.asLink) {
            EXPECT_EQ(QFileInfo(planted + "/" + linkName).symLinkTarget().toStdString(), strangersFile.toStdString());
        }
    }
    if (sharedBefore.isNull())
        qunsetenv("TMPDIR");
}

TEST(MusicLibraryTest, MusicFolderSetting) {
    qputenv("SV_MUSIC_DIR", "/tmp/some/music");
    EXPECT_EQ(MusicLibrary::musicDirectory(), "/tmp/some/music");
    qunsetenv("SV_MUSIC_DIR");
    EXPECT_FALSE(MusicLibrary::musicDirectory().isEmpty());
}

// The accompaniment made from a file: bzid "-1", its length in milliseconds (300000 when the
// file does not say), the file's URL; the engine takes it as a device-library item and plays it.
TEST(MusicLibraryTest, SongFromAFileIsSungByTheEngine) {
    MusicFolderFixture f(false);
    MusicLibraryItem item;
    ASSERT_TRUE(MusicLibrary::readItem((f.root() + "/Album/b.m4a").toStdString(), &item));
    for (auto [seconds, timeInfo] : std::vector<std::pair<double, QString>>{{3.0239, "3023"}, {0, "300000"}, {-1, "300000"}}) {
        MusicLibraryItem i = item;
        i.duration = seconds;
        EXPECT_EQ(IpodMusicViewController::songForItem(i)->timeInfo(), timeInfo);
    }
    const auto song = IpodMusicViewController::songForItem(item, true);
    EXPECT_EQ(song->bzid(), "-1");
    EXPECT_EQ(song->name(), "Yesterday");
    EXPECT_EQ(song->singer(), "The Beatles");
    EXPECT_TRUE(song->isInvite());
    EXPECT_EQ(song->ipodSongURL(), item.assetURL);

    const auto e = HostSong::engineSong(song.get());
    EXPECT_EQ(e->ipodSongURL, item.path);
    playertest::installFileDevice("", "", 8.0);
    AudioProcess p(44100);
    playertest::StatusLog log(&p);
    p.attachAudio(0, e);
    p.barrier();
    EXPECT_NEAR(p.getDuration(0), std::stod(e->timeInfo) / 1000, 0.01);
    p.play();
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_TRUE(playertest::waitUntil([&] { return p.currentTime() > 0.2; }, 20));
    p.stop();
    ASSERT_TRUE(log.waitFor(3));
}

struct PickerTest : ::testing::Test {
    MusicFolderFixture folder;
    StudioTestEnv env;
    IpodMusicViewController *screen = nullptr;

    void SetUp() override {
        qputenv("SV_MUSIC_DIR", QFile::encodeName(folder.root()));
        screen = new IpodMusicViewController;
        common::pushView(env.root(), screen);
        ASSERT_TRUE(sv::test::waitUntil([&] { return !screen->isLoading(); }, 60));
    }
    void TearDown() override { qunsetenv("SV_MUSIC_DIR"); }
    SongSelectCell *cell(int row) {
        return qobject_cast<SongSelectCell *>(screen->cellForRowAtIndexPath(screen->localMusicTableView(), ui::IndexPath::make(row, 0)));
    }
    void tapSing(int row) { cell(row)->diangeButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside); }
};

TEST_F(PickerTest, RowsShowTheFolderAndTheSheetOpensTheRecordingScreen) {
    ASSERT_EQ(screen->localMusicTableView()->numberOfRowsInSection(0), 6);
    EXPECT_EQ(common::activityIndicatorBox(screen), nullptr);
    ASSERT_TRUE(screen->blankNotice());
    EXPECT_TRUE(screen->blankNotice()->isHidden());
    int row = -1;
    for (int r = 0; r < 6; ++r)
        if (screen->mediaItems()[size_t(r)].title == "Yesterday")
            row = r;
    ASSERT_GE(row, 0);
    SongSelectCell *c = cell(row);
    EXPECT_EQ(c->songNameLabel()->text(), "Yesterday");
    EXPECT_EQ(c->fanchangNumberLabel()->text(), "The Beatles");
    EXPECT_TRUE(c->singerNameLabel()->isHidden());
    EXPECT_EQ(c->diangeButton()->titleForState(ui::ControlStateNormal), "演唱");
    EXPECT_LE(c->songNameLabel()->frame().width(), 230);
    EXPECT_EQ(screen->localMusicTableView()->rectForRowAtIndexPath(ui::IndexPath::make(0, 0)).height(), 61);
    ui::Screenshot::save(env.window(), sv::test::artifactDir() + "/music_folder_picker.png");

    // Cancel opens nothing; audio singing opens the recording screen on the file.
    tapSing(row);
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    ui::ActionSheet *sheet = ui::ActionSheet::visibleSheets().first();
    screen->clickedButtonAtIndex(sheet, 3);
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);
    screen->clickedButtonAtIndex(sheet, 1);
    auto *room = qobject_cast<RecordRoomViewControllerV5 *>(StudioTestEnv::pushed());
    ASSERT_NE(room, nullptr);
    EXPECT_FALSE(room->screenSetup().boolForKey("isVideoRecord"));
    room->view();
    ASSERT_TRUE(room->song());
    EXPECT_EQ(room->song()->bzid(), "-1");
    EXPECT_EQ(room->song()->ipodSongURL(), screen->mediaItems()[size_t(row)].assetURL);
    EXPECT_EQ(room->song()->timeInfo(), QString::number(qint64(screen->mediaItems()[size_t(row)].duration * 1000)));
}

TEST_F(PickerTest, InsideALiveRoomTheSongGoesToTheMic) {
    StudioTestEnv::setLiving(1);
    QString name, bzid;
    QObject owner;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("notif_reqmic"), [&](const fnd::Notification &n) {
        const auto *song = static_cast<const Song *>(n.object);
        name = song->name();
        bzid = const_cast<Song *>(song)->bzid();
    });
    tapSing(0);
    EXPECT_EQ(name, screen->mediaItems()[0].title);
    EXPECT_EQ(bzid, "-1");
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
}

namespace {

// An export of the chosen file: the copy lands in Documents/LocalMusic under a name made only of
// safe characters, and the recording screen opens on that copy.
TEST_F(PickerTest, AnExportedCopyIsSungFromDocuments) {
    ASSERT_GT(screen->mediaItems().size(), 0u);
    screen->selectMediaItem(0);
    const QString target = screen->getQueryString();
    EXPECT_TRUE(target.startsWith(IpodMusicViewController::getLocalMusicDirectory() + "/"));
    EXPECT_TRUE(target.endsWith(".caf"));
    EXPECT_FALSE(screen->checkFileIsExist());
    EXPECT_TRUE(QFileInfo(IpodMusicViewController::getLocalMusicDirectory()).isDir());

    auto exporter = std::make_unique<DCMediaExporter>(screen->mediaItems()[0].assetURL.toString().toStdString(),
                                                      target.toStdString(), nullptr);
    DCMediaExporter *started = exporter.get();
    screen->setMediaExporter(std::move(exporter));
    ASSERT_TRUE(started->startExporting());
    ASSERT_TRUE(sv::test::waitUntil([&] { return StudioTestEnv::pushed() != nullptr; }, 60));
    EXPECT_TRUE(screen->checkFileIsExist());
    auto *room = qobject_cast<RecordRoomViewControllerV5 *>(StudioTestEnv::pushed());
    ASSERT_NE(room, nullptr);
    room->view();
    ASSERT_TRUE(room->song());
    EXPECT_EQ(room->song()->fileURL().toLocalFile(), target);
    EXPECT_EQ(room->song()->name(), screen->mediaItems()[0].title);
}

TEST(MusicExportName, AnAddressCannotLeadTheCopyElsewhere) {
    // The query of a library address names the copy; what is not a letter, digit, '-' or '_'
    // is dropped, and an address without a usable query is named by its digest.
    const struct {
        const char *url;
        const char *name;
    } cases[] = {{"ipod-library://item/item.mp3?id=12345", "12345.caf"},
                 {"ipod-library://item/item.mp3?id=../../etc/passwd", "etcpasswd.caf"},
                 {"file:///music/a.mp3", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const QString path = IpodMusicViewController::exportPathFor(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(QFileInfo(path).absolutePath(), IpodMusicViewController::getLocalMusicDirectory());
        if (c.name)
            EXPECT_EQ(QFileInfo(path).fileName(), QString::fromLatin1(c.name));
        else
            EXPECT_EQ(QFileInfo(path).fileName().size(), 32 + 4);
    }
}

}  // namespace
