#pragma once
// A signalling server and the API server on loopback, the scheduler on its test clock, and a
// record of every report the connection posts.

#include "ModelTestEnv.h"
#include "SVSocketMessage.h"
#include "SigServer.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

class SocketOperateions;

struct SocketTestRig : ::testing::Test {
    SocketTestRig();
    ~SocketTestRig() override;

    sv::test::ModelTestEnv env;
    sv::sig::SigServer sig;
    QObject owner;
    QStringList reports;                 // names of every notification, in order
    std::vector<SVSocketMessageList> batches;   // the messages of each "notif_socket"

    // Waits (running main-queue work) until `pred` holds; false after 10 s.
    static bool waitFor(const std::function<bool()> &pred);
    // Steps the test clock, running what falls due.
    static void advance(double seconds);
    int count(const QString &name) const { return int(reports.count(name)); }
    // Every message received so far, in order.
    SVSocketMessageList messages() const;
    std::shared_ptr<SVSocketMessage> find(const QString &fullType, const QString &flag = QString()) const;

    // Opens the room connection as `uid` and sends login and join; waits for the join's answer.
    SocketOperateions *enter(const QString &uid, const QString &room = QStringLiteral("1001"));
};
