// Lyric downloads against a real HTTP peer (the local API server on loopback): the scrolling
// view's remote loads with the copy in the lyrics folder, LrcxLoader, and the whole-page view.
#include "CLyricParser.h"
#include "DevServer.h"
#include "LrcxLoader.h"
#include "LyricDownload.h"
#include "LyricScrollView.h"
#include "Scheduler.h"
#include "Session.h"
#include "TestSupport.h"
#include "ViewTestSupport.h"
#include "Window.h"
#include "disableCopyTextView.h"
#include "wholePageLyricView.h"
#include "wholePageLyricViewDelegate.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Word items join into the line's text, so the first line here reads "你好" while kCopy's reads
// "旧的". The tests tell a download from a stored copy by that text.
const std::string kLrcx = "[00:01.00]<0,500>你<500,500>好\n[00:03.00]<0,500>再<500,500>见\n";
const std::string kCopy = "[00:01.00]<0,500>旧<500,500>的\n";

class LyricLoadTest : public ::testing::Test {
protected:
    // The home folder and shared session are renewed before anything else, so no stored lyric from
    // an earlier test is found. A server that does not start fails the ASSERT, and gtest then
    // skips the test body.
    void SetUp() override {
        sv::test::resetHome();
        Session::resetSharedSession();
        server = std::make_unique<sv::dev::DevServer>();
        ASSERT_TRUE(server->start());
        base = server->baseUrl();
        window = std::make_unique<ui::Window>(QRectF(0, 0, 320, 568));
    }
    // The window goes first, so the server and the session still exist while it is destroyed.
    void TearDown() override {
        window.reset();
        server.reset();
        Session::resetSharedSession();
    }
    // Folder 1 holds the scrolling view's lyrics and folder 8 the whole-page ones. A null name
    // gives the folder itself, which the tests use for listing.
    QString lyricsPath(const QString &name, int folder = 1) {
        return Session::sharedSession()->getPath(folder, name);
    }
    // An existing file is overwritten. The QFile closes on return, so the bytes are on disk before
    // the next load. A failed ASSERT leaves only this helper, not the calling test.
    void putCopy(const QString &path, const std::string &content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), qint64(content.size()));
    }
    LyricScrollView *makeView() {
        auto *view = new LyricScrollView(QRectF(0, 184, 320, 200));
        view->initExtraData();
        view->setType(2);
        window->addSubview(view);
        return view;
    }
    // A base address nobody listens on.
    QString deadBase() {
        // Starting and stopping a server gives a well-formed loopback address without a listener.
        // A request there fails with no HTTP answer at all, unlike a 404 or 500.
        sv::dev::DevServer gone;
        gone.start();
        const QString url = gone.baseUrl();
        gone.stop();
        return url;
    }
    // A view without a parser or without lines gives a null string, so a comparison fails instead
    // of reading past the end.
    static QString firstLineText(LyricScrollView *view) {
        if (!view->lyricParser() || view->lyricParser()->lines.empty())
            return QString();
        return QString::fromStdString(view->lyricParser()->lines[0]->text);
    }

    // Members are destroyed in reverse order, so the window goes before the server here too, as in
    // TearDown.
    std::unique_ptr<sv::dev::DevServer> server;
    std::unique_ptr<ui::Window> window;
    QString base;
};

// Comparing the whole list checks the kind, number and order of the callbacks at once: {"success"}
// also means that no error came with it.
struct PageRecorder : wholePageLyricViewDelegate {
    QStringList calls;
    void handleUserTapAction(wholePageLyricView *) override { calls << "tap"; }
    void downLoadWholePageLyricSuccess(wholePageLyricView *) override { calls << "success"; }
    void downLoadWholePageLyricError(wholePageLyricView *) override { calls << "error"; }
};

}  // namespace

