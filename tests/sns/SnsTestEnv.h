#pragma once
// The SNS tests' world: a fresh home with real files, the stand-in clients scripted per test, a
// devserver on loopback answering the account binding and the SNS log, the request hooks of
// songs and accounts installed as the app installs them, and toasts, alerts and the hub's log
// lines captured.

#include "DevServer.h"
#include "SNSDelegate.h"
#include "Value.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

struct OAuthEvent {
    int platform;
    bool failed;
};
struct APIEvent {
    int platform;
    fnd::Value value;
    bool failed;
};

// A listener that records what it hears.
class RecordingListener : public QObject, public SNSDelegate {
public:
    void onOAuth(int platform, bool isFailed) override { oauth << OAuthEvent{platform, isFailed}; }
    void onSNSAPI(int platform, const fnd::Value &retValue, bool isFailed) override { api << APIEvent{platform, retValue, isFailed}; }
    QList<OAuthEvent> oauth;
    QList<APIEvent> api;
};

class SnsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Logs a user in (uid "0": anonymous).
    static void setUser(const QString &uid, const QString &nickname = QStringLiteral("歌手"));
    // Scripts a sign-in outcome (SNSAuthOutcome::Kind) with a known token.
    static void scriptAuth(int platform, int kind, const QString &token = QStringLiteral("tok"),
                           const QString &userId = QStringLiteral("uid1"), double expiresIn = 3600);
    static void scriptReply(int platform, int kind, int code = 0);
    // The stand-ins' recorded calls of one kind ("request", "sendToApp", ...).
    static QList<fnd::Value> calls(const QString &call, int platform = 0);
    static bool waitFor(const std::function<bool()> &done);

    QList<sv::dev::DevServer::Request> serverRequests(const QString &path) const;
    // The form fields of the SNS log records the server received.
    QList<fnd::Value> snsLogs() const;

    std::unique_ptr<sv::dev::DevServer> server;
    QStringList toasts, alerts, logLines;
};
