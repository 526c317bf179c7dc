#pragma once
// Shared set-up of the player screen tests: the player test set-up plus the devserver (its
// fixtures, with the work's sound served at the song address), the API pointed at it, the
// player screens registered, a window with a root screen to push from, and post helpers.

#include "PlayerTestEnv.h"

#include "NavigationWindow.h"
#include "Value.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class PlayerViewController;
class WeiBo;
class WeiboDetailViewControllerV3;
namespace sv::dev {
class DevServer;
}

namespace pt {

// Holds devserver answers back until the test opens it: a route's handler (on the server's own
// thread) calls pass(), which returns once the gate is open. Every gate opens at tear-down.
class ReplyGate {
public:
    void open();
    void pass();
    bool reached() const { return reached_; }   // a held answer waits at the gate
    int answered() const { return answered_; }  // held answers let through

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    std::atomic<bool> reached_{false};
    std::atomic<int> answered_{0};
};

class PlayerScreenTest : public PlayerTest, protected sv::test::NavigationWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes the container from the root screen (with the post's dictionary when given).
    WeiboDetailViewControllerV3 *open(const fnd::Value &weibo = {});
    PlayerViewController *page() const;
    // A post of the fixture work (tid, fcid, its own uid and nickname).
    static std::shared_ptr<WeiBo> post(const QString &tid, const QString &fcid, const QString &nickname = QStringLiteral("歌手"));
    static void makeCurrent(const std::shared_ptr<WeiBo> &post);
    void serveMedia(const QString &fixture, const QByteArray &contentType);
    void reply(const QString &apiKey, const QByteArray &json);
    void replyError(const QString &apiKey, int code = 20001);
    int count(const QString &apiKey) const;
    QString toast() const;
    void advance(double seconds);   // steps the test clock in small steps, running events
    // Drags the container's page by `dy` points from (160, 200): beyond 100 points it slides
    // between the player and the detail under it.
    void dragContainer(double dy);
    void loginAs(const QString &uid);
    std::shared_ptr<ReplyGate> makeGate();

    std::unique_ptr<sv::dev::DevServer> server;
    WeiboDetailViewControllerV3 *container = nullptr;

private:
    std::vector<std::shared_ptr<ReplyGate>> gates_;
};

}  // namespace pt
