// The packet hub with scripted converters: routing, converter lifetimes, pass-through, header
// order, pull queues, detaching, and the locking that lets stubs' owners attach from their locks.
#include "HubTestSupport.h"

#include "AVConvert.h"
#include "StreamPacketHub.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <thread>

using namespace app_rtmpclient;
using hubtest::RecordingStub;
using hubtest::stub;
using hubtest::StubPtr;

namespace {

// A converter whose outputs are scripted: an optional header, then `outputs` packets per input
// (type 0x99, the input's pts plus the output's index), one per call.
class ScriptedConvert : public AVConvert {
public:
    // Keeps both formats so that a test can check which pair the hub asked a converter for.
    ScriptedConvert(const StreamParam &in, const StreamParam &out, bool header, int outputs, double step)
        : header_(header), outputs_(outputs), step_(step) {
        inSeen = in;
        outSeen = out;
    }
    // False means pass-through: either the consumer's type carries a no-convert flag or the two
    // formats are equal.
    bool needConvert() const override {
        return !(outSeen.type & (kTypeNoConvert | kTypeNoConvert2)) && inSeen != outSeen;
    }
    // Gives at most one packet per call. The caller repeats the call while it returns true, and
    // `more` carries over that outputs may still be waiting. With three outputs, three calls
    // return true and a fourth returns false with `more` cleared.
    bool convert(StreamAVPacket *in, StreamAVPacket *out, bool &more) override {
        out->reset();
        // The header goes out before the input is looked at, so the caller has to offer the same
        // input again; otherwise its outputs would be lost.
        if (header_) {
            header_ = false;
            out->setHeader(true);
            out->setType(0x99);
            more = true;
            return true;
        }
        if (in && !in->isEmpty()) {
            // A new input restarts the count and discards outputs still owed for the one before
            // it.
            left_ = outputs_;
            pts_ = in->pts();
            ++inputs;
        } else if (!more) {
            // Neither an input nor a promised output, so there is nothing to give.
            return false;
        }
        // Cleared first, so that running out of outputs also ends the caller's loop.
        more = false;
        if (left_ <= 0)
            return false;
        out->setType(0x99);
        // For pts 100, three outputs and step 1, left_ runs 3, 2, 1 and the times are 100, 101 and
        // 102.
        out->setPts(pts_ + (outputs_ - left_) * step_);
        --left_;
        more = true;
        return true;
    }
    StreamParam inSeen, outSeen;
    int inputs = 0;

private:
    bool header_;
    int outputs_;
    double step_;
    // Outputs still owed for the last input; 0 when it is used up.
    int left_ = 0;
    double pts_ = 0;
};

// Settings for the converters of one hub, and a record of those built. The hub's factory refers to
// it, so it has to be declared before the hub and outlive it.
struct Script {
    bool header = false;
    int outputs = 1;
    double step = 1;   // pts between the outputs of one input
    std::atomic<int> built{0};
    std::vector<ScriptedConvert *> converters;   // not owned; valid while the hub holds them
};

// The settings are read each time a converter is built, so a test can change them and attach again
// to get a converter with the new ones.
std::unique_ptr<StreamPacketHub> scriptedHub(Script &script) {
    return std::make_unique<StreamPacketHub>([&script](const StreamParam &in, const StreamParam &out) {
        auto *c = new ScriptedConvert(in, out, script.header, script.outputs, script.step);
        // The converter is handed over with one reference. The list below takes none, so its
        // pointers dangle once the hub drops a converter.
        c->retain();
        ++script.built;
        script.converters.push_back(c);
        return c;
    });
}

// The packet is deleted on return, so a hub that queues it cannot rely on the pushed object
// staying alive.
bool pushOne(StreamStub *producer, double pts) {
    std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(kTypePCM, 16, pts));
    return producer->push(p.get());
}

}  // namespace

