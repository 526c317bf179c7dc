// The ring buffer's blocking and non-blocking sides, drain, and time marks.

#include "AudioFIFO.h"
#include "AudioFIFOBuffer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t from = 0) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(AudioFIFOBufferTest, FirstBlockingReadWaitsForTheThreshold) {
    AudioFIFO fifo(0, 1000);   // reads wait, writes never
    AudioFIFOBuffer *b = fifo.CppFifo();
    b->setReadBlock(300);
    auto data = bytes(400);
    ASSERT_EQ(b->write(data.data(), 100), 100);   // already there before the first read
    std::vector<std::uint8_t> out(100);
    std::atomic<bool> done{false};
    auto reader = std::async(std::launch::async, [&] {
        std::int32_t n = b->read(out.data(), 100);
        done = true;
        return n;
    });
    // The reader copied the 100 bytes but waits (status 1) until a write brings the buffered
    // bytes to the threshold.
    EXPECT_TRUE(sv::test::waitUntil([&] { return b->status() == 1; }, 5));
    EXPECT_FALSE(done.load());
    ASSERT_EQ(b->write(data.data() + 100, 100), 100);   // 100 buffered: below 300, no wake-up
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(done.load());
    ASSERT_EQ(b->write(data.data() + 200, 200), 200);   // 300: wake
    ASSERT_EQ(reader.wait_for(sv::test::waitDuration(5)), std::future_status::ready);
    EXPECT_EQ(reader.get(), 100);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(b->left(), 300);
}

// A reader that comes late, after the writer filled the ring (and stopped, as the render side
// does when the ring is full), takes its block and goes on: nothing more will be written to wake
// it, and the buffered bytes are far past its threshold.
TEST(AudioFIFOBufferTest, AReaderComingAfterTheRingFilledDoesNotWait) {
    AudioFIFO fifo(0, 1000);   // reads wait, writes never
    AudioFIFOBuffer *b = fifo.CppFifo();
    b->setReadBlock(300);
    auto data = bytes(1000);
    ASSERT_EQ(b->write(data.data(), 1000), 1000);
    std::vector<std::uint8_t> out(100);
    auto reader = std::async(std::launch::async, [&] { return b->read(out.data(), 100); });
    const bool returned = reader.wait_for(sv::test::waitDuration(5)) == std::future_status::ready;
    if (!returned)
        b->drainOut();   // lets the stuck reader go, so the test ends
    EXPECT_TRUE(returned) << "the reader waits for a write that never comes";
    EXPECT_EQ(reader.get(), 100);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin()));
    EXPECT_EQ(b->left(), 900);
}

TEST(AudioFIFOBufferTest, NonBlockingWriteKeepsWhatFitsAndWrapsAround) {
    AudioFIFO fifo(3, 100);   // neither side waits
    AudioFIFOBuffer *b = fifo.CppFifo();
    auto data = bytes(150);
    EXPECT_EQ(b->write(data.data(), 150), 100);
    EXPECT_EQ(b->remain(), 0);
    std::vector<std::uint8_t> out(70);
    EXPECT_EQ(b->read(out.data(), 70), 70);
    EXPECT_EQ(b->write(data.data() + 100, 50), 50);   // wraps past the end of the ring
    std::vector<std::uint8_t> all(100);
    EXPECT_EQ(b->read(all.data(), 100), 80);
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + 30, data.begin() + 70));
    EXPECT_TRUE(std::equal(all.begin() + 30, all.begin() + 80, data.begin() + 100));
    EXPECT_EQ(b->read(all.data(), 10), 0);
    b->reset();
    EXPECT_EQ(b->left(), 0);
    EXPECT_TRUE(b->isIdle());
}

