// The whole road of a request against the local server: request kinds, file parts, time-outs,
// cancel, stale replies, chained calls and the one parse queue.
#include "ApiTestFixture.h"

#include "ApiTestSupport.h"
#include "BaseAPI.h"
#include "Dispatch.h"
#include "Files.h"
#include "HttpClient.h"
#include "ParseQueue.h"
#include "Scheduler.h"
#include "Session.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A model whose build step adds form fields and file parts from its requestParam, and whose reply
// step copies "result" into requestResult.
class PartsModel : public RequestObj {
    Q_OBJECT
public:
    using RequestObj::RequestObj;
    // Runs in step with partNames: parts[i] is sent under partNames[i], so both must have the same
    // length.
    std::vector<KPostContent> parts;
    std::vector<QString> partNames;
    fnd::Value form = fnd::Value::dictionary();
    // Shows whether the closing hook ran at all, which the tests for cancelled and dropped replies
    // need to rule out.
    int afterCalls = 0;
    bool afterRequest(int status) override {
        ++afterCalls;
        return RequestObj::afterRequest(status);
    }
};

// Counts reply steps running at once, to show parses never overlap.
std::atomic<int> g_inParse{0};
// The highest value g_inParse has reached. It stays at 1 when the steps run strictly one after
// another.
std::atomic<int> g_maxInParse{0};

class ProbeModel : public RequestObj {
    Q_OBJECT
public:
    using RequestObj::RequestObj;
    // Atomic because the parse step raises it while the test reads it from its own thread.
    std::atomic<int> filled{0};
};

// A chained call: the first key's reply names the next key.
class ChainModel : public RequestObj {
    Q_OBJECT
public:
    using RequestObj::RequestObj;
    int afterCalls = 0;
    // The context's status at the moment the hook runs, which shows whether the hook comes before
    // or after the final status is set.
    std::vector<int> statusAtAfter;
    bool afterRequest(int status) override {
        ++afterCalls;
        statusAtAfter.push_back(context()->status());
        return RequestObj::afterRequest(status);
    }
};

// A model with fields of its own whose reply step can be held while the test deletes it. Its
// destructor leaves no endRequests call, as most models do not.
struct TeardownProbe {
    // Guards the four flags below. Both the parse step and the destructor take it, so the test
    // must not hold it while it lets the model go.
    std::mutex mutex;
    std::condition_variable cv;
    bool entered = false;
    bool deleting = false;
    bool derivedGone = false;          // the subclass destructor has run
    bool wroteAfterDerivedGone = false;
};
// Has to point at a live probe whenever a FieldsModel is destroyed or its reply step runs, since
// both use it without a null check.
TeardownProbe *g_teardown = nullptr;

class FieldsModel : public RequestObj {
    Q_OBJECT
public:
    using RequestObj::RequestObj;
    // A destructor's body runs before the members are destroyed, so derivedGone is set just before
    // title and items go away.
    ~FieldsModel() override {
        std::lock_guard lock(g_teardown->mutex);
        g_teardown->derivedGone = true;
        g_teardown->cv.notify_all();
    }
    QString title;
    fnd::Value items = fnd::Value::array();
};

