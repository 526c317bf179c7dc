// Buffer pools: sizes, writer threads ahead of the render side, underruns, readers and stop.

#include "AudioProcessPool.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(PoolTest, SizesFollowTheDuration) {
    struct Case {
        double duration;
        std::uint32_t block, frames;
    } cases[] = {{0.5, 22528, 450560}, {0.1, 4608, 92160}, {0.01, 512, 10240}};
    for (const Case &c : cases) {
        AudioProcessPool pool(c.duration);
        EXPECT_EQ(pool.framesSize(), c.frames);
        EXPECT_EQ(pool.blockFrames(), c.block);
    }
    AudioProcessPool pool(0.5);
    pool.setDuration(0.1);
    EXPECT_EQ(pool.framesSize(), 92160u);
}

// A source per bus: a ramp (frame index) in both channels, `total` frames long.
struct Ramp {
    std::uint64_t total[4] = {0, 0, 0, 0};
    std::uint64_t next[4] = {0, 0, 0, 0};
    int buses = 1;
    std::atomic<int> calls{0};
    std::atomic<bool> starve{false};   // deliver nothing after the first block

    static PoolCallback record(Ramp *self, int type) {
        PoolCallback cb;
        cb.callbackRef = self;
        cb.transType = type;
        cb.getBusCount = [](void *ref) { return static_cast<Ramp *>(ref)->buses; };
        cb.getTotalSize = [](void *ref, int bus) { return static_cast<Ramp *>(ref)->total[bus]; };
        cb.isOn = [](void *ref, int bus) { return bus < static_cast<Ramp *>(ref)->buses; };
        cb.transData = [](void *ref, int bus, std::uint32_t *frames, media::AudioBufferList *list, std::int64_t *) {
            auto *self = static_cast<Ramp *>(ref);
            if (self->starve && self->calls > 0) {
                *frames = 0;
                std::this_thread::sleep_for(2ms);
                return 0;
            }
            ++self->calls;
            auto *l = static_cast<std::int32_t *>(list->buffers[0].data);
            auto *r = static_cast<std::int32_t *>(list->buffers[1].data);
            for (std::uint32_t i = 0; i < *frames; ++i) {
                l[i] = std::int32_t(self->next[bus] + i);
                r[i] = -std::int32_t(self->next[bus] + i);
            }
            self->next[bus] += *frames;
            return 0;
        };
        return cb;
    }
};

struct Stereo {
    explicit Stereo(std::uint32_t n) : l(n), r(n) {
        list.numberBuffers = 2;
        list.buffers[0] = {1, n * 4, l.data()};
        list.buffers[1] = {1, n * 4, r.data()};
    }
    std::vector<std::int32_t> l, r;
    media::AudioBufferList list;
};

TEST(PoolTest, WritersBufferAheadAndTheRenderSideEndsByCount) {
    Ramp ramp;
    ramp.buses = 2;
    ramp.total[0] = 30000;
    ramp.total[1] = 12000;
    AudioProcessPool pool(0.1);
    pool.setCallback(Ramp::record(&ramp, 1));
    pool.start();
    // start() returned only after each writer buffered its first block.
    EXPECT_GE(pool.leftBytes(0), std::int32_t(pool.blockFrames() * 4));
    EXPECT_GE(pool.leftBytes(1), std::int32_t(pool.blockFrames() * 4));
    // The writers go on ahead of the render side: the short bus is soon buffered whole (start()
    // does not wait for that, so a loaded machine may take a moment).
    const auto until = std::chrono::steady_clock::now() + sv::test::waitDuration(5);
    while (pool.leftBytes(1) < std::int32_t(12000 * 4) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_GE(pool.leftBytes(1), std::int32_t(12000 * 4));
    Stereo buf(512);
    for (int bus = 0; bus < 2; ++bus) {
        std::uint64_t consumed = 0;
        for (;;) {
            std::uint32_t got = 0;
            int err = poolReadFrames(&pool, bus, 512, &buf.list, &got);
            if (err == -55) break;
            ASSERT_EQ(err, 0);
            for (std::uint32_t i = 0; i < got; ++i) ASSERT_EQ(buf.l[i], std::int32_t(consumed + i));
            consumed += 512;
            ASSERT_LE(consumed, ramp.total[bus]);
            // The writer is ahead of us; give it time when we catch up.
            if (got < 512) std::this_thread::sleep_for(1ms);
        }
        // The bus ends when fewer than 512 frames remain.
        EXPECT_EQ(consumed, ramp.total[bus] / 512 * 512);
        EXPECT_EQ(pool.sound(bus).sampleFrames.load(), consumed);
        for (std::uint32_t i = 0; i < 512; ++i) ASSERT_EQ(buf.l[i], 0);
    }
    pool.stop();
    EXPECT_EQ(pool.sound(0).status.load(), SoundStruct::kIdle);
}

TEST(PoolTest, UnderrunGivesZerosButTheCountStillMoves) {
    Ramp ramp;
    ramp.total[0] = 100000;
    ramp.starve = true;
    AudioProcessPool pool(0.01);   // blocks of 512 frames
    pool.setCallback(Ramp::record(&ramp, 1));
    pool.start();
    Stereo buf(512);
    std::uint32_t got = 0;
    ASSERT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), 0);
    EXPECT_EQ(got, 512u);
    EXPECT_EQ(buf.l[511], 511);
    ASSERT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), 0);   // nothing buffered
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(buf.l[0], 0);
    EXPECT_EQ(buf.r[300], 0);
    EXPECT_EQ(pool.sound(0).sampleFrames.load(), 1024u);
    // Seeking moves the count: the end comes when seek position + consumed reach the total.
    pool.seek(100000 - 600);
    ASSERT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), 0);
    EXPECT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), -55);
    // A bus that is not on ends at once.
    EXPECT_EQ(poolReadFrames(&pool, 2, 512, &buf.list, &got), -55);
    pool.stop();
}

