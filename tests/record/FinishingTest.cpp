// Finishing a take: naming the work, its cover and time text, the upload queue (once per uid),
// save and share with their refusals, and the share targets handed to the composer.

#include "RecordTestEnv.h"

#include "Button.h"
#include "Control.h"
#include "DareVizozu.h"
#include "EngineSong.h"
#include "Files.h"
#include "ImagePicker.h"
#include "KBaseViewController.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "RunProgram.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "TestPicture.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "WorkNaming.h"
#include "Window.h"
#include "iVelum.h"

#include <QImage>
#include <QUrl>

#include <sys/stat.h>

using namespace recordtest;
using Screen = RecordRoomViewControllerV5;

namespace {

// Makes a real AAC file of a 440 Hz tone, so that naming can read a true length from it. The
// path's extension picks the container, an existing file is overwritten, and the path comes back
// so the call can stand inside mixAt.
QString encode(const QString &path, double seconds) {
    sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                    QStringLiteral("sine=frequency=440:sample_rate=24000:duration=%1").arg(seconds),
                                    "-c:a", "aac", path});
    return path;
}

// A finished mix as naming expects it. The hash h1 decides the final file name, h1.mp4, and the
// uid is the one the tests pass as mixerUid. The file itself need not exist: the missing-mix check
// passes a path with nothing behind it.
std::shared_ptr<Song> mixAt(const QString &path) {
    auto w = ModelFactory::make<Song>();
    w->setUid(QStringLiteral("123/h1"));
    w->setHash(QStringLiteral("h1"));
    w->setFileURL(QUrl::fromLocalFile(path));
    return w;
}

}  // namespace

TEST_F(RecordScreenTest, RenameMovesTheMixNamesItAndQueuesItOnce) {
    Session *session = Session::sharedSession();
    const QString tmp = encode(session->getPath(4, "mixer_tmp.mp4"), 5);
    auto w = mixAt(tmp);
    WorkNaming::Input in;
    in.mixerUid = QStringLiteral("123/h1");
    in.wholeSeconds = 200;
    in.cover = QImage(64, 64, QImage::Format_RGB32);
    // A QImage made from a size alone has undefined pixels, so it is filled before being encoded
    // as the cover.
    in.cover.fill(Qt::red);
    ASSERT_EQ(WorkNaming::renameSong(w, in, session), WorkNaming::kNamed);
    const QString final = session->getPath(4, "h1.mp4");
    EXPECT_EQ(w->filePath(), final);
    EXPECT_FALSE(fnd::files::exists(tmp));
    EXPECT_EQ(w->uid(), "123/h1");
    // The first half is the length of the encoded file, 5 s; the second is wholeSeconds, 200 = 3 *
    // 60 + 20.
    EXPECT_EQ(w->timeInfo(), "00:05/03:20");
    ASSERT_EQ(w->album_imgPaths().size(), 1);
    // The cover's name is the whole file name plus .jpg, so the .mp4 stays in it.
    EXPECT_EQ(w->album_imgPaths().front(), session->getPath(4, "h1.mp4.jpg"));
    QImage cover;
    EXPECT_TRUE(cover.load(w->album_imgPaths().front(), "JPEG"));
    // Named again (share, then save): still one entry.
    ASSERT_EQ(WorkNaming::renameSong(w, in, session), WorkNaming::kNamed);
    // The second call starts with the song already at h1.mp4, so naming must also succeed when the
    // file is in its final place, and the queue must recognise the uid.
    EXPECT_EQ(SongQueue::shared().uploadQueue().size(), 1);
}

