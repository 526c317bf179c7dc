#pragma once
// The composer tests' world: a fresh home and session pointed at a devserver on loopback (its
// fixtures answer the writes and the logs), a logged-in user, the SNS stand-ins scripted per
// test, a test share key and share configuration, toasts captured, the scheduler on its test
// clock, and the composer pushed on a drawn navigation stack in a shown window.

#include "DevServer.h"
#include "NavigationWindow.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class PostMessageViewController;
class Song;
class WeiBo;
namespace ui {
class AlertView;
}

namespace composertest {

inline constexpr const char *kShareKey = "composer-test-key";
inline constexpr const char *kSinaBase = "http://share.test/sina";
inline constexpr const char *kQQZoneBase = "http://share.test/qzone";
inline constexpr const char *kWxFriendBase = "http://share.test/wxfriend";
inline constexpr const char *kWxMomentsBase = "http://share.test/wxmoments";

// What a share link carries in its own parameter, unscrambled with the test key.
QString linkText(const QString &link);
QString artifact(const QString &name);

class ComposerTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // The composer with this set-up, pushed and appeared.
    PostMessageViewController *open(const fnd::Value &setup);
    // A post as a timeline gives it.
    static fnd::Value post(const QString &tid, const QString &fcid = QStringLiteral("777"));
    // A valid, bound token of a platform (1, 2, 3 or 6).
    static void authorise(int platform);
    void setText(const QString &text);
    void send();
    void step(double seconds);
    bool waitFor(const std::function<bool()> &done, double seconds = 20);
    // The requests the server got on a path, and how many.
    QList<sv::dev::DevServer::Request> requests(const QString &path) const;
    // The form and query fields of the share log records ("content.log.snslog").
    QList<fnd::Value> snsLogs() const;
    // The stand-ins' calls of one kind ("request", "sendToApp", "authorize").
    static QList<fnd::Value> calls(const QString &call, int platform);
    static ui::AlertView *topAlert();
    static QStringList alertButtons(ui::AlertView *alert);
    // Taps a button of the alert on screen (and lets it go).
    void tapAlert(int index);
    // Takes the window and its stack away.
    void close();
    void screenshot(const QString &name);
    // Whether the composer is still on the stack.
    bool onStack() const;

    std::unique_ptr<sv::dev::DevServer> server;
    PostMessageViewController *composer = nullptr;
    QStringList toasts;
};

}  // namespace composertest
