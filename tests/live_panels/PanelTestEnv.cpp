/*
 * Runs live screens against an API devserver and a signalling server that share one fixture.
 * prepare() starts the signalling server, adds its routes to the API server and relays the
 * socket's batches as single room messages, counting acknowledgements on the way. A test then
 * usually enters a room, pushes a screen and calls waitFor, which keeps the main queue and Qt's
 * events running until a condition holds. What the client sent is read back from the lines the
 * signalling server recorded.
 */
#include "PanelTestEnv.h"

#include "ActionSheet.h"
#include "ApiTestSupport.h"
#include "Application.h"
#include "LiveTicket.h"
#include "Dispatch.h"
#include "KBaseViewController.h"
#include "LiveScreens.h"
#include "LiveSignalRoutes.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "ParseQueue.h"
#include "Room.h"
#include "RoomMessageNotice.h"
#include "SVSocketMessage.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "SocketClient.h"
#include "SocketOperation.h"
#include "SocketUser.h"
#include "TestSupport.h"
#include "ToastOnScreen.h"
#include "View.h"
#include "Window.h"
#include "iVelum.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <thread>

namespace paneltest {

void loginAs(const QString &uid) { sv::test::loginAs(uid); }

QString toast() { return iVelum::shared() ? iVelum::shared()->text() : QString(); }

bool toastOnScreen(const QString &text) { return sv::test::toastBox(text) != nullptr; }

// After this toast() gives an empty string until another toast is shown, so a test can tell a new
// toast from an old one with the same words.
void clearToasts() { iVelum::resetShared(); }

QStringList sheetTitles() {
    const auto sheets = ui::ActionSheet::visibleSheets();
    // With no sheet or several, the answer is one text such as "sheets: 0", so a comparison with
    // the expected titles fails and says why.
    if (sheets.size() != 1)
        return {QStringLiteral("sheets: %1").arg(sheets.size())};
    QStringList t;
    for (int i = 0; i < sheets[0]->numberOfButtons(); ++i)
        t << sheets[0]->buttonTitleAtIndex(i);
    return t;
}

// Loaded anew on each call. The servers' data, room() and enterRoom() all go through it, so a
// subclass that overrides it changes them together.
QJsonObject PanelTest::fixture() const { return sv::sig::SigServer::loadFixture(sv::sig::SigServer::defaultFixturePath()); }

PanelTest::PanelTest(QStringList keys)
    : ServerScreenTest(keys + QStringList{"content.live.getmics", "content.live.sigserver"}, QStringLiteral("live")) {}

void PanelTest::prepare() {
    sig_ = std::make_unique<sv::sig::SigServer>(fixture());
    // The server has to be running before the routes are installed, since they are given its port.
    ASSERT_TRUE(sig_->start());
    sv::dev::installLiveSignalRoutes(*server_, QStringLiteral("127.0.0.1"), sig_->port(), sig_->livesig(), QString(),
                                     sv::test::testAskingAccount(*server_));
    // The people of the rooms have profiles on the API server too (the card asks for them).
    const QJsonObject people = fixture().value("users").toObject();
    // The people are captured by value because the route outlives this method.
    server_->setRoute("*", QStringLiteral("/api/content/user/simple_user_info"), [people](const sv::dev::DevServer::Request &r) {
        // A null query value means the parameter is absent, and the uid is then taken from the
        // form.
        const QString uid = r.queryValue("uid").isNull() ? r.formValue("uid") : r.queryValue("uid");
        sv::dev::DevServer::Reply reply;
        const QJsonObject p = people.value(uid).toObject();
        if (p.isEmpty()) {
            reply.body = R"({"error":{"code":"505","errmsg":"no such user"}})";
            return reply;
        }
        QJsonObject u{{"uid", uid}, {"nickname", p.value("name")}, {"gender", p.value("gender")}, {"level", p.value("level")},
                      {"levelname", p.value("levelname")}, {"city", QStringLiteral("深圳")}, {"birthday", QStringLiteral("1992-08-01")},
                      {"single", "1"}};
        reply.body = QJsonDocument(QJsonObject{{"result", u}}).toJson(QJsonDocument::Compact);
        return reply;
    });
    LiveScreens::registerAll();
    // What the room screen does with the connection's batches.
    fnd::NotificationCenter::defaultCenter().addObserver(&relay_, QStringLiteral("notif_socket"), [this](const fnd::Notification &n) {
        for (const auto &m : SVSocketMessage::messagesIn(n)) {
            if (!m)
                continue;
            // Counted under the full type, as in acks_["kSVSocketClientSendreqmic"], and before
            // the message is posted, so its observers already find the new count.
            if (m->isAck())
                ++acks_[m->fullType];
            // enterRoom listens for the join acknowledgement posted here; without this relay it
            // would never see the join succeed.
            RoomMessageNotice::post(*m);
        }
    });
}

// The socket is closed and its queue run empty before the base class tears down, so no socket work
// runs on into that. The signalling server stops last; sig_ is null if prepare() did not get as
// far as making it.
void PanelTest::TearDown() {
    SocketClient::closeRoomSocket();
    fnd::NotificationCenter::defaultCenter().removeObserver(&relay_);
    SocketOperation::socketQueue().waitUntilIdle();
    ServerScreenTest::TearDown();
    if (sig_)
        sig_->stop();
}

// The condition runs on the calling thread, after queued work and events have had their turn. Time
// is measured on the steady clock, so a change of the system time does not matter.
bool PanelTest::waitFor(const std::function<bool()> &pred) {
    const auto deadline = std::chrono::steady_clock::now() + sv::test::waitDuration(20);
    while (std::chrono::steady_clock::now() < deadline) {
        fnd::drainMainQueue();
        QCoreApplication::processEvents();
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One more look after the deadline, so work that finished during the last sleep still counts.
    fnd::drainMainQueue();
    return pred();
}

// True only if the socket connected and the join was acknowledged with error 0. A refused join
// leaves joined false, so the call returns false after the full wait.
bool PanelTest::enterRoom(const QString &uid, const QString &rid) {
    // The rooms' people are accounts of the API server: what they do there is kept as theirs.
    if (fixture().value("users").toObject().contains(uid)) {
        if (sv::test::signInThroughCaptcha(*server_, QStringLiteral("user") + uid, sv::test::devPassword()).isEmpty())
            return false;
    } else {
        loginAs(uid);
    }
    bool connected = false, joined = false;
    QObject watcher;
    auto &center = fnd::NotificationCenter::defaultCenter();
    // Both observers are in place before the connection is opened, so neither notification can
    // slip by.
    center.addObserver(&watcher, QStringLiteral("notif_socketConnected"), [&](const fnd::Notification &) { connected = true; });
    center.addObserver(&watcher, QStringLiteral("kSVSocketClientSendjoin"), [&](const fnd::Notification &n) {
        if (const SVSocketMessage *m = RoomMessageNotice::messageOf(n))
            joined = joined || (m->isAck() && m->errorCode == 0);
    });
    // A new user is a new connection.
    SocketClient::closeRoomSocket();
    SocketClient::getRoomSocket(QStringLiteral("127.0.0.1"), QString::number(sig_->port()));
    const bool up = waitFor([&] { return connected; });
    // The user's live ticket, made as the API server makes it for a signed-in account.
    const QString ticket = sv::sig::LiveTicket::make(sig_->livesig(), uid);
    SocketClient::sendLoginMessage(uid, ticket);
    SocketClient::sendJoinRoomMessage(uid, QStringLiteral("user") + uid, rid, 1, QString(), QString(), ticket);
    // Without a connection the second wait is skipped, so a failure costs one timeout instead of
    // two.
    const bool in = up && waitFor([&] { return joined; });
    // The observers hold references to this method's locals and must be gone before it returns.
    center.removeObserver(&watcher);
    return in;
}

// Builds a new Room on each call, so a test may change its copy, for instance allowVideo, without
// touching another's. An unknown rid gives a Room with nothing filled in, not null.
std::shared_ptr<Room> PanelTest::room(const QString &rid) const {
    auto r = RequestObj::makeShared<Room>();
    for (const QJsonValue &v : fixture().value("rooms").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value("rid").toString() != rid)
            continue;
        r->rid = rid;
        r->name = o.value("name").toString();
        r->roomtype = o.value("type").toString();
        r->allowVideo = o.value("allowvideo").toString() == QLatin1String("1");
        const QJsonObject owner = o.value("owner").toObject();
        r->owner = owner.value("uid").toString();
        r->ownerSocketUser = std::make_shared<SocketUser>();
        r->ownerSocketUser->uid = r->owner;
        r->ownerSocketUser->name = owner.value("name").toString();
        for (const QJsonValue &a : o.value("admins").toArray())
            r->admins << a.toString();
    }
    return r;
}

KBaseViewController *PanelTest::open(const QString &className, const fnd::Value &setup) {
    KBaseViewController *screen = ScreenFactory::create(className, setup);
    push(screen);
    return screen;
}

void PanelTest::push(KBaseViewController *screen) {
    nav_.nav->pushViewController(screen, false);
    // Runs what the push left on the main queue before the caller looks at the screen.
    fnd::drainMainQueue();
}

// The closing "&" makes the command match whole, so "reqmic" does not find a longer name that
// begins with it. Empty when no such line was sent.
QByteArray PanelTest::lastLine(const QString &cmd) const {
    QByteArray last;
    for (const auto &l : sig_->lines())
        if (l.text.startsWith("cmd=" + cmd.toUtf8() + "&"))
            last = l.text;
    return last;
}

// Counts lines from every connection, the test's extra peers included, so a test that queues peers
// first compares against a count taken beforehand.
int PanelTest::linesOf(const QString &cmd) const {
    int n = 0;
    for (const auto &l : sig_->lines())
        n += l.text.startsWith("cmd=" + cmd.toUtf8() + "&") ? 1 : 0;
    return n;
}

}  // namespace paneltest