TEST_F(RecordScreenTest, BadMixesAndAFailedMoveNeverReachTheQueue) {
    Session *session = Session::sharedSession();
    struct Case {
        const char *name;
        QByteArray bytes;
        int expected;
    };
    // Both cases put a file on disk, even the one with no bytes. That separates a mix that is
    // there but unreadable, kBadMix, from one that is absent, kNoMix.
    const Case cases[] = {
        {"empty file", QByteArray(), WorkNaming::kBadMix},
        {"not audio", QByteArray(4096, 'x'), WorkNaming::kBadMix},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = session->getPath(4, "mixer_tmp.mp4");
        fnd::files::writeAtomically(path, c.bytes);
        EXPECT_EQ(WorkNaming::renameSong(mixAt(path), WorkNaming::Input(), session), c.expected);
    }
    EXPECT_EQ(WorkNaming::renameSong(mixAt(session->getPath(4, "gone.mp4")), WorkNaming::Input(), session), WorkNaming::kNoMix);

    // The final name cannot be taken (a folder stands there, as a full disk refuses it too): the
    // mix stays under its temporary name, unqueued.
    const QString tmp = encode(session->getPath(4, "mixer_tmp.mp4"), 2);
    // The folder has to carry the name built from mixAt's hash, and the child inside keeps it from
    // being replaced as an empty folder could be. The mix is a valid 2 s file, so the move is the
    // step that fails.
    fnd::files::createDirectories(session->getPath(4, "h1.mp4") + "/blocked");
    auto w = mixAt(tmp);
    EXPECT_EQ(WorkNaming::renameSong(w, WorkNaming::Input(), session), WorkNaming::kMoveFailed);
    EXPECT_EQ(w->filePath(), tmp);
    EXPECT_TRUE(fnd::files::exists(tmp));
    // The queue is shared by the whole test, so this one check covers all four refusals above.
    EXPECT_TRUE(SongQueue::shared().uploadQueue().isEmpty());
}

TEST_F(RecordScreenTest, SaveNamesQueuesToastsAndLetsTheOpenerPop) {
    open();
    recordAndFinish();
    // Read before saving, to show that the queued work keeps the uid the screen gave its mix.
    const QString uid = screen->m_mixerUid();
    ASSERT_FALSE(uid.isEmpty());
    screen->onButtonClick(screen->nib()->saveButton);
    EXPECT_TRUE(actionRan);
    EXPECT_EQ(lastToast(), "保存成功，可在“我的作品”中上传");
    ASSERT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    const auto work = SongQueue::shared().uploadQueue().front();
    EXPECT_EQ(work->uid(), uid);
    EXPECT_TRUE(work->filePath().endsWith("/mixers/" + work->hash() + ".mp4"));
    EXPECT_EQ(work->timeInfo(), "00:05/03:20");
    EXPECT_FALSE(work->isVideo());
}

TEST_F(RecordScreenTest, AMixWriteErrorRefusesSaveAndShare) {
    open();
    recordAndFinish();
    // Set only after the take has finished, so the preview is reached normally and the refusal
    // comes from save and share themselves.
    player->mixError = 28;   // no space left while writing the mix
    screen->onButtonClick(screen->nib()->saveButton);
    EXPECT_EQ(lastToast(), "录音写入失败，无法保存，请重新录制");
    EXPECT_FALSE(actionRan);
    auto *item = new ui::Control;
    // clickAction goes by the sender's tag, so a bare control can stand in for a menu item. Tag 5
    // is the own feed, which needs no installed client, leaving the write error as the reason for
    // the refusal.
    item->setTag(5);
    screen->clickAction(item);
    delete item;
    EXPECT_TRUE(SongQueue::shared().uploadQueue().isEmpty());
    // The opener and the recording screen; a pushed composer would make three.
    EXPECT_EQ(nav->viewControllers().size(), 2);
}

