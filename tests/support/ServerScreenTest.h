#pragma once
// The stage of the screen tests that talk to tools/devserver: a devserver on loopback with a
// data folder (its pictures and state), the URL table pointing the given keys at it, a fresh
// home, session and screen registry, instant animations, the test clock and a shown phone
// window with the app's navigation. A suite registers its screens and resets its own state in
// prepare(); everything is torn down in the reverse order, so no screen, reply or timer
// outlives its test.

#include "DevServer.h"
#include "NavigationWindow.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace sv::test {

class ServerScreenTest : public ::testing::Test {
protected:
    // keys: the URL keys the devserver answers; artifacts: the folder under
    // build/test-artifacts that artifact() names.
    ServerScreenTest(QStringList keys, QString artifacts);
    void SetUp() override;
    void TearDown() override;
    // Runs in SetUp once the screen registry is fresh, before the window opens.
    virtual void prepare() {}

    // Requests that reached `path` so far.
    int countAt(const QString &path) const;
    // build/test-artifacts/<artifacts>/<name>, the folder made.
    QString artifact(const QString &name) const;
    // The default account follows `uid` in the server's state (as the follow button would), so
    // the lists of followed people and their rooms hold that user. False when the server refuses.
    bool follow(const QString &uid);

    QStringList keys_;
    QTemporaryDir data_;
    std::unique_ptr<sv::dev::DevServer> server_;
    NavigationWindow nav_;

private:
    QString artifacts_;
};

}  // namespace sv::test
