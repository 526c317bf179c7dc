#pragma once
// The fixture of the stateful devserver tests: an in-process server over a fresh data folder,
// the app's session pointed at it, and helpers to wait for models, restart the server over the
// same folder, read timelines and send raw API calls.

#include "ApiConfig.h"
#include "ApiTestSupport.h"
#include "ApiState.h"
#include "ContextError.h"
#include "DeviceIdentity.h"
#include "DevServer.h"
#include "Dispatch.h"
#include "ModelFactory.h"
#include "ParseQueue.h"
#include "RequestObj.h"
#include "SecretStore.h"
#include "Session.h"
#include "SignInArea.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "WeiBo.h"
#include "WeiBoList.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sv::dev::test {

inline constexpr const char *kMe = "42";   // the account of the login fixture; anonymous callers act as it

class ApiStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ParseQueue::waitUntilIdle();
        fnd::drainMainQueue();
        Session::resetSharedSession();
        sv::test::resetHome();
        SecretStore::useMemoryOnly(true);
        DeviceIdentity::resetForTests();
        ContextError::resetStore();
        dataDir = sv::test::tempDir() + QStringLiteral("/state");
        startServer();
        SongQueue::shared().resetForTests();
        bool restored = false;
        SongQueue::shared().restore([&] { restored = true; });
        sv::test::waitUntil([&] { return restored; });
    }

    void TearDown() override {
        settle();
        if (server)
            server->stop();
        Session::resetSharedSession();
        qunsetenv("SV_API_HOST");
        ApiConfig::reload();
    }

    void startServer() {
        server = std::make_unique<sv::dev::DevServer>(QStringLiteral(SV_DEVSERVER_FIXTURES));
        QString error;
        ASSERT_TRUE(server->setDataDir(dataDir, &error)) << error.toStdString();
        ASSERT_TRUE(server->start());
        qputenv("SV_API_HOST", server->baseUrl().toUtf8());
        ApiConfig::reload();
        Session::resetSharedSession();
    }

    // A new server over the same data folder, as after a restart of the program.
    void restartServer() {
        settle();
        server->stop();
        server.reset();
        startServer();
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            ParseQueue::waitUntilIdle();
            fnd::drainMainQueue();
        }
    }

    int waitDone(RequestObj &model) {
        // The context is the session's, shared with whatever else is asking: the model's own
        // request must have ended too.
        sv::test::waitUntil([&] {
            const int s = model.context() ? model.context()->status() : 0;
            return !model.isInFlight() && (s == 3 || s == 4);
        });
        settle();
        return model.context()->status();
    }

    std::shared_ptr<WeiBoList> timeline(int type, const QString &user = QString(), const QString &post = QString()) {
        auto list = ModelFactory::make<WeiBoList>();
        list->setType(type);
        if (!user.isEmpty())
            list->setUser_id(user);
        if (!post.isEmpty())
            list->setWeibo_id(post);
        list->refresh();
        EXPECT_EQ(waitDone(*list), 3) << "timeline " << type;
        return list;
    }

    std::shared_ptr<WeiBo> show(const QString &tid) {
        auto w = ModelFactory::make<WeiBo>();
        w->setTid(tid);
        w->allocContext(Session::sharedSession());
        w->refresh();
        EXPECT_EQ(waitDone(*w), 3) << "show " << tid.toStdString();
        return w;
    }

    static QStringList tids(const WeiBoList &list) {
        QStringList out;
        for (const auto &w : list.weiboList())
            out << w->tid();
        return out;
    }

    // The reply object of a raw request (the API answers its errors with 200 and "error").
    QJsonObject call(const std::string &path, const std::string &form = std::string()) {
        httplib::Client c("127.0.0.1", server->port());
        // Bounds far above any answer's time: a 10 MB body under the thread checker on a loaded
        // machine takes tens of seconds each way.
        c.set_read_timeout(300, 0);
        c.set_write_timeout(300, 0);
        auto res = form.empty() ? c.Get(path) : c.Post(path, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(res) << path;
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << path;
        return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    }

    sv::dev::SignInArea &signIns() { return server->state()->signIn(); }

    // Signs `user` in as the app does (see sv::test::signInThroughCaptcha); the session's token.
    QString signIn(const QString &user = QStringLiteral("singer"), const QString &password = sv::test::devPassword()) {
        return sv::test::signInThroughCaptcha(*server, user, password);
    }
    QString passCaptcha() { return sv::test::passCaptcha(*server); }

    struct ErrorCase {
        const char *name;
        std::string path;
        std::string form;   // a POST body when not empty
        int code;
    };
    // Each call gets the API's error shape ("error", "code", "errmsg") with its code.
    void expectApiErrors(const std::vector<ErrorCase> &cases) {
        for (const ErrorCase &c : cases) {
            SCOPED_TRACE(c.name);
            const QJsonObject reply = call(c.path, c.form);
            EXPECT_TRUE(reply.contains("error"));
            EXPECT_EQ(reply.value("code").toInt(), c.code);
            EXPECT_FALSE(reply.value("errmsg").toString().isEmpty());
        }
    }

    QString dataDir;
    std::unique_ptr<sv::dev::DevServer> server;
};

}  // namespace sv::dev::test