// Share targets: each menu item's snsChoise, the WeChat and QQ checks, and what is pushed.
TEST_F(RecordScreenTest, ShareItemsGiveTheirTargetsAndPushTheComposer) {
    struct Case {
        const char *name;
        // Also the item's index in the menu, which is how the loop below finds it.
        int tag;
        bool clientInstalled;
        int sns;              // -1: nothing pushed
        const char *toast;
    };
    // The moments value 65552 is 0x10000 + 0x10, the friends' value with one higher bit added. The
    // last three cases run with no client installed and still push, so those targets do not depend
    // on one.
    const Case cases[] = {
        {"WeChat friends", 0, true, 0x10, ""},
        {"WeChat moments", 1, true, 65552, ""},
        {"WeChat missing", 1, false, -1, "您还没有安装微信"},
        {"QQ", 2, true, 0x20, ""},
        {"QQ missing", 2, false, -1, "您还没有安装QQ"},
        {"Sina Weibo", 3, false, 0x08, ""},
        {"Tencent Weibo", 4, false, 0x04, ""},
        {"own feed", 5, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the stage the fixture has already set up. Each later one rebuilds
        // it, since the queue and the navigation stack would otherwise carry over and upset the
        // counts below.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        open();
        recordAndFinish();
        // Gives the same answer whichever client is asked about, and must be in place before the
        // item is clicked.
        RecordRoomViewControllerV5::isClientInstalled = [&c](const QString &) { return c.clientInstalled; };
        screen->onButtonClick(screen->nib()->shareButton);
        UIMenuBar *menu = screen->menuBar();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->items().size(), 6);
        EXPECT_EQ(menu->items()[1]->title(), "微信朋友圈");
        if (c.tag == 1 && c.clientInstalled)
            ui::Screenshot::save(screen->view()->window(), artifact("record_share_menu.png"));
        screen->clickAction(menu->items()[c.tag]->containView());
        step(0.6);
        if (c.sns < 0) {
            EXPECT_EQ(lastToast(), c.toast);
            EXPECT_EQ(nav->viewControllers().size(), 2);
        } else {
            ASSERT_EQ(nav->viewControllers().size(), 3);
            auto *composer = qobject_cast<KBaseViewController *>(nav->topViewController());
            ASSERT_NE(composer, nullptr);
            EXPECT_EQ(composer->screenClassName(), "PostMessageViewController");
            EXPECT_EQ(composer->screenSetup().value("uSong").integerForKey("sns_choise"), c.sns);
            EXPECT_EQ(screen->work()->snsChoise(), c.sns);
        }
        // Named and queued either way, once.
        EXPECT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    }
}

TEST_F(RecordScreenTest, ShareThenSaveLeavesTheWorkQueuedOnce) {
    open();
    recordAndFinish();
    auto *item = new ui::Control;
    item->setTag(5);
    screen->clickAction(item);
    delete item;
    ASSERT_EQ(nav->viewControllers().size(), 3);
    // Popped without animation, so the recording screen is back on top before save is pressed.
    nav->popViewControllerAnimated(false);
    screen->onButtonClick(screen->nib()->saveButton);
    EXPECT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    EXPECT_TRUE(actionRan);
}

TEST_F(RecordScreenTest, AnAnonymousSingerSharingGetsTheLoginScreen) {
    open(false, true);
    recordAndFinish();
    // The login screen comes from the share button itself, before a target is chosen, so no work
    // has been named or queued yet.
    screen->onButtonClick(screen->nib()->shareButton);
    auto *top = qobject_cast<KBaseViewController *>(nav->topViewController());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->screenClassName(), "LoginViewController");
    EXPECT_TRUE(SongQueue::shared().uploadQueue().isEmpty());
}

TEST_F(RecordScreenTest, ShareWithoutAMixPushesNothing) {
    open();
    // Long enough for the count-down to end. The take is never finished, so there is no mix when
    // the share item is clicked.
    step(3.0);
    auto *item = new ui::Control;
    item->setTag(5);
    screen->clickAction(item);
    delete item;
    EXPECT_EQ(nav->viewControllers().size(), 2);
    EXPECT_TRUE(SongQueue::shared().uploadQueue().isEmpty());
}

TEST_F(RecordScreenTest, APickedCoverIsWrittenBesideTheWork) {
    open();
    recordAndFinish();
    const QByteArray png = sv::test::pngOf(QColor(20, 120, 200), 300);
    ImagePicker picker;
    picker.setSourceType(ImagePicker::PhotoLibrary);
    // The picker's callback is called directly, with the edited picture as encoded PNG bytes
    // rather than a decoded image.
    screen->didFinishPickingMediaWithInfo(&picker, fnd::Value{{"mediaType", QString("public.image")}, {"editedImage", png}});
    EXPECT_FALSE(screen->albumImage().isNull());
    EXPECT_TRUE(screen->nib()->ablumView->isHidden());
    ui::Screenshot::save(screen->view(), artifact("record_preview_cover.png"));
    screen->onButtonClick(screen->nib()->saveButton);
    ASSERT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    const auto work = SongQueue::shared().uploadQueue().front();
    ASSERT_EQ(work->album_imgPaths().size(), 1);
    EXPECT_EQ(work->album_imgPaths().front(), work->filePath() + ".jpg");
    QImage cover;
    ASSERT_TRUE(cover.load(work->album_imgPaths().front(), "JPEG"));
    // JPEG is lossy, so the blue of 200 may come back up to 12 off. The pixel is the middle of the
    // 300-pixel picture, away from its edges.
    EXPECT_NEAR(cover.pixelColor(150, 150).blue(), 200, 12);
}