TEST(AudioFIFOBufferTest, BlockingWriteWaitsUntilTheReaderFreesRoom) {
    AudioFIFO fifo(1, 100);   // writes wait, reads never
    AudioFIFOBuffer *b = fifo.CppFifo();
    b->setWriteBlock(50);
    auto data = bytes(160);
    std::atomic<bool> done{false};
    auto writer = std::async(std::launch::async, [&] {
        std::int32_t n = b->write(data.data(), 160);
        done = true;
        return n;
    });
    EXPECT_TRUE(sv::test::waitUntil([&] { return b->status() == 2; }, 5));
    EXPECT_FALSE(done.load());
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> chunk(40);
    const auto until = std::chrono::steady_clock::now() + sv::test::waitDuration(10);
    while (got.size() < 160 && std::chrono::steady_clock::now() < until) {
        std::int32_t n = b->read(chunk.data(), 40);
        got.insert(got.end(), chunk.begin(), chunk.begin() + n);
        if (n == 0) std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(writer.wait_for(sv::test::waitDuration(5)), std::future_status::ready);
    EXPECT_EQ(writer.get(), 160);
    EXPECT_EQ(got, data);
}

TEST(AudioFIFOBufferTest, DrainReleasesAWaitingReaderAndTheBufferDriesUp) {
    AudioFIFO fifo(2, 100);
    AudioFIFOBuffer *b = fifo.CppFifo();
    auto data = bytes(30);
    std::vector<std::uint8_t> out(80);
    auto reader = std::async(std::launch::async, [&] { return b->read(out.data(), 80); });
    ASSERT_TRUE(sv::test::waitUntil([&] { return b->status() == 1; }, 5));
    ASSERT_EQ(b->write(data.data(), 30), 30);   // the reader takes these and waits for more
    std::this_thread::sleep_for(20ms);
    b->drainOut();
    ASSERT_EQ(reader.wait_for(sv::test::waitDuration(5)), std::future_status::ready);
    EXPECT_EQ(reader.get(), 30);   // short, not waiting any more
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    // Later calls never wait; a short read turns the buffer idle, and it is dried once empty.
    EXPECT_EQ(b->write(data.data(), 10), 10);
    EXPECT_EQ(b->read(out.data(), 80), 10);
    EXPECT_EQ(b->read(out.data(), 80), 0);
    EXPECT_TRUE(b->isDried());
    b->drainOut();   // a second drain does nothing
}

TEST(AudioFIFOBufferTest, DrainWakesABlockedWriter) {
    AudioFIFO fifo(1, 64);
    AudioFIFOBuffer *b = fifo.CppFifo();
    auto data = bytes(200);
    auto writer = std::async(std::launch::async, [&] { return b->write(data.data(), 200); });
    EXPECT_TRUE(sv::test::waitUntil([&] { return b->status() == 2; }, 5));
    b->drainOut();
    ASSERT_EQ(writer.wait_for(sv::test::waitDuration(5)), std::future_status::ready);
    EXPECT_EQ(writer.get(), 64);
}

TEST(AudioFIFOBufferTest, MarksGiveTheBlockTimeAndOffset) {
    AudioFIFO fifo(3, 4096);
    AudioFIFOBuffer *b = fifo.CppFifo();
    auto data = bytes(200);
    ASSERT_EQ(b->write(data.data(), 100, 100), 100);   // block at 100 ms
    ASSERT_EQ(b->write(data.data(), 100, 200), 100);   // block at 200 ms
    ASSERT_EQ(b->write(data.data(), 50), 50);           // no mark
    std::vector<std::uint8_t> out(200);
    std::int64_t t = 0;
    std::int32_t off = 0;
    ASSERT_EQ(b->read(out.data(), 40, &t, &off), 40);   // starts at 0: first block
    EXPECT_EQ(t, 100);
    EXPECT_EQ(off, 0);
    ASSERT_EQ(b->read(out.data(), 90, &t, &off), 90);   // starts at 40
    EXPECT_EQ(t, 100);
    EXPECT_EQ(off, 40);
    ASSERT_EQ(b->read(out.data(), 10, &t, &off), 10);   // starts at 130: inside the second block
    EXPECT_EQ(t, 200);
    EXPECT_EQ(off, 30);
    b->reset();
    ASSERT_EQ(b->read(out.data(), 10, &t, &off), 0);
    EXPECT_EQ(t, -1);
    EXPECT_EQ(off, -1);
}

// The packet-hub player keeps seconds of 512-frame packets queued, one mark each: the read side
// still finds each packet's time, and a position whose mark gave way has none (not a negative
// offset from a later mark).
TEST(AudioFIFOBufferTest, MarksForSecondsOfPacketsAndNoneOnceTheirMarkIsGone) {
    AudioFIFO fifo(3, 16384);
    AudioFIFOBuffer *b = fifo.CppFifo();
    auto data = bytes(4);
    for (int i = 0; i < 700; ++i)   // about 8 s of packets
        ASSERT_EQ(b->write(data.data(), 4, 1000 + i), 4);
    std::vector<std::uint8_t> out(4);
    std::int64_t t = 0;
    std::int32_t off = 0;
    ASSERT_EQ(b->read(out.data(), 4, &t, &off), 4);
    EXPECT_EQ(t, 1000);
    EXPECT_EQ(off, 0);
    b->reset();

    for (int i = 0; i < 1100; ++i)   // more than the table holds
        ASSERT_EQ(b->write(data.data(), 4, 5000 + i), 4);
    ASSERT_EQ(b->read(out.data(), 4, &t, &off), 4);
    EXPECT_EQ(t, -1);
    EXPECT_EQ(off, -1);
}

}  // namespace