TEST(PoolTest, AnOfflineReadWaitsForItsSourceInsteadOfTakingZeros) {
    // The source hands one block, then nothing until the test lets it go on: an offline read
    // must wait for the second block rather than write an underrun's zeros into the file.
    Ramp ramp;
    ramp.total[0] = 1024 + 100;
    ramp.starve = true;
    AudioProcessPool pool(0.01);   // blocks of 512 frames
    pool.setCallback(Ramp::record(&ramp, 1));
    pool.start();
    Stereo buf(512);
    std::uint32_t got = 0;
    poolAwaitFrames(&pool, 0, 512);
    ASSERT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), 0);
    EXPECT_EQ(buf.l[511], 511);
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        ramp.starve = false;
    });
    poolAwaitFrames(&pool, 0, 512);
    ASSERT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), 0);
    release.join();
    EXPECT_EQ(got, 512u);
    EXPECT_EQ(buf.l[0], 512);
    EXPECT_EQ(buf.r[511], -1023);
    // Fewer frames than asked are left: no wait, and the bus ends.
    poolAwaitFrames(&pool, 0, 512);
    EXPECT_EQ(poolReadFrames(&pool, 0, 512, &buf.list, &got), -55);
    pool.stop();
    // A stopped pool never keeps a waiter.
    poolAwaitFrames(&pool, 0, 512);
}

TEST(PoolTest, StopWhileAWriterBlocksOnAFullBufferReturns) {
    Ramp ramp;
    ramp.total[0] = std::uint64_t(1) << 40;
    AudioProcessPool pool(0.01);
    pool.setCallback(Ramp::record(&ramp, 1));
    pool.start();
    ASSERT_TRUE(sv::test::waitUntil([&] { return pool.sound(0).fifo[0]->status() == 2; }, 5));   // writer waits for room
    auto stopped = std::async(std::launch::async, [&] { pool.stop(); });
    ASSERT_EQ(stopped.wait_for(sv::test::waitDuration(5)), std::future_status::ready);
    EXPECT_EQ(pool.sound(0).status.load(), SoundStruct::kIdle);
    EXPECT_EQ(pool.leftBytes(0), 0);
    // The pool starts again after a stop.
    pool.start();
    EXPECT_GT(pool.leftBytes(0), 0);
    pool.stop();
}

TEST(PoolTest, ReaderHandsWholeBlocksAndFlushesOnStop) {
    struct Sink {
        std::mutex m;
        std::vector<std::int32_t> got;
        std::vector<std::uint32_t> blocks;
    } sink;
    PoolCallback cb;
    cb.callbackRef = &sink;
    cb.transType = 0;
    cb.getBusCount = [](void *) { return 1; };
    cb.isOn = [](void *, int bus) { return bus == 0; };
    cb.transData = [](void *ref, int, std::uint32_t *frames, media::AudioBufferList *list, std::int64_t *) {
        auto *s = static_cast<Sink *>(ref);
        std::lock_guard<std::mutex> lock(s->m);
        auto *l = static_cast<const std::int32_t *>(list->buffers[0].data);
        s->got.insert(s->got.end(), l, l + *frames);
        s->blocks.push_back(*frames);
        return 0;
    };
    AudioProcessPool pool(0.1);   // blocks of 4608 frames; readers wake at a third of the buffer
    pool.setCallback(cb);
    pool.start();
    Stereo buf(256);
    std::uint32_t written = 0;
    auto received = [&] {
        std::lock_guard<std::mutex> lock(sink.m);
        return sink.got.size();
    };
    // Like the render thread: a buffer at a time until the reader has handed on a block (it
    // wakes once a third of the ring is filled).
    for (int chunk = 0; chunk < 2000 && received() < 4608; ++chunk) {
        for (std::uint32_t i = 0; i < 256; ++i) buf.l[i] = buf.r[i] = std::int32_t(written + i + 1);
        std::uint32_t took = 0;
        ASSERT_EQ(poolWriteFrames(&pool, 0, 256, &buf.list, &took), 0);
        ASSERT_LE(took, 256u);
        written += took;
        if (took < 256) {
            // The ring is full: on a busy machine the reader has not run yet. Full is far past a
            // third, so it owes a block.
            ASSERT_TRUE(sv::test::waitUntil([&] { return received() >= 4608; }, 30));
            break;
        }
        if (written > 40000) std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(received(), 4608u);
    pool.stop();
    std::lock_guard<std::mutex> lock(sink.m);
    for (std::uint32_t f : sink.blocks) EXPECT_EQ(f, 4608u);
    ASSERT_GE(sink.got.size(), written);
    EXPECT_EQ(sink.got.size() % 4608, 0u);
    for (std::uint32_t i = 0; i < written; ++i) ASSERT_EQ(sink.got[i], std::int32_t(i + 1)) << i;
    for (std::size_t i = written; i < sink.got.size(); ++i) ASSERT_EQ(sink.got[i], 0);
}

}  // namespace