// Registers the steps while static objects are set up, before main runs a test. The value true has
// no meaning of its own; the variable exists to get the lambda called once.
const bool kInstalled = [] {
    BaseAPI::installSteps(
        "PartsModel",
        [](ParseArgs &a) {
            // The cast holds because the steps are registered under this class's name and so
            // receive models of this type.
            auto *m = static_cast<PartsModel *>(a.model);
            a.request->postParameter = m->form;
            for (size_t i = 0; i < m->parts.size(); ++i)
                a.request->postBinaryParamter[m->partNames[i]] = m->parts[i];
        },
        [](ParseArgs &a) { a.model->setRequestResult(a.dict.value("result")); });
    BaseAPI::installSteps(
        "ProbeModel", [](ParseArgs &) {},
        [](ParseArgs &a) {
            const int now = ++g_inParse;
            int seen = g_maxInParse.load();
            // Raises the maximum without a lock. When another thread changes it first,
            // compare_exchange_weak loads the new value into seen and the loop tests again, so it
            // ends once the stored value is at least now.
            while (now > seen && !g_maxInParse.compare_exchange_weak(seen, now)) {
            }
            // Half a millisecond inside the counted stretch gives overlapping steps a real chance
            // to meet. Without it they might miss each other by luck.
            QThread::usleep(500);
            static_cast<ProbeModel *>(a.model)->filled++;
            --g_inParse;
        });
    BaseAPI::installSteps(
        "ChainModel", [](ParseArgs &) {}, [](ParseArgs &a) { a.model->setRequestResult(a.dict); },
        [](ParseArgs &a) -> QString {
            // The returned key names the call to send next, and an empty string ends the chain.
            return a.dict.QVMStringForKey("next") == "go" ? QStringLiteral("content.weibo.show") : QString();
        });
    BaseAPI::installSteps("FieldsModel", [](ParseArgs &) {}, [](ParseArgs &a) {
        auto *m = static_cast<FieldsModel *>(a.model);
        std::unique_lock lock(g_teardown->mutex);
        // Tells the test that the step is inside the model, which is the moment the deletion has
        // to be tried.
        g_teardown->entered = true;
        g_teardown->cv.notify_all();
        // Waits for the deletion to start, then for its destructors, as long as they may take to
        // reach here; when the model is safe they never come and the step carries on.
        g_teardown->cv.wait(lock, [] { return g_teardown->deleting; });
        // The wait gives up the mutex, so a destructor that runs too early can take it and set
        // derivedGone. If none does within 300 ms, the step goes on.
        g_teardown->cv.wait_for(lock, std::chrono::milliseconds(300), [] { return g_teardown->derivedGone; });
        // Recorded before the fields are written: true would mean that the two assignments below
        // hit members already destroyed.
        g_teardown->wroteAfterDerivedGone = g_teardown->derivedGone;
        lock.unlock();
        m->title = a.dict.QVMStringForKey("title");
        m->items = a.dict.arrayForKey("items");
    });
    return true;
}();

// The file name is fixed, so a second call in the same temporary folder replaces the earlier
// content.
QString writeFile(const QByteArray &bytes) {
    const QString path = sv::test::tempDir() + "/song.bin";
    fnd::files::writeAtomically(path, bytes);
    return path;
}

}  // namespace

class RequestFlowTest : public ApiTest {};

