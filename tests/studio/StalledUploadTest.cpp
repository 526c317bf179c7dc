// A work uploaded while the server stops answering, as a person sees it in the works list: the
// unanswered block is sent again with the row reading 重试中 and no failure told, and the work
// ends shared without a tap; a stall longer than a person would wait is told once, and a work
// the server stored meanwhile shows as shared the next time its row is shown.

#include "ApiTestSupport.h"
#include "Files.h"
#include "HttpClient.h"
#include "KSimpleProgressView.h"
#include "KSongTableView.h"
#include "KTableViewButton.h"
#include "Label.h"
#include "ListOwner.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "Scheduler.h"
#include "ServerSilence.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "SongRichImageCell.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UploadBank.h"

#include <gtest/gtest.h>


using sv::test::StudioTestEnv;
using sv::test::waitUntil;

namespace {

const QString kBlockPath = QStringLiteral("/api/content/upload/upload2");

struct StalledUpload : ::testing::Test {
    StudioTestEnv env;
    ListOwner owner{env.root()};
    // Shared with the server's route, which may still answer while the environment stops it.
    std::shared_ptr<sv::dev::UploadBank> bankOwner =
        std::make_shared<sv::dev::UploadBank>(sv::test::tempDir() + QStringLiteral("/bank"));
    sv::dev::UploadBank &bank = *bankOwner;
    std::shared_ptr<ServerSilence> silenceOwner = std::make_shared<ServerSilence>();
    ServerSilence &silence = *silenceOwner;
    QStringList toasts;
    KSongTableView *works = nullptr;
    QObject observer;

    void SetUp() override {
        Song::setToastSink([this](const QString &t) { toasts << t; });
        bank.install(env.server());
        env.server().setRoute(QStringLiteral("POST"), kBlockPath,
                              [bank = bankOwner, silence = silenceOwner](const sv::dev::DevServer::Request &r) {
                                  silence->wait();
                                  return bank->answerBlock(r);
                              });
        works = new KSongTableView(QRectF(0, 0, 320, 460));
        works->setKdelegate(&owner);
        works->setType(4);
        env.root()->view()->addSubview(works);
        // The rows follow the upload progress, as the works list's owner makes them.
        SongQueue::shared().addUploadObserver(&observer, [this](const fnd::KeyChange &) { works->updateProgress(); });
    }
    void TearDown() override {
        SongQueue::shared().removeUploadObserver(&observer);
        Song::setToastSink(nullptr);
        silence.end();
    }

    std::shared_ptr<Song> work(qint64 size) {
        auto song = ModelFactory::make<Song>();
        song->setUid(QStringLiteral("123"));
        song->setName(QStringLiteral("月亮代表我的心"));
        QByteArray bytes(int(size), 'x');
        const QString file = ModelSession::path(4, QStringLiteral("stalled.m4a"));
        EXPECT_TRUE(fnd::files::writeAtomically(file, bytes));
        song->setFileURL(QUrl::fromLocalFile(file));
        SongQueue::shared().addUploadSong(song);
        works->reloadData();
        return song;
    }
    SongRichImageCell *row() const {
        ui::View::flushLayouts();
        return static_cast<SongRichImageCell *>(works->ui::TableView::cellForRowAtIndexPath(ui::IndexPath::make(0, 0)));
    }
    int blocksSent() { return int(sv::test::requestsTo(env.server(), kBlockPath).size()); }
    // The requests on the line end (answered, or still held by a silent server), then the clock
    // moves on by `seconds`.
    void letTheLineRun(double seconds) {
        waitUntil([] { return HttpClient::operationCountOnThisThread() == 0; }, 2);
        StudioTestEnv::advance(seconds);
    }
};

}  // namespace

TEST_F(StalledUpload, AShortStallIsRetriedInViewAndEndsSharedWithoutATap) {
    auto song = work(2 * 65536 + 100);
    song->upload(Session::sharedSession(), QStringLiteral("through a stall"));
    ASSERT_TRUE(waitUntil([&] { return blocksSent() == 1; }));

    // The server stays silent past the block's time-out: the row says the block is sent again.
    for (int i = 0; i < 30 && !song->isRetrying(); ++i)
        StudioTestEnv::advance(1.0);
    ASSERT_TRUE(song->isRetrying());
    EXPECT_GE(fnd::Scheduler::instance().now(), HttpClient::kDefaultTimeout) << "only past the block's time-out";
    EXPECT_TRUE(song->isLoading());
    EXPECT_FALSE(row()->progressView()->isHidden());
    EXPECT_EQ(row()->progressView()->label()->text(), QStringLiteral("重试中"));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(u',').toStdString();

    // Twenty seconds in, the server answers again.
    StudioTestEnv::advance(20 - fnd::Scheduler::instance().now());
    silence.end();
    for (int i = 0; i < 20 && !song->isUploaded(); ++i)
        letTheLineRun(Song::kStallRetryPause);
    ASSERT_TRUE(waitUntil([&] { return song->isUploaded() && !song->isInFlight(); }));
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(u',').toStdString();
    EXPECT_FALSE(song->isRetrying());
    EXPECT_EQ(bank.assembledFiles().size(), 1);
    EXPECT_FALSE(row()->sharedLabel()->isHidden());
    EXPECT_EQ(row()->sharedLabel()->text(), QStringLiteral("已分享"));
}

TEST_F(StalledUpload, AWorkTheServerStoredAfterTheAppGaveUpShowsSharedWhenItsRowIsShownAgain) {
    auto song = work(1000);
    song->upload(Session::sharedSession(), QStringLiteral("through a long stall"));
    ASSERT_TRUE(waitUntil([&] { return blocksSent() == 1; }));

    // Silent for longer than a person waits: the block is sent again meanwhile, and the failure
    // is told once, when the app gives up.
    bool retried = false;
    for (int i = 0; i < 200 && !song->isPaused(); ++i) {
        EXPECT_TRUE(toasts.isEmpty()) << "told " << i << " s into the stall";
        StudioTestEnv::advance(1.0);
        retried = retried || song->isRetrying();
    }
    ASSERT_TRUE(waitUntil([&] { return song->isPaused() && !song->isInFlight(); }));
    EXPECT_TRUE(retried) << "sent again while a person would wait";
    EXPECT_GE(fnd::Scheduler::instance().now(), Song::kStallPatience) << "given up only after a person's patience";
    EXPECT_EQ(toasts, QStringList{QStringLiteral("上传作品失败")});
    EXPECT_EQ(row()->shareButton()->titleForState(ui::ControlStateNormal), QStringLiteral("继续"));

    // The server wakes and stores the work from a block it held; nobody taps anything.
    silence.end();
    ASSERT_TRUE(waitUntil([&] { return bank.assembledFiles().size() == 1; }));
    works->reloadData();   // the list shown again
    for (int i = 0; i < 20 && !song->isUploaded(); ++i)
        letTheLineRun(0.1);
    ASSERT_TRUE(waitUntil([&] { return song->isUploaded() && !song->isInFlight(); }));
    EXPECT_EQ(row()->sharedLabel()->text(), QStringLiteral("已分享"));
    EXPECT_FALSE(row()->sharedLabel()->isHidden());
    EXPECT_EQ(bank.assembledFiles().size(), 1);
    EXPECT_EQ(toasts.size(), 1);
}
