#include "ApiTestFixture.h"

#include "ApiConfig.h"
#include "ContextError.h"
#include "DeviceIdentity.h"
#include "Dispatch.h"
#include "ParseQueue.h"
#include "SecretStore.h"
#include "Session.h"
#include "TestSupport.h"

void StatusRecorder::observe(RequestObj &model, void *context) { observe(*model.context(), context); }

void StatusRecorder::observe(SongContext &context, void *ctx) {
    context.addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &change) { notices.push_back({int(change.newValue.toInt64()), change.context}); },
        ctx);
}

void resetApiState() {
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    Session::resetSharedSession();
    sv::test::resetHome();
    SecretStore::useMemoryOnly(true);
    DeviceIdentity::resetForTests();
    ContextError::resetStore();
    ApiConfig::reload();
}

void ApiTest::SetUp() {
    server = std::make_unique<sv::dev::DevServer>(QStringLiteral(SV_FIXTURES_DIR));
    ASSERT_TRUE(server->start(0));
    qputenv("SV_API_HOST", server->baseUrl().toUtf8());
    resetApiState();
}

void ApiTest::TearDown() {
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    server->stop();
    Session::resetSharedSession();
    qunsetenv("SV_API_HOST");
    ApiConfig::reload();
}

int ApiTest::waitDone(RequestObj &model, double seconds) {
    sv::test::waitUntil(
        [&] {
            int s = model.context()->status();
            return s == 3 || s == 4;
        },
        seconds);
    return model.context()->status();
}

sv::dev::DevServer::Request ApiTest::onlyRequest(const QString &path) {
    QList<sv::dev::DevServer::Request> matching;
    for (const auto &r : server->requests())
        if (r.path == path)
            matching << r;
    EXPECT_EQ(matching.size(), 1) << path.toStdString();
    return matching.isEmpty() ? sv::dev::DevServer::Request() : matching.front();
}

Session *session() { return Session::sharedSession(); }