TEST_F(RequestFlowTest, RequestKindsFollowTheirParts) {
    (void)kInstalled;
    QByteArray bytes(70000, '\0');
    // The pattern repeats every 251 bytes and neighbouring bytes differ, so a read at a wrong
    // offset shows. Byte 65536 is 65536 * 7 % 251 = 175, while byte 0 is 0.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    const QString path = writeFile(bytes);

    struct Case {
        const char *name;
        bool form;
        bool files;
        QString method;
    };
    server->setJson("/api/content/weibo/new", R"({"result":"ok"})");
    const Case cases[] = {{"get", false, false, "GET"}, {"form", true, false, "POST"}, {"multipart", true, true, "POST"}};
    for (const Case &c : cases) {
        server->clearRequests();
        PartsModel m;
        m.allocContext(Session::sharedSession());
        if (c.form)
            m.form = fnd::Value{{"text", "你好 world"}, {"n", 5}};
        if (c.files) {
            KPostContent ranged;
            ranged.file_path = path;
            // A range is a start and a length, so this asks for the single byte at offset 65536.
            ranged.range = {65536, 1};
            KPostContent whole;
            whole.file_path = path;
            // The start value kNotFound means that no range is set. The whole file goes out and
            // the length of 10 is ignored.
            whole.range = {KPostContent::kNotFound, 10};
            KPostContent noName;
            noName.data = "abc";
            // A null name still needs something in the part header, and "file" is sent in its
            // place.
            noName.file_name = QString();
            KPostContent zeroLength;
            zeroLength.file_path = path;
            // A length of 0 also means the whole file and not an empty part, even though the start
            // is 5.
            zeroLength.range = {5, 0};
            m.parts = {ranged, whole, noName, zeroLength};
            m.partNames = {"upfile", "whole", "bytes", "zero"};
        }
        m.doAPI("content.weibo.new", fnd::Value{{"q", "1"}});
        ASSERT_EQ(waitDone(m), 3) << c.name;
        const auto req = onlyRequest("/api/content/weibo/new");
        EXPECT_EQ(req.method, c.method) << c.name;
        EXPECT_EQ(req.queryValue("os"), "ios") << c.name;   // the query always stays in the URL
        if (!c.form) {
            EXPECT_TRUE(req.body.isEmpty());
            continue;
        }
        // The value holds non-ASCII text and a space, so it comes back intact only if the encoding
        // is right for both the url-encoded and the multipart form.
        EXPECT_EQ(req.formValue("text"), "你好 world") << c.name;
        EXPECT_EQ(req.formValue("n"), "5") << c.name;
        if (!c.files) {
            EXPECT_TRUE(req.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
            continue;
        }
        // An ASSERT, because file() gives a null pointer for a missing part and the next lines use
        // the result.
        ASSERT_NE(req.file("upfile"), nullptr);
        EXPECT_EQ(req.file("upfile")->readBytes(), bytes.mid(65536, 1));   // exactly the 65537th byte
        EXPECT_EQ(req.file("upfile")->contentType, "application/octet-stream");
        EXPECT_EQ(req.file("upfile")->fileName, "song.bin");
        EXPECT_EQ(req.file("whole")->readBytes(), bytes);
        EXPECT_EQ(req.file("zero")->readBytes(), bytes);
        ASSERT_NE(req.file("bytes"), nullptr);
        EXPECT_EQ(req.file("bytes")->fileName, "file");
        EXPECT_EQ(req.file("bytes")->contentType, "application/octet-stream");
        EXPECT_EQ(req.file("bytes")->readBytes(), "abc");
    }
}

TEST_F(RequestFlowTest, FileNamesCannotBreakThePartHeaders) {
    server->setJson("/api/content/weibo/new", R"({"result":"ok"})");
    PartsModel m;
    m.allocContext(Session::sharedSession());
    KPostContent evil;
    evil.data = "payload";
    // Copied as it is into the header, this name would close its quotes, start a second
    // Content-Disposition line, and then end the headers with a blank line.
    evil.file_name = "a\"\r\nContent-Disposition: form-data; name=\"injected\"\r\n\r\nx.txt";
    m.parts = {evil};
    m.partNames = {"upfile"};
    m.doAPI("content.weibo.new");
    ASSERT_EQ(waitDone(m), 3);
    const auto req = onlyRequest("/api/content/weibo/new");
    // One file and no "injected" field mean that the server saw a single part, with the whole name
    // kept inside its header.
    ASSERT_EQ(req.files.size(), 1);
    EXPECT_EQ(req.file("upfile")->readBytes(), "payload");
    EXPECT_TRUE(req.formValue("injected").isNull());
    EXPECT_FALSE(req.file("upfile")->fileName.contains('\n'));
}

TEST_F(RequestFlowTest, UnansweredRequestsTimeOutAfterTheirTimeout) {
    // A timeout of 0 stands for the default of 15 seconds; other values are used as given.
    EXPECT_EQ(HttpClient::effectiveTimeout(0), 15);
    EXPECT_EQ(HttpClient::effectiveTimeout(30), 30);
    // A reply cut short when the server stops.
    server->setRoute("GET", "/api/content/common/home", sv::test::answerLate(R"({"result":"late"})", 60000));
    // The test moves the clock by hand, so the 30-second case costs no such wait. The late reply
    // is set to 60 seconds, beyond the longest limit tested.
    fnd::Scheduler::instance().useTestClock();
    struct Case {
        int timeout;
        double limit;
    };
    for (const Case c : {Case{0, 15.0}, Case{1, 1.0}, Case{30, 30.0}}) {
        RequestObj m;
        m.allocContext(Session::sharedSession());
        m.setTimeout(c.timeout);
        StatusRecorder rec;
        rec.observe(m);
        m.doAPI("content.common.home");
        // The clock may move only once the request has reached the server. The record is then
        // cleared so that the next pass waits for its own request.
        ASSERT_TRUE(server->waitForRequests(1, sv::test::waitBound(5)));
        server->clearRequests();
        // Checks both sides of the limit. For a timeout of 0 the clock stands at 14.95 seconds
        // with the request still open, and the next step takes it to 15.05.
        fnd::Scheduler::instance().advance(c.limit - 0.05);
        EXPECT_EQ(m.context()->status(), 1) << c.timeout;
        fnd::Scheduler::instance().advance(0.1);
        EXPECT_EQ(waitDone(m), 4) << c.timeout;
        EXPECT_EQ(m.error().code(), -1001);
        EXPECT_EQ(m.error().localizedDescription(), "网络超时");
        // Exactly one start and one failure: the time-out must not be reported a second time by
        // the broken connection.
        ASSERT_EQ(rec.notices.size(), 2u);
        EXPECT_EQ(rec.notices[0].status, 1);
        EXPECT_EQ(rec.notices[1].status, 4);
    }
}

TEST_F(RequestFlowTest, TransportFailuresMapToTheTableCodes) {
    // The body is valid JSON, so the failure comes from the HTTP status of 500 and not from
    // parsing.
    server->setRaw("/api/content/common/home", 500, "{}", "application/json");
    RequestObj m;
    m.allocContext(Session::sharedSession());
    m.doAPI("content.common.home");
    EXPECT_EQ(waitDone(m), 4);
    EXPECT_EQ(m.error().code(), -1011);

    // Nobody listens on the port any more: cannot connect.
    server->stop();
    RequestObj gone;
    gone.allocContext(Session::sharedSession());
    gone.doAPI("content.common.home");
    EXPECT_EQ(waitDone(gone), 4);
    EXPECT_EQ(gone.error().code(), -1004);
}

TEST_F(RequestFlowTest, CancelIsSilentAndKeepsStatusOne) {
    server->setRoute("*", "/api/content/weibo/new", sv::test::answerLate(R"({"result":"x"})", 300));
    PartsModel m;
    m.allocContext(Session::sharedSession());
    StatusRecorder rec;
    rec.observe(m);
    m.doAPI("content.weibo.new");
    // Makes sure the request is really under way, so that the cancel has something to stop.
    EXPECT_TRUE(server->waitForRequests(1, sv::test::waitBound(5)));
    m.cancelRequest();
    EXPECT_FALSE(m.isStarted());
    EXPECT_EQ(m.context()->observerCount(), 0);
    // The condition never holds, so this just lets 0.6 seconds pass, twice the 300 ms after which
    // the late reply would come.
    sv::test::waitUntil([] { return false; }, 0.6);
    EXPECT_EQ(m.afterCalls, 0);
    // Neither 3 nor 4 follows a cancel, so code that waits for an end state would wait in vain and
    // has to treat cancelling as its own ending.
    EXPECT_EQ(m.context()->status(), 1);
    EXPECT_TRUE(m.error().isNull());
    ASSERT_EQ(rec.notices.size(), 1u);
}

TEST_F(RequestFlowTest, ReplyQueuedBeforeANewContextIsDropped) {
    PartsModel m;
    m.allocContext(Session::sharedSession());
    m.setRequestResult("before");
    // Hold the parse queue so the reply waits in it.
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
    // The queue runs one job at a time, so this blocked job keeps the reply's parse behind it. It
    // uses the local mutex and flag by reference and has to end before they go out of scope.
    ParseQueue::async([&] {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return release; });
    });
    m.doAPI("content.weibo.recent_topics");
    // The reply has arrived once the client has no operation left; its parse waits in the queue.
    ASSERT_TRUE(server->waitForRequests(1, sv::test::waitBound(5)));
    ASSERT_TRUE(sv::test::waitUntil([&] { return m.operationCount() == 0; }));
    // The waiting reply belongs to the context of the request that fetched it. Replacing the
    // context is what makes the reply out of date.
    m.allocContext(Session::sharedSession());
    m.setRequestResult("before");
    {
        // The flag is set under the mutex, so the change cannot slip in between the waiter's check
        // and its sleep and leave it asleep.
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    // The parse queue comes first because a parse may hand work to the main queue. In the other
    // order that work could be left unseen.
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // The new context was never used for a request, so any status but 0 would come from the old
    // reply.
    EXPECT_EQ(m.context()->status(), 0);
    EXPECT_EQ(m.requestResult(), fnd::Value("before"));
    EXPECT_EQ(m.afterCalls, 0);
}

