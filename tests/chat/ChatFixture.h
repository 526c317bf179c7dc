#pragma once
// The chat tests' stage: the devserver on loopback with a data folder, the signed-in user (42), a
// second account (bella) acting through her own device, and the test clock.

#include "ActionSheet.h"
#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Application.h"
#include "Dispatch.h"
#include "GrowingTextView.h"
#include "NavigationController.h"
#include "NavigationWindow.h"
#include "NewChatViewController.h"
#include "MyFriendsViewController.h"
#include "Account.h"
#include "KDataDelegate.h"
#include "Session.h"
#include "TableView.h"
#include "UserList.h"
#include "kUISearchBar.h"
#include "NewsViewController.h"
#include "KUISegmentControlView.h"
#include "kPrivateLetterCell.h"
#include "kPrivateMessageListTableView.h"
#include "UiTestSupport.h"
#include "Label.h"
#include "Notification.h"
#include "NotificationCenter.h"
#include "ParseQueue.h"
#include "PrivateMessageList.h"
#include "Scheduler.h"
#include "ScreenFactory.h"
#include "Screenshot.h"
#include "SocialScreens.h"
#include "TestSupport.h"
#include "View.h"
#include "ViewController.h"
#include "Window.h"
#include "iVelum.h"

#include <httplib.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>


inline QString artifact(const QString &name) {
    const QString dir = sv::test::artifactDir() + QStringLiteral("/pm");
    QDir().mkpath(dir);
    return dir + QStringLiteral("/") + name;
}

// Opens the picker the way the composer does and keeps what it answers.
class PickRecorder : public KBaseViewController, public KDataDelegate {
public:
    void onDataReceived(QObject *data) override {
        if (auto *a = qobject_cast<Account *>(data))
            picked << a->uid() + ":" + a->nickName();
    }
    QStringList picked;
};

class ChatTest : public ::testing::Test, protected sv::test::NavigationWindow {
protected:
    void SetUp() override {
        sv::test::resetApiState();
        // With a data folder the server keeps the messages it is sent (not only its fixtures).
        server = std::make_unique<sv::dev::DevServer>(sv::test::devServerFixtures());
        QString error;
        ASSERT_TRUE(server->setDataDir(sv::test::tempDir() + QStringLiteral("/state"), &error)) << error.toStdString();
        ASSERT_TRUE(server->start(0));
        sv::test::useApiHost(*server);
        sv::test::loginAs(QStringLiteral("42"));
        Notification::resetShared();
        iVelum::resetShared();
        ui::Application::sharedApplication()->becomeActive();
        ui::View::setAnimationsInstant(true);
        fnd::Scheduler::instance().useTestClock();
        SocialScreens::registerAll();
        bella = call("/api/content/common/register?duid=bella", "username=bella&password=pw&nickname=bella")
                    .value("result").toString();
        ASSERT_FALSE(bella.isEmpty());
        notices = fnd::NotificationCenter::defaultCenter().addObserver(
            nullptr, QStringLiteral("NewNotification"), [this](const fnd::Notification &) { ++posted; });
    }
    void TearDown() override {
        fnd::NotificationCenter::defaultCenter().removeObserver(notices);
        chat = nullptr;
        closeWindow();
        fnd::drainMainQueue();
        ParseQueue::waitUntilIdle();
        fnd::drainMainQueue();
        for (ui::AlertView *a : ui::AlertView::visibleAlerts())
            a->dismissWithClickedButtonIndex(a->cancelButtonIndex(), false);
        ui::View::setAnimationsInstant(false);
        iVelum::resetShared();
        sv::test::stopApiServer(server.get());
        fnd::Scheduler::instance().useRealClock();
    }

