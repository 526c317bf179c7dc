// Works downloaded from the play list against the local server's state, as a person does it: the
// download button of a row, tapped once, saves the work (its size checked against what the
// server gives), the row then shows it as downloaded, also after a restart from the downloads
// tab; a work the server no longer has says the download failed.

#include "ApiTestSupport.h"
#include "Button.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "FileDownloadManager.h"
#include "Files.h"
#include "KNViewController.h"
#include "KSimpleProgressView.h"
#include "ModelFactory.h"
#include "ModelSession.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayListTableCell.h"
#include "PlayListTableView.h"
#include "PlayListViewController.h"
#include "PlayerTestEnv.h"
#include "RequestObj.h"
#include "Screenshot.h"
#include "Session.h"
#include "Song.h"
#include "SongContext.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using sv::test::waitUntil;

class WorkDownloadTest : public pt::PlayerTest {
protected:
    void SetUp() override {
        pt::PlayerTest::SetUp();
        iVelum::resetShared();
        server = sv::test::startApiServer();
        ASSERT_TRUE(server);
        ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/devserver")));
        ASSERT_FALSE(sv::test::signInThroughCaptcha(*server, QStringLiteral("singer"), sv::test::devPassword()).isEmpty());
    }
    void TearDown() override {
        delete nav;
        nav = nullptr;
        fnd::drainMainQueue();
        iVelum::resetShared();
        pt::PlayerTest::TearDown();
        sv::test::stopApiServer(server.get());
    }

    // The model's own request has ended (its context is the session's, shared with others).
    static bool idle(RequestObj &model) { return pt::requestEnded(model); }
    // The signed-in user's works as the zone lists them.
    std::vector<std::shared_ptr<WeiBo>> myWorks() {
        auto list = ModelFactory::make<WeiBoList>();
        list->allocContext(Session::sharedSession());
        list->setType(1);
        list->setUser_id(QStringLiteral("42"));
        list->refresh();
        EXPECT_TRUE(idle(*list));
        std::vector<std::shared_ptr<WeiBo>> works;
        for (const auto &w : list->weiboList())
            if (w->hasSong())
                works.push_back(w);
        return works;
    }
    PlayListViewController *open() {
        delete nav;
        screen = new PlayListViewController;
        nav = new KNViewController(screen);
        window->setRootViewController(nav);
        ui::View::flushLayouts();
        return screen;
    }
    // The row on screen.
    static PlayListTableCell *row(PlayListTableView *t, int r) {
        ui::View::flushLayouts();
        return static_cast<PlayListTableCell *>(t->ui::TableView::cellForRowAtIndexPath(ui::IndexPath::make(r, 0)));
    }
    static QString toast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }
    // The bytes the server serves for the work of `item` (empty when it serves nothing).
    QByteArray served(const PlayItem &item) {
        const std::shared_ptr<WeiBo> work = PlayItems::weibo(item);
        if (!work)
            return {};
        QNetworkAccessManager net;
        QNetworkReply *reply = net.get(QNetworkRequest(
            QUrl(server->baseUrl() + QStringLiteral("/api/content/url/song?type=bzurl&fcid=") + work->fcid())));
        const bool done = waitUntil([&] { return reply->isFinished(); }, 20);
        const QByteArray body = done && reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }
    static QByteArray contents(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int songFetches() const { return int(sv::test::requestsTo(*server, QStringLiteral("/api/content/url/song")).size()); }

    std::unique_ptr<sv::dev::DevServer> server;
    uitest::ShownWindow window;
    PlayListViewController *screen = nullptr;
    KNViewController *nav = nullptr;
};

