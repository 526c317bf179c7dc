// The cached URL image view against the local server: cache hits, crops, failures, disk cache.
#include "DevServer.h"
#include "ApiState.h"
#include "ApiTestSupport.h"
#include "BackgroundQueues.h"
#include "Crypto.h"
#include "Dispatch.h"
#include "ImageCache.h"
#include "ImageManager.h"
#include "MyUIImageView.h"
#include "Scheduler.h"
#include "SignInArea.h"
#include "TestSupport.h"
#include "UIAsyncImageView.h"
#include "WidgetTestSupport.h"
#include "Window.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

class AsyncImageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ImageCache::sharedImageCache().clearMemory();
        ImageCache::sharedImageCache().clearDisk();
        ASSERT_TRUE(server.start(0));
    }
    QString url(const QString &path) const { return server.baseUrl() + path; }
    wt::InstantAnimations instant;
    sv::dev::DevServer server;
};

TEST_F(AsyncImageViewTest, MemoryHitIsShownDuringTheCall) {
    const QString u = url("/hit.png");
    ImageCache::sharedImageCache().storeImage(ui::Image(wt::coordinateImage(40, 40)), {}, u, false);
    UIAsyncImageView v(QRectF(0, 0, 40, 40));
    int finished = 0;
    v.LoadImage(u, [&](const ui::Image &) { ++finished; }, nullptr);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(v.hasImage());
    EXPECT_FALSE(v.m_isStarted());
    EXPECT_EQ(v.image().size(), QSizeF(40, 40));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(UIAsyncImageView::isCachedForURL(u, false));
}

TEST_F(AsyncImageViewTest, CropsKeepTopBottomOrMiddle) {
    struct Case { QSize picture; int style; QPoint origin; } cases[] = {
        {{100, 200}, UIAsyncImageView::StyleCropTop, {0, 0}},
        {{100, 200}, UIAsyncImageView::StyleCropBottom, {0, 100}},
        {{100, 200}, UIAsyncImageView::StyleCropMiddle, {0, 50}},
        {{200, 100}, UIAsyncImageView::StyleCropTop, {50, 0}},
        {{200, 100}, UIAsyncImageView::StyleCropBottom, {50, 0}},
        {{200, 100}, UIAsyncImageView::StyleCropMiddle, {50, 0}},
        {{100, 100}, UIAsyncImageView::StyleCropMiddle, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height() << " style " << c.style);
        UIAsyncImageView v(QRectF(0, 0, 100, 100));
        v.setImageLoadStype(c.style);
        v.setImage(ui::Image(wt::coordinateImage(c.picture.width(), c.picture.height())));
        ASSERT_TRUE(v.hasImage());
        const QImage shown = v.image().qimage();
        EXPECT_EQ(shown.size(), QSize(100, 100));
        EXPECT_EQ(qRed(shown.pixel(0, 0)), c.origin.y());
        EXPECT_EQ(qGreen(shown.pixel(0, 0)), c.origin.x());
    }
}

TEST_F(AsyncImageViewTest, DownloadShowsPictureAndDiskCacheServesANewView) {
    const QString u = url("/pic.png");
    server.setRaw("/pic.png", 200, sv::test::pngOf(wt::coordinateImage(60, 60)), "image/png");
    UIAsyncImageView v(QRectF(0, 0, 60, 60));
    v.setImageLoadStype(UIAsyncImageView::StyleRounded);
    bool done = false;
    v.LoadImage(u, [&](const ui::Image &) { done = true; }, nullptr);
    EXPECT_TRUE(v.m_isStarted());
    ASSERT_TRUE(sv::test::waitUntil([&] { return done; }));
    EXPECT_TRUE(v.hasImage());
    EXPECT_FALSE(v.m_isStarted());
    wt::saveGallery(&v, "async_image_rounded");

    // The file is named by the digest of the URL, never by anything the server sent.
    ImageCache::sharedImageCache().waitForDisk();
    const QString path = ImageCache::sharedImageCache().cachePathForKey(u);
    EXPECT_TRUE(path.endsWith("/" + fnd::md5Hex(u)));
    EXPECT_TRUE(QFile::exists(path));

    ImageCache::sharedImageCache().clearMemory();
    server.clearRequests();
    UIAsyncImageView second(QRectF(0, 0, 60, 60));
    bool secondDone = false;
    second.LoadImage(u, [&](const ui::Image &) { secondDone = true; }, nullptr);
    ASSERT_TRUE(sv::test::waitUntil([&] { return secondDone; }));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(second.image().size(), QSizeF(60, 60));
}

