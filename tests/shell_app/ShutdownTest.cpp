// Quit stops the network and the parse queue before the process tears down: requests under way
// end without calling back, queued parses still run, and nothing new starts afterwards.

#include "AppDele.h"
#include "Application.h"
#include "HttpClient.h"
#include "ParseQueue.h"
#include "ShellAppEnv.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>

using sv::test::ShellAppEnv;

TEST(Shutdown, TerminateStopsRequestsAndDrainsTheParseQueue) {
    ShellAppEnv env;
    AppDele *app = env.launch();
    std::atomic<int> arrived{0};
    env.server().setRoute("GET", "/slow", [&arrived](const sv::dev::DevServer::Request &) {
        ++arrived;
        sv::dev::DevServer::Reply reply;
        reply.body = "{}";
        reply.delayMs = 3000;
        return reply;
    });
    HttpClient client;
    client.setBaseURL(QUrl(env.server().baseUrl()));
    int delivered = 0;
    client.apiPath("/slow", {}, {}, {}, [&](const QByteArray &) { ++delivered; }, [&](const RequestError &) { ++delivered; }, 0);
    ASSERT_TRUE(sv::test::waitUntil([&] { return arrived.load() == 1; }, 10));
    const QPointer<QNetworkAccessManager> manager(HttpClient::networkManager());

    std::atomic<int> parsed{0};
    for (int i = 0; i < 5; ++i)
        ParseQueue::async([&parsed] { ++parsed; });

    app->applicationWillTerminate(ui::Application::sharedApplication());
    EXPECT_EQ(parsed.load(), 5);   // what was queued ran before the thread was joined
    EXPECT_TRUE(manager.isNull());  // the manager went while the application object exists
    EXPECT_EQ(client.operationCount(), 0);

    ParseQueue::async([&parsed] { ++parsed; });
    client.apiPath("/slow", {}, {}, {}, [&](const QByteArray &) { ++delivered; }, [&](const RequestError &) { ++delivered; }, 0);
    sv::test::waitUntil([] { return false; }, 0.3);
    EXPECT_EQ(parsed.load(), 5);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(arrived.load(), 1);
    EXPECT_TRUE(HttpClient::isShutDown());
    EXPECT_TRUE(ParseQueue::isShutDown());
}
