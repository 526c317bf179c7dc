// The sing-mode dispatcher and the sheets that reach it: every choice opens the recording
// screen in the right mode with the right song, the caller's song never changes.

#include "ActionSheet.h"
#include "DeviceInformation.h"
#include "FakeDownloads.h"
#include "Files.h"
#include "TestSupport.h"
#include "KBaseViewController.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "SongOperation.h"
#include "SongSelectCell.h"
#include "StudioTestEnv.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;

namespace {
// Runs SongOperation and the row's sheets in the window StudioTestEnv provides, with a fake
// downloader that reports the fixture song as already on disk. A test makes a song, triggers a
// choice, then reads through opened() what the pushed screen was given. Members are destroyed in
// reverse order, so fake must stay declared before env.
struct Dispatcher : ::testing::Test {
    FakeDownloads fake;   // outlives the rows the window holds
    StudioTestEnv env;
    void SetUp() override {
        fake.local = true;
        fake.file = sv::test::tempDir() + "/local.mp3";
        fnd::files::writeAtomically(fake.file, StudioTestEnv::fixtureSong());
        ScreenFactory::itemDownloads = [this] { return static_cast<ItemDownloads *>(&fake); };
    }
    // Rows deleted later must not reach the fake once it is gone.
    void TearDown() override {
        // deleteLater() only posts an event, so this runs the pending deletions now, while both
        // the fake and the factory hook that leads to it are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenFactory::resetForTests();
    }
    struct Opened {
        bool video = false;
        fnd::Value song;
    };
    // What the recording screen was handed (fails when it was not opened).
    static Opened opened() {
        KBaseViewController *s = StudioTestEnv::pushed();
        // EXPECT_TRUE records the failure but carries on, so the same test is repeated below to
        // avoid using a null screen. An ASSERT is no option in a function that returns a value.
        EXPECT_TRUE(s && s->screenClassName() == QLatin1String("RecordRoomViewControllerV5"));
        if (!s || s->screenClassName() != QLatin1String("RecordRoomViewControllerV5"))
            return {};
        return {s->screenSetup().boolForKey("isVideoRecord"), s->screenSetup().dictionaryForKey("song")};
    }
};
}  // namespace

TEST_F(Dispatcher, EachModeOpensTheRecordingScreen) {
    using Fn = void (*)(KBaseViewController *, Song *);
    // copy marks the modes that hand over a changed copy of the song; there invite is the flag
    // expected on that copy. singSongCombine, for example, must deliver is_invite false while the
    // caller's song still says true.
    const struct {
        Fn fn;
        bool video, copy, invite;
    } cases[] = {
        {SongOperation::singSongAlone, false, false, false},
        {SongOperation::singVideoSongAlone, true, false, false},
        {SongOperation::singSongInvite, false, true, true},
        {SongOperation::singSongCombine, false, true, false},
        {SongOperation::singVideoSongCombine, true, true, false},
    };
    for (const auto &c : cases) {
        auto song = env.accompaniment("123");
        song->setIsInvite(true);   // the caller's flag, which must stay
        song->setHash("orig");
        // lastPushed is static, so without this a mode that opened nothing would pass on the
        // screen left by the previous round.
        KBaseViewController::lastPushed = nullptr;
        c.fn(env.root(), song.get());
        const Opened o = opened();
        EXPECT_EQ(o.video, c.video);
        EXPECT_EQ(o.song.QVMStringForKey("uid"), "123");
        // For singSongInvite the copy and the original both say true, so only the hash check below
        // tells them apart.
        EXPECT_EQ(o.song.boolForKey("is_invite"), c.copy ? c.invite : true);
        EXPECT_EQ(o.song.QVMStringForKey("hash") != "orig", c.copy);
        EXPECT_EQ(o.song.QVMStringForKey("fileURL"), fake.file);
        EXPECT_TRUE(song->isInvite());
        EXPECT_EQ(song->hash(), "orig");
    }
}

TEST_F(Dispatcher, VideoRefusedOnSingleCore) {
    // The override is static and outlasts this call, hence the 0 at the end of the test; the audio
    // call before it still runs with one core.
    DeviceInformation::setCoreCountOverride(1);
    auto song = env.accompaniment("123");
    SongOperation::singVideoSongCombine(env.root(), song.get());
    EXPECT_EQ(StudioTestEnv::pushed(), nullptr);
    EXPECT_EQ(StudioTestEnv::toast(), QStringLiteral("该机型暂不支持视频演唱"));
    SongOperation::singSongAlone(env.root(), song.get());   // audio still opens
    EXPECT_FALSE(opened().video);
    DeviceInformation::setCoreCountOverride(0);
}

TEST_F(Dispatcher, SheetButtonsOfARow) {
    // A plain song offers video, audio, invite and cancel; an invite song has no invite button, so
    // cancel moves from 3 to 2. For invite songs copyInvite is false, because joining one sends a
    // copy with the flag cleared.
    const struct {
        bool invite;
        int button;
        bool opens, video, copyInvite;
    } cases[] = {
        {false, 0, true, true, false}, {false, 1, true, false, false}, {false, 2, true, false, true},
        {false, 3, false, false, false}, {true, 0, true, true, false}, {true, 1, true, false, false},
        {true, 2, false, false, false},
    };
    for (const auto &c : cases) {
        auto song = env.accompaniment("9");
        song->setIsInvite(c.invite);
        SongSelectCell cell(QStringLiteral("SongSimpleCell"), QStringLiteral("SongSimpleCell"));
        cell.setViewController(env.root());
        cell.cellForSong(song);
        KBaseViewController::lastPushed = nullptr;
        cell.downLoadSongs();   // local: the sheet of the song's kind
        const auto sheets = ui::ActionSheet::visibleSheets();
        // Holds only because each round dismisses its sheet; one left open would make this two.
        ASSERT_EQ(sheets.size(), 1);
        ui::ActionSheet *sheet = sheets.first();
        EXPECT_EQ(sheet->tag(), c.invite ? 101 : 102);
        EXPECT_EQ(sheet->buttonTitleAtIndex(c.invite ? 2 : 3), QStringLiteral("取消"));
        // The handler is called directly with the button under test. The dismissal after it uses
        // the cancel index whatever that button was, and just clears the sheet away.
        cell.clickedButtonAtIndex(sheet, c.button);
        sheet->dismissWithClickedButtonIndex(c.invite ? 2 : 3, false);
        if (!c.opens) {
            EXPECT_EQ(StudioTestEnv::pushed(), nullptr);
            continue;
        }
        const Opened o = opened();
        EXPECT_EQ(o.video, c.video);
        EXPECT_EQ(o.song.boolForKey("is_invite"), c.copyInvite);
        EXPECT_EQ(song->isInvite(), c.invite);
    }
}