// A reused view (a table row given another song) shows the picture of its latest address: what
// an earlier load still delivers, from the disk cache or from the network, is dropped.
TEST_F(AsyncImageViewTest, AReboundViewDropsTheLatePictureOfItsEarlierAddress) {
    auto solid = [](Qt::GlobalColor c) {
        QImage i(20, 20, QImage::Format_RGB32);
        i.fill(c);
        return i;
    };
    const QString onDisk = url("/earlier-disk.png"), onNet = url("/earlier-net.png"), latest = url("/latest.png");
    ImageCache &cache = ImageCache::sharedImageCache();
    cache.storeImage(ui::Image(solid(Qt::red)), sv::test::pngOf(solid(Qt::red)), onDisk, true);
    cache.waitForDisk();
    cache.clearMemory();
    server.setRaw("/earlier-net.png", 200, sv::test::pngOf(solid(Qt::green)), "image/png");
    for (const QString &earlier : {onDisk, onNet}) {
        SCOPED_TRACE(earlier.toStdString());
        cache.storeImage(ui::Image(solid(Qt::blue)), {}, latest, false);   // answered during the call
        UIAsyncImageView row(QRectF(0, 0, 20, 20));
        row.LoadImage(earlier);
        row.LoadImage(latest);
        ASSERT_TRUE(row.hasImage());
        // Another view loading the earlier address is answered after the row's earlier load.
        UIAsyncImageView probe(QRectF(0, 0, 20, 20));
        bool probed = false;
        probe.LoadImage(earlier, [&](const ui::Image &) { probed = true; }, nullptr);
        ASSERT_TRUE(sv::test::waitUntil([&] { return probed; }));
        EXPECT_EQ(row.url(), latest);
        EXPECT_EQ(row.image().qimage().pixelColor(5, 5), QColor(Qt::blue));
        EXPECT_EQ(row.m_pImageView()->image().qimage().pixelColor(5, 5), QColor(Qt::blue));
        cache.clearMemory();
    }
}

