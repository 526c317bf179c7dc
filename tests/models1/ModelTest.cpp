#include "ModelTest.h"

#include "Account.h"
#include "ApiConfig.h"
#include "ContextError.h"
#include "DeviceIdentity.h"
#include "Dispatch.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "SecretStore.h"
#include "Session.h"
#include "Song.h"
#include "SongQueue.h"
#include "TestSupport.h"

#include <QFile>

void StatusLog::observe(RequestObj &model) {
    model.context()->addObserver(this, QStringLiteral("status"), [this](const fnd::KeyChange &change) {
        statuses.push_back(int(change.newValue.toInt64()));
    });
}

void ModelTest::SetUp() {
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    Session::resetSharedSession();
    sv::test::resetHome();
    SecretStore::useMemoryOnly(true);
    DeviceIdentity::resetForTests();
    ContextError::resetStore();
    startServer();
    SongQueue::shared().resetForTests();
    bool restored = false;
    SongQueue::shared().restore([&] { restored = true; });
    sv::test::waitUntil([&] { return restored; });
    toasts.clear();
    Song::setToastSink([this](const QString &t) { toasts << t; });
}

void ModelTest::startServer(int port) {
    server = std::make_unique<sv::dev::DevServer>(QStringLiteral(SV_FIXTURES_DIR));
    ASSERT_TRUE(server->start(port));
    qputenv("SV_API_HOST", server->baseUrl().toUtf8());
    ApiConfig::reload();
    Session::resetSharedSession();
}

void ModelTest::TearDown() {
    settle();
    Song::setToastSink({});
    if (server)
        server->stop();
    Session::resetSharedSession();
    qunsetenv("SV_API_HOST");
    ApiConfig::reload();
    fnd::Scheduler::instance().useRealClock();
}

void ModelTest::settle() {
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
    return model.context()->status();
}

QList<sv::dev::DevServer::Request> ModelTest::requestsTo(const QString &path) const {
    QList<sv::dev::DevServer::Request> out;
    for (const auto &r : server->requests())
        if (r.path == path)
            out << r;
    return out;
}

sv::dev::DevServer::Request ModelTest::onlyRequest(const QString &path) const {
    const auto matching = requestsTo(path);
    EXPECT_EQ(matching.size(), 1) << path.toStdString();
    return matching.isEmpty() ? sv::dev::DevServer::Request() : matching.front();
}

QString ModelTest::makeFile(const QString &path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    QByteArray chunk(65536, '\0');
    qint64 written = 0;
    while (written < size) {
        const qint64 n = std::min<qint64>(chunk.size(), size - written);
        for (qint64 i = 0; i < n; ++i)
            chunk[int(i)] = char(((written + i) * 131 + (written + i) / 65536) & 0xff);
        f.write(chunk.constData(), n);
        written += n;
    }
    return path;
}

void ModelTest::loginAs(const QString &uid) {
    Account a;
    a.setUid(uid);
    a.checkAndSetName(QStringLiteral("user") + uid);
    a.setVerification(QStringLiteral("tok") + uid);
    Session::sharedSession()->addAccount(&a);
}
