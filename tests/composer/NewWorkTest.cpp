// A new work: the block upload is the post. When the composer leaves, what it shares after the
// upload, and that a refused or cancelled upload posts and shares nothing and stays queued.

#include "ComposerTestEnv.h"

#include "Button.h"
#include "Dispatch.h"
#include "Files.h"
#include "ModelFactory.h"
#include "PostMessageShareTargets.h"
#include "PostMessageView.h"
#include "PostMessageViewController.h"
#include "SNSScript.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "UploadBank.h"
#include "UploadSongProgressViewController.h"
#include "WeiBo.h"

#include <QUrl>

using namespace composertest;

namespace {

// A recorded work of about 40 KB, queued for upload with its share targets.
std::shared_ptr<Song> work(int snsChoise, bool video = false) {
    const QString path = Session::sharedSession()->getPath(4, QStringLiteral("w1.mp4"));
    QByteArray bytes(40000, '\0');
    // i * 131 alone repeats every 256 bytes, and a block of 16384 is a multiple of that, so two
    // blocks would look the same. i >> 7 is 128 higher in the second block, which flips the top
    // bit of its bytes and tells the two apart.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) ^ (i >> 7));
    fnd::files::writeAtomically(path, bytes);
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("123"));
    song->setName(QStringLiteral("海阔天空"));
    song->setSinger(QStringLiteral("Beyond"));
    song->setHash(QStringLiteral("w1"));
    song->setIsVideo(video);
    song->setFileURL(QUrl::fromLocalFile(path));
    song->setM_status(Song::Mixed);
    song->setSnsChoise(snsChoise);
    // The queue can be asked for the work by uid; the composer is expected to take this very
    // object and not a copy built from the dictionary.
    SongQueue::shared().addUploadSong(song);
    return song;
}

fnd::Value setupFor(const std::shared_ptr<Song> &song) {
    return fnd::Value{{"title", QString("上传歌曲")}, {"uSong", song->toDict()}, {"uSongUid", song->uid()}};
}

}  // namespace

TEST_F(ComposerTest, NewWorkWithSinaOnlyLeavesOneSecondAfterTheUploadStarts) {
    // Comes before the composer opens: a checked box without a token would turn the send into a
    // sign-in.
    authorise(3);
    sv::dev::UploadBank bank(sv::test::tempDir());
    // The 40000 bytes go up as three blocks of 16384, 16384 and 7232.
    bank.setBlockSize(16384);
    bank.install(*server);
    // The share choice is a bit per platform: 8 is 1 << 3, so box 3 is checked. The tests below
    // use 16 for platform 4 and 32 for platform 5.
    const auto song = work(8);
    open(setupFor(song));
    EXPECT_EQ(composer->uSong(), song);   // the queued work itself
    EXPECT_TRUE(composer->shareTargets()->isChecked(3));
    send();
    EXPECT_EQ(toasts.last(), "已加入上传队列");
    EXPECT_EQ(song->snsChoise(), 8);
    EXPECT_EQ(song->m_messageContent(), "快来听我唱的《海阔天空》吧！");
    EXPECT_TRUE(composer->shareTargets()->isSpinning(3));
    screenshot(QStringLiteral("composer_new_work_sending.png"));
    step(0.9);
    EXPECT_TRUE(onStack());
    step(0.2);
    EXPECT_FALSE(onStack());
    // The upload goes on without the composer and posts once.
    ASSERT_TRUE(waitFor([&] { return song->isUploaded(); }));
    EXPECT_EQ(bank.assembledFiles().size(), 1);
}