TEST_F(RequestFlowTest, ChainedCallStaysSentUntilItsLastStep) {
    server->setJson("/api/content/upload/upload_request2", R"({"next":"go"})");
    server->setJson("/api/content/weibo/show", R"({"result":"done"})");
    ChainModel m;
    m.allocContext(Session::sharedSession());
    StatusRecorder rec;
    rec.observe(m);
    m.doAPI("content.upload.upload_request2");
    EXPECT_TRUE(m.isInFlight());
    ASSERT_EQ(waitDone(m), 3);
    EXPECT_FALSE(m.isInFlight());   // over once its last step has ended
    EXPECT_EQ(m.afterCalls, 1);
    // The hook runs once for the whole chain, after its last step and while the status is still 1.
    // Observers hear of the end only after it has run.
    EXPECT_EQ(m.statusAtAfter, std::vector<int>{1});
    std::vector<int> seen;
    for (auto &n : rec.notices)
        seen.push_back(n.status);
    // Each of the two calls announces 1 when it is sent, and equal values are passed on too. The
    // first reply brings no 3, so observers see one long request.
    EXPECT_EQ(seen, (std::vector<int>{1, 1, 3}));
    EXPECT_EQ(m.requestResult().QVMStringForKey("result"), "done");
    // The model now carries the key of the last call in the chain and no longer the one passed to
    // doAPI.
    EXPECT_EQ(m.apiKey(), "content.weibo.show");
    EXPECT_EQ(onlyRequest("/api/content/weibo/show").method, "GET");
}

