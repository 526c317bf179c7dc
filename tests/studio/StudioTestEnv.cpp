/*
 * Sets up everything a studio test needs and takes it down again. The constructor starts a
 * devserver over the fixtures, makes it the API host, resets the shared queues and screen
 * registries, switches to the test clock and opens the window last; the destructor closes that
 * window first and ends on the real clock. In between, a test scripts replies and file routes on
 * the server, counts what it was sent and moves time with advance().
 */
#include "StudioTestEnv.h"

#include "ApiTestSupport.h"
#include "DeviceInformation.h"
#include "Files.h"
#include "KBaseViewController.h"
#include "LrcxLoader.h"
#include "ModelFactory.h"
#include "RecordScreens.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Session.h"
#include "Song.h"
#include "SongFileDownloads.h"
#include "SongQueue.h"
#include "StudioScreens.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "iVelum.h"

#include <QRegularExpression>

namespace sv::test {

StudioTestEnv::StudioTestEnv()
    : server_(std::make_unique<sv::dev::DevServer>(devServerFixtures())) {
    resetHome();
    server_->start(0);
    // The host is taken from the server's base URL, so the server has to be started by now.
    useApiHost(*server_);
    SongQueue::shared().resetForTests();
    SongFileDownloads::shared().resetForTests();
    ScreenFactory::resetForTests();
    StudioScreens::registerAll();
    RecordScreens::registerAll();
    iVelum::resetShared();
    DeviceInformation::setCoreCountOverride(0);
    KBaseViewController::lastPushed = nullptr;
    Song::setLyricLoader([](Song *song, const QString &url) { LrcxLoader::downloadLrcx(song, url); });
    setLiving(0);
    // Set before the window opens, so that what the first screen schedules waits for advance()
    // instead of real time.
    fnd::Scheduler::instance().useTestClock(1773057600.0);
    screens_.openWindow();
}

StudioTestEnv::~StudioTestEnv() {
    screens_.closeWindow();   // the screens end their requests while the server still answers
    SongFileDownloads::shared().resetForTests();
    // Song keeps the loader statically, beyond this object's life, so the one the constructor set
    // is removed here.
    Song::setLyricLoader({});
    stopApiServer(server_.get());
    fnd::Scheduler::instance().useRealClock();
}

QString StudioTestEnv::pathFor(const QString &key) { return apiPath(key); }

void StudioTestEnv::reply(const QString &key, const QByteArray &json) { server_->setJson(pathFor(key), json); }

int StudioTestEnv::count(const QString &path) const { return int(requestsTo(*server_, path).size()); }

void StudioTestEnv::serveFile(const QString &path, const QByteArray &bytes, qint64 firstCut) {
    // The handler is a const lambda and may be copied, so the flag lives on the heap where its
    // copies share it. With 10 bytes and a firstCut of 4, the first whole-file request gets 4
    // bytes and later ones get all 10.
    auto cutPending = std::make_shared<bool>(firstCut > 0);
    server_->setRoute(QStringLiteral("GET"), path, [bytes, firstCut, cutPending](const sv::dev::DevServer::Request &r) {
        sv::dev::DevServer::Reply reply;
        reply.contentType = "audio/mpeg";
        const QString range = r.header(QStringLiteral("Range"));
        static const QRegularExpression re(QStringLiteral("^bytes=(\\d+)-$"));
        const auto m = re.match(range);
        // Only an open-ended range such as "bytes=4-" matches, and it leaves a pending cut
        // unspent. A bounded "bytes=0-3" or no header at all goes on to the whole-file answer.
        if (m.hasMatch()) {
            // The devserver answers a whole 200 reply to a range request with that range (206,
            // Content-Range).
            reply.body = bytes;
            return reply;
        }
        reply.body = *cutPending ? bytes.left(firstCut) : bytes;
        *cutPending = false;
        return reply;
    });
}

QByteArray StudioTestEnv::fixtureSong() {
    return fnd::files::readAll(sourceDir() + "/tools/devserver/fixtures/static/banzou/123.mp3");
}

std::shared_ptr<Song> StudioTestEnv::accompaniment(const QString &bzid, const QString &name) {
    auto song = ModelFactory::make<Song>();
    song->setUid(bzid);
    song->setName(name);
    song->setSinger(QStringLiteral("邓丽君"));
    song->setType(QStringLiteral("mp3"));
    song->setPath(url(QStringLiteral("/static/banzou/123.mp3")));
    song->setLyrcPath(url(QStringLiteral("/static/lyrics/123.lrc")));
    song->setSize(fixtureSong().size());
    return song;
}

KBaseViewController *StudioTestEnv::pushed() {
    // Null when nothing was pushed since the constructor cleared lastPushed.
    return qobject_cast<KBaseViewController *>(KBaseViewController::lastPushed.data());
}

QString StudioTestEnv::toast() {
    iVelum *t = iVelum::shared();
    return t ? t->text() : QString();
}

void StudioTestEnv::setLiving(int mode) { fnd::UserDefaults::standard().setInteger(mode, QStringLiteral("isLivingVC")); }

void StudioTestEnv::advance(double seconds) {
    // Ten small steps instead of one jump: advance(1.0) moves 0.1 s at a time, so an event caused
    // by a timer in one step is handled before the next, and what it schedules can still fire
    // within the same call.
    for (int i = 0; i < 10; ++i) {
        fnd::Scheduler::instance().advance(seconds / 10);
        QCoreApplication::processEvents();
    }
}

}  // namespace sv::test
