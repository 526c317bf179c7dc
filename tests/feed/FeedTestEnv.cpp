/*
 * Gives each feed test a server and clean app state, and steps the app by hand so that tests need
 * no real delays. SetUp starts the server and resets what outlives a test: the home, the
 * current-user reader, the play list, the favourited ids, animations and the scheduler's clock. A
 * test sets replies and reads back requests by URL key, and pathFor turns such a key into the path
 * the server sees. TearDown lets pending work finish before it stops the server, then puts
 * animations and the clock back.
 */
#include "FeedTestEnv.h"

#include "ActionSheet.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "ModelFactory.h"
#include "ModelSupport.h"
#include "ParseQueue.h"
#include "PlayList.h"
#include "PostMessageViewController.h"
#include "Scheduler.h"
#include "Session.h"
#include "TestSupport.h"
#include "View.h"
#include "WeiBo.h"
#include "WeiBoList.h"
#include "iVelum.h"

#include <QCoreApplication>

namespace ft {

namespace {
// The keys the server is started with. Each has three dot-separated parts, because pathFor builds
// the path from the second and third.
const QStringList kKeys = {"content.weibo.topic_comments", "content.weibo.topic_forwards", "content.weibo.show",
                             "content.weibo.new_comment",    "content.weibo.del",            "content.weibo.favorite",
                             "content.weibo.unfavorite",     "content.feedback.report",      "content.weibo.favorites",
                             "content.user.myfriend_topics", "content.user.myfriend_topics_filter",
                             "content.user.atme_topics",     "content.user.atme_topics_filter",
                             "content.user.commentme_topics", "content.user.recent_topics",
                             "content.user.myfavorite_topics", "content.weibo.recent_topics",
                             "content.user.hechang_topics",  "content.weibo.combined_topics",
                             "content.pm.getmessagelist",    "content.pm.delete",            "content.notify.notify2"};
}

// The uid is derived from the tid, so post "1" belongs to "u1". The text goes into both content
// fields, and wordsAndWorkRows matches on real_content.
std::shared_ptr<WeiBo> post(const QString &tid, const QString &nickname, const QString &text) {
    auto w = RequestObj::makeShared<WeiBo>();
    w->setTid(tid);
    w->setUid(QStringLiteral("u") + tid);
    w->setNickname(nickname);
    w->setReal_content(text);
    w->setContent(text);
    return w;
}

std::shared_ptr<WeiBo> work(const QString &tid, const QString &nickname, const QString &song) {
    auto w = post(tid, nickname, QStringLiteral("第一次唱"));
    w->setFcid(QStringLiteral("fc") + tid);
    w->setSong_name(song);
    w->setCover_url(QString(""));   // a known (empty) cover address: nothing is asked for
    return w;
}

double right(const ui::View *v) { return v->x() + v->width(); }

// A status above 3 also ends the wait, so a failed post is reported at once by the second
// assertion and not after the time-out. A failed ASSERT leaves only this helper; the calling test
// goes on.
void postWordsOnly(const QString &words) {
    auto post = ModelFactory::make<WeiBo>();
    post->allocContext(Session::sharedSession());
    post->plzfWeiBo(Session::sharedSession(), words, 0, nullptr);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !post->isInFlight() && post->context()->status() >= 3; }));
    ASSERT_EQ(post->context()->status(), 3);
}

// The last matching words row wins, but the first work does: for a work, the words and another
// work the result is {1, 0}. Null entries are skipped, yet still count as rows.
std::pair<int, int> wordsAndWorkRows(const std::vector<std::shared_ptr<WeiBo>> &posts, const QString &words) {
    int wordsRow = -1, workRow = -1;
    for (int r = 0; r < int(posts.size()); ++r) {
        const auto &w = posts[size_t(r)];
        if (w && w->real_content() == words && !w->hasSong())
            wordsRow = r;
        else if (w && w->hasSong() && workRow < 0)
            workRow = r;
    }
    return {wordsRow, workRow};
}

QString artifact(const QString &name) { return sv::test::artifactDir() + u'/' + name; }

// "content.weibo.show" becomes "/api/content/weibo/show". The first part is not read, and a
// missing part becomes an empty string.
QString FeedTest::pathFor(const QString &key) {
    const QStringList parts = key.split(QLatin1Char('.'));
    return QStringLiteral("/api/content/%1/%2").arg(parts.value(1), parts.value(2));
}

void FeedTest::SetUp() {
    // Work left in the queue runs before the new home and server exist, so it cannot act on them.
    fnd::drainMainQueue();
    sv::test::resetHome();
    server_ = sv::test::startApiServer(kKeys);
    ASSERT_TRUE(server_);
    ModelSupport::setCurrentUserReader({});
    PlayList::resetForTests();
    WeiBoList::setFavoritedIds({});
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
}

void FeedTest::TearDown() {
    fnd::drainMainQueue();
    // Parse jobs can queue their results on the main thread, so the queue is drained again once
    // parsing is idle.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // Objects handed to deleteLater are destroyed here, since no event loop is left to return to;
    // this comes while the server still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    iVelum::resetShared();
    sv::test::stopApiServer(server_.get());
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
}

void FeedTest::reply(const QString &key, const QByteArray &json) { server_->setJson(pathFor(key), json); }

int FeedTest::requestCount(const QString &key) const {
    int n = 0;
    for (const auto &r : server_->requests())
        n += r.path == pathFor(key) ? 1 : 0;
    return n;
}

sv::dev::DevServer::Request FeedTest::last(const QString &key) const {
    // The list is kept in a local so that both iterators belong to the same container. Walking it
    // backwards finds the newest match first; without a match the result is a default Request.
    const auto all = server_->requests();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->path == pathFor(key))
            return *it;
    return {};
}

void FeedTest::loginAs(const QString &uid) { sv::test::loginAs(uid); }

PostMessageViewController *FeedTest::composerAfterLoginAs(const QString &uid) {
    auto *login = qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
    // Nobody is signed in when nothing was pushed, when the screen has no action to run, or when
    // the composer is already up.
    if (!login || !login->hasAction() || qobject_cast<PostMessageViewController *>(login))
        return nullptr;
    loginAs(uid);
    login->runAction();
    settle();
    // Read again because the action pushes its own screen. If it pushed none, the login screen is
    // still last, the cast fails and the result is nullptr.
    return qobject_cast<PostMessageViewController *>(KBaseViewController::lastPushed.data());
}

bool FeedTest::waitFor(const std::function<bool()> &done) { return sv::test::waitUntil(done, 20.0); }

// Events can queue further main-thread work, hence the second drain. This is one pass, not a wait
// for a slow reply; waitFor is for that.
void FeedTest::settle() {
    fnd::drainMainQueue();
    QCoreApplication::processEvents();
    fnd::drainMainQueue();
}

QString FeedTest::lastToast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }

bool FeedTest::chooseAndConfirm(const QString &button) {
    ui::ActionSheet *sheet = ui::ActionSheet::visibleSheets().value(0);
    if (!sheet)
        return false;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        if (sheet->buttonTitleAtIndex(i) == button) {
            // The search stops here, so the first of several equal titles is taken and the sheet
            // is not read after its dismissal.
            sheet->dismissWithClickedButtonIndex(i, false);
            break;
        }
    ui::AlertView *alert = ui::AlertView::visibleAlerts().value(0);
    if (!alert)
        return false;
    alert->dismissWithClickedButtonIndex(0, false);
    return true;
}

}  // namespace ft
