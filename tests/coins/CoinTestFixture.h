#pragma once
// The stage of the coin tests: a shown phone window, the stateful devserver as the API host
// with the session signed in as user 42, the store stand-in and the purchase object fresh for
// each test, toasts and alerts collected.

#include "DevServer.h"
#include "NavigationWindow.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace ui {
class AlertView;
}

class CoinTestFixture : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    int count(const QString &key) const;
    sv::dev::DevServer::Request last(const QString &key) const;
    // The coins the server holds for the session's user.
    qint64 serverBalance() const;
    // The messages of the alerts on screen, oldest first.
    static QStringList alertMessages();
    static ui::AlertView *alertWithTag(int tag);
    // Dismisses every alert on screen.
    static void dismissAlerts();
    // Makes the next `n` hand-overs of a receipt fail (the server answers an error).
    void failReceiptSends(bool fail);

    std::unique_ptr<sv::dev::DevServer> server;
    QStringList toasts;
};
