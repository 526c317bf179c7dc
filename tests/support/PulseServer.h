#pragma once
// A PulseAudio server of the test's own, in user mode on a machine without a sound card: one
// null sink whose monitor is the default source, so the microphone hears what is played. It
// runs from a private runtime folder (XDG_RUNTIME_DIR is pointed at it for this process, so
// ALSA's pulse plugin and PortAudio's "default" device reach it) and is stopped at destruction.
// Start it before anything in the process opens ALSA: ALSA reads its configuration once.
//
// With `realtimeMain` the server's main thread runs real-time (SCHED_RR, as its sink's I/O thread
// already does) where the system grants it, at normal priority otherwise: that thread hands every
// buffer on to the clients, and a busy machine holds it back for tens of milliseconds. The round
// trip benchmark uses it (a real-time desktop audio set-up); tests keep the plain server.

#include <string>

namespace sv::test {

class PulseServer {
public:
    explicit PulseServer(bool realtimeMain = false);
    ~PulseServer();
    PulseServer(const PulseServer &) = delete;
    PulseServer &operator=(const PulseServer &) = delete;

    bool ok() const { return ok_; }
    // Whether the main thread runs real-time (asked for and granted).
    bool realtimeMain() const { return realtimeMain_; }
    // Why it could not start (empty when it runs).
    const std::string &error() const { return error_; }
    static constexpr const char *kSink = "sv_null";

private:
    std::string runtimeDir_;
    std::string previousRuntime_;
    bool hadRuntime_ = false;
    bool ok_ = false;
    bool realtimeMain_ = false;
    std::string error_;
};

}  // namespace sv::test