TEST(Hub, AttachBuildsOneConverterPerPairAndReplacesProducers) {
    Script script;
    auto hub = scriptedHub(script);
    StubPtr first = stub(hubtest::pcmParam(44100)), second = stub(hubtest::pcmParam(48000));
    StubPtr consumer = stub(hubtest::aacParam());

    EXPECT_FALSE(pushOne(first.get(), 0)) << "not attached";
    ASSERT_TRUE(hub->attachInStub(0, first.get()));
    EXPECT_FALSE(pushOne(first.get(), 0)) << "no consumer";
    // A producer alone builds nothing; a converter needs both ends of the key.
    EXPECT_EQ(script.built, 0);

    hub->attachOutStub(0, consumer.get());
    ASSERT_EQ(script.built, 1);
    EXPECT_EQ(script.converters[0]->inSeen.sampleRate, 44100);
    EXPECT_EQ(script.converters[0]->outSeen.type, kTypeAAC);
    EXPECT_TRUE(consumer->isOut());
    EXPECT_EQ(first->hub(), hub.get());
    // The result is ignored here, because a converted push ends with false even when its outputs
    // were delivered.
    pushOne(first.get(), 10);
    EXPECT_EQ(consumer->deliveryCount(), 1u);

    hub->attachInStub(0, second.get());   // detaches the first
    EXPECT_EQ(first->hub(), nullptr);
    EXPECT_EQ(script.built, 2);
    EXPECT_EQ(script.converters[1]->inSeen.sampleRate, 48000);
    // A replaced producer must not reach the consumer any more; the next delivery comes from the
    // second one.
    EXPECT_FALSE(pushOne(first.get(), 20));
    pushOne(second.get(), 30);
    ASSERT_EQ(consumer->deliveryCount(), 2u);
    EXPECT_EQ(consumer->deliveries()[1].pts, 30);

    hub->attachInStub(0, second.get());   // again under its own key: still attached, rebuilt
    EXPECT_EQ(second->hub(), hub.get());
    EXPECT_EQ(script.built, 3);
    EXPECT_TRUE(hub->hasConverter(0));

    EXPECT_TRUE(hub->unattachOutStub(0));
    EXPECT_FALSE(hub->hasConverter(0));
    // The key is already empty, and detaching from an empty key reports false.
    EXPECT_FALSE(hub->unattachOutStub(0));
    EXPECT_FALSE(hub->unattachInStub(5));
    EXPECT_FALSE(pushOne(second.get(), 40));
}

TEST(Hub, StubAttachedUnderASecondKeyLeavesTheFirst) {
    Script script;
    auto hub = scriptedHub(script);
    StubPtr producer = stub(hubtest::pcmParam(44100)), a = stub(hubtest::aacParam()), b = stub(hubtest::aacParam());
    // The consumers come first here, so converters are built when a producer arrives as well.
    hub->attachOutStub(1, a.get());
    hub->attachOutStub(2, b.get());
    hub->attachInStub(1, producer.get());
    hub->attachInStub(2, producer.get());
    EXPECT_EQ(producer->key(), 2);
    // A stub holds one key at a time: moving to key 2 frees key 1 and drops the converter there.
    EXPECT_FALSE(hub->hasConverter(1));
    EXPECT_FALSE(hub->unattachInStub(1));
    pushOne(producer.get(), 0);
    EXPECT_EQ(a->deliveryCount(), 0u);
    EXPECT_EQ(b->deliveryCount(), 1u);
    // Removing by stub removes that stub only, not whatever holds its old key.
    StubPtr other = stub(hubtest::pcmParam(44100));
    // Another producer takes the key that the first one left. Detaching the first by its pointer
    // must look at its present key, 2, and leave this one in place.
    hub->attachInStub(1, other.get());
    EXPECT_TRUE(hub->unattachInStub(producer.get()));
    EXPECT_EQ(other->hub(), hub.get());
}

