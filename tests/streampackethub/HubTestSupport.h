#pragma once
// Stubs and packets for the hub and converter tests.

#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "StreamStub.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hubtest {

// A stub with a given format that records what is delivered to it (a copy of each packet, and
// whether it was the very object pushed).
class RecordingStub : public app_rtmpclient::StreamStub {
public:
    explicit RecordingStub(const app_rtmpclient::StreamParam &param = {}) : param_(param) {}
    static RecordingStub *alloc(const app_rtmpclient::StreamParam &param = {}) {
        auto *stub = new RecordingStub(param);
        stub->retain();
        return stub;
    }
    void getParam(app_rtmpclient::StreamParam &param) override { param = param_; }
    bool deliver(app_rtmpclient::StreamAVPacket *packet) override;

    struct Delivery {
        const app_rtmpclient::StreamAVPacket *object;
        int32_t type;
        double pts, dts, duration;
        bool header, key;
        std::vector<uint8_t> bytes;
    };
    std::vector<Delivery> deliveries() const;
    std::size_t deliveryCount() const;
    bool refuse = false;   // deliver answers false

private:
    app_rtmpclient::StreamParam param_;
    mutable std::mutex lock_;
    std::vector<Delivery> deliveries_;
};

struct StubDeleter {
    void operator()(app_rtmpclient::StreamStub *s) const { s->release(); }
};
using StubPtr = std::unique_ptr<RecordingStub, StubDeleter>;
// A recording stub held by one reference, in pull mode when asked.
StubPtr stub(const app_rtmpclient::StreamParam &param = {}, bool pull = false);

// A packet of `size` bytes (each byte `fill`) with the given times.
app_rtmpclient::StreamAVPacket *makePacket(int32_t type, int32_t size, double pts, double dts = -1, uint8_t fill = 0);
std::vector<uint8_t> bytesOf(const app_rtmpclient::StreamAVPacket &packet);

app_rtmpclient::StreamParam pcmParam(int rate, int channels = 2);
app_rtmpclient::StreamParam aacParam(int rate = 24000, int channels = 2);
app_rtmpclient::StreamParam videoParam(int32_t type, int width, int height, int fps, int bitRate = 0, int quality = 0);

// Interleaved 16-bit stereo of a sine, starting at sample `offset`.
std::vector<int16_t> tone(int frames, int rate, double freq, int64_t offset = 0, double amplitude = 0.5);
// The camera's test picture (colour bars and a moving square), frame `n`, in NV12.
std::vector<uint8_t> nv12Picture(int width, int height, int n);
// Annex B NAL units (start codes) as NAL units with 32-bit big-endian lengths.
std::vector<uint8_t> annexBToLengthPrefixed(const uint8_t *data, std::size_t size);
std::string tempPath(const std::string &name);

}  // namespace hubtest
