// Starts and stops the RTMP client: logger, protocol factory, select loop, the client application
// and the RTMP thread, which takes the queued requests at the start of every pass of its loop.
#pragma once

#include <cstdint>
#include <string>

class Variant;

namespace app_rtmpclient {

class RTMPClientManager {
public:
    // For the next Initialize: with false nothing of the client reaches the console.
    static void EnableLog(bool enable);
    // False when the client could not start (the application or its registration failed, or the
    // thread did not start); the client is then stopped and Initialize may be tried again.
    static bool Initialize();
    static void ShutDown();
    static bool isRunning();

    // On the RTMP thread, for a connect request: the host is looked up on a resolver thread (a
    // literal address is used at once), then the TCP connect starts on the RTMP thread. The
    // look-up counts in the connect time-out ("connectTimeout", 10 s): one that has not answered
    // by then fails the connect, and its late answer is dropped. Nothing ever waits for a
    // look-up, ShutDown included, and a connect to a host whose look-up is still under way (a
    // watchdog retrying while the resolver hangs) joins it rather than starting another. Every failure on the way reaches the connection as its failure
    // status. False when it failed at once.
    static bool startConnect(const Variant &parameters);

    // The host-name look-up (URI::Resolve unless set; null restores it). It runs on a thread of
    // its own and may block for as long as it likes.
    using Resolver = bool (*)(const std::string &host, std::string &ip);
    static void SetResolver(Resolver resolver);
};

}  // namespace app_rtmpclient