    // A call of the second account (or any device) straight to the server.
    QJsonObject call(const std::string &target, const std::string &form = std::string()) {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(20, 0);
        auto res = form.empty() ? c.Get(target) : c.Post(target, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(res) << target;
        return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
    }
    void bellaWrites(const QString &text) {
        const QByteArray q = QUrl::toPercentEncoding(text);
        ASSERT_FALSE(call("/api/content/pm/add?duid=bella&touser=42&text=" + q.toStdString()).contains("error"));
    }
    QStringList bellaSees() {
        QStringList texts;
        for (const QJsonValue &m : call("/api/content/pm/getmessage?duid=bella&touser=42").value("msgs").toArray())
            texts << m.toObject().value("message").toString();
        return texts;
    }

    // A screen made by name with its set-up and pushed on a fresh window; null when the factory
    // made no screen of that class.
    template <class T>
    T *openScreen(const QString &name, const fnd::Value &setup = fnd::Value()) {
        openWindow();
        auto *screen = qobject_cast<T *>(ScreenFactory::create(name, setup));
        EXPECT_TRUE(screen);
        if (!screen)
            return nullptr;
        nav->pushViewController(screen, false);
        fnd::drainMainQueue();
        ui::View::flushLayouts();
        return screen;
    }
    // Covers `screen` with another one and warns it of low memory, as happens to a screen that is
    // not shown; `uncover` shows it again.
    void coverAndWarn(ui::ViewController *screen) {
        nav->pushViewController(new KBaseViewController, false);
        fnd::drainMainQueue();
        screen->didReceiveMemoryWarning();
        fnd::drainMainQueue();
    }
    void uncover() {
        nav->popViewControllerAnimated(false);
        fnd::drainMainQueue();
        ui::View::flushLayouts();
    }
    // The user and bella follow each other; the message centre on a fresh window.
    NewsViewController *openCentreWithBella() {
        EXPECT_FALSE(call("/api/content/user/follownew?uid=" + bella.toStdString()).contains("error"));
        EXPECT_FALSE(call("/api/content/user/follownew?duid=bella&uid=42").contains("error"));
        openWindow();
        auto *news = new NewsViewController;
        nav->pushViewController(news, false);
        fnd::drainMainQueue();
        return news;
    }
    NewChatViewController *open(int newCount) {
        openWindow();
        auto *screen = ScreenFactory::create(QStringLiteral("NewChatViewController"),
                                             fnd::Value{{"privateMessageFromID", bella},
                                                        {"userName", QString("bella")},
                                                        {"newCount", newCount}});
        chat = qobject_cast<NewChatViewController *>(screen);
        EXPECT_TRUE(chat);
        nav->pushViewController(screen, false);
        fnd::drainMainQueue();
        return chat;
    }
    // A user that the signed-in user (the server's default caller) and who follow each other
    // when `mutual`, else one the user only follows.
    QString befriend(const std::string &name, bool mutual) {
        const QString uid = call("/api/content/common/register?duid=" + name, "username=" + name + "&password=pw&nickname=" + name)
                                .value("result").toString();
        EXPECT_FALSE(call("/api/content/user/follownew?uid=" + uid.toStdString()).contains("error"));
        if (mutual) {
            EXPECT_FALSE(call("/api/content/user/follownew?duid=" + name + "&uid=42").contains("error"));
        }
        return uid;
    }
    static QStringList names(const std::vector<std::shared_ptr<Account>> &users) {
        QStringList out;
        for (const auto &u : users)
            out << u->nickName();
        return out;
    }
    QList<sv::dev::DevServer::Request> polls() const {
        return sv::test::requestsTo(*server, sv::test::apiPath(QStringLiteral("content.pm.getmessage")));
    }
    bool settled() { return sv::test::waitUntil([this] { return !chat->privateMessageList()->isInFlight(); }); }
    QStringList texts() const {
        QStringList t;
        for (const auto &b : chat->chatArray())
            t << b->text;
        return t;
    }

    std::unique_ptr<sv::dev::DevServer> server;
    QString bella;
    NewChatViewController *chat = nullptr;
    fnd::NotificationCenter::Token notices = 0;
    int posted = 0;
};

