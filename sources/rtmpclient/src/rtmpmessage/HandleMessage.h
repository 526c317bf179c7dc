// The RTMP thread's dispatcher of queued requests: performs each with the run-now flag true.
// Negative stops the thread; otherwise the operation's success (1 or 0).
#pragma once

#include <cstdint>

class Variant;

namespace app_rtmpclient {

class StreamAVPacket;

int32_t HandleMessage(Variant &request, StreamAVPacket *packet);

}  // namespace app_rtmpclient
