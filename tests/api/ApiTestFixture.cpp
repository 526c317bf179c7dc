/*
 * Gives each server-layer test a reset API state and a running DevServer, and records status
 * changes. SetUp resets before it starts the server. Tests then send requests through models, and
 * waitDone polls until a request ends. TearDown lets parsing finish, then runs what is queued for
 * the main thread, and only then stops the server.
 */
#include "ApiTestFixture.h"

#include "ApiTestSupport.h"
#include "Dispatch.h"
#include "ParseQueue.h"
#include "Session.h"
#include "TestSupport.h"

// Watches the context the model has now; a later allocContext brings a new one without this
// recorder.
void StatusRecorder::observe(RequestObj &model, void *context) { observe(*model.context(), context); }

void StatusRecorder::observe(SongContext &context, void *ctx) {
    context.addObserver(
        this, QStringLiteral("status"),
        [this](const fnd::KeyChange &change) { notices.push_back({int(change.newValue.toInt64()), change.context}); },
        ctx);
}

void ApiTest::SetUp() {
    sv::test::resetApiState();
    server = sv::test::startApiServer();
    ASSERT_TRUE(server);
}

void ApiTest::TearDown() {
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    sv::test::stopApiServer(server.get());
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

sv::dev::DevServer::Request ApiTest::onlyRequest(const QString &path) { return sv::test::onlyRequestTo(*server, path); }

Session *session() { return Session::sharedSession(); }
