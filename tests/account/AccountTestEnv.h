#pragma once
// The account screens' world: a fresh home, a devserver on loopback as the API host (answering
// from the fixtures unless a test sets a reply), the SNS stand-ins scripted per test, the
// screens hosted in a shown window under a plain opener screen, and toasts and notifications
// captured.

#include "DevServer.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "Value.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class KBaseViewController;
namespace ui {
class ViewController;
}

// The opener screen is the window's `root`.
class AccountTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes `screen` above the opener and loads it.
    void show(KBaseViewController *screen);
    ui::ViewController *top() const;
    QString topClass() const;

    static QString pathFor(const QString &key);
    void reply(const QString &key, const QByteArray &json);
    QList<sv::dev::DevServer::Request> requests(const QString &key) const;
    bool waitFor(const std::function<bool()> &done);
    // Logs a user in (a token when `token` is set); "0" is anonymous.
    static void setUser(const QString &uid, const QString &token = QString());
    // Scripts a platform sign-in as approved, and its user-information answer.
    static void approvePlatform(int platform, const fnd::Value &userInfo);
    void savePng(const QString &name);
    // What a photo picker hands over for a square picture of one colour (PNG bytes).
    static fnd::Value pickedPicture(const QColor &color);

    std::unique_ptr<sv::dev::DevServer> server;
    QStringList toasts, notifications;
};