TEST_F(ComposerTest, NewVideoWithWeChatStaysWithThePanelAndSharesWhenTheUploadIsDone) {
    SNSScript::setInstalled(4, true);
    sv::dev::UploadBank bank(sv::test::tempDir());
    bank.setBlockSize(16384);
    bank.install(*server);
    // Bit 4 checks platform 4, and the 1 at bit 16 comes back as wxScene 1, the moments.
    const auto song = work(16 | (1 << 16), true);
    open(setupFor(song));
    EXPECT_TRUE(composer->shareTargets()->isChecked(4));
    EXPECT_EQ(composer->shareTargets()->wxScene(), 1);
    EXPECT_EQ(composer->contentLength(), 90);
    send();
    ASSERT_NE(composer->uploadPanel(), nullptr);
    EXPECT_EQ(composer->uploadPanel()->parentViewController(), composer);
    screenshot(QStringLiteral("composer_upload_panel.png"));
    // Longer than the second after which the Sina work leaves: with the panel up, the composer
    // waits for the upload to end.
    step(1.5);
    EXPECT_TRUE(onStack());
    ASSERT_TRUE(waitFor([&] { return !calls("sendToApp", 4).isEmpty(); }));
    const fnd::Value params = calls("sendToApp", 4).front().value("params");
    // Moments (scene 1), as a video (kind 4 in the scene's second byte).
    EXPECT_EQ(params.integerForKey("scene"), 1);
    const fnd::Value media = params.value("message").value("mediaObject");
    EXPECT_EQ(linkText(media.QVMStringForKey("videoLowBandUrl")), QStringLiteral("fcid=%1&type=weixin").arg(song->weibo()->fcid()));
    EXPECT_EQ(composer->outsideWeibo(), song->weibo());
    EXPECT_EQ(params.value("message").QVMStringForKey("title"), composer->outsideWeibo()->nickname() + " - " + composer->outsideWeibo()->song_name());
    // The title above was compared with the composer's own post; an empty name on both sides would
    // have passed.
    EXPECT_FALSE(composer->outsideWeibo()->nickname().isEmpty());
    step(1.1);
    EXPECT_FALSE(onStack());
    EXPECT_EQ(calls("sendToApp", 4).size(), 1);
}

TEST_F(ComposerTest, ARefusedUploadPostsNothingStaysQueuedAndGoesOnceOnRetry) {
    SNSScript::setInstalled(4, true);
    sv::dev::UploadBank bank(sv::test::tempDir());
    bank.setBlockSize(16384);
    bank.install(*server);
    // Set after install, so that it takes the place of the bank's own block route; the second
    // install further down puts that route back.
    server->setRoute("POST", "/api/content/upload/upload2", [](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.body = R"({"error":"disk full","code":"500"})";
        return r;
    });
    const auto song = work(16);
    open(setupFor(song));
    send();
    ASSERT_TRUE(waitFor([&] { return toasts.contains("发送失败"); }));
    // A share wrongly started by the failure could still be queued; running the queue brings it
    // out before the check.
    fnd::drainMainQueue();
    EXPECT_TRUE(calls("sendToApp", 4).isEmpty());
    EXPECT_EQ(composer->outsideWeibo(), nullptr);
    EXPECT_TRUE(song->isPaused());
    // The same object is still queued, so the next send picks the work up again instead of needing
    // a new one.
    EXPECT_EQ(SongQueue::shared().queuedUpload(song->uid()), song);
    EXPECT_TRUE(bank.assembledFiles().isEmpty());
    step(2);
    EXPECT_TRUE(onStack());

    // The server takes blocks again: the same work goes up once and is shared once.
    bank.install(*server);
    send();
    ASSERT_TRUE(waitFor([&] { return calls("sendToApp", 4).size() == 1; }));
    EXPECT_EQ(bank.assembledFiles().size(), 1);
    send();   // after the post: nothing goes up or out again
    fnd::drainMainQueue();
    EXPECT_EQ(bank.assembledFiles().size(), 1);
    EXPECT_EQ(calls("sendToApp", 4).size(), 1);
}

TEST_F(ComposerTest, ACancelledUploadSharesNothing) {
    SNSScript::setInstalled(5, true);
    sv::dev::UploadBank bank(sv::test::tempDir());
    // 40000 bytes in blocks of 8192 make five, each held back, so the upload is still under way
    // when the panel's button is tapped.
    bank.setBlockSize(8192);
    bank.setBlockDelayMs(200);
    bank.install(*server);
    const auto song = work(32);
    open(setupFor(song));
    EXPECT_TRUE(composer->shareTargets()->isChecked(5));
    send();
    ASSERT_NE(composer->uploadPanel(), nullptr);
    composer->uploadPanel()->buttonClicked();
    EXPECT_EQ(toasts.last(), "上传失败!");
    EXPECT_TRUE(song->isPaused());
    // The composer still returns the panel after the cancel, but it is detached from its parent.
    EXPECT_EQ(composer->uploadPanel()->parentViewController(), nullptr);
    step(1.1);
    EXPECT_TRUE(onStack());
    fnd::drainMainQueue();
    EXPECT_TRUE(calls("sendToApp", 5).isEmpty());
    EXPECT_TRUE(bank.assembledFiles().isEmpty());
}