TEST_F(AsyncImageViewTest, BadAnswersKeepThePlaceholderAndCallTheFailure) {
    server.setRaw("/garbage.png", 200, QByteArray(5000, 'x'), "image/png");
    server.setRaw("/huge.png", 200, QByteArray(50 * 1024 * 1024, '\x89'), "image/png");
    struct Case { const char *path; int code; } cases[] = {
        {"/missing.png", ImageError::HttpStatus},
        {"/garbage.png", ImageError::NotAnImage},
        {"/huge.png", ImageError::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        UIAsyncImageView v(QRectF(0, 0, 50, 80));
        const ui::Image placeholder(wt::coordinateImage(10, 10));
        bool failed = false, finished = false;
        ImageError error;
        v.LoadImage(url(c.path), placeholder, [&](const ui::Image &) { finished = true; },
                    [&](const ImageError &e) { failed = true; error = e; });
        ASSERT_TRUE(sv::test::waitUntil([&] { return failed || finished; }, 20));
        EXPECT_TRUE(failed);
        EXPECT_FALSE(finished);
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(v.hasImage());
        EXPECT_FALSE(v.m_isStarted());
        EXPECT_EQ(v.m_pImageView()->image(), placeholder);
        EXPECT_FALSE(ImageCache::sharedImageCache().diskImageExistsForKey(url(c.path)));
    }
}

// A server sending too many files at once refuses more with 503 and a time to come back (as the
// local server does when a client's share of its file replies is taken): the picture is asked
// again then, not sooner (nor later than the ten seconds the client waits at most), and shows; a
// server that stays busy fails the picture after a few tries, not never.
TEST_F(AsyncImageViewTest, ABusyServerIsAskedAgainWhenItSaysAndAPictureThatStaysRefusedFails) {
    fnd::Scheduler &clock = fnd::Scheduler::instance();
    clock.useTestClock();
    clock.reset();
    const QByteArray png = sv::test::pngOf(wt::coordinateImage(30, 30));
    struct Case { const char *path; int busyAnswers; const char *retryAfter; double wait; bool shows; } cases[] = {
        {"/busy-twice.png", 2, "2", 2, true},
        {"/busy-always.png", 1000, "60", 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        auto asked = std::make_shared<std::atomic<int>>(0);
        server.setRoute(QStringLiteral("GET"), QString::fromLatin1(c.path),
                        [asked, png, busy = c.busyAnswers, retryAfter = QString::fromLatin1(c.retryAfter)](const sv::dev::DevServer::Request &) {
                            sv::dev::DevServer::Reply r;
                            if (asked->fetch_add(1) < busy) {
                                r.status = 503;
                                r.body = "busy";
                                r.headers.append({QStringLiteral("Retry-After"), retryAfter});
                            } else {
                                r.contentType = "image/png";
                                r.body = png;
                            }
                            return r;
                        });
        UIAsyncImageView v(QRectF(0, 0, 30, 30));
        bool failed = false, finished = false;
        ImageError error;
        const int idle = clock.pendingCount();
        v.LoadImage(url(QString::fromLatin1(c.path)), [&](const ui::Image &) { finished = true; },
                    [&](const ImageError &e) { failed = true; error = e; });
        // Each busy answer plans the next ask on the test clock, which stands still meanwhile:
        // nothing is asked until the wait has passed, and the picture is asked once it has.
        for (int busy = 1; busy <= std::min(c.busyAnswers, 4); ++busy) {
            ASSERT_TRUE(sv::test::waitUntil([&] { return asked->load() > busy || clock.pendingCount() > idle || failed; }))
                << "busy answer " << busy << " was never heard";
            ASSERT_EQ(asked->load(), busy) << "asked again at once";
            ASSERT_FALSE(failed) << "failed after " << busy << " busy answers";
            clock.advance(c.wait - 0.1);
            EXPECT_GT(clock.pendingCount(), idle) << "asked again before the " << c.wait << " s";
            clock.advance(0.2);
            ASSERT_TRUE(sv::test::waitUntil([&] { return asked->load() > busy; })) << "not asked again after " << c.wait << " s";
        }
        ASSERT_TRUE(sv::test::waitUntil([&] { return failed || finished; }));
        EXPECT_EQ(finished, c.shows);
        EXPECT_EQ(v.hasImage(), c.shows);
        if (!c.shows) {
            EXPECT_EQ(error.code, ImageError::HttpStatus);
            EXPECT_EQ(error.httpStatus, 503);
            EXPECT_EQ(asked->load(), 5);   // the first ask and four more
        } else {
            EXPECT_EQ(asked->load(), 3);
        }
    }
    clock.reset();
    clock.useRealClock();
}

// A signed-in app's pictures count among its account's downloads, not among strangers': while a
// stranger's readers hold every place strangers may have, the app's picture still comes. Its
// token goes in a header, never in the address, and only to the API host.
TEST(AsyncImageViewSignedInTest, ASignedInAppsPictureComesWhileAStrangerHoldsItsPlaces) {
    sv::test::resetApiState();
    std::unique_ptr<sv::dev::DevServer> server = sv::test::startApiServer();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/state")));
    server->state()->signIn().setRequired(true);
    const QString token = sv::test::signInThroughCaptcha(*server, QStringLiteral("singer"), sv::test::devPassword());
    ASSERT_FALSE(token.isEmpty());
    ImageCache::sharedImageCache().clearMemory();
    ImageCache::sharedImageCache().clearDisk();

    // Both are sent from their files: a file larger than the sockets hold, and a picture.
    const QString dir = sv::test::tempDir();
    QFile large(dir + QStringLiteral("/large.bin"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(64ll * 1024 * 1024));
    large.close();
    QFile cover(dir + QStringLiteral("/cover.png"));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly) && cover.write(sv::test::pngOf(wt::coordinateImage(30, 30))) > 0);
    cover.close();
    for (const auto &[route, file, type] : {std::tuple{QStringLiteral("/large.bin"), large.fileName(), QByteArray("application/octet-stream")},
                                            std::tuple{QStringLiteral("/cover.png"), cover.fileName(), QByteArray("image/png")}})
        server->setRoute(QStringLiteral("GET"), route, [file, type](const sv::dev::DevServer::Request &) {
            return sv::dev::DevServer::fileReplyAt(file, type).value_or(sv::dev::DevServer::Reply{});
        });

    // The stranger's readers take a little and then nothing more.
    QNetworkAccessManager stranger;
    std::vector<std::unique_ptr<QNetworkReply>> readers;
    for (int i = 0; i < sv::dev::DevServer::kFileStreamsPerStranger; ++i) {
        readers.emplace_back(stranger.get(QNetworkRequest(QUrl(server->baseUrl() + QStringLiteral("/large.bin")))));
        readers.back()->setReadBufferSize(4096);
    }
    ASSERT_TRUE(sv::test::waitUntil([&] {
        return std::all_of(readers.begin(), readers.end(), [](const auto &r) {
            return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        });
    }));
    std::unique_ptr<QNetworkReply> refused(stranger.get(QNetworkRequest(QUrl(server->baseUrl() + QStringLiteral("/cover.png")))));
    ASSERT_TRUE(sv::test::waitUntil([&] { return refused->isFinished(); }));
    EXPECT_EQ(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 503);

    server->clearRequests();
    UIAsyncImageView v(QRectF(0, 0, 30, 30));
    bool shown = false, failed = false;
    v.LoadImage(server->baseUrl() + QStringLiteral("/cover.png"), [&](const ui::Image &) { shown = true; },
                [&](const ImageError &) { failed = true; });
    ASSERT_TRUE(sv::test::waitUntil([&] { return shown || failed; }));
    EXPECT_TRUE(shown);
    const QList<sv::dev::DevServer::Request> asked = server->requests();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.front().header(QString::fromLatin1(sv::dev::DevServer::kDownloadTokenHeader)) == token);
    EXPECT_FALSE(asked.front().target.contains(token.toUtf8()));

    // Another host (the same server by another name) is never told the token.
    server->clearRequests();
    ImageManager::sharedManager()->downloadOnly(QStringLiteral("http://localhost:%1/cover.png").arg(server->port()), &v, [](const ui::Image &) {}, [](const ImageError &) {});
    ASSERT_TRUE(server->waitForRequests(1));
    EXPECT_TRUE(server->requests().front().header(QString::fromLatin1(sv::dev::DevServer::kDownloadTokenHeader)).isNull());
    ImageManager::sharedManager()->cancelAll(&v);
    readers.clear();
    refused.reset();
    sv::test::stopApiServer(server.get());
}

