// Request context: synchronous status notices with their context value, weak observers, removal.
#include "ApiTestFixture.h"

#include "RequestObj.h"
#include "Session.h"
#include "SongContext.h"

#include <QThread>

TEST(SongContextTest, NoticesAreSynchronousCarryTheContextAndRepeatEqualValues) {
    SongContext ctx;
    StatusRecorder rec;
    // Only the address of tag matters: it is a pointer that no other registration would pass.
    int tag = 0;
    rec.observe(ctx, &tag);
    ctx.setStatus(1);
    ASSERT_EQ(rec.notices.size(), 1u);   // delivered before setStatus returned
    EXPECT_EQ(rec.notices[0].status, 1);
    EXPECT_EQ(rec.notices[0].context, &tag);
    ctx.setStatus(1);
    EXPECT_EQ(rec.notices.size(), 2u);   // an unchanged value still notifies
}

TEST(SongContextTest, DestroyedObserverIsNeverCalled) {
    SongContext ctx;
    int calls = 0;
    {
        // The inner scope destroys screen while ctx lives on, so the second setStatus meets a
        // registration whose observer is gone. The count of 0 shows that the entry is dropped as
        // well as skipped.
        QObject screen;
        ctx.addObserver(&screen, "status", [&](const fnd::KeyChange &) { ++calls; });
        ctx.setStatus(1);
    }
    ctx.setStatus(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ctx.observerCount(), 0);
}

TEST(SongContextTest, RemoveObserverDropsBothRegistrationsOfADoubleObserver) {
    SongContext ctx;
    StatusRecorder twice, other;
    twice.observe(ctx);
    twice.observe(ctx);
    other.observe(ctx);
    ctx.setStatus(1);
    // One status change reaches twice two times and other once. After the removal, status 3 adds a
    // notice to other alone, so both end at 2.
    EXPECT_EQ(twice.notices.size(), 2u);
    ctx.removeObserver(&twice);
    ctx.setStatus(3);
    EXPECT_EQ(twice.notices.size(), 2u);
    EXPECT_EQ(other.notices.size(), 2u);
    ctx.removeObserver(&twice);   // not registered: ignored
}

TEST(SongContextTest, ObserverMayRemoveItselfDuringANotice) {
    SongContext ctx;
    QObject screen;
    int calls = 0;
    ctx.addObserver(&screen, "status", [&](const fnd::KeyChange &) {
        ++calls;
        // The registration is removed from inside its own callback, so the context has to cope
        // with its observers changing while it notifies them.
        ctx.removeObserver(&screen);
    });
    ctx.setStatus(1);
    ctx.setStatus(3);
    EXPECT_EQ(calls, 1);
}

TEST(SongContextTest, ProcessIsObservableOnItsOwnKey) {
    SongContext ctx;
    QObject screen;
    std::vector<double> seen;
    ctx.addObserver(&screen, "process", [&](const fnd::KeyChange &c) { seen.push_back(c.newValue.toDouble()); });
    ctx.setStatus(1);
    // The status change before this must not reach a "process" observer, which leaves exactly one
    // value. 0.5 has an exact float form, so widening it to double loses nothing.
    ctx.setProcess(0.5f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[0], 0.5);
}

class RequestObjContextTest : public ApiTest {};

TEST_F(RequestObjContextTest, InitWithObserverUsesTheModelAsContextAndAllocContextStartsFresh) {
    RequestObj model;
    StatusRecorder rec;
    model.initWithObserver(&rec, [&rec](const fnd::KeyChange &c) {
        rec.notices.push_back({int(c.newValue.toInt64()), c.context});
    });
    EXPECT_EQ(model.context()->status(), 0);
    model.context()->setStatus(1);
    ASSERT_EQ(rec.notices.size(), 1u);
    // No context value was passed in, so the model's own address stands in and tells an observer
    // of several models which one changed.
    EXPECT_EQ(rec.notices[0].context, &model);

    auto old = model.context();
    model.allocContext(Session::sharedSession());
    EXPECT_NE(model.context(), old);
    EXPECT_EQ(model.context()->status(), 0);
    // Observers do not move to the new context. Whoever wants notices has to register again after
    // allocContext.
    EXPECT_EQ(model.context()->observerCount(), 0);
    EXPECT_FALSE(model.uuid().isEmpty());
    // The temporary model shows that the uuid differs from one model to the next.
    EXPECT_NE(model.uuid(), RequestObj().uuid());
}