TEST(Hub, PassThroughDeliversThePushedObject) {
    struct Case {
        StreamParam in, out;
    } cases[] = {
        {hubtest::aacParam(), hubtest::aacParam()},
        {hubtest::pcmParam(44100), [] {
             StreamParam p = hubtest::aacParam();
             // The formats differ in type and rate, so the flag alone is what prevents the
             // conversion.
             p.type |= kTypeNoConvert;
             return p;
         }()},
    };
    for (const Case &c : cases) {
        Script script;
        auto hub = scriptedHub(script);
        StubPtr producer = stub(c.in), consumer = stub(c.out);
        hub->attachInStub(16, producer.get());
        hub->attachOutStub(16, consumer.get());
        std::unique_ptr<StreamAVPacket> packet(hubtest::makePacket(kTypeAAC, 10, 5));
        // Without conversion the push returns the consumer's own answer, which is true here.
        EXPECT_TRUE(producer->push(packet.get()));
        ASSERT_EQ(consumer->deliveryCount(), 1u);
        // The same address shows that the packet was neither copied nor rebuilt.
        EXPECT_EQ(consumer->deliveries()[0].object, packet.get());
        EXPECT_EQ(script.converters[0]->inputs, 0);
    }
}

TEST(Hub, HeaderThenOutputsInOrderAndAChainEndsFalse) {
    Script script;
    script.header = true;
    script.outputs = 3;
    auto hub = scriptedHub(script);
    StubPtr producer = stub(hubtest::pcmParam(44100)), consumer = stub(hubtest::aacParam());
    hub->attachInStub(0, producer.get());
    hub->attachOutStub(0, consumer.get());
    // The hub calls the converter until it returns false, and that last answer becomes the result
    // of the push.
    EXPECT_FALSE(pushOne(producer.get(), 100));
    // This is a copy, so the second push below does not change it.
    auto d = consumer->deliveries();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_TRUE(d[0].header);
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(d[i].header);
        EXPECT_EQ(d[i].pts, 100 + i - 1);
    }
    EXPECT_EQ(script.converters[0]->inputs, 1) << "the input is converted once, after the header";

    // The header went out with the first input, so the second push delivers its first output, is
    // refused and skips the other two: 4 deliveries become 5.
    consumer->refuse = true;   // a refused delivery ends the chain for that input
    pushOne(producer.get(), 200);
    EXPECT_EQ(consumer->deliveryCount(), 5u);
}

TEST(Hub, PullQueuesAndTimedPulls) {
    Script script;
    auto hub = scriptedHub(script);
    StubPtr producer = stub(hubtest::aacParam()), consumer = stub(hubtest::pcmParam(44100));
    consumer->setPull(true);
    hub->attachInStub(1, producer.get());
    hub->attachOutStub(1, consumer.get());

    // For a pull consumer a push only queues the packet and succeeds; conversion waits for the
    // pull.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(pushOne(producer.get(), i));
    EXPECT_EQ(consumer->queuedCount(), 1000u);
    EXPECT_EQ(consumer->deliveryCount(), 0u);
    StreamAVPacket out(0);
    ASSERT_TRUE(consumer->pull(&out));
    EXPECT_EQ(out.type(), 0x99);
    EXPECT_EQ(out.pts(), 0);
    consumer->clearPackets();
    EXPECT_FALSE(consumer->pull(&out));

    for (double dts : {100.0, 200.0, 600.0})
        pushOne(producer.get(), dts);
    // At time 500 the packets at 100 and 200 are due and the one at 600 is not. The latest due one
    // is returned, and 600 stays queued.
    ASSERT_TRUE(consumer->pullAt(&out, 500));
    EXPECT_EQ(out.pts(), 200);
    EXPECT_EQ(consumer->queuedCount(), 1u);
    // One input came from the plain pull above and two from the timed pull. Skipping 100 without
    // converting it would leave the count at 2.
    EXPECT_EQ(script.converters[0]->inputs, 3) << "both due packets go through the converter";

    // Leftover outputs wait in the ready list; a timed pull skips the late ones.
    consumer->clearPackets();
    // Attaching again replaces the converter, so the old pointers are dropped and the new
    // converter gets index 0.
    script.converters.clear();
    script.outputs = 3;
    script.step = 600;
    hub->attachInStub(1, producer.get());   // a fresh converter: outputs at pts, +600, +1200
    pushOne(producer.get(), -500);
    ASSERT_TRUE(consumer->pull(&out));
    EXPECT_EQ(out.pts(), -500);             // ready list: 100, 700
    ASSERT_TRUE(consumer->pullAt(&out, 500));
    // 100 lies before the asked time and is dropped; 700 is returned although it lies after it,
    // and that empties the list.
    EXPECT_EQ(out.pts(), 700);
    EXPECT_FALSE(consumer->pullAt(&out, 500));

    // A consumer that stops pulling keeps a window of 10 s of dts.
    consumer->clearPackets();
    // 201 packets go in, 100 ms apart, and 100 of them remain, which is 10,000 ms.
    for (int dts = 0; dts <= 20000; dts += 100)
        pushOne(producer.get(), dts);
    EXPECT_EQ(consumer->queuedCount(), 100u);
}

