/*
 * Records what the hub delivers and builds the inputs that the tests feed it. Stubs come with one
 * reference, which their smart pointer releases, while packets are plain objects that the caller
 * deletes. A recording stub copies each packet's fields and bytes under its own lock, since
 * deliveries may come from other threads than the test's. The remaining helpers make formats, sine
 * tones, NV12 pictures and length-prefixed NAL units, with the same result for the same arguments.
 */
#include "HubTestSupport.h"

#include "CameraSource.h"
#include "TestSupport.h"

#include "Logger.h"
#include "Variant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace app_rtmpclient;

namespace hubtest {

namespace {
// SV_HUB_LOG=1 shows the hub's and converters' log lines on the console.
const bool g_log = [] {
    // Runs during static initialisation, before any test, and looks only at whether the variable
    // is set, not at its value.
    if (std::getenv("SV_HUB_LOG")) {
        Variant config;
        config["level"] = int32_t(_INFO_);
        Logger::AddLogLocation(new ConsoleLogLocation(config));
    }
    return true;
}();
}  // namespace

bool RecordingStub::deliver(StreamAVPacket *packet) {
    // The bytes are copied because the packet may be gone when the test looks. The stored address
    // only serves to compare identities and is not to be followed.
    Delivery d{packet, packet->type(), packet->pts(), packet->dts(), packet->duration(),
               packet->isHeader(), packet->isKeyFrame(), bytesOf(*packet)};
    std::lock_guard lock(lock_);
    deliveries_.push_back(std::move(d));
    // A refused packet is recorded as well, so tests can count the attempt.
    return !refuse;
}

std::vector<RecordingStub::Delivery> RecordingStub::deliveries() const {
    std::lock_guard lock(lock_);
    // Returns a copy made under the lock, so the test can walk through it while deliveries go on.
    return deliveries_;
}

std::size_t RecordingStub::deliveryCount() const {
    std::lock_guard lock(lock_);
    return deliveries_.size();
}

StubPtr stub(const StreamParam &param, bool pull) {
    // alloc already took the one reference that StubPtr releases, so none is added here.
    StubPtr s(RecordingStub::alloc(param));
    s->setPull(pull);
    return s;
}

StreamAVPacket *makePacket(int32_t type, int32_t size, double pts, double dts, uint8_t fill) {
    auto *packet = new StreamAVPacket(type);
    StreamAVPacket::AVData *data = StreamAVPacket::AVData::alloc();
    data->init(1, size);
    if (size > 0)
        std::memset(data->data(0), fill, size_t(size));
    packet->setData(data, false);
    // The packet holds its own reference; without this release the payload would never be freed.
    data->release();
    packet->setPts(pts);
    // A negative dts stands for "same as pts", so a negative dts differing from pts cannot be
    // asked for.
    packet->setDts(dts < 0 ? pts : dts);
    return packet;
}

std::vector<uint8_t> bytesOf(const StreamAVPacket &packet) {
    // A missing payload and one of zero length both give an empty vector.
    if (!packet.data() || packet.data()->size(0) <= 0)
        return {};
    const uint8_t *b = packet.data()->data(0);
    return std::vector<uint8_t>(b, b + packet.data()->size(0));
}

StreamParam pcmParam(int rate, int channels) {
    StreamParam p;
    p.type = kTypePCM;
    p.sampleRate = rate;
    p.channels = channels;
    p.bitsPerSample = 16;
    p.sampleFormat = 1;   // s16
    return p;
}

// The sample format stays at its default, since comparing AAC formats ignores it.
StreamParam aacParam(int rate, int channels) {
    StreamParam p;
    p.type = kTypeAAC;
    p.sampleRate = rate;
    p.channels = channels;
    p.bitsPerSample = 16;
    return p;
}

StreamParam videoParam(int32_t type, int width, int height, int fps, int bitRate, int quality) {
    StreamParam p;
    p.type = type;
    p.width = width;
    p.height = height;
    p.frameRate = fps;
    p.bitRate = bitRate;
    // Narrowed to one byte, so values from 0 to 255 arrive unchanged.
    p.quality = uint8_t(quality);
    return p;
}

std::vector<int16_t> tone(int frames, int rate, double freq, int64_t offset, double amplitude) {
    std::vector<int16_t> s(std::size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        // The offset continues the phase, so a tone made in several blocks has no jump where they
        // meet.
        const double v = amplitude * std::sin(2 * M_PI * freq * double(offset + i) / rate);
        // Both channels get the same sample. An amplitude above 1 would not fit into 16 bits.
        s[2 * std::size_t(i)] = s[2 * std::size_t(i) + 1] = int16_t(std::lround(v * 32767));
    }
    return s;
}

std::vector<uint8_t> nv12Picture(int width, int height, int n) {
    media::CameraFrame frame;
    frame.width = width;
    frame.height = height;
    media::CameraSource::drawPattern(frame, std::uint64_t(n));
    // One byte of luma per pixel and two bytes of chroma per 2x2 block: 480x360 gives 172800 +
    // 86400 = 259200 bytes. Width and height have to be even.
    std::vector<uint8_t> out(std::size_t(width) * height * 3 / 2);
    auto rgb = [&](int x, int y, int c) { return double(frame.rgb[(std::size_t(y) * width + x) * 3 + c]); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[std::size_t(y) * width + x] =
                uint8_t(std::clamp(16 + 0.257 * rgb(x, y, 0) + 0.504 * rgb(x, y, 1) + 0.098 * rgb(x, y, 2), 0.0, 255.0));
    uint8_t *uv = out.data() + std::size_t(width) * height;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            // The top left pixel stands for its whole 2x2 block; nothing is averaged.
            const double r = rgb(2 * x, 2 * y, 0), g = rgb(2 * x, 2 * y, 1), b = rgb(2 * x, 2 * y, 2);
            // Chroma rows are as wide as luma rows, because each pair of U and V covers two
            // pixels. For grey the factors cancel out and both are 128.
            uv[std::size_t(y) * width + 2 * x] = uint8_t(std::clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b, 0.0, 255.0));
            uv[std::size_t(y) * width + 2 * x + 1] = uint8_t(std::clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b, 0.0, 255.0));
        }
    return out;
}

std::vector<uint8_t> annexBToLengthPrefixed(const uint8_t *b, std::size_t size) {
    std::vector<uint8_t> out;
    std::vector<std::pair<std::size_t, std::size_t>> nals;
    std::size_t start = std::size_t(-1);
    for (std::size_t i = 0; i + 3 <= size;) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            if (start != std::size_t(-1)) {
                std::size_t end = i;
                // Zeros before a start code belong to no NAL unit. This also removes the extra
                // zero of a four-byte start code, so both lengths of code work.
                while (end > start && b[end - 1] == 0)
                    --end;
                nals.emplace_back(start, end);
            }
            // Moves past the start code; bytes before the first one are never output.
            start = i += 3;
        } else {
            ++i;
        }
    }
    if (start != std::size_t(-1))
        nals.emplace_back(start, size);
    for (auto [from, to] : nals) {
        const std::size_t n = to - from;
        // Writes the length with its highest byte first: 5 becomes 00 00 00 05.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(n >> shift));
        out.insert(out.end(), b + from, b + to);
    }
    return out;
}

std::string tempPath(const std::string &name) { return sv::test::tempDir().toStdString() + "/" + name; }

}  // namespace hubtest