TEST_F(AsyncImageViewTest, EmptyUrlShowsPlaceholderAndCallsNoBlock) {
    UIAsyncImageView v(QRectF(0, 0, 50, 50));
    int calls = 0;
    v.LoadImage(QString(), [&](const ui::Image &) { ++calls; }, [&](const ImageError &) { ++calls; });
    sv::test::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(v.hasImage());
    EXPECT_FALSE(v.m_pImageView()->image().isNull());
}

TEST_F(AsyncImageViewTest, ClassLoadsAreCancelledTogether) {
    server.setRoute("GET", "/slow.png", [](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.body = sv::test::pngOf(wt::coordinateImage(8, 8));
        r.contentType = "image/png";
        r.delayMs = 400;
        return r;
    });
    int calls = 0;
    UIAsyncImageView::classLoadImage(url("/slow.png"), [&](const ui::Image &) { ++calls; },
                                     [&](const ImageError &) { ++calls; });
    UIAsyncImageView::cancel();
    sv::test::waitUntil([] { return false; }, 0.7);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ImageManager::sharedManager()->runningCount(), 0);
}

// Qt's warning when a reply is failed twice: aborted by us, then failed by its connection.
std::atomic<int> g_failedTwice{0};
void countFailedTwice(QtMsgType, const QMessageLogContext &, const QString &text) {
    if (text.contains(QLatin1String("must only be called once")))
        ++g_failedTwice;
}

