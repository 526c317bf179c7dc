#pragma once
// The stage of the coin tests: the shared server-screen stage (the stateful devserver as the API
// host, the test clock, a shown phone window) with the session signed in as user 42, the store
// stand-in, the payment app and the purchase object fresh for each test, toasts and alerts
// collected.

#include "ServerScreenTest.h"
#include "Value.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ui {
class AlertView;
class Window;
class NavigationController;
}
class KBaseViewController;

class CoinTestFixture : public sv::test::ServerScreenTest {
protected:
    CoinTestFixture();
    void prepare() override;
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
    // Makes the hand-overs of a receipt fail (the server answers an error) until called with false.
    void failReceiptSends(bool fail);
    // Advances the test clock in small steps until `done`, letting replies arrive in between. The
    // clock stands still while the purchase object's request is out: its time-out runs on the
    // same clock.
    bool stepUntil(const std::function<bool()> &done, double step = 0.1);
    // Makes the screen of class `className` as the app does and pushes it on the window's
    // navigation; null when no such screen is registered.
    KBaseViewController *pushScreen(const QString &className, const fnd::Value &setup = {});
    // Saves the window under build/test-artifacts/coins/<name>.png.
    void shoot(const QString &name);

    ui::Window *window() const { return nav_.window; }
    KBaseViewController *root() const { return nav_.root; }
    sv::dev::DevServer *server() const { return server_.get(); }

    QStringList toasts;
};
