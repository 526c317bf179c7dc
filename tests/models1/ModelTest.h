#pragma once
// Shared set-up of the model tests: a fresh home folder and session whose URL table points at a
// local DevServer on an ephemeral loopback port, empty song queues, toasts collected.

#include "DevServer.h"
#include "RequestObj.h"
#include "SongContext.h"
#include "Value.h"

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Records every status notice of a context.
class StatusLog : public QObject {
    Q_OBJECT
public:
    std::vector<int> statuses;
    void observe(RequestObj &model);
    int last() const { return statuses.empty() ? -1 : statuses.back(); }
};

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server (on `port`, 0 for any) with the fixtures and points the session at it.
    void startServer(int port = 0);
    // Waits until the model's context reports 3 or 4; returns the status.
    int waitDone(RequestObj &model, double seconds = 5.0);
    // Waits until the parse queue and the main queue are idle.
    void settle();
    QList<sv::dev::DevServer::Request> requestsTo(const QString &path) const;
    sv::dev::DevServer::Request onlyRequest(const QString &path) const;
    // A file of `size` bytes with a recognisable pattern.
    static QString makeFile(const QString &path, qint64 size);
    // Logs in a user so that uploads carry a uid.
    void loginAs(const QString &uid);

    std::unique_ptr<sv::dev::DevServer> server;
    QStringList toasts;
};
