#pragma once
// What the packet-hub fuzzers attach: a stub of one fixed format (pulled or not) that the hub
// keeps alive, and that format's description.

#include "StreamParam.h"
#include "StreamStub.h"

#include <cstdint>

namespace fuzzsupport {

class FormatStub : public app_rtmpclient::StreamStub {
public:
    explicit FormatStub(const app_rtmpclient::StreamParam &param, bool pull = false) : param_(param) {
        retain();
        if (pull) setPull(true);
    }
    void getParam(app_rtmpclient::StreamParam &param) override { param = param_; }

private:
    app_rtmpclient::StreamParam param_;
};

inline app_rtmpclient::StreamParam format(int32_t type, int rate, int channels, int width, int height) {
    app_rtmpclient::StreamParam p;
    p.type = type;
    p.sampleRate = rate;
    p.channels = channels;
    p.bitsPerSample = 16;
    p.width = width;
    p.height = height;
    p.frameRate = 20;
    return p;
}

}  // namespace fuzzsupport