TEST_F(RequestFlowTest, ParsesNeverOverlap) {
    // The counters are global and would otherwise carry over from an earlier test in the same
    // process.
    g_inParse = 0;
    g_maxInParse = 0;
    std::vector<std::unique_ptr<ProbeModel>> models;
    // All 24 requests start without waiting for one another, so several replies can be ready for
    // parsing at the same time.
    for (int i = 0; i < 24; ++i) {
        models.push_back(std::make_unique<ProbeModel>());
        models.back()->allocContext(Session::sharedSession());
        models.back()->doAPI("content.weibo.recent_topics");
    }
    ASSERT_TRUE(sv::test::waitUntil([&] {
        for (auto &m : models)
            if (m->context()->status() != 3)
                return false;
        return true;
    }, 10));
    // A value of 1 proves two things: a step did run, since 0 would mean none had, and no two ran
    // together.
    EXPECT_EQ(g_maxInParse.load(), 1);
    for (auto &m : models)
        EXPECT_EQ(m->filled.load(), 1);
}

TEST_F(RequestFlowTest, ModelDestroyedWithAReplyInFlightIsNeverTouched) {
    server->setRoute("GET", "/api/content/common/home", sv::test::answerLate(R"({"result":"x"})", 100));
    std::vector<std::unique_ptr<RequestObj>> models;
    for (int i = 0; i < 5; ++i) {
        models.push_back(std::make_unique<RequestObj>());
        models.back()->allocContext(Session::sharedSession());
        models.back()->doAPI("content.common.home");
    }
    // The models may go only when all five requests are with the server, so that each one has a
    // reply on the way.
    EXPECT_TRUE(server->waitForRequests(5, sv::test::waitBound(5)));
    models.clear();
    // Keeps going for 0.3 seconds, well past the 100 ms delay of the answers, so that replies for
    // the destroyed models have time to arrive.
    sv::test::waitUntil([] { return false; }, 0.3);
    ParseQueue::waitUntilIdle();
    fnd::drainMainQueue();
    // Nothing is left to compare; the test passes by getting here without a crash.
    SUCCEED();
}