TEST_F(LyricLoadTest, ScrollViewDownloadsIntoTheLyricsFolderByName) {
    server->setRaw("/lrc/x/123.lrcx", 200, QByteArray::fromStdString(kLrcx));
    // One route answers both query addresses below, because the query is not part of the route's
    // path.
    server->setRaw("/lyric", 200, QByteArray::fromStdString(kLrcx));
    const struct {
        QString url;
        // Expected file name: the last path part, or the bzid value when the address carries one,
        // so "/lyric?song=9&bzid=456" is stored as 456.lrcx. Empty means the name is not
        // predicted, and only the folder listing is checked.
        QString stored;
    } cases[] = {{base + "/lrc/x/123.lrcx", "123.lrcx"},
                 {base + "/lyric?song=9&bzid=456", "456.lrcx"},
                 // A name that could leave the folder is replaced by a digest of the address.
                 {base + "/lyric?bzid=..%2F..%2Fevil", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        LyricScrollView *view = makeView();
        view->loadLyric(c.url);
        // Checked before any waiting, so this is the state loadLyric itself leaves behind. After
        // the download the status goes from 2 to 1.
        EXPECT_EQ(view->lyricStatus(), 2);   // searching: no copy yet
        EXPECT_TRUE(view->isLoading());
        EXPECT_EQ(view->drawPlan().statusText, "正在搜索歌词");
        ASSERT_TRUE(sv::test::waitUntil([&] { return !view->isLoading(); }));
        EXPECT_EQ(view->lyricStatus(), 1);
        EXPECT_TRUE(view->active());
        EXPECT_EQ(view->lyricLines().size(), 2u);
        EXPECT_EQ(firstLineText(view), "你好");
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(lyrictest::readFile(lyricsPath(c.stored)), QString::fromStdString(kLrcx));
        }
        const QStringList names = QDir(lyricsPath(QString())).entryList(QDir::Files);
        for (const QString &n : names)
            EXPECT_TRUE(n.endsWith(".lrcx")) << n.toStdString();
        view->removeFromSuperviewAndDelete();
    }
    // One file for each case. Had the third name been followed out of the folder, only two would
    // be listed here.
    EXPECT_EQ(QDir(lyricsPath(QString())).entryList(QDir::Files).size(), 3);
}

TEST_F(LyricLoadTest, ScrollViewFailuresAndTheCachedCopy) {
    server->setRaw("/gone.lrcx", 404, "not here");
    server->setRaw("/broken.lrcx", 500, "oops");
    // The two answers end in different states: a 404 gives status 4, any text but the failure
    // notice, while a 500 gives status 3 and the notice.
    const struct {
        const char *path;
        int status;
        const char *text;
    } cases[] = {{"/gone.lrcx", 4, "Sonvela"}, {"/broken.lrcx", 3, "歌词获取失败"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        LyricScrollView *view = makeView();
        view->loadLyric(base + c.path);
        ASSERT_TRUE(sv::test::waitUntil([&] { return !view->isLoading(); }));
        EXPECT_EQ(view->lyricStatus(), c.status);
        EXPECT_EQ(view->drawPlan().statusText, QString::fromUtf8(c.text));
        // mid(1) drops the leading slash, so "/gone.lrcx" is looked up as gone.lrcx, the name a
        // successful download would have used.
        EXPECT_FALSE(QFile::exists(lyricsPath(QString(c.path).mid(1))));   // no error page stored
        view->removeFromSuperviewAndDelete();
    }

    // With a copy from an earlier fetch: shown at once, and kept when the server is down or
    // answers with an error.
    const QString dead = deadBase();
    putCopy(lyricsPath("777.lrcx"), kCopy);
    // Both addresses lead to 777.lrcx, the first by its last path part and the second by its bzid.
    // One fails without an answer, the other with a 500.
    for (const QString &url : {dead + "/x/777.lrcx", base + "/lyric?bzid=777"}) {
        SCOPED_TRACE(url.toStdString());
        server->setRaw("/lyric", 500, "oops");
        // Created before the load and anew for each address, so lines[0] is the first message of
        // this very load.
        lyrictest::AppLogCapture log;
        LyricScrollView *view = makeView();
        view->loadLyric(url);
        EXPECT_EQ(view->lyricStatus(), 1);
        EXPECT_EQ(firstLineText(view), "旧的");
        ASSERT_TRUE(sv::test::waitUntil([&] { return !view->isLoading(); }));
        EXPECT_EQ(view->lyricStatus(), 1);
        EXPECT_EQ(firstLineText(view), "旧的");
        EXPECT_EQ(lyrictest::readFile(lyricsPath("777.lrcx")), QString::fromStdString(kCopy));
        const QStringList lines = log.lines();
        // Fatal, because the checks below index up to lines[2]. Further messages are allowed; the
        // text after "requestFailed " is left open.
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], "LyricScrollView: loadLyric will using cached file");
        EXPECT_TRUE(lines[1].startsWith("LyricScrollView: " + url + " requestFailed ")) << lines[1].toStdString();
        EXPECT_EQ(lines[2], "LyricScrollView: request failed, will using cached file");
        view->removeFromSuperviewAndDelete();
    }
}