TEST_F(AsyncImageViewTest, AHostThatRefusesFailsEachPictureOnceAndCancelsAbortNothingTwice) {
    g_failedTwice = 0;
    const QtMessageHandler old = qInstallMessageHandler(countFailedTwice);
    ImageManager *images = ImageManager::sharedManager();
    // A closed port: every request fails with a refused connection. Half of them are cancelled
    // as the answers come in, the way a screen cancels its pictures when it goes.
    constexpr int kCount = 60;
    std::vector<int> failures(kCount, 0);
    std::vector<ImageManager::Token> tokens;
    for (int i = 0; i < kCount; ++i)
        tokens.push_back(images->downloadOnly(QStringLiteral("http://127.0.0.1:9/p%1.png").arg(i), nullptr, [](const ui::Image &) {},
                                              [&failures, i](const ImageError &) { ++failures[i]; }));
    int cancelled = 0;
    sv::test::waitUntil([&] {
        for (int i = 1; i < kCount; i += 2)
            if (failures[i - 1] > 0 && tokens[i]) {
                images->cancel(tokens[i]);
                tokens[i] = 0;
                ++cancelled;
            }
        return images->runningCount() == 0;
    }, 20);
    qInstallMessageHandler(old);
    EXPECT_EQ(images->runningCount(), 0);
    EXPECT_EQ(g_failedTwice, 0);
    for (int i = 0; i < kCount; ++i)
        EXPECT_LE(failures[i], 1) << i;
    EXPECT_EQ(failures[0], 1);
}

TEST_F(AsyncImageViewTest, ClipRuleLooksAndHighlight) {
    UIAsyncImageView wide(QRectF(0, 0, 100, 50));
    const ui::Image square(wt::coordinateImage(80, 80));
    const ui::Image clipped = wide.getClipImage(square);
    EXPECT_EQ(clipped.size(), QSizeF(80, 40));
    EXPECT_EQ(qRed(clipped.qimage().pixel(0, 0)), 20);   // centred vertically
    UIAsyncImageView sq(QRectF(0, 0, 50, 50));
    EXPECT_EQ(sq.getClipImage(square), square);

    ui::Window window(QRectF(0, 0, 80, 80));
    window.setBackgroundColor(QColor(235, 235, 235));
    auto *portrait = new UIAsyncImageView(QRectF(10, 10, 60, 60));
    window.addSubview(portrait);
    portrait->setImageLoadStype(UIAsyncImageView::StylePortrait);
    EXPECT_EQ(portrait->m_pImageView()->frame(), QRectF(1, 1, 58, 58));
    EXPECT_EQ(portrait->layer()->borderWidth(), 2);
    EXPECT_EQ(portrait->layer()->cornerRadius(), 30);
    portrait->setImage(ui::Image(wt::coordinateImage(60, 60)));
    wt::saveGallery(&window, "async_image_portrait");

    UIAsyncImageView rounded(QRectF(0, 0, 60, 60));
    rounded.setNCorner(0);
    rounded.setImageLoadStype(UIAsyncImageView::StyleRounded);
    EXPECT_EQ(rounded.m_pImageView()->layer()->cornerRadius(), 6);

    // Highlight with no picture changes only the control state; with one it brightens.
    rounded.setHighlighted(true);
    EXPECT_TRUE(rounded.isHighlighted());
    rounded.setHighlighted(false);
    rounded.setImage(ui::Image(wt::coordinateImage(60, 60)));
    rounded.setHighlighted(true);
    EXPECT_GT(qBlue(rounded.m_pImageView()->image().qimage().pixel(5, 5)), 128);
    rounded.setHighlighted(false);
    EXPECT_EQ(rounded.m_pImageView()->image(), rounded.image());
}