// However its last owner lets it go (a delete, a unique pointer, a shared pointer made by
// RequestObj::makeShared), a model whose reply is being parsed is torn down only after the step.
TEST_F(RequestFlowTest, AModelWhoseReplyIsBeingParsedIsTornDownAfterTheStepWhateverOwnsIt) {
    using LetGo = std::function<void()>;
    struct Owner {
        const char *name;
        // The model pointer comes back through the reference for the test to use, while the
        // returned function holds the owner and releases it when called.
        std::function<LetGo(FieldsModel *&)> make;   // makes the model, hands back its release
    };
    const Owner owners[] = {
        {"delete", [](FieldsModel *&m) { m = new FieldsModel; return LetGo([m] { delete m; }); }},
        {"unique pointer", [](FieldsModel *&m) {
             // std::function needs a callable that can be copied, and a unique_ptr cannot be. The
             // outer shared_ptr makes the lambda copyable while the inner pointer stays the
             // model's one owner.
             auto held = std::make_shared<std::unique_ptr<FieldsModel>>(std::make_unique<FieldsModel>());
             m = held->get();
             return LetGo([held] { held->reset(); });
         }},
        {"shared pointer", [](FieldsModel *&m) {
             auto held = std::make_shared<std::shared_ptr<FieldsModel>>(RequestObj::makeShared<FieldsModel>());
             m = held->get();
             // held refers to the holder and not to the model, so this reset drops the only shared
             // reference to the model.
             return LetGo([held] { held->reset(); });
         }},
    };
    for (const Owner &owner : owners) {
        SCOPED_TRACE(owner.name);
        TeardownProbe probe;
        // Set before the model is made, and given a new probe for each owner so that no flag is
        // left over.
        g_teardown = &probe;
        FieldsModel *model = nullptr;
        const LetGo letGo = owner.make(model);
        model->allocContext(Session::sharedSession());
        // Hands the reply text straight to the parser, so the test does not depend on when a
        // server answers.
        model->parse("content.common.home", R"({"title":"t","items":[1,2,3]})", {});
        {
            std::unique_lock lock(probe.mutex);
            ASSERT_TRUE(probe.cv.wait_for(lock, std::chrono::seconds(20), [&] { return probe.entered; }));
            // Lets the step move on to its timed wait. The lock ends with this block, before
            // letGo, because the destructor takes the same mutex and could otherwise never finish.
            probe.deleting = true;
            probe.cv.notify_all();
        }
        letGo();   // no endRequests of its own: the base must hold the destructors back
        ParseQueue::waitUntilIdle();
        fnd::drainMainQueue();
        // The model must still be destroyed in the end; holding the destructors back for good
        // would pass the next check but leak it.
        EXPECT_TRUE(probe.derivedGone);
        EXPECT_FALSE(probe.wroteAfterDerivedGone);
        // The probe dies with this pass, so the global must not keep pointing at it.
        g_teardown = nullptr;
    }
}

TEST_F(RequestFlowTest, ASelfOwnedRequestGoesWhenItEndsInAnyWay) {
    server->setRoute("GET", "/api/content/common/home", sv::test::answerLate(R"({"result":"x"})", 200));
    auto start = [] {
        auto *m = new RequestObj;
        m->allocContext(Session::sharedSession());
        // From here no one else owns the model. The QPointer handed back does not keep it alive
        // and turns null when it is destroyed.
        m->setDeletesItselfWhenDone(true);
        m->doAPI("content.common.home");
        return QPointer<RequestObj>(m);
    };
    QPointer<RequestObj> finished = start();
    QPointer<RequestObj> cancelled = start();
    cancelled->cancelRequest();   // no status comes: before, it stayed for ever
    EXPECT_TRUE(sv::test::waitUntil([&] {
        // Qt holds deferred deletions back when no event loop is running, so they are delivered by
        // hand on each poll.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return finished.isNull() && cancelled.isNull();
    }, 10));
}

#include "RequestFlowTest.moc"
