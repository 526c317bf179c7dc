/*
 * Runs the player screens in a window against a local devserver, so that a test can script
 * replies, push the container and look at what was requested. Set-up resets the shared state,
 * starts the server and points the API at it before the window opens; tear-down releases held
 * replies and closes the window before stopping the server. Replies and request counts both turn
 * an API key into the same server path. Gates are shared with the fixture, which keeps each one so
 * that tear-down can open it.
 */
#include "PlayerScreenEnv.h"

#include "ApiConfig.h"
#include "ApiTestSupport.h"
#include "AudioSession.h"
#include "DevServer.h"
#include "KBaseViewController.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerScreens.h"
#include "PlayerViewController.h"
#include "SNSCenter.h"
#include "SNSScript.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "TestSupport.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV3.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QFile>

namespace pt {

void ReplyGate::open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
}

// Sets reached_ before waiting, so a test can poll for a held answer. An opened gate stays open,
// so later calls return at once. A wait that times out is counted in answered_ too.
void ReplyGate::pass() {
    reached_ = true;
    std::unique_lock<std::mutex> lock(m_);
    // Bounded, so a failed test never leaves a server thread waiting for ever.
    cv_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
    ++answered_;
}

std::shared_ptr<ReplyGate> PlayerScreenTest::makeGate() {
    auto gate = std::make_shared<ReplyGate>();
    gates_.push_back(gate);
    return gate;
}

void PlayerScreenTest::SetUp() {
    PlayerTest::SetUp();
    server = std::make_unique<sv::dev::DevServer>(sv::test::sourceDir() + "/tools/devserver/fixtures");
    ASSERT_TRUE(server->start(0));
    // The base URL is read from the started server, and the variable is set before the reload so
    // that the API configuration picks it up.
    qputenv("SV_API_HOST", server->baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();
    ScreenFactory::resetForTests();
    PlayerScreens::registerAll();
    SNSScript::reset();
    SNSCenter::resetForTests();
    iVelum::resetShared();
    KBaseViewController::lastPushed = nullptr;
    serveMedia("tone.m4a", "audio/mp4");
    openWindow();
}

void PlayerScreenTest::TearDown() {
    // Opened before the server stops, so no handler is left sitting out its wait.
    for (const auto &gate : gates_)
        gate->open();
    gates_.clear();
    // The screens go first: their models end their replies before the next test's session.
    closeWindow();
    fnd::Scheduler::instance().useRealClock();
    iVelum::resetShared();
    PlayerTest::TearDown();
    server->stop();
    qunsetenv("SV_API_HOST");
    ApiConfig::reload();
}

// A null value pushes the player without a post. The result is null when the last pushed screen is
// not this container type, and page() then returns null as well.
WeiboDetailViewControllerV3 *PlayerScreenTest::open(const fnd::Value &weibo) {
    if (weibo.isNull())
        root->pushPlayerView();
    else
        root->pushPlayerViewWithWeibo(weibo);
    container = qobject_cast<WeiboDetailViewControllerV3 *>(KBaseViewController::lastPushed.data());
    ui::View::flushLayouts();
    QCoreApplication::processEvents();
    return container;
}

PlayerViewController *PlayerScreenTest::page() const { return container ? container->playerVC() : nullptr; }

std::shared_ptr<WeiBo> PlayerScreenTest::post(const QString &tid, const QString &fcid, const QString &nickname) {
    auto w = RequestObj::makeShared<WeiBo>();
    w->setTid(tid);
    w->setFcid(fcid);
    w->setBzid(QStringLiteral("123"));
    w->setUid(QStringLiteral("42"));
    w->setNickname(nickname);
    w->setSong_name(QStringLiteral("月亮代表我的心"));
    w->setReal_content(QStringLiteral("第一次唱"));
    w->setLikedCount(QStringLiteral("3"));
    w->setReplys(QStringLiteral("1"));
    w->setAddtime(QStringLiteral("1369060200"));
    return w;
}

void PlayerScreenTest::makeCurrent(const std::shared_ptr<WeiBo> &p) {
    PlayList::defaultPlayList()->replaceByObject(PlayItems::fromWeiBo(p));
}

// Every fixture goes to the same song address, so a second call replaces the sound or clip served
// before.
void PlayerScreenTest::serveMedia(const QString &fixture, const QByteArray &contentType) {
    QFile f(mediaFixture(fixture));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    server->setFile("/api/content/url/song", f.readAll(), contentType);
}

// Only the second and third parts of the key form the path: "x.song.get" becomes
// /api/content/song/get. A missing part becomes an empty segment.
void PlayerScreenTest::reply(const QString &apiKey, const QByteArray &json) {
    const QStringList parts = apiKey.split(u'.');
    server->setJson(QStringLiteral("/api/content/%1/%2").arg(parts.value(1), parts.value(2)), json);
}

void PlayerScreenTest::replyError(const QString &apiKey, int code) {
    reply(apiKey, QStringLiteral(R"({"error":"failed","code":%1,"errmsg":"failed"})").arg(code).toUtf8());
}

int PlayerScreenTest::count(const QString &apiKey) const {
    const QStringList parts = apiKey.split(u'.');
    const QString path = QStringLiteral("/api/content/%1/%2").arg(parts.value(1), parts.value(2));
    int n = 0;
    // Compares the whole path, so requests to longer or shorter paths are not counted.
    for (const auto &r : server->requests())
        n += r.path == path ? 1 : 0;
    return n;
}

QString PlayerScreenTest::toast() const { return iVelum::shared() ? iVelum::shared()->text() : QString(); }

void PlayerScreenTest::advance(double seconds) {
    // Events run between slices, so work posted by one timer is handled before the clock moves on:
    // advance(2) makes 20 steps of 0.1 s.
    for (int i = 0; i < 20; ++i) {
        fnd::Scheduler::instance().advance(seconds / 20);
        QCoreApplication::processEvents();
    }
}

// Moves in two halves, so the container sees an intermediate position: with dy 120 the finger goes
// from y 200 to 260, then 320.
void PlayerScreenTest::dragContainer(double dy) {
    container->beginDrag(QPointF(160, 200));
    container->moveDrag(QPointF(160, 200 + dy / 2));
    container->moveDrag(QPointF(160, 200 + dy));
    container->endDrag();
    QCoreApplication::processEvents();
}

void PlayerScreenTest::loginAs(const QString &uid) { sv::test::loginAs(uid); }

}  // namespace pt
