/*
 * Runs file-backed sound devices on a clock that moves only when advance() is called. A
 * ClockedDevice wraps a file device and puts its own buffer callback in front of the engine's;
 * that callback blocks until the clock has given the device a whole buffer's frames. advance()
 * moves the time, wakes the waiting device threads and sleeps until the running devices report
 * that they have caught up. The mutex and condition variable in the shared State cover the clock
 * as well as the devices' own counters, and both sides wait on that one condition.
 */
#include "SoundClock.h"

#include "FileSoundDevice.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace sv::test {

class ClockedDevice;

struct SoundClock::State {
    std::mutex lock;
    std::condition_variable changed;
    double now = 0;
    double pace = 1;
    int starts = 0;
    // Raw pointers that advance() follows under the lock, so a device has to leave the set before
    // it is destroyed; stop(), which the destructor calls, sees to that.
    std::set<ClockedDevice *> running;
};

namespace {

// The frames `seconds` of a clock hold at `rate`.
std::uint64_t framesIn(double seconds, double rate) { return seconds <= 0 ? 0 : std::uint64_t(seconds * rate + 1e-6); }

}  // namespace

// A file device whose every buffer waits for the clock to give it time.
class ClockedDevice : public media::SoundDevice {
public:
    // Reads the pace through clock_, not through the parameter, which has been moved from by then.
    // This relies on clock_ being declared before file_.
    ClockedDevice(std::shared_ptr<SoundClock::State> clock, const std::string &mic, const std::string &speaker)
        : clock_(std::move(clock)), file_(mic, speaker, clock_->pace) {}
    ~ClockedDevice() override { stop(); }

    int open(const media::SoundDeviceConfig &config, media::SoundDeviceCallback callback, void *ref) override {
        callback_ = callback;
        ref_ = ref;
        return file_.open(config, &ClockedDevice::onBuffer, this);
    }
    // Joins the running set before the file device starts, so an advance() that falls in between
    // waits for this device too. A start while already running goes straight to the file device:
    // the counters stay as they are and it is not counted again.
    int start() override {
        if (file_.isRunning())
            return file_.start();
        {
            std::lock_guard lock(clock_->lock);
            startedAt_ = clock_->now;
            played_ = 0;
            stopping_ = false;
            threadStarted_ = false;
            clock_->running.insert(this);
            ++clock_->starts;
        }
        clock_->changed.notify_all();
        const int result = file_.start();
        {
            std::lock_guard lock(clock_->lock);
            // Set only once the file device's start has returned. Until then a file device that is
            // not running yet must not pass for one that has ended.
            if (result == 0)
                threadStarted_ = true;
            else
                clock_->running.erase(this);
        }
        clock_->changed.notify_all();
        return result;
    }
    int stop() override {
        {
            std::lock_guard lock(clock_->lock);
            // Set and announced before the file device is stopped: its thread may be waiting in
            // onBuffer for time that never comes, and a stop that waits for that thread would not
            // return. The lock is let go first because the thread needs it to wake.
            stopping_ = true;
        }
        clock_->changed.notify_all();
        const int result = file_.stop();
        {
            std::lock_guard lock(clock_->lock);
            clock_->running.erase(this);
        }
        clock_->changed.notify_all();
        return result;
    }
    void close() override { file_.close(); }
    bool isRunning() const override { return file_.isRunning(); }
    std::string name() const override { return "Clocked"; }
    media::SoundDeviceConfig config() const override { return file_.config(); }
    std::string lastError() const override { return file_.lastError(); }
    media::SoundDeviceLatency latency() const override { return file_.latency(); }
    bool hasDeadline() const override { return false; }

    // Under the clock's lock: this device has played all the time it was given.
    bool caughtUp() const {
        // The last test mirrors the wait in onBuffer: the next buffer no longer fits. At 48000 Hz
        // with 480-frame buffers, 0.025 s gives 1200 frames; after two buffers 960 + 480 is more
        // than 1200, so the device has caught up and 240 frames are left for the next advance. A
        // stopping device, or one whose thread has ended, counts as caught up so that it cannot
        // hold advance() back.
        return stopping_ || (threadStarted_ && !file_.isRunning()) || played_ + file_.config().framesPerBuffer > given();
    }

private:
    // Worked out from the whole time since the start instead of added up per advance, so rounding
    // does not build up. The 1e-6 in framesIn saves a frame when the product lands just under a
    // whole number.
    std::uint64_t given() const { return framesIn(clock_->now - startedAt_, file_.config().sampleRate); }

    static void onBuffer(void *ref, const float *input, float *output, std::uint32_t frames) {
        auto *self = static_cast<ClockedDevice *>(ref);
        std::unique_lock lock(self->clock_->lock);
        self->clock_->changed.wait(lock, [&] { return self->stopping_ || self->played_ + frames <= self->given(); });
        if (self->stopping_)
            return;   // the file device plays silence for it
        // The engine's callback runs without the lock, so the clock and the other devices are not
        // held up by it. played_ rises only after it returns, so time counted as played has been
        // fully handled by the engine.
        lock.unlock();
        self->callback_(self->ref_, input, output, frames);
        lock.lock();
        self->played_ += frames;
        lock.unlock();
        self->clock_->changed.notify_all();
    }

    std::shared_ptr<SoundClock::State> clock_;
    media::FileSoundDevice file_;
    media::SoundDeviceCallback callback_ = nullptr;
    void *ref_ = nullptr;
    double startedAt_ = 0;       // the clock's time at the start
    std::uint64_t played_ = 0;   // frames played since the start
    bool stopping_ = false;
    bool threadStarted_ = false;   // its file device's thread runs, or ran and ended
};

SoundClock::SoundClock(double pace) : state_(std::make_shared<State>()) { state_->pace = pace; }

SoundClock::~SoundClock() = default;

std::unique_ptr<media::SoundDevice> SoundClock::device(const std::string &micWav, const std::string &speakerWav) {
    return std::make_unique<ClockedDevice>(state_, micWav, speakerWav);
}

// With no device running the wait ends at once and the time just passes. Where devices are started
// on another thread, call waitForStarts() first, or they begin at the later time and miss this
// stretch.
bool SoundClock::advance(double seconds) {
    std::unique_lock lock(state_->lock);
    state_->now += seconds;
    state_->changed.notify_all();
    const bool caughtUp = state_->changed.wait_for(lock, waitDuration(30), [&] {
        return std::all_of(state_->running.begin(), state_->running.end(), [](ClockedDevice *d) { return d->caughtUp(); });
    });
    EXPECT_TRUE(caughtUp) << "a sound device did not play the " << seconds << " s it was given";
    return caughtUp;
}

// Counts starts over the clock's whole life: a device stopped and started again counts twice, and
// a start that fails still counts.
bool SoundClock::waitForStarts(int count) {
    std::unique_lock lock(state_->lock);
    const bool started = state_->changed.wait_for(lock, waitDuration(30), [&] { return state_->starts >= count; });
    EXPECT_TRUE(started) << state_->starts << " sound devices started, not " << count;
    return started;
}

double SoundClock::now() const {
    std::lock_guard lock(state_->lock);
    return state_->now;
}

}  // namespace sv::test
