// Arbitrary bytes as the media an RTMP stream receives: packets for keys 17 (H.264 to pictures)
// and 1 (AAC to sound), some flagged as codec headers, each pulled at once. Nothing may crash,
// and every picture that comes out has the view's size.
#include "HubFuzzStubs.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "StreamStub.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace app_rtmpclient;
using fuzzsupport::format;
using fuzzsupport::FormatStub;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    StreamPacketHub hub;
    auto *video = new FormatStub(format(kTypeH264, 0, 0, 0, 0));
    auto *view = new FormatStub(format(kTypeYUV420P, 0, 0, 64, 48), true);
    auto *audio = new FormatStub(format(kTypeAAC, 24000, 2, 0, 0));
    auto *engine = new FormatStub(format(kTypePCM, 44100, 2, 0, 0), true);
    hub.attachInStub(17, video);
    hub.attachOutStub(17, view);
    hub.attachInStub(1, audio);
    hub.attachOutStub(1, engine);

    // Each packet: one byte of flags (bit 0 audio, bit 1 header), two bytes of length, the bytes.
    std::size_t pos = 0;
    for (int n = 0; pos + 3 <= size && n < 64; ++n) {
        const uint8_t flags = data[pos];
        const std::size_t length = std::min<std::size_t>((data[pos + 1] << 8) | data[pos + 2], size - pos - 3);
        pos += 3;
        StreamAVPacket packet(flags & 1 ? kTypeAAC : kTypeH264);
        StreamAVPacket::AVData *payload = StreamAVPacket::AVData::alloc();
        payload->init(1, int32_t(length));
        if (length)
            std::memcpy(payload->data(0), data + pos, length);
        pos += length;
        packet.setData(payload, false);
        payload->release();
        packet.setHeader(flags & 2);
        packet.setPts(n * 50.0);
        packet.setDts(n * 50.0);
        (flags & 1 ? audio : video)->push(&packet);
        StreamAVPacket out(0);
        StreamStub *consumer = flags & 1 ? engine : view;
        for (int k = 0; k < 16 && consumer->pull(&out); ++k)
            if (!(flags & 1) && out.data()->size(0) != 64 * 48 * 3 / 2)
                std::abort();
    }
    for (StreamStub *s : {static_cast<StreamStub *>(video), static_cast<StreamStub *>(view),
                          static_cast<StreamStub *>(audio), static_cast<StreamStub *>(engine)})
        s->release();
    return 0;
}
