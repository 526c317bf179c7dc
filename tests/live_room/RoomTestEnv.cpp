/*
 * Runs the live room tests against in-process servers on a clock that the tests move by hand.
 * SetUp resets the shared state and loads the rooms fixture but starts no server, so a test can
 * still change the fixture or the API keys; the first room opened starts both servers. Waiting
 * goes through waitFor, which runs main-queue work between checks, while scheduled work is moved
 * on by steps. TearDown leaves the room before the servers stop, then puts the process-wide
 * settings back.
 */
#include "RoomTestEnv.h"

#include "Account.h"
#include "AlertView.h"
#include "Application.h"
#include "ApiTestSupport.h"
#include "DeviceAccess.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "LiveScreens.h"
#include "LiveSignalRoutes.h"
#include "NavigationController.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "SecretStore.h"
#include "SVSocketMessage.h"
#include "SocketDecodeContext.h"
#include "Session.h"
#include "SocketClient.h"
#include "SocketOperation.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "ToastOnScreen.h"
#include "VideoLivingViewController.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QUrlQuery>

#include <cmath>


namespace roomtest {

// The name and token derive from the uid: "12" gives "user12" and "tok12", so two accounts never
// share a token.
void loginAs(const QString &uid, int gender) {
    Account a;
    a.setUid(uid);
    a.checkAndSetName(QStringLiteral("user") + uid);
    a.setVerification(QStringLiteral("tok") + uid);
    a.setGender(gender);
    Session::sharedSession()->addAccount(&a);
}

QString artifact(const QString &name) {
    QDir().mkpath(sv::test::artifactDir() + QStringLiteral("/live"));
    return sv::test::artifactDir() + QStringLiteral("/live/") + name;
}

// The queue is drained before each check, because results posted to the main thread would
// otherwise never reach the state `pred` reads.
bool waitFor(const std::function<bool()> &pred) {
    return sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return pred();
    }, 20);
}

ui::View *toastBox(const QString &text) { return sv::test::toastBox(text); }

QRect pixelsOf(const ui::View *view, double scale) {
    const QRectF r = view->convertRectToView(view->bounds(), nullptr);
    return QRect(QPoint(int(std::ceil(r.left() * scale)), int(std::ceil(r.top() * scale))),
                 QPoint(int(std::floor(r.right() * scale)) - 1, int(std::floor(r.bottom() * scale)) - 1));
}

std::shared_ptr<SVSocketMessage> decode(const QByteArray &json) {
    const fnd::Value d = fnd::Value::fromJson(json);
    EXPECT_TRUE(d.isDictionary()) << json.constData();
    auto m = std::make_shared<SVSocketMessage>();
    m->decoderResult(d, SocketDecodeContext::current());
    return m;
}

// EXPECT is used since ASSERT cannot return a value, so the caller must check the result for null
// itself.
VideoLivingViewController *RoomTest::joined(const QString &uid, const QString &rid) {
    loginAs(uid);
    VideoLivingViewController *room = open(rid);
    EXPECT_TRUE(room && waitJoined(room));
    return room;
}

void RoomTest::SetUp() {
    fnd::drainMainQueue();
    sv::test::resetHome();
    fixture_ = sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath());
    ASSERT_FALSE(fixture_.isEmpty());
    SecretStore::useMemoryOnly(true);
    DeviceAccess::setGranted(true);
    ScreenFactory::resetForTests();
    LiveScreens::registerAll();
    RecordingRoomMedia::install(media_);
    ui::View::setAnimationsInstant(true);
    fnd::Scheduler::instance().useTestClock();
    KBaseViewController::lastPushed = nullptr;
    iVelum::resetShared();
}

// The signalling server starts first, because the API routes need its port and its livesig. A
// failed ASSERT leaves `started_` false.
void RoomTest::startServers() {
    sig_ = std::make_unique<sv::sig::SigServer>(fixture_);
    ASSERT_TRUE(sig_->start());
    api_ = sv::test::startApiServer(apiKeys_);
    ASSERT_TRUE(api_);
    sv::dev::installLiveSignalRoutes(*api_, QStringLiteral("127.0.0.1"), sig_->port(), sig_->livesig(), QString(),
                                     sv::test::testAskingAccount(*api_));
    nav_.openWindow();
    started_ = true;
}

