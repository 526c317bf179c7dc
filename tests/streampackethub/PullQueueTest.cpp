// The pull consumer's queue against a consumer that stops pulling and a hostile producer: time
// stamps that stand still, floods within the window, big packets. The queue stays within its
// window and caps, and keeps the newest codec header.
#include "HubTestSupport.h"
#include "StreamPacketQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using app_rtmpclient::StreamAVPacket;
using app_rtmpclient::StreamPacketQueue;
using app_rtmpclient::StreamStub;

namespace {

StreamAVPacket *frame(double dts, int32_t size = 100) { return hubtest::makePacket(1, size, dts, dts); }

StreamAVPacket *header(double dts) {
    StreamAVPacket *p = hubtest::makePacket(1, 10, dts, dts, 0xCC);
    p->setHeader(true);
    return p;
}

// Pushes as a pull consumer does, deleting what the queue trims away.
void push(StreamPacketQueue &queue, StreamAVPacket *packet) {
    std::list<StreamAVPacket *> dropped;
    queue.push(packet, &dropped);
    for (StreamAVPacket *p : dropped)
        delete p;
}

// What the queue holds, as "H<dts>" for a header and "<dts>" for a frame.
std::vector<std::string> contents(StreamPacketQueue &queue) {
    std::vector<std::string> seen;
    for (StreamAVPacket *p : queue.popAll()) {
        seen.push_back((p->isHeader() ? "H" : "") + std::to_string(int(p->dts())));
        delete p;
    }
    return seen;
}

}  // namespace

TEST(PullQueue, WindowAndCapsTrimTheOldestButTheNewestCodecHeader) {
    {
        SCOPED_TRACE("frozen timestamps: the count cap");
        StreamPacketQueue queue(10000, 4, 0);
        push(queue, header(0));
        for (int i = 0; i < 100; ++i)
            push(queue, frame(0));
        EXPECT_EQ(contents(queue), (std::vector<std::string>{"H0", "0", "0", "0"}));
    }
    {
        SCOPED_TRACE("the window");
        StreamPacketQueue queue(1000, 0, 0);
        push(queue, header(0));
        for (int dts = 0; dts <= 3000; dts += 500)
            push(queue, frame(dts));
        EXPECT_EQ(contents(queue), (std::vector<std::string>{"H0", "2500", "3000"}));
    }
    {
        SCOPED_TRACE("a newer header lets the older one go");
        StreamPacketQueue queue(1000, 0, 0);
        push(queue, header(0));
        push(queue, frame(0));
        push(queue, header(1500));
        push(queue, frame(1500));
        push(queue, frame(3000));
        EXPECT_EQ(contents(queue), (std::vector<std::string>{"H1500", "3000"}));
    }
    {
        SCOPED_TRACE("the byte cap counts the header it keeps");
        StreamPacketQueue queue(10000, 0, 1000);
        push(queue, header(0));
        for (int i = 0; i < 50; ++i)
            push(queue, frame(0));
        EXPECT_EQ(queue.size(), 10u);   // the header's 10 bytes and nine frames of 100
        EXPECT_EQ(queue.bytes(), 910u);
        EXPECT_EQ(contents(queue).front(), "H0");
        EXPECT_EQ(queue.bytes(), 0u);
    }
    {
        SCOPED_TRACE("a newest packet beyond the caps alone stays");
        StreamPacketQueue queue(10000, 1, 10);
        push(queue, frame(0));
        push(queue, frame(0, 500));
        EXPECT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue.bytes(), 500u);
    }
}

// A stream whose timestamps never move, as a hostile server may send, to a consumer that does
// not pull: the stub's queue holds at most its caps, and the codec header first.
TEST(PullQueue, AConsumerThatDoesNotPullStaysBoundedUnderAFrozenFlood) {
    hubtest::StubPtr consumer = hubtest::stub(hubtest::aacParam(), true);
    std::unique_ptr<StreamAVPacket> config(header(40));
    ASSERT_TRUE(consumer->enqueue(config.get()));
    std::unique_ptr<StreamAVPacket> small(frame(40, 200));
    for (int i = 0; i < 3 * int(StreamStub::kQueueMaxPackets); ++i)
        ASSERT_TRUE(consumer->enqueue(small.get()));
    EXPECT_EQ(consumer->queuedCount(), StreamStub::kQueueMaxPackets);
    std::unique_ptr<StreamAVPacket> big(frame(40, 1 << 20));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(consumer->enqueue(big.get()));
    EXPECT_LE(consumer->queuedBytes(), StreamStub::kQueueMaxBytes);
    EXPECT_GE(consumer->queuedBytes(), StreamStub::kQueueMaxBytes - (1 << 20));
    consumer->clearPackets();
    EXPECT_EQ(consumer->queuedBytes(), 0u);
}