TEST_F(WorkDownloadTest, AWorkDownloadsOnTheFirstTapAndStaysDownloaded) {
    // A work of this run (the server keeps it as AAC, "m4a") beside a seeded one.
    const QString recording = ModelSession::path(4, QStringLiteral("take.m4a"));
    QDir().mkpath(QFileInfo(recording).path());
    ASSERT_TRUE(QFile::copy(pt::mediaFixture("tone.m4a"), recording));
    auto song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("123"));
    song->setName(QStringLiteral("月亮代表我的心"));
    song->setFileURL(QUrl::fromLocalFile(recording));
    song->allocContext(Session::sharedSession());
    song->upload(Session::sharedSession(), QStringLiteral("新作品"));
    ASSERT_TRUE(idle(*song));
    ASSERT_TRUE(song->weibo()) << song->error().description().toStdString();
    const QString uploaded = song->weibo()->tid();

    QList<PlayItem> items;
    PlayItem probe;   // a third work, downloaded only after the restart
    for (const auto &w : myWorks()) {
        if (w->tid() == uploaded || w->fcid() == QLatin1String("502"))
            items << PlayItems::fromWeiBo(w);
        else if (!probe)
            probe = PlayItems::fromWeiBo(w);
    }
    ASSERT_EQ(items.size(), 2);
    ASSERT_TRUE(probe);
    PlayList::defaultPlayList()->replaceByList(0, items);
    open();
    FileDownloadManager *m = FileDownloadManager::sharedManager();
    PlayListTableView *online = screen->tempListTableView();
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        PlayListTableCell *cell = row(online, r);
        ASSERT_TRUE(cell);
        ASSERT_EQ(cell->downloadBtn()->currentTitle(), "下载");
        uitest::tapView(cell->downloadBtn());
        ASSERT_TRUE(waitUntil([&] { return m->hasLocalItem(items[r]) || toast() == "下载失败，请重试！" || m->isPaused(items[r]); }, 20));
        EXPECT_TRUE(m->hasLocalItem(items[r])) << toast().toStdString();
        EXPECT_FALSE(cell->downloadBtn()->isHidden());
        EXPECT_FALSE(cell->downloadBtn()->isEnabled());
        EXPECT_EQ(cell->downloadBtn()->currentTitle(), "已下载");
        EXPECT_TRUE(cell->simpleProgress()->isHidden());
    }
    EXPECT_TRUE(toast().isEmpty()) << toast().toStdString();
    // The saved files are what the server serves for each work, under the type it gave.
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const QString saved = m->urlForItem(items[r]).toLocalFile();
        EXPECT_EQ(QFileInfo(saved).suffix(), items[r]->playUid() == uploaded ? "m4a" : "mp3");
        const QByteArray bytes = served(items[r]);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_TRUE(contents(saved) == bytes) << QFileInfo(saved).size() << " bytes saved, " << bytes.size() << " served";
    }
    ui::Screenshot::save(window.window, pt::artifact("playlist_downloaded.png"));

    // After a restart the downloads tab reads its rows back from the saved list (which keeps no
    // media type): both show as downloaded, a tap on their buttons changes nothing, and
    // nothing is fetched again. The play list now holds a work not downloaded yet.
    delete nav;
    nav = nullptr;
    PlayList::resetForTests();
    FileDownloadManager::sharedManager()->resetForTests();
    PlayList::defaultPlayList()->replaceByList(0, {probe});
    open();
    screen->HatRefreshHeadButtonClicked(screen->hatView(), PlayListViewController::kDownloadsTab);
    ui::View::flushLayouts();
    PlayListTableView *local = screen->localListTableView();
    ASSERT_EQ(local->numberOfRowsInSection(local, 0), 2);
    const int fetches = songFetches();
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        PlayListTableCell *cell = row(local, r);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->downloadBtn()->isEnabled());
        EXPECT_EQ(cell->downloadBtn()->currentTitle(), "已下载");
        uitest::tapView(cell->downloadBtn());
        fnd::drainMainQueue();
        EXPECT_FALSE(cell->downloadBtn()->isHidden());
        EXPECT_EQ(cell->downloadBtn()->currentTitle(), "已下载");
        EXPECT_TRUE(cell->simpleProgress()->isHidden());
    }
    EXPECT_EQ(m->operationCount(), 0);
    ui::Screenshot::save(window.window, pt::artifact("playlist_downloads_tab.png"));

    // The work not downloaded yet, tapped after them, goes through the same steps as a fetch of
    // theirs would: once it is saved, its fetch is the only one the server got.
    screen->HatRefreshHeadButtonClicked(screen->hatView(), PlayListViewController::kOnlineTab);
    ui::View::flushLayouts();
    PlayListTableCell *probeRow = row(screen->tempListTableView(), 0);
    ASSERT_TRUE(probeRow);
    ASSERT_TRUE(probeRow->downloadBtn()->isEnabled());
    uitest::tapView(probeRow->downloadBtn());
    ASSERT_TRUE(waitUntil([&] { return m->hasLocalItem(probe) || toast() == "下载失败，请重试！"; }, 20)) << toast().toStdString();
    ASSERT_TRUE(m->hasLocalItem(probe)) << toast().toStdString();
    const auto asked = sv::test::requestsTo(*server, QStringLiteral("/api/content/url/song"));
    ASSERT_EQ(int(asked.size()), fetches + 1);
    EXPECT_EQ(asked.last().queryValue(QStringLiteral("fcid")), PlayItems::weibo(probe)->fcid());
}

TEST_F(WorkDownloadTest, AWorkTheServerNoLongerHasSaysTheDownloadFailed) {
    std::shared_ptr<WeiBo> work;
    for (const auto &w : myWorks())
        if (w->fcid() == QLatin1String("501"))
            work = w;
    ASSERT_TRUE(work);
    const PlayItem item = PlayItems::fromWeiBo(work);
    PlayList::defaultPlayList()->replaceByList(0, {item});
    open();
    // Deleted elsewhere (another device) while the list still shows it.
    auto gone = ModelFactory::make<WeiBo>();
    gone->setTid(work->tid());
    gone->allocContext(Session::sharedSession());
    gone->doAPI(QStringLiteral("content.weibo.del"));
    ASSERT_TRUE(idle(*gone));

    PlayListTableCell *cell = row(screen->tempListTableView(), 0);
    ASSERT_TRUE(cell);
    uitest::tapView(cell->downloadBtn());
    ASSERT_TRUE(waitUntil([&] { fnd::drainMainQueue(); return !toast().isEmpty(); }, 20));
    EXPECT_EQ(toast(), "下载失败，请重试！");
    EXPECT_FALSE(FileDownloadManager::sharedManager()->hasLocalItem(item));
    EXPECT_FALSE(cell->downloadBtn()->isHidden());
    EXPECT_TRUE(cell->downloadBtn()->isEnabled());
    EXPECT_EQ(cell->downloadBtn()->currentTitle(), "续传");
    EXPECT_TRUE(cell->simpleProgress()->isHidden());

    // 续传 resumes the same download: the downloads badge counts the work once.
    EXPECT_EQ(screen->badge(), 1);
    iVelum::resetShared();
    uitest::tapView(cell->downloadBtn());
    EXPECT_EQ(screen->badge(), 1);
    ASSERT_TRUE(waitUntil([&] { fnd::drainMainQueue(); return !toast().isEmpty(); }, 20));
    EXPECT_EQ(cell->downloadBtn()->currentTitle(), "续传");
}

}  // namespace
