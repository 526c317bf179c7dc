#pragma once
// A server that goes silent: the requests a test's route holds wait until the test lets it answer.

#include <condition_variable>
#include <memory>
#include <mutex>

struct ServerSilence {
    std::mutex mutex;
    std::condition_variable woken;
    bool silent = true;
    void wait() {
        std::unique_lock lock(mutex);
        woken.wait(lock, [this] { return !silent; });
    }
    void end() {
        {
            std::lock_guard lock(mutex);
            silent = false;
        }
        woken.notify_all();
    }
    ~ServerSilence() { end(); }
};

// Ends a silence a route shares when the test's scope ends, however it ends, so no server thread
// is left waiting while the server stops.
struct SilenceEnder {
    std::shared_ptr<ServerSilence> silence;
    ~SilenceEnder() { silence->end(); }
};