TEST_F(AsyncImageViewTest, DirectBlurAndIndicatorModes) {
    server.setRaw("/a.png", 200, sv::test::pngOf(wt::coordinateImage(64, 64)), "image/png");
    const QImage original = wt::coordinateImage(64, 64);
    struct Case { int style; bool blurred; } cases[] = {
        {UIAsyncImageView::StyleDirect, false},
        {UIAsyncImageView::StyleBlur | UIAsyncImageView::StyleCropMiddle, true},
        {UIAsyncImageView::StyleIndicator, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        ImageCache::sharedImageCache().clearMemory();
        UIAsyncImageView v(QRectF(0, 0, 64, 64));
        v.setImageLoadStype(c.style);
        ui::Image got;
        v.LoadImage(url("/a.png"), [&](const ui::Image &img) { got = img; }, nullptr);
        ASSERT_TRUE(sv::test::waitUntil([&] { return !got.isNull(); }));
        EXPECT_TRUE(v.hasImage());
        EXPECT_EQ(v.m_pImageView()->viewWithTag(int(quintptr(v.m_pImageView())) + 1), nullptr);
        const bool same = got.qimage().convertToFormat(QImage::Format_RGB32) == original;
        EXPECT_EQ(same, !c.blurred);
    }
}

TEST_F(AsyncImageViewTest, IndicatorShowsWhileDownloading) {
    server.setRoute("GET", "/slow.png", [](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.body = sv::test::pngOf(wt::coordinateImage(8, 8));
        r.contentType = "image/png";
        r.delayMs = 300;
        return r;
    });
    UIAsyncImageView v(QRectF(0, 0, 64, 64));
    v.setImageLoadStype(UIAsyncImageView::StyleIndicator);
    bool done = false;
    v.LoadImage(url("/slow.png"), [&](const ui::Image &) { done = true; }, nullptr);
    const int tag = int(quintptr(v.m_pImageView())) + 1;
    EXPECT_TRUE(sv::test::waitUntil([&] { return v.m_pImageView()->viewWithTag(tag) != nullptr || done; }));
    EXPECT_FALSE(done);
    ASSERT_TRUE(sv::test::waitUntil([&] { return done; }));
    EXPECT_EQ(v.m_pImageView()->viewWithTag(tag), nullptr);
}

// A bundle picture drawn from its "@2x" file (Qt reads those with a pixel ratio of 2) fills its
// view when cropped to the view's shape, at the first size and after a resize: it once filled
// only the top-left quarter, as the home tab's room covers and the preview cover showed.
TEST_F(AsyncImageViewTest, ABundleCoverFillsItsViewAtEverySize) {
    const ui::Image picture = ui::Image::named(QStringLiteral("mainpage_default_room"));
    ASSERT_FALSE(picture.isPlaceholder());
    ASSERT_EQ(picture.scale(), 2.0);
    const ui::Image band = picture.cropped(QRectF(0, 0, picture.size().width(), picture.size().height() / 2));
    const QImage bandPixels = band.qimage();
    EXPECT_EQ(qAlpha(bandPixels.pixel(bandPixels.width() - 3, bandPixels.height() - 3)), 255);

    ui::View host(QRectF(0, 0, 320, 400));
    auto *cover = new UIAsyncImageView(QRectF(5, 5, 310, 160));
    host.addSubview(cover);
    cover->setImageLoadStype(UIAsyncImageView::StyleCropTop);
    cover->setImage(picture);
    for (const QSizeF size : {QSizeF(310, 160), QSizeF(152, 90), QSizeF(310, 300)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        cover->setFrame(QRectF(QPointF(5, 5), size));
        cover->setImage(picture);
        EXPECT_EQ(cover->m_pImageView()->presentationBounds().size(), size);
        const QImage shot = cover->snapshot(2).qimage();
        // Every corner of the view shows the picture's ground, not the empty view.
        for (const QPoint corner : {QPoint(2, 2), QPoint(shot.width() - 3, 2), QPoint(2, shot.height() - 3),
                                    QPoint(shot.width() - 3, shot.height() - 3)})
            EXPECT_EQ(qAlpha(shot.pixel(corner)), 255) << corner.x() << "," << corner.y();
    }
    wt::saveGallery(&host, QStringLiteral("async_bundle_cover"));
}

// A load given its own placeholder shows it from the start; a null one shows nothing (a level
// badge stays empty instead of showing the default face as a grey box), and after a failure too.
TEST_F(AsyncImageViewTest, ALoadsOwnPlaceholderShowsFromItsStart) {
    const ui::Image room = ui::Image::named(QStringLiteral("mainpage_default_room"));
    UIAsyncImageView badge(QRectF(0, 0, 28, 16));
    bool failed = false;
    badge.LoadImage(url("/no-such-level.png"), ui::Image(), {}, [&](const ImageError &) { failed = true; });
    EXPECT_TRUE(badge.m_pImageView()->image().isNull());
    ASSERT_TRUE(sv::test::waitUntil([&] { return failed; }));
    EXPECT_TRUE(badge.m_pImageView()->image().isNull());

    UIAsyncImageView cover(QRectF(0, 0, 155, 90));
    cover.LoadImage(url("/no-such-cover.png"), room, {}, {});
    EXPECT_EQ(cover.m_pImageView()->image().qimage(), room.qimage());
    // A plain load afterwards goes back to the view's own default.
    cover.LoadImage(QString(), nullptr, nullptr);
    EXPECT_FALSE(cover.m_pImageView()->image().isNull());
    EXPECT_NE(cover.m_pImageView()->image().qimage(), room.qimage());
}

// The program's end with picture reads and decodes of the cache in flight and queued. It stops
// every queue of the process, so it runs in a child process, which says what failed and ends 1,
// or ends 0.
void endWithDecodesInFlight() {
    auto fail = [](const char *why) {
        fprintf(stderr, "%s\n", why);
        std::_Exit(1);
    };
    ImageCache &cache = ImageCache::sharedImageCache();
    const QImage picture = wt::coordinateImage(800, 800);
    const QByteArray png = sv::test::pngOf(picture);
    QStringList keys;
    for (int i = 0; i < 12; ++i) {
        keys << QStringLiteral("http://end.invalid/%1.png").arg(i);
        cache.storeImage(ui::Image(picture), png, keys.last(), true);
    }
    cache.waitForDisk();
    cache.clearMemory();
    auto owner = std::make_unique<QObject>();
    int answers = 0;
    for (const QString &k : keys)
        cache.queryDiskCacheForKey(k, owner.get(), [&](const ui::Image &) { ++answers; }, [&] { ++answers; });
    if (!sv::test::hasThreadNamed("image-cache"))
        fail("the cache has no thread of its own");
    fnd::stopBackgroundQueues();
    if (sv::test::hasThreadNamed("image-cache"))
        fail("the cache's thread still reads and decodes at the end");
    // The owner goes before the answers posted by the last decode run: none reaches it.
    owner.reset();
    const int before = answers;
    fnd::drainMainQueue();
    if (answers != before)
        fail("an answer reached a gone owner");
    std::_Exit(0);
}

TEST(ImageCacheAtTheProgramsEnd, TheDecodeInFlightEndsQueuedReadsAreDroppedAndTheThreadIsGone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(endWithDecodesInFlight(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
