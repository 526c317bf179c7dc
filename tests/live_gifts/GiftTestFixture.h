#pragma once
// The stage of the gift tests: a shown phone window, the stateful devserver as the API host with
// the session signed in as user 42 (100 coins), instant animations, toasts collected and the
// scheduler on its test clock.

#include "DevServer.h"
#include "NavigationWindow.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace ui {
class View;
}

class GiftTestFixture : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    int count(const QString &key) const;
    sv::dev::DevServer::Request last(const QString &key) const;
    qint64 serverBalance() const;
    // A query or form field of a request.
    static QString param(const sv::dev::DevServer::Request &r, const QString &key);
    // Gives the session's account `level` (empty: none).
    static void setAccountLevel(const QString &level);
    // Saves `view` as build/test-artifacts/live/<name>.png.
    void shoot(ui::View *view, const QString &name);

    std::unique_ptr<sv::dev::DevServer> server;
    QStringList toasts;
};
