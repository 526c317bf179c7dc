// What the screen does with bad input: an accompaniment it cannot play, a word-timed lyric that is
// missing or damaged (the whole-page lyric stands in), and the sound card failing mid-take.

#include "RecordTestEnv.h"

#include "RecordTakeStates.h"

#include "Button.h"
#include "DareVizozu.h"
#include "Files.h"
#include "LyricScrollView.h"
#include "NavigationController.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "TestSupport.h"
#include "Window.h"
#include "iVelum.h"
#include "wholePageLyricView.h"

#include <QUrl>

using namespace recordtest;

TEST_F(RecordScreenTest, AnAccompanimentThatCannotBePlayedIsRefusedWithoutRecording) {
    struct Case {
        const char *name;
        QByteArray bytes;   // null: no file at all
    };
    const Case cases[] = {
        {"missing", QByteArray()},
        {"empty", QByteArray("")},
        {"not audio", QByteArray(20000, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        song = accompaniment();
        const QString path = Session::sharedSession()->getPath(0, QStringLiteral("bad.mp3"));
        if (!c.bytes.isNull())
            fnd::files::writeAtomically(path, c.bytes);
        song->setFileURL(QUrl::fromLocalFile(path));
        open();
        EXPECT_EQ(lastToast(), "伴奏文件无法播放，请重新下载");
        step(5);
        EXPECT_EQ(nav->viewControllers().size(), 1);
        EXPECT_EQ(player->count("record"), 0);
    }
}

TEST_F(RecordScreenTest, AMissingOrDamagedLyricFallsBackToTheWholePageLyric) {
    struct Case {
        const char *name;
        int status;   // 404: missing
        QByteArray body;
    };
    const Case cases[] = {
        {"missing", 404, QByteArray("{}")},
        {"damaged", 200, QByteArray("\x01\x02 not a lyric \xff\xfe")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        server->setRaw(QStringLiteral("/lyrics/123.lrcx"), c.status, c.body, "text/plain");
        song = accompaniment();
        song->setLyrcPath(server->baseUrl() + QStringLiteral("/lyrics/123.lrcx"));
        open();
        LyricScrollView *lyric = screen->nib()->m_lyricView;
        ASSERT_TRUE(sv::test::waitUntil([&] { return lyric->lyricStatus() == 5 || lyric->lyricStatus() == 4; }, 20));
        EXPECT_EQ(lyric->lyricStatus(), 5);   // the plain text was found
        ASSERT_NE(screen->lyricWeb(), nullptr);
        EXPECT_FALSE(screen->lyricWeb()->isHidden());
        EXPECT_EQ(lyric->gestureRecognizers().size(), 1);   // a tap swaps the two
        // Recording is not held up by the lyric.
        step(3);
        EXPECT_EQ(player->count("record"), 1);
    }
}

TEST_F(RecordScreenTest, TheSoundCardFailingMidTakeIsSaidAndTheTakeSoFarKept) {
    open();
    step(3);
    announce(PlayerProtocol::kRecording);
    writeMix(3);
    player->error = PlayerProtocol::kErrorDevice;
    player->status_ = PlayerProtocol::kRecording;
    announce(PlayerProtocol::kEnded);
    EXPECT_EQ(lastToast(), "声卡出现故障，录音已停止");
    EXPECT_EQ(screen->m_status(), RecordRoomViewControllerV5::kPreview);
    screen->onButtonClick(screen->nib()->saveButton);
    EXPECT_TRUE(actionRan);   // what was sung before the failure is a work
}

// Another word already up when the device fails keeps its place: only the device's own word is
// moved clear of the lyrics.
TEST_F(RecordScreenTest, AWordAlreadyUpWhenTheDeviceFailsKeepsItsPlace) {
    open();
    step(3);
    iVelum::makeText(QStringLiteral("网络连接不太稳定"))->show();
    ui::View *other = iVelum::shared()->view();
    ASSERT_NE(other, nullptr);
    const QPointF before = other->center();
    player->deviceError = "no output device";
    announce(PlayerProtocol::kRecording);
    EXPECT_EQ(other->center(), before);
}

// A sound device that cannot open is said in Chinese alone, its reason in words a singer reads.
TEST_F(RecordScreenTest, ASoundDeviceThatCannotOpenIsSaidInChinese) {
    open();
    step(3);
    player->deviceError = "no output device";
    announce(PlayerProtocol::kRecording);
    EXPECT_EQ(lastToast(), "无法打开声卡：没有找到扬声器或耳机");
    {
        // The toast leaves the lyrics and their count-down dots in sight, and stays in the window.
        ui::View *box = iVelum::shared()->view();
        ASSERT_TRUE(box && box->window());
        ui::View *lyrics = screen->nib()->m_lyricView;
        const QRectF toastShown = box->convertRectToView(box->bounds(), nullptr);
        EXPECT_FALSE(toastShown.intersects(lyrics->convertRectToView(lyrics->bounds(), nullptr))) << "the toast covers the lyrics";
        EXPECT_TRUE(box->window()->bounds().contains(toastShown));
        ui::Screenshot::save(box->window(), artifact("record_device_toast.png"));
    }
    const struct { const char *reason, *said; } cases[] = {
        {"no input device", "无法打开声卡：没有找到麦克风"},
        {"the sound server went away: Connection refused", "无法打开声卡：连接不上系统的声音服务"},
        {"Device unavailable", "无法打开声卡：声音设备不可用"},
        {"", "声卡出现故障，录音已停止"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordTakeStates::deviceErrorText(c.reason), QString::fromUtf8(c.said)) << c.reason;
}