void RoomTest::TearDown() {
    if (room_ && !room_->isLeaveRoom())
        room_->cancelPerformAndLeave();
    // From here the order matters: the window and socket close first, then the queues are emptied.
    // The main queue is drained again after the parse queue, for work that was posted while it
    // finished.
    nav_.closeWindow();
    SocketClient::closeRoomSocket();
    SocketOperation::socketQueue().waitUntilIdle();
    fnd::drainMainQueue();
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // Deferred deletes are sent explicitly, as a plain event pass outside the event loop would
    // leave them pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both servers are null in a test that never opened a room.
    if (api_)
        sv::test::stopApiServer(api_.get());
    if (sig_)
        sig_->stop();
    LiveRoomMedia::setMaker({});
    ui::View::setAnimationsInstant(false);
    fnd::Scheduler::instance().reset();
    fnd::Scheduler::instance().useRealClock();
    SecretStore::useMemoryOnly(false);
    // The downloads a test made are its own: a later test's song of the same id is the one it
    // made, with its own lyric.
    SongQueue::shared().resetForTests();
}

VideoLivingViewController *RoomTest::openWith(const fnd::Value &room) {
    if (!started_)
        startServers();
    // Cleared so that a push that shows nothing yields null, not the screen of an earlier push.
    KBaseViewController::lastPushed = nullptr;
    nav_.root->pushVideoLivingRoom(room);
    room_ = qobject_cast<VideoLivingViewController *>(KBaseViewController::lastPushed.data());
    // Connected after the push, so `tips_` holds only what is shown from here on; it adds up over
    // several rooms until a test clears it.
    if (room_)
        QObject::connect(room_.data(), &VideoLivingViewController::tipShown, room_.data(), [this](const QString &t) { tips_ << t; });
    return room_;
}

VideoLivingViewController *RoomTest::open(const QString &rid) { return openWith(fnd::Value{{"rid", rid}}); }

bool RoomTest::waitJoined(VideoLivingViewController *room) {
    return waitFor([room] { return room && room->isSocketConnect() && !room->isDisconnect(); });
}

QList<QByteArray> RoomTest::linesOf(const QByteArray &cmd) const {
    QList<QByteArray> out;
    // A const copy: iterating it never detaches it from the server's list.
    const auto lines = sig_->lines();
    // The closing "&" keeps a command from matching a longer one that begins the same way.
    for (const auto &l : lines)
        if (l.text.startsWith("cmd=" + cmd + "&"))
            out << l.text;
    return out;
}

QString RoomTest::lastArg(const QByteArray &cmd, const QString &key) const {
    const auto lines = linesOf(cmd);
    if (lines.isEmpty())
        return {};
    const QUrlQuery q(QString::fromUtf8(lines.last()));
    // Full decoding turns an escaped "%26" back into "&", so a password holding one compares
    // equal.
    return q.hasQueryItem(key) ? q.queryItemValue(key, QUrl::FullyDecoded) : QString();
}

ui::AlertView *RoomTest::alertWith(const QString &text) {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts())
        if (a->title() == text || a->message() == text)
            return a;
    return nullptr;
}

int RoomTest::requestsTo(const QString &path) const {
    int n = 0;
    for (const auto &r : api_->requests())
        n += r.path == path ? 1 : 0;
    return n;
}

bool RoomTest::loseSignalling(const QString &uid) {
    sig_->closeClients(uid);
    // The connection reports its end a moment later (on the scheduler's clock).
    return waitFor([&] {
        // The test clock has to be moved within the wait, or the report of the lost connection
        // would never come due. Other timers of the room advance with it.
        steps(0.25);
        return alertWith(QStringLiteral("断开连接了, 是否要重连")) != nullptr;
    });
}

void RoomTest::makeRoomFull(const QString &rid) {
    QJsonArray rooms = fixture_.value("rooms").toArray();
    for (int i = 0; i < rooms.size(); ++i) {
        QJsonObject r = rooms[i].toObject();
        if (r.value("rid").toString() == rid)
            r["maxuser"] = "0";
        // Qt's JSON values are copies: the object must go back into the array, and the array into
        // the fixture, for the change to hold.
        rooms[i] = r;
    }
    fixture_["rooms"] = rooms;
}

void RoomTest::steps(double seconds) {
    // Draining first lets queued work set its timers before the clock moves; draining afterwards
    // runs what the fired timers posted.
    fnd::drainMainQueue();
    fnd::Scheduler::instance().advance(seconds);
    fnd::drainMainQueue();
}

}  // namespace roomtest
