#pragma once
// Shared set-up of the server-layer tests: a fresh home folder, a fresh session whose URL table
// points at a local DevServer on an ephemeral loopback port, secrets kept in memory.

#include "DevServer.h"
#include "RequestObj.h"
#include "SongContext.h"
#include "Value.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class Session;
Session *session();   // the shared session

// An observer that records every status notice with its context value.
class StatusRecorder : public QObject {
    Q_OBJECT
public:
    struct Notice {
        int status;
        void *context;
    };
    std::vector<Notice> notices;

    void observe(RequestObj &model, void *context = nullptr);
    void observe(SongContext &context, void *ctx = nullptr);
    int last() const { return notices.empty() ? -1 : notices.back().status; }
};

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Waits until the model's context reports 3 or 4 (or the time runs out); returns the status.
    int waitDone(RequestObj &model, double seconds = 5.0);
    // The one request the server recorded for a path (fails the test when there is not exactly one).
    sv::dev::DevServer::Request onlyRequest(const QString &path);

    std::unique_ptr<sv::dev::DevServer> server;
};

