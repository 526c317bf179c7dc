#pragma once
// Shared set-up of the feed tests: a devserver on loopback answering the post keys (from the
// fixtures unless a test sets a reply), a fresh home, session and play list, instant animations
// and the scheduler's test clock; helpers to make posts and to step the app.

#include "DevServer.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class PostMessageViewController;
class WeiBo;
namespace ui {
class View;
}

namespace ft {

std::shared_ptr<WeiBo> post(const QString &tid, const QString &nickname, const QString &text = QString());
// A post that carries its own recording.
std::shared_ptr<WeiBo> work(const QString &tid, const QString &nickname, const QString &song = QStringLiteral("月亮代表我的心"));
QString artifact(const QString &name);
// The signed-in user posts `words` without a recording (through the app's model, to the server
// the session talks to); a failure is a test failure.
void postWordsOnly(const QString &words);
// The rows of the words-only post `words` and of the first work among `posts` (-1 when missing).
std::pair<int, int> wordsAndWorkRows(const std::vector<std::shared_ptr<WeiBo>> &posts, const QString &words);
// The right edge of a view in its superview.
double right(const ui::View *v);

class FeedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    sv::dev::DevServer &server() { return *server_; }
    static QString pathFor(const QString &key);
    void reply(const QString &key, const QByteArray &json);
    int requestCount(const QString &key) const;
    sv::dev::DevServer::Request last(const QString &key) const;
    void loginAs(const QString &uid);
    // The login screen an anonymous action pushed signs `uid` in and runs the action; the screen
    // pushed last after that, or nullptr when no login screen with an action was pushed.
    PostMessageViewController *composerAfterLoginAs(const QString &uid);
    // Runs the event loop until `done` or the time-out (a broken test only).
    static bool waitFor(const std::function<bool()> &done);
    // Lets queued main-thread work and due timers run.
    static void settle();
    static QString lastToast();
    // Answers the action sheet that is up with its button titled `button`, then agrees to the
    // alert that raises (false when either is missing).
    static bool chooseAndConfirm(const QString &button);

private:
    std::unique_ptr<sv::dev::DevServer> server_;
};

}  // namespace ft
