// Arbitrary played media through the client's sink: records of message bodies (whole or in
// chunks) and codec notices (an AAC config or an AVC configuration record) for one NetStream,
// whose stubs produce into keys 1 and 17; sound and pictures are pulled after every record.
// Nothing may crash, and the sink never holds more than one message.
#include "NetConnection.h"
#include "NetStream.h"
#include "OutLocalRTMPStream.h"
#include "HubFuzzStubs.h"
#include "StreamAVPacket.h"
#include "StreamCapabilities.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "StreamStub.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace app_rtmpclient;
using fuzzsupport::format;
using fuzzsupport::FormatStub;

namespace {

// As the live room does on a codec notice: the stream's stubs produce into 1 and 17.
void onCodecData(NetStream *stream, Variant &) {
    if (stream->audioStub())
        StreamPacketHub::getInstance()->attachInStub(1, stream->audioStub());
    if (stream->videoStub())
        StreamPacketHub::getInstance()->attachInStub(17, stream->videoStub());
}

void quiet(NetStream *, Variant &) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool silenced = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)silenced;
    NetStream::Client table;
    table.onMetaData = table.onImageData = table.onPlayStatus = table.onTextData = &quiet;
    table.onStatus = table.onEvent = table.onStreamCreate = &quiet;
    table.onCodecData = &onCodecData;
    NetConnection connection;
    auto stream = std::make_unique<NetStream>(&connection, table);
    auto sink = std::make_unique<OutLocalRTMPStream>(nullptr, "fuzz", stream->selfReference());
    auto *sound = new FormatStub(format(kTypePCM, 22050, 1, 0, 0), true);
    auto *picture = new FormatStub(format(kTypeYUV420P, 0, 0, 96, 64), true);
    StreamPacketHub *hub = StreamPacketHub::getInstance();
    hub->attachOutStub(1, sound);
    hub->attachOutStub(17, picture);
    StreamCapabilities caps;
    double time = 0;
    size_t pos = 0;
    // Record: kind (1 byte), length (2 bytes), bytes.
    while (pos + 3 <= size) {
        uint8_t kind = data[pos];
        size_t length = std::min<size_t>(size_t(data[pos + 1]) << 8 | data[pos + 2], size - pos - 3);
        const uint8_t *body = data + pos + 3;
        pos += 3 + length;
        time += 20;
        switch (kind & 3) {
        case 0:
        case 1: {
            bool audio = kind & 1;
            // Bit 2: in three chunks, as a chunked message would come.
            if ((kind & 4) && length >= 3) {
                uint32_t total = uint32_t(length), a = total / 3, b = total / 3;
                sink->FeedData(body, a, 0, total, time, time, audio);
                sink->FeedData(body + a, b, a, total, time, time, audio);
                sink->FeedData(body + a + b, total - a - b, a + b, total, time, time, audio);
            } else {
                sink->FeedData(body, uint32_t(length), 0, uint32_t(length), time, time, audio);
            }
            break;
        }
        case 2:
            if (kind & 8)
                caps.ClearAudio();
            else
                caps.InitAudioAAC(body, uint32_t(length));
            sink->SignalAudioStreamCapabilitiesChanged(&caps);
            break;
        default:
            if (kind & 8)
                caps.ClearVideo();
            else
                caps.InitVideoAVCConfig(body, uint32_t(length));
            sink->SignalVideoStreamCapabilitiesChanged(&caps);
            break;
        }
        StreamAVPacket out;
        for (int i = 0; i < 4 && sound->pull(&out); ++i)
            out.reset();
        for (int i = 0; i < 2 && picture->pull(&out); ++i) {
            int32_t bytes = 0;
            if (out.data() && out.data()->data(0, &bytes) && bytes != 96 * 64 * 3 / 2)
                __builtin_trap(); // a picture of another size than the consumer's
            out.reset();
        }
    }
    sink.reset();
    stream.reset();
    hub->unattachOutStub(sound);
    hub->unattachOutStub(picture);
    sound->release();
    picture->release();
    return 0;
}