TEST_F(LyricLoadTest, ScrollViewIgnoresASecondRemoteLoadWhileDownloading) {
    server->setRoute("GET", "/slow.lrcx", [](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r;
        r.body = QByteArray::fromStdString(kLrcx);
        r.contentType = "text/plain";
        // The delay keeps the first download running while the second loadLyric call arrives.
        r.delayMs = 300;
        return r;
    });
    server->setRaw("/other.lrcx", 200, QByteArray::fromStdString(kCopy));
    LyricScrollView *view = makeView();
    view->loadLyric(base + "/slow.lrcx");
    view->loadLyric(base + "/other.lrcx");
    ASSERT_TRUE(sv::test::waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(firstLineText(view), "你好");
    // The second address was not even requested, so its load was dropped rather than queued or
    // left to finish unseen.
    EXPECT_EQ(server->requests().size(), 1);
    EXPECT_FALSE(QFile::exists(lyricsPath("other.lrcx")));

    // cancelLoad ends a download without a word; a local load while one runs wins.
    view->loadLyric(base + "/slow.lrcx");
    view->cancelLoad();
    EXPECT_FALSE(view->isLoading());
    // The view had shown the first download, yet after the cancel it is no longer active.
    EXPECT_FALSE(view->active());
    view->loadLyric(base + "/slow.lrcx");
    view->loadLyric(QUrl::fromLocalFile(lyrictest::writeFile("local.lrcx", kCopy)).toString());
    EXPECT_EQ(firstLineText(view), "旧的");
    // The condition never holds, so this just lets events run for twice the 300 ms delay. A late
    // reply from /slow.lrcx would replace the local text by then.
    sv::test::waitUntil([] { return false; }, 0.6);
    EXPECT_EQ(firstLineText(view), "旧的");
}

TEST_F(LyricLoadTest, LrcxLoaderReportsPathsAndFallsBackToTheCopy) {
    server->setRaw("/a/55.lrcx", 200, QByteArray::fromStdString(kLrcx));
    server->setRaw("/missing.lrcx", 404, "no");
    LrcxLoader loader;
    QStringList events;
    // The path goes into the event, so one comparison covers both the outcome and the file
    // reported.
    auto success = [&](const QString &path) { events << "ok:" + path; };
    auto failure = [&] { events << "failed"; };

    loader.loadLyric(base + "/a/55.lrcx", 1, success, failure);
    EXPECT_TRUE(loader.isLoading());
    ASSERT_TRUE(sv::test::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList({"ok:" + lyricsPath("55.lrcx")}));
    EXPECT_EQ(lyrictest::readFile(lyricsPath("55.lrcx")), QString::fromStdString(kLrcx));
    EXPECT_FALSE(loader.isLoading());

    // Whole-page lyrics go to their own folder; a failure without a copy reports failure.
    events.clear();
    // Folder 8 has no missing.lrcx yet, so there is nothing to fall back to.
    loader.loadLyric(base + "/missing.lrcx", 8, success, failure);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList({"failed"}));

    // With a copy the failure reports the copy as a success.
    events.clear();
    putCopy(lyricsPath("missing.lrcx", 8), kCopy);
    {
        lyrictest::AppLogCapture log;
        loader.loadLyric(base + "/missing.lrcx", 8, success, failure);
        ASSERT_TRUE(sv::test::waitUntil([&] { return !events.isEmpty(); }));
        EXPECT_TRUE(log.lines().contains("LyrxLoader: request failed, will using cached file"));
    }
    // No "failed" entry appears: the caller gets the path of the old copy and cannot tell it from
    // a fresh download.
    EXPECT_EQ(events, QStringList({"ok:" + lyricsPath("missing.lrcx", 8)}));
    EXPECT_EQ(lyrictest::readFile(lyricsPath("missing.lrcx", 8)), QString::fromStdString(kCopy));

    // Two calls in quick succession: only the second reports.
    events.clear();
    // Both callbacks of a call record the same word, so any report from the first call would show,
    // whether success or failure.
    loader.loadLyric(base + "/missing.lrcx", 1, [&](const QString &) { events << "first"; }, [&] { events << "first"; });
    loader.loadLyric(base + "/a/55.lrcx", 1, [&](const QString &) { events << "second"; }, [&] { events << "second"; });
    ASSERT_TRUE(sv::test::waitUntil([&] { return !events.isEmpty(); }));
    // The second call has reported by now; the extra wait gives a late report from the first one
    // time to appear.
    sv::test::waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(events, QStringList({"second"}));

    // cancelLoad: nothing reports.
    events.clear();
    // 55.lrcx is already stored by the first load, so this also shows that a cancel does not fall
    // back to the copy.
    loader.loadLyric(base + "/a/55.lrcx", 1, success, failure);
    loader.cancelLoad();
    sv::test::waitUntil([] { return false; }, 0.3);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(LyricLoadTest, SongsFetchTheirLyricThroughOneLoaderEach) {
    server->setRaw("/song/88.lrcx", 200, QByteArray::fromStdString(kLrcx));
    // Any QObject can play the song: the loader becomes its child, is found again through
    // findChild and is deleted with it.
    auto song = std::make_unique<QObject>();
    LrcxLoader::downloadLrcx(song.get(), base + "/song/88.lrcx");
    auto *loader = song->findChild<LrcxLoader *>();
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !loader->isLoading(); }));
    EXPECT_TRUE(QFile::exists(lyricsPath("88.lrcx")));
    // The same loader serves the next fetch; an empty address cancels it.
    LrcxLoader::downloadLrcx(song.get(), base + "/song/88.lrcx");
    EXPECT_EQ(song->findChildren<LrcxLoader *>().size(), 1);
    // It is loading again although 88.lrcx is already stored, so a copy does not spare the
    // request.
    EXPECT_TRUE(loader->isLoading());
    LrcxLoader::downloadLrcx(song.get(), QString());
    EXPECT_FALSE(loader->isLoading());
    // Addresses that are not web addresses are never read.
    LrcxLoader other;
    bool failed = false;
    // The file exists and holds valid lyrics, so the failure comes from the kind of address and
    // not from the content.
    other.loadLyric(QUrl::fromLocalFile(lyrictest::writeFile("secret.lrcx", kLrcx)).toString(), 1, nullptr,
                    [&] { failed = true; });
    ASSERT_TRUE(sv::test::waitUntil([&] { return failed; }));
}

