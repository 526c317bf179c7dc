#pragma once
// Reactions of the render thread handed to a thread of their own without locking or allocating:
// post() sets bits in an atomic word and wakes the thread through a semaphore (both safe on the
// render thread); the thread calls the handler with the bits collected. The handler then moves
// the work to the control queue.

#include <semaphore.h>

#include <atomic>
#include <functional>
#include <thread>

class RenderEvents {
public:
    enum : unsigned {
        kEnd = 1u << 0,            // the song ended: stop (status 10 while recording)
        kStop = 1u << 1,           // every slot ended: stop
        kFinishSaving = 1u << 2,   // the offline mix wrote its last pass
        kSilenceSlot0 = 1u << 4,   // << slot: silence that mixer input
        kUser = 1u << 8,           // first bit free for subclasses
    };

    // `idle`, when given, runs on the thread every `idleSeconds` without events (a watchdog).
    explicit RenderEvents(std::function<void(unsigned)> handler, std::function<void()> idle = {},
                          double idleSeconds = 0.5);
    ~RenderEvents();   // stops the thread; events still pending are dropped
    RenderEvents(const RenderEvents &) = delete;
    RenderEvents &operator=(const RenderEvents &) = delete;

    void post(unsigned bits);

private:
    void run();

    std::function<void(unsigned)> handler_;
    std::function<void()> idle_;
    double idleSeconds_;
    std::atomic<unsigned> bits_{0};
    std::atomic<bool> quit_{false};
    sem_t sem_;
    std::thread thread_;
};