TEST(Hub, DestroyedStubIsDetached) {
    Script script;
    auto hub = scriptedHub(script);
    StubPtr producer = stub(hubtest::pcmParam(44100));
    hub->attachInStub(0, producer.get());
    {
        // The stub's last reference goes at the end of this block while it is still attached. The
        // hub must not keep it alive or keep a pointer to it.
        StubPtr consumer = stub(hubtest::aacParam());
        hub->attachOutStub(0, consumer.get());
        EXPECT_TRUE(hub->hasConverter(0));
    }
    EXPECT_FALSE(hub->hasConverter(0));
    // The producer is still attached but has no consumer again, so the push fails without touching
    // the destroyed stub.
    EXPECT_FALSE(pushOne(producer.get(), 0));
    EXPECT_FALSE(hub->unattachOutStub(0));
}

TEST(Hub, OwnersMayDetachFromInsideTheirDeliveryLock) {
    // A consumer whose delivery waits for its owner's lock, while the owner, holding that lock,
    // detaches it: the two must not wait on each other.
    Script script;
    auto hub = scriptedHub(script);
    std::mutex ownerLock;
    std::atomic<bool> entered{false};
    struct Blocking : RecordingStub {
        Blocking(const StreamParam &p, std::mutex &l, std::atomic<bool> &e) : RecordingStub(p), lock(l), entered(e) {}
        bool deliver(StreamAVPacket *packet) override {
            // Set before waiting for the lock, so the main thread can tell that a delivery is
            // under way and blocked.
            entered = true;
            std::lock_guard guard(lock);
            return RecordingStub::deliver(packet);
        }
        std::mutex &lock;
        std::atomic<bool> &entered;
    };
    // A plain pointer, because the test gives up its reference in the middle of the delivery and
    // not at the end of the scope.
    auto *consumer = new Blocking(hubtest::aacParam(), ownerLock, entered);
    consumer->retain();
    StubPtr producer = stub(hubtest::pcmParam(44100));
    hub->attachInStub(0, producer.get());
    hub->attachOutStub(0, consumer);

    // Taken before the pusher starts, so the delivery cannot finish until the test allows it.
    std::unique_lock owner(ownerLock);
    std::thread pusher([&] { pushOne(producer.get(), 1); });
    ASSERT_TRUE(sv::test::waitUntil([&] { return entered.load(); }, 30));
    EXPECT_TRUE(hub->unattachOutStub(consumer));   // would wait for the delivery under one mutex
    consumer->release();                          // the delivery under way keeps it alive
    // Has to come before the join: the pusher is waiting for this lock, and joining first would
    // never return.
    owner.unlock();
    pusher.join();
    EXPECT_FALSE(pushOne(producer.get(), 2));
}

TEST(Hub, GetInstanceIsOneHubAcrossThreads) {
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes its own element and needs no lock; the joins
    // make the values visible here.
    std::vector<StreamPacketHub *> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = StreamPacketHub::getInstance(); });
    for (auto &t : threads)
        t.join();
    for (StreamPacketHub *h : seen)
        EXPECT_EQ(h, seen[0]);
}

