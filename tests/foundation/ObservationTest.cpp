/*
 * Pins down when observers are called and when they stop being called, for key changes on an
 * Observable and for named posts through a NotificationCenter. A registration is tied to a QObject
 * and ends with it or by explicit removal. Handlers run inside the call that reports the change,
 * on that thread; postOnMain is the exception, handing delivery to the main thread. Removal from
 * another thread has to wait for a running handler, since the caller may free what the handler
 * uses as soon as removal returns.
 */
#include "NotificationCenter.h"
#include "Observable.h"
#include "TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace fnd;

namespace {

// A model key as the request context has it: setting "status" always notifies.
class Context : public Observable {
public:
    // Stores first and then notifies, without comparing with the old value, so setting 1 twice
    // gives two calls.
    void setStatus(int s) {
        status_ = s;
        didChangeValueForKey("status", s);
    }
    int status_ = 0;
};

}  // namespace

TEST(Observable, DeliversSynchronouslyWithContextEvenWhenUnchanged) {
    Context c;
    QObject screen;
    std::vector<std::pair<int, void *>> seen;
    // Only the address of marker matters: it is passed as the context and must come back unchanged
    // with each change.
    int marker = 0;
    c.addObserver(&screen, "status", [&](const KeyChange &k) {
        EXPECT_EQ(k.object, &c);
        seen.emplace_back(int(k.newValue.toInt64()), k.context);
    }, &marker);
    c.setStatus(1);
    c.setStatus(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::make_pair(1, static_cast<void *>(&marker)));
}

TEST(Observable, DestroyedObserversAreNeverCalled) {
    Context c;
    int calls = 0;
    {
        QObject gone;
        c.addObserver(&gone, "status", [&](const KeyChange &) { ++calls; });
    }
    c.setStatus(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(c.observationCount(), 0);

    // An observer destroyed by an earlier callback of the same change is not called either.
    auto second = std::make_unique<QObject>();
    QObject first;
    // This relies on handlers running in the order they were added: the first destroys the second
    // observer while the same change is still being delivered, so the second must be checked again
    // just before its turn.
    c.addObserver(&first, "status", [&](const KeyChange &) { second.reset(); });
    c.addObserver(second.get(), "status", [&](const KeyChange &) { ++calls; });
    c.setStatus(4);
    EXPECT_EQ(calls, 0);
}

TEST(Observable, RemoveTakesEveryRegistrationOfTheObserver) {
    Context c;
    QObject screen, other;
    int calls = 0;
    // The weights 1, 100 and 1000 show in the sum which registrations ran. A total of 100 means
    // both of the screen's "status" handlers are gone and the other observer's is not.
    c.addObserver(&screen, "status", [&](const KeyChange &) { ++calls; });
    c.addObserver(&screen, "status", [&](const KeyChange &) { ++calls; });
    c.addObserver(&other, "status", [&](const KeyChange &) { calls += 100; });
    c.addObserver(&screen, "process", [&](const KeyChange &) { calls += 1000; });
    c.removeObserver(&screen, "status");
    c.setStatus(1);
    EXPECT_EQ(calls, 100);
    EXPECT_TRUE(c.isObservedBy(&screen, "process"));
    c.removeAllObservers();
    c.setStatus(1);
    EXPECT_EQ(calls, 100);
}

TEST(Observable, RemovalWaitsForAHandlerRunningOnAnotherThreadAndAHandlerMayRemoveItself) {
    Context c;
    QObject owner;
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, removing = false, finished = false;
    c.addObserver(&owner, "status", [&](const KeyChange &) {
        std::unique_lock lock(m);
        entered = true;
        cv.notify_all();
        // Waiting releases m, which lets the main thread take the lock and set removing.
        cv.wait(lock, [&] { return removing; });
        // Still using the owner's state after removal began: removal must wait for this.
        cv.wait_for(lock, std::chrono::milliseconds(200), [] { return false; });
        finished = true;
    });
    std::thread worker([&] { c.setStatus(2); });
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return entered; }));
        removing = true;
        cv.notify_all();
    }
    // Called without holding m, because the handler needs m to finish; holding it here would leave
    // the two threads waiting for each other.
    c.removeObserver(&owner, "status");
    {
        std::lock_guard lock(m);
        // Checked before the join, so it is the removal, not the end of the thread, that proves
        // the handler had finished.
        EXPECT_TRUE(finished);
    }
    worker.join();

    int calls = 0;
    c.addObserver(&owner, "status", [&](const KeyChange &) {
        ++calls;
        // A handler that removes its own observer runs on the thread doing the removal, so waiting
        // for it here would never end. The second change must then find nobody.
        c.removeObserver(&owner);
    });
    c.setStatus(3);
    c.setStatus(4);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, FiltersByNameAndSenderAndDropsDeadObservers) {
    NotificationCenter nc;
    QObject screen;
    int sender = 0, otherSender = 0;
    QStringList got;
    nc.addObserver(&screen, "notif_login", [&](const Notification &n) { got << n.name + ":" + n.userInfo.QVMStringForKey("uid"); });
    nc.addObserver(&screen, "notif_push", [&](const Notification &n) { got << n.name; }, &sender);
    nc.post("notif_login", nullptr, Value{{"uid", "42"}});
    nc.post("notif_push", &otherSender);
    nc.post("notif_push", &sender);
    EXPECT_EQ(got, (QStringList{"notif_login:42", "notif_push"}));

    {
        QObject temp;
        nc.addObserver(&temp, "notif_logout", [&](const Notification &) { got << "dead"; });
    }
    nc.post("notif_logout");
    EXPECT_EQ(got.size(), 2);

    nc.removeObserver(&screen, "notif_login");
    nc.post("notif_login");
    EXPECT_EQ(got.size(), 2);
    // With no observer object to end this registration, the returned token is what removes it.
    auto token = nc.addObserver(nullptr, "x", [&](const Notification &) { got << "x"; });
    nc.post("x");
    nc.removeObserver(token);
    nc.post("x");
    EXPECT_EQ(got.size(), 3);
}

TEST(NotificationCenter, PostOnMainFromAWorkerArrivesOnTheMainThread) {
    NotificationCenter nc;
    QObject screen;
    std::thread::id where;
    nc.addObserver(&screen, "notif_socket", [&](const Notification &) { where = std::this_thread::get_id(); });
    std::thread t([&] { nc.postOnMain("notif_socket"); });
    t.join();
    // A default thread id stands for no thread, so it marks "not delivered yet". The worker has
    // already ended by now, so the delivery cannot depend on it.
    ASSERT_TRUE(sv::test::waitUntil([&] { return where != std::thread::id(); }));
    EXPECT_EQ(where, std::this_thread::get_id());
}
