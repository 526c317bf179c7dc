/*
 * Gives the model tests their common ground: each test starts with reset API state, a running
 * DevServer, restored song queues and an empty toast list. A test triggers a model call, waits for
 * its context to reach an end status through waitDone, then inspects the requests the server
 * recorded. Work finishes on the parse queue and the main queue, so waiting includes draining both
 * through settle.
 */
#include "ModelTest.h"

#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "Session.h"
#include "Song.h"
#include "TestSupport.h"

#include <QFile>

void StatusLog::observe(RequestObj &model) {
    model.context()->addObserver(this, QStringLiteral("status"), [this](const fnd::KeyChange &change) {
        statuses.push_back(int(change.newValue.toInt64()));
    });
}

void ModelTest::SetUp() {
    sv::test::resetApiState();
    startServer();
    sv::test::restoreSongQueue();
    toasts.clear();
    Song::setToastSink([this](const QString &t) { toasts << t; });
}

void ModelTest::startServer(int port) {
    server = std::make_unique<sv::dev::DevServer>(QStringLiteral(SV_FIXTURES_DIR));
    ASSERT_TRUE(server->start(port));
    sv::test::useApiHost(*server);
}

void ModelTest::TearDown() {
    // Pending work is drained while the toast sink and the server still exist, because the sink
    // captures this fixture.
    settle();
    Song::setToastSink({});
    sv::test::stopApiServer(server.get());
    fnd::Scheduler::instance().useRealClock();
}

void ModelTest::settle() {
    // One pass is not enough when a block on the main queue starts a parse whose result returns to
    // the main queue, so the pair is repeated.
    for (int i = 0; i < 3; ++i) {
        ParseQueue::waitUntilIdle();
        fnd::drainMainQueue();
    }
}

int ModelTest::waitDone(RequestObj &model, double seconds) {
    sv::test::waitUntil(
        [&] {
            const int s = model.context() ? model.context()->status() : 0;
            return s == 3 || s == 4;
        },
        seconds);
    settle();
    // Read again after settling; after a timeout this can be a status other than 3 or 4, so
    // callers compare it.
    return model.context()->status();
}

QList<sv::dev::DevServer::Request> ModelTest::requestsTo(const QString &path) const {
    return sv::test::requestsTo(*server, path);
}

sv::dev::DevServer::Request ModelTest::onlyRequest(const QString &path) const {
    return sv::test::onlyRequestTo(*server, path);
}

QString ModelTest::makeFile(const QString &path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QByteArray chunk(65536, '\0');
    qint64 written = 0;
    while (written < size) {
        const qint64 n = std::min<qint64>(chunk.size(), size - written);
        // The block number is added so that 64 KiB blocks differ: byte 0 is 0, while byte 65536 is
        // 0 + 1 = 1.
        for (qint64 i = 0; i < n; ++i)
            chunk[int(i)] = char(((written + i) * 131 + (written + i) / 65536) & 0xff);
        f.write(chunk.constData(), n);
        written += n;
    }
    return path;
}

void ModelTest::loginAs(const QString &uid) { sv::test::loginAs(uid); }