TEST(Hub, StressAttachAndDetachWhilePushingAndPulling) {
    // 10,000 attach and detach cycles on one thread while two producers push and a consumer pulls
    // on three others; run under ThreadSanitizer as well. Each producer's packets keep their order.
    Script script;
    script.header = true;
    script.outputs = 2;
    auto hub = scriptedHub(script);
    // Key 0 converts and pushes while its consumer is swapped, key 1 converts for a pull consumer,
    // and key 2 passes packets through because both its formats are equal.
    StubPtr p0 = stub(hubtest::pcmParam(44100)), c0 = stub(hubtest::aacParam()), c0b = stub(hubtest::aacParam());
    StubPtr p1 = stub(hubtest::aacParam()), c1 = stub(hubtest::pcmParam(44100));
    StubPtr p2 = stub(hubtest::aacParam()), c2 = stub(hubtest::aacParam());
    c1->setPull(true);
    hub->attachOutStub(0, c0.get());
    hub->attachInStub(0, p0.get());
    hub->attachInStub(1, p1.get());
    hub->attachOutStub(1, c1.get());
    hub->attachInStub(2, p2.get());
    hub->attachOutStub(2, c2.get());

    std::atomic<bool> done{false};
    std::atomic<int> pulled{0};
    // Bounded, so that no thread can starve the others for long on a busy machine.
    auto pusher = [&](StreamStub *producer) {
        for (int i = 0; i < 5000 && !done; ++i) {
            // Inputs lie 10 ms apart and their two outputs 1 ms apart, so the times rise across
            // inputs: 0, 1, 10, 11 and so on.
            pushOne(producer, i * 10.0);
            std::this_thread::yield();
        }
    };
    std::thread t0(pusher, p0.get()), t1(pusher, p1.get()), t2(pusher, p2.get());
    std::thread puller([&] {
        StreamAVPacket out(0);
        for (int i = 0; i < 5000 && !done; ++i) {
            if (c1->pull(&out))
                ++pulled;
            // The time lies beyond every pushed packet, so all that is queued counts as due.
            c1->pullAt(&out, 1e9);
            std::this_thread::yield();
        }
    });
    for (int cycle = 0; cycle < 10000; ++cycle) {
        // Each case runs 2000 times, and each leaves a state that the next can start from.
        switch (cycle % 5) {
        case 0:
            // Attaching to a key in use replaces its consumer, here in the middle of the
            // producer's deliveries.
            hub->attachOutStub(0, c0b.get());
            break;
        case 1:
            hub->attachOutStub(0, c0.get());
            break;
        case 2:
            // Leaves the key empty for a moment, so pushes and pulls also meet a missing consumer.
            hub->unattachOutStub(1);
            hub->attachOutStub(1, c1.get());
            break;
        case 3: {
            StubPtr passing = stub(hubtest::aacParam());   // destroyed while attached
            hub->attachOutStub(2, passing.get());
            break;
        }
        case 4:
            hub->unattachInStub(p1.get());
            hub->attachInStub(1, p1.get());
            // The consumer destroyed in case 3 left key 2 empty, so the regular one is put back
            // here.
            hub->attachOutStub(2, c2.get());
            break;
        }
    }
    for (std::thread *t : {&t0, &t1, &t2, &puller})
        t->join();
    done = true;

    for (RecordingStub *consumer : {c0.get(), c0b.get()}) {
        double last = -1;
        for (const auto &d : consumer->deliveries()) {
            // Each rebuilt converter starts with a header that carries no time of its own, so
            // headers take no part in the order check.
            if (d.header)
                continue;
            EXPECT_GE(d.pts, last);
            last = d.pts;
        }
    }
    EXPECT_GT(c0->deliveryCount() + c0b->deliveryCount(), 0u);
    // The last cycle is 9999, and 9999 % 5 is 4, so the run ends with a complete round and these
    // stubs attached.
    EXPECT_EQ(p0->hub(), hub.get());
    EXPECT_EQ(c1->hub(), hub.get());
}
