#pragma once
// Shared set-up of the lobby tests: a devserver on loopback answering the keys a test names
// (rooms from the signalling server's rooms file, the rest from the fixtures unless a test sets
// a reply), a fresh home and session, the live screens registered, instant animations, the test
// clock and a window with the app's navigation.

#include "DevServer.h"
#include "NavigationWindow.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace lobbytest {

QString apiPath(const QString &key);
void loginAs(const QString &uid);
// A PNG path under build/test-artifacts/live.
QString artifact(const QString &name);

class ScreenTest : public ::testing::Test {
protected:
    explicit ScreenTest(QStringList keys) : keys_(std::move(keys)) {}
    void SetUp() override;
    void TearDown() override;

    // Requests that reached `path` so far.
    int countAt(const QString &path) const;

    QStringList keys_;
    QTemporaryDir data_;
    std::unique_ptr<sv::dev::DevServer> server_;
    sv::test::NavigationWindow nav_;
};

}  // namespace lobbytest
