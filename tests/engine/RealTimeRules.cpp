// The render path allocates nothing and takes no lock: the whole of mic -> mixer -> EQ ->
// root, with the accompaniment read from a pool fed by a writer thread and the voice written to
// a pool emptied by a reader thread, runs under counting hooks of malloc, operator new and
// pthread_mutex_lock that count only on the render thread while it renders.

#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "ManualSoundDevice.h"
#include "MediaPlayer.h"
#include "RecordingRenderRig.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
std::atomic<int> g_allocations{0};
std::atomic<int> g_locks{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer owns malloc and operator new; it calls these hooks for every allocation.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, std::size_t),
                                                         void (*)(const volatile void *));
namespace {
void countAllocation(const volatile void *, std::size_t) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void ignoreFree(const volatile void *) {}
const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree);
}  // namespace
#else
extern "C" void *__libc_malloc(std::size_t);
extern "C" void *__libc_calloc(std::size_t, std::size_t);
extern "C" void *__libc_realloc(void *, std::size_t);
extern "C" void __libc_free(void *);

extern "C" void *malloc(std::size_t n) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void *calloc(std::size_t a, std::size_t b) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
extern "C" void *realloc(void *p, std::size_t n) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
extern "C" void free(void *p) { __libc_free(p); }

void *operator new(std::size_t n) {
    if (t_counting) g_allocations.fetch_add(1, std::memory_order_relaxed);
    void *p = __libc_malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t n) { return operator new(n); }
void operator delete(void *p) noexcept { __libc_free(p); }
void operator delete[](void *p) noexcept { __libc_free(p); }
void operator delete(void *p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void *p, std::size_t) noexcept { __libc_free(p); }
#endif

extern "C" int pthread_mutex_lock(pthread_mutex_t *m) {
    using Fn = int (*)(pthread_mutex_t *);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (t_counting) g_locks.fetch_add(1, std::memory_order_relaxed);
    return real(m);
}

namespace {

// The counting hooks see what they must, in the plain and the sanitized build alike.
TEST(RealTimeRules, HooksCountAllocationsAndLocks) {
    g_allocations = 0;
    g_locks = 0;
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    t_counting = true;
    auto *p = new std::vector<int>(100);
    pthread_mutex_lock(&m);
    t_counting = false;
    pthread_mutex_unlock(&m);
    delete p;
    EXPECT_GE(g_allocations.load(), 1);
    EXPECT_EQ(g_locks.load(), 1);
    g_allocations = 0;
    g_locks = 0;
}

TEST(RealTimeRules, RenderPathAllocatesNothingAndTakesNoLock) {
    ManualSoundDevice::install();
    RecordingRenderRig rig(0.1);
    AudioGraphEx *graph = &rig.graph();
    graph->findNodeById("eq")->setGain(6.0f, 3);
    graph->start();
    ASSERT_NE(ManualSoundDevice::last, nullptr);
    std::vector<float> in(512 * 2, 0.25f), out(512 * 2);
    // Warm-up buffer outside the counting (first use of statics, coefficients).
    ManualSoundDevice::last->pump(in.data(), out.data(), 512);
    for (int i = 0; i < 400; ++i) {
        t_counting = true;
        ManualSoundDevice::last->pump(in.data(), out.data(), 512);
        t_counting = false;
        if (i % 50 == 49) graph->findNodeById("eq")->setGain(float(i % 7), 5);   // parameter changes meanwhile
    }
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(g_locks.load(), 0);
    // The path did real work: sound came out and the voice reached the reader thread.
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f);
    rig.stop();
    EXPECT_GT(rig.voiceFrames(), 0u);
}

// The media player's render callback drains the ring its reader thread fills: nothing
// allocated, no lock taken, while the reader decodes beside it.
TEST(RealTimeRules, MediaPlayerRenderAllocatesNothingAndTakesNoLock) {
    ManualSoundDevice::install();
    const std::string wav = sv::test::tempDir().toStdString() + "/tone.wav";
    std::vector<std::int16_t> pcm(44100 * 4 * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = std::int16_t(std::lround(8192 * std::sin(2 * M_PI * 440 * double(i) / 44100)));
    media::WavFile::write(wav, pcm.data(), pcm.size() / 2, 2, 44100);
    media::MediaPlayer player(wav);
    ManualSoundDevice::last = nullptr;
    player.play();
    ASSERT_NE(ManualSoundDevice::last, nullptr);
    std::vector<float> out(512 * 2);
    float peak = 0;
    // Past a second of the item; when the reader falls behind (a loaded machine), it gets time
    // to catch up instead of the passes running dry.
    for (int i = 0; i < 5000 && player.currentTime().seconds <= 1.0; ++i) {
        const double before = player.currentTime().seconds;
        t_counting = true;
        ManualSoundDevice::last->pump(nullptr, out.data(), 512);
        t_counting = false;
        for (float v : out) peak = std::max(peak, std::abs(v));
        if (i % 20 == 0 || player.currentTime().seconds - before < 511.0 / 44100)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(g_locks.load(), 0);
    EXPECT_NEAR(peak, 0.25f, 0.01f);
    EXPECT_GT(player.currentTime().seconds, 1.0);
    player.pause();
}

}  // namespace