TEST_F(LyricLoadTest, WholePageViewShowsTextNoticesOrTheCopy) {
    server->setRaw("/page/1.lrc", 200, "第一行\n第二行\n");
    server->setRaw("/page/404.lrc", 404, "no");
    server->setRaw("/page/500.lrc", 500, "no");
    const struct {
        QString url;
        QStringList calls;
        QString text;
    } cases[] = {
        {base + "/page/1.lrc", {"success"}, "第一行\n第二行\n"},
        {base + "/page/404.lrc", {"error"}, "\n\n\n\n\n暂无歌词"},
        {base + "/page/500.lrc", {"error"}, "\n\n\n\n\n歌词下载失败，请稍后重试"},
        {deadBase() + "/page/9.lrc", {"error"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The page keeps a pointer to the recorder, so each round deletes its page before the
        // recorder goes out of scope.
        PageRecorder recorder;
        auto *page = new wholePageLyricView(QRectF(0, 100, 320, 300));
        window->addSubview(page);
        EXPECT_TRUE(page->isHidden());
        EXPECT_FALSE(page->hasWholePageLyric());
        page->setDelegate(&recorder);
        page->loadLyric(c.url);
        ASSERT_NE(page->lyricTextView(), nullptr);
        EXPECT_EQ(page->lyricTextView()->superview(), page);
        ASSERT_TRUE(sv::test::waitUntil([&] { return !recorder.calls.isEmpty(); }));
        EXPECT_EQ(recorder.calls, c.calls);
        EXPECT_EQ(page->lyricTextView()->text(), c.text);
        // A notice counts as page text too: this is true for the 404 and 500 cases and false only
        // for the dead server, which leaves the text empty.
        EXPECT_EQ(page->hasWholePageLyric(), !c.text.isEmpty());
        page->removeFromSuperviewAndDelete();
    }

    // A failure with a stored copy reports the error and still shows the copy.
    putCopy(lyricsPath("404.lrc", 8), "旧歌词");
    PageRecorder recorder;
    auto *page = new wholePageLyricView(QRectF(0, 100, 320, 300));
    window->addSubview(page);
    page->setDelegate(&recorder);
    page->loadLyric(base + "/page/404.lrc");
    EXPECT_EQ(page->lyricTextView()->text(), "旧歌词");   // at once
    ASSERT_TRUE(sv::test::waitUntil([&] { return !recorder.calls.isEmpty(); }));
    EXPECT_EQ(recorder.calls, QStringList({"error"}));
    // The notice for a 404 does not replace the copy. Unlike LrcxLoader, which turns this case
    // into a success, the page still tells its delegate about the error.
    EXPECT_EQ(page->lyricTextView()->text(), "旧歌词");

    // A local file shows at once, without a download; one that is not UTF-8 shows nothing.
    recorder.calls.clear();
    // Taken before the local loads, so the equal count at the end proves that they sent no
    // request.
    const int before = server->requests().size();
    page->loadLyric(QUrl::fromLocalFile(lyrictest::writeFile("page.lrc", "本地歌词")).toString());
    EXPECT_EQ(recorder.calls, QStringList({"success"}));
    EXPECT_EQ(page->lyricTextView()->text(), "本地歌词");
    // The byte 0xff never occurs in valid UTF-8. The text of the previous load must not stay
    // behind either.
    page->loadLyric(QUrl::fromLocalFile(lyrictest::writeFile("gbk.lrc", "\xc4\xe3\xba\xc3\xff")).toString());
    EXPECT_FALSE(page->hasWholePageLyric());
    EXPECT_EQ(server->requests().size(), before);
}

TEST_F(LyricLoadTest, WholePageTextCannotBeCopiedOrFocusedAndTapsReachTheHost) {
    // The switch is static and outlives the test, so it is turned off again at the end.
    ui::View::setAnimationsInstant(true);
    PageRecorder recorder;
    auto *page = new wholePageLyricView(QRectF(0, 100, 320, 300));
    window->addSubview(page);
    page->setDelegate(&recorder);
    page->setViewMode(1);
    // Forty empty lines push the last one below the visible 300 points, so the drag further down
    // has something to scroll.
    page->loadLyric(QUrl::fromLocalFile(lyrictest::writeFile("long.lrc", std::string(40, '\n') + "末尾")).toString());
    page->setHidden(false);
    EXPECT_EQ(recorder.calls, QStringList({"success"}));
    recorder.calls.clear();
    disableCopyTextView *text = page->lyricTextView();
    EXPECT_EQ(text->frame(), QRectF(0, 27, 320, 300));
    EXPECT_FALSE(text->isEditable());
    EXPECT_FALSE(text->canBecomeFirstResponder());
    EXPECT_FALSE(text->becomeFirstResponder());
    // Text that is not editable could still offer copying, so every action is asked for on its
    // own.
    for (const char *action : {"copy:", "select:", "selectAll:", "paste:", "cut:", "define:"})
        EXPECT_FALSE(text->canPerformAction(action, nullptr)) << action;

    // A tap reaches the host and focuses nothing; a drag scrolls the text.
    window->touchDown(QPointF(160, 250));
    window->touchUp(QPointF(160, 250));
    EXPECT_EQ(recorder.calls, QStringList({"tap"}));
    EXPECT_EQ(window->firstResponder(), nullptr);
    window->touchDown(QPointF(160, 300));
    window->touchMove(QPointF(160, 250));
    window->touchMove(QPointF(160, 150));
    window->touchUp(QPointF(160, 150));
    // The finger travels 150 points, from 300 to 150. Asking for at least 90 leaves the exact
    // offset open.
    EXPECT_GE(text->contentOffset().y(), 90);   // the text followed the finger up
    // Still the one earlier tap: a drag must not count as another.
    EXPECT_EQ(recorder.calls, QStringList({"tap"}));

    // For the gallery: a page of lyrics over the dimmed background, as a host shows it.
    page->loadLyric(QUrl::fromLocalFile(lyrictest::writeFile("page.lrc", "小星星\n\n一闪一闪亮晶晶\n满天都是小星星\n"
                                                                         "挂在天上放光明\n好像许多小眼睛\n"
                                                                         "一闪一闪亮晶晶\n满天都是小星星\n"))
                        .toString());
    QDir().mkpath(sv::test::artifactDir() + "/lyrics");
    window->saveScreenshot(sv::test::artifactDir() + "/lyrics/whole_page.png");
    ui::View::setAnimationsInstant(false);
}
