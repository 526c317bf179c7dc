// The bytes of published and played media: FLV tag bodies, the AVC configuration record, the SPS
// picture size, and the played stream's sink taking tags apart into hub packets.
#include "ClientTestSupport.h"
#include "HubTestSupport.h"
#include "InLocalRTMPStream.h"
#include "Logger.h"
#include "OutLocalRTMPStream.h"
#include "RTMPAppProtocolHandler.h"
#include "StreamCapabilities.h"
#include "StreamPacketHub.h"

#include <gtest/gtest.h>
#include <memory>

using namespace app_rtmpclient;
using Bytes = std::vector<uint8_t>;

namespace {

using clienttest::packetOf;

// Cuts to at most n bytes, so a body shorter than expected gives a shorter vector and a failed
// comparison, not a read past its end.
Bytes head(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

// Exp-Golomb writer for hand-made SPS units.
class BitWriter {
public:
    // Writes the lowest n bits of value, highest first. With n = 0 the loop writes nothing, which
    // ue() relies on for the value 0.
    void bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Writes v + 1 in binary behind as many zero bits as it has digits after the first. For v = 19
    // that is 20 = 10100, so n = 4 and the output is 0000 10100; for v = 0 it is the single bit 1.
    void ue(uint32_t v) {
        uint64_t x = uint64_t(v) + 1;
        int n = 0;
        while ((x >> n) > 1)
            ++n;
        bits(0, n);
        bits(uint32_t(x), n + 1);
    }
    // Bits fill each byte from the top: a fresh zero byte is added at every eighth bit, and the
    // third bit of a byte (_n % 8 = 2) sets 0x20. Zero bits need no write, as the byte starts out
    // zero.
    void bit(uint32_t b) {
        if (_n % 8 == 0)
            _bytes.push_back(0);
        if (b)
            _bytes.back() |= uint8_t(0x80 >> (_n % 8));
        ++_n;
    }
    // The bits left in the last byte after the stop bit are already zero, which is the alignment
    // an SPS ends with. Call it once: each call appends another stop bit.
    Bytes done() {
        bit(1); // stop bit
        return _bytes;
    }

private:
    Bytes _bytes;
    int _n = 0;
};

// A baseline SPS (NAL header included) for a picture of mbWidth x mbHeight macroblocks, cropped.
Bytes baselineSps(uint32_t mbWidth, uint32_t mbHeight, uint32_t cropRight = 0, uint32_t cropBottom = 0) {
    BitWriter w;
    w.bits(0x67, 8);
    // Profile 66 has no chroma format or bit depth fields, so the id follows the level directly.
    w.bits(66, 8); // profile
    w.bits(0, 8);
    w.bits(30, 8); // level
    w.ue(0);       // id
    w.ue(0);       // log2_max_frame_num - 4
    // Type 2 carries no further fields; types 0 and 1 would need more values written here.
    w.ue(2);       // picture order count type
    w.ue(1);       // reference frames
    w.bit(0);
    w.ue(mbWidth - 1);
    w.ue(mbHeight - 1);
    w.bit(1); // frame macroblocks only
    w.bit(1);
    // The four offsets are present only when the flag is set, in the order left, right, top,
    // bottom; left and top stay 0.
    bool crop = cropRight || cropBottom;
    w.bit(crop);
    if (crop) {
        w.ue(0);
        w.ue(cropRight);
        w.ue(0);
        w.ue(cropBottom);
    }
    w.bit(0); // no VUI
    return w.done();
}

}  // namespace

// A video body starts with the frame kind and codec (0x17 key, 0x27 inter), 0x01 for picture data
// and a three-byte pts - dts: 1040 - 1000 = 40 = 0x28. A pts before its dts is written as offset
// 0. The start code then gives way to a four-byte length, here 3. For AAC, 0xAF means format 10,
// rate index 3, 16 bits, stereo, and 24000 Hz gets the same byte as 44100 Hz.
TEST(MediaBytes, PublishedTagBodies) {
    StreamParam aac24k;
    aac24k.type = kTypeAAC;
    aac24k.sampleRate = 24000;
    aac24k.bitsPerSample = 16;
    aac24k.channels = 2;
    StreamParam aac11k = aac24k;
    aac11k.sampleRate = 11025;
    aac11k.channels = 1;
    StreamParam aac44k = aac24k;
    aac44k.sampleRate = 44100;
    Bytes nal = {0, 0, 0, 1, 0x65, 0xAA, 0xBB};
    struct Case {
        const char *name;
        Bytes body;
        // Only this many leading bytes are compared, so a case may leave out the rest of the body.
        Bytes begins;
    } cases[] = {
        {"key frame, offset 40", RTMPAppProtocolHandler::videoTagBody(*packetOf(kTypeH264, nal, 1040, 1000, true)),
         {0x17, 0x01, 0x00, 0x00, 0x28, 0, 0, 0, 3, 0x65, 0xAA, 0xBB}},
        {"inter frame", RTMPAppProtocolHandler::videoTagBody(*packetOf(kTypeH264, nal, 1040, 1000)),
         {0x27, 0x01, 0x00, 0x00, 0x28}},
        {"pts before dts", RTMPAppProtocolHandler::videoTagBody(*packetOf(kTypeH264, nal, 990, 1000)),
         {0x27, 0x01, 0x00, 0x00, 0x00}},
        {"AAC 24000 Hz stereo", RTMPAppProtocolHandler::audioTagBody(*packetOf(kTypeAAC, {9, 8}, 0, 0), aac24k),
         {0xAF, 0x01, 9, 8}},
        {"AAC 11025 Hz mono", RTMPAppProtocolHandler::audioTagBody(*packetOf(kTypeAAC, {9}, 0, 0), aac11k),
         {0xAA, 0x01, 9}},
        {"AAC 44100 Hz", RTMPAppProtocolHandler::audioTagBody(*packetOf(kTypeAAC, {9}, 0, 0), aac44k), {0xAF, 0x01}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(head(c.body, c.begins.size()), c.begins);
    }
}

// Parameter sets between start codes become one configuration record holding a single SPS and a
// single PPS. When two SPS are present the later one wins, and bytes ahead of the first start code
// are ignored. If either set is missing, or the SPS is too short to supply the profile and level
// bytes, the record stays empty and both lengths are 0.
TEST(MediaBytes, AvcConfigurationRecord) {
    Bytes sps = {0x67, 0x42, 0xC0, 0x1E, 0xDA};
    Bytes sps2 = {0x67, 0x4D, 0x40, 0x28, 0x11};
    Bytes pps = {0x68, 0xCE, 0x3C, 0x80};
    Bytes four = {0, 0, 0, 1}, three = {0, 0, 1};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Profile, compatibility and level are copied from SPS bytes 1 to 3, so s needs at least four
    // bytes. 0xFF says that units carry four-byte lengths, 0xE1 that one SPS follows. The high
    // byte of each length is fixed at 0, so both sets must be shorter than 256 bytes.
    auto record = [&](const Bytes &s, const Bytes &p) {
        return join({{0x01, s[1], s[2], s[3], 0xFF, 0xE1, 0, uint8_t(s.size())}, s, {0x01, 0, uint8_t(p.size())}, p});
    };
    struct Case {
        const char *name;
        Bytes data;
        Bytes expected; // empty: no record
    } cases[] = {
        {"four-byte start codes", join({four, sps, four, pps}), record(sps, pps)},
        {"three-byte start codes", join({three, sps, three, pps}), record(sps, pps)},
        {"the second of two SPS", join({four, sps, four, sps2, four, pps}), record(sps2, pps)},
        {"bytes before the first start code", join({{9, 9}, four, sps, four, pps}), record(sps, pps)},
        {"three bytes", {0, 0, 1}, {}},
        {"no PPS", join({four, sps}), {}},
        {"an SPS of three bytes", join({four, {0x67, 0x42, 0xC0}, four, pps}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InLocalRTMPStream::AvcConfig config = InLocalRTMPStream::makeAvcConfig(c.data.data(), uint32_t(c.data.size()));
        EXPECT_EQ(config.record, c.expected);
        if (!c.expected.empty()) {
            // Eleven bytes surround the two sets: eight before the SPS and three before the PPS.
            // Here 5 + 4 + 11 = 20.
            EXPECT_EQ(config.record.size(), config.spsLength + config.ppsLength + 11);
            // The offset must point at the SPS inside the record. Only the input with two SPS is
            // longer than 20 bytes (26; the others have 15, 17 and 19), so the size tells which
            // SPS to expect.
            EXPECT_EQ(Bytes(config.record.begin() + config.spsOffset,
                            config.record.begin() + config.spsOffset + config.spsLength),
                      c.data.size() > 20 ? sps2 : sps);
        } else {
            EXPECT_EQ(config.spsLength + config.ppsLength, 0u);
        }
    }
    // Trailing zero bytes stay with the last unit.
    Bytes trailing = join({four, {0x65, 1, 0, 0}});
    // The start code is replaced by the length 4, which counts the two trailing zeros.
    EXPECT_EQ(InLocalRTMPStream::avcToLengthPrefixed(trailing.data(), uint32_t(trailing.size())),
              (Bytes{0, 0, 0, 4, 0x65, 1, 0, 0}));
}

// The AAC header 0x13 0x10 reads as object type 2, rate index 6 (24000 Hz) and 2 channels. A
// header that is empty, too short or all zeros must leave both codec types at 0, as must a valid
// AAC header passed under another type.
TEST(MediaBytes, PublishedCodecHeadersOfAnySize) {
    // Codec headers as an encoder might hand them over, good or not: only a usable one gives the
    // source stream a track.
    Bytes big(65535, 0);
    Bytes sps = baselineSps(20, 15), pps = {0x68, 0xCE, 0x3C, 0x80};
    Bytes annexB = {0, 0, 0, 1};
    annexB.insert(annexB.end(), sps.begin(), sps.end());
    annexB.insert(annexB.end(), {0, 0, 0, 1});
    annexB.insert(annexB.end(), pps.begin(), pps.end());
    struct Case {
        const char *name;
        Bytes data;
        int32_t type;
        bool audio, video;
    } cases[] = {
        {"AAC, 0 bytes", {}, kTypeAAC, false, false},
        {"AAC, 1 byte", {0x13}, kTypeAAC, false, false},
        {"AAC, 65535 bytes", big, kTypeAAC, false, false},
        {"AAC LC 24000 Hz stereo", {0x13, 0x10}, kTypeAAC, true, false},
        {"H.264, 0 bytes", {}, kTypeH264, false, false},
        {"H.264, 1 byte", {0x67}, kTypeH264, false, false},
        {"H.264, 65535 zero bytes", big, kTypeH264, false, false},
        {"H.264 parameter sets", annexB, kTypeH264, false, true},
        {"another type", {0x13, 0x10}, kTypePCM | 0x40, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new stream for each case, so that a track set by one header cannot show up in the
        // next.
        InLocalRTMPStream source(nullptr, 1);
        // An empty header is passed as a null pointer with length 0, since data() of an empty
        // vector may or may not be null.
        source.setCodecData(c.data.empty() ? nullptr : c.data.data(), uint32_t(c.data.size()), c.type);
        EXPECT_EQ(source.GetCapabilities()->GetAudioCodecType() != 0, c.audio);
        EXPECT_EQ(source.GetCapabilities()->GetVideoCodecType() != 0, c.video);
        if (c.video) {
            // 20 macroblocks of 16 pixels make the 320.
            EXPECT_EQ(source.GetCapabilities()->GetVideoWidth(), 320u);
            EXPECT_EQ(source.avcConfig().size(), sps.size() + pps.size() + 11);
        }
    }
}

// Sizes are macroblocks times 16 less the crop: 68 * 16 - 4 * 2 = 1080. A crop of 120 * 2 = 240
// lines leaves nothing of a 240-line picture, and 6250 * 16 = 100000 pixels is refused as too
// wide. The truncated SPS stops after its fifth byte, just before the flag and the width.
TEST(MediaBytes, SpsPictureSize) {
    struct Case {
        const char *name;
        Bytes sps;
        bool ok;
        uint32_t width, height;
    } cases[] = {
        {"320x240", baselineSps(20, 15), true, 320, 240},
        {"1920x1080 cropped", baselineSps(120, 68, 0, 4), true, 1920, 1080},
        {"cropped to nothing", baselineSps(20, 15, 0, 120), false, 0, 0},
        {"100000 pixels wide", baselineSps(6250, 15), false, 0, 0},
        {"truncated", head(baselineSps(20, 15), 5), false, 0, 0},
        {"not an SPS", {0x68, 1, 2, 3, 4}, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 1 shows that a failed read sets both sizes to 0 and does not merely leave
        // them alone.
        uint32_t w = 1, h = 1;
        EXPECT_EQ(StreamCapabilities::ReadSPSPictureSize(c.sps.data(), uint32_t(c.sps.size()), w, h), c.ok);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

namespace {

// A stream (not connected) whose stubs produce into the hub, each with a recording consumer, and
// the sink that feeds them.
struct PlayedStream {
    // Sets the stream's parameters first, because they create the stubs that are attached next. A
    // producer and its consumer meet in the hub by number: 17 for video, 1 for audio. The sink
    // comes last and gets the stream through its selfReference().
    PlayedStream() {
        stream = std::make_unique<NetStream>(&connection, clienttest::StreamRecorder::table());
        stream->setUserData(&events);
        StreamParam video;
        video.type = kTypeH264;
        StreamParam audio;
        audio.type = kTypeAAC;
        stream->setStreamParam(video);
        stream->setStreamParam(audio);
        StreamParam passVideo = video, passAudio = audio;
        passVideo.type |= kTypeNoConvert;
        passAudio.type |= kTypeNoConvert;
        videoOut = hubtest::stub(passVideo);
        audioOut = hubtest::stub(passAudio);
        StreamPacketHub *hub = StreamPacketHub::getInstance();
        hub->attachInStub(17, stream->videoStub());
        hub->attachOutStub(17, videoOut.get());
        hub->attachInStub(1, stream->audioStub());
        hub->attachOutStub(1, audioOut.get());
        sink = std::make_unique<OutLocalRTMPStream>(nullptr, "cam", stream->selfReference());
    }
    // The hub outlives this object, so the consumers are taken out of it before they are freed;
    // the next PlayedStream uses the same numbers. The sink goes before the stream it feeds.
    ~PlayedStream() {
        StreamPacketHub *hub = StreamPacketHub::getInstance();
        hub->unattachOutStub(videoOut.get());
        hub->unattachOutStub(audioOut.get());
        sink.reset();
        stream.reset();
    }
    // Hands over a whole message in one call: nothing came before it, and the chunk length equals
    // the total. dts serves for both time arguments.
    bool feed(const Bytes &body, bool audio, double dts = 100) {
        return sink->FeedData(body.data(), uint32_t(body.size()), 0, uint32_t(body.size()), dts, dts, audio);
    }
    std::vector<Bytes> delivered(bool audio) const {
        std::vector<Bytes> out;
        for (const auto &d : (audio ? audioOut : videoOut)->deliveries())
            out.push_back(d.bytes);
        return out;
    }
    NetConnection connection;
    clienttest::StreamRecorder events;
    std::unique_ptr<NetStream> stream;
    hubtest::StubPtr videoOut, audioOut;
    std::unique_ptr<OutLocalRTMPStream> sink;
};

}  // namespace

// The five-byte video header and the two-byte AAC header are stripped before delivery. The offset
// is a signed 24-bit number: 0xFFFFF6 is -10. The two sequence headers differ: the AVC one is
// passed on as a packet, while the AAC one is refused and delivers nothing.
TEST(MediaBytes, PlayedTagsBecomeHubPackets) {
    struct Case {
        const char *name;
        Bytes body;
        bool audio;
        bool accepted;
        Bytes delivered; // empty: nothing
        double offset;
    } cases[] = {
        {"H.264 frame, offset 40", {0x27, 0x01, 0x00, 0x00, 0x28, 0x41, 0x9A}, false, true, {0x41, 0x9A}, 40},
        {"negative offset", {0x27, 0x01, 0xFF, 0xFF, 0xF6, 0x41}, false, true, {0x41}, -10},
        {"AVC sequence header", {0x17, 0x00, 0x00, 0x00, 0x00, 0x01, 0x42}, false, true, {0x01, 0x42}, 0},
        {"H.264 body under five bytes", {0x17, 0x01, 0x00}, false, false, {}, 0},
        {"AAC frame", {0xAF, 0x01, 0x21, 0x10}, true, true, {0x21, 0x10}, 0},
        {"AAC sequence header", {0xAF, 0x00, 0x13, 0x10}, true, false, {}, 0},
        {"AAC body of one byte", {0xAF}, true, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlayedStream s;
        EXPECT_EQ(s.feed(c.body, c.audio), c.accepted);
        // Read without waiting, so this relies on the hub delivering within the FeedData call.
        std::vector<Bytes> got = s.delivered(c.audio);
        if (c.delivered.empty()) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], c.delivered);
            EXPECT_EQ(s.sink->compositionOffset(), c.offset);
        }
    }
}

// The third argument counts the bytes already handed over and the fourth is the message's total.
// The chunks of 6, 2 and 3 bytes start at 0, 6 and 8, and the packet is released once 8 + 3
// reaches 11.
TEST(MediaBytes, AMessageInThreeChunksIsOnePacket) {
    PlayedStream s;
    Bytes body = {0x27, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6};
    // (A first chunk always holds the five-byte header: the layer sends messages whole.)
    EXPECT_TRUE(s.sink->FeedData(body.data(), 6, 0, 11, 5, 5, false));
    EXPECT_TRUE(s.sink->FeedData(body.data() + 6, 2, 6, 11, 5, 5, false));
    EXPECT_TRUE(s.delivered(false).empty());
    EXPECT_TRUE(s.sink->FeedData(body.data() + 8, 3, 8, 11, 5, 5, false));
    // The first chunk's header is stripped, the rest passes whole.
    EXPECT_EQ(s.delivered(false), (std::vector<Bytes>{{1, 2, 3, 4, 5, 6}}));
}

// Follows one stream through good audio, good video, unusable audio and no video. The event counts
// are running totals: 1 after the audio notice, 2 after the video notice, and still 2 when later
// notices only remove stubs.
TEST(MediaBytes, CodecNoticesSetTheStubsAndTellTheStream) {
    PlayedStream s;
    StreamCapabilities caps;
    const uint8_t aac[] = {0x13, 0x10}; // AAC LC, 24000 Hz, stereo
    ASSERT_TRUE(caps.InitAudioAAC(aac, 2));
    s.sink->SignalAudioStreamCapabilitiesChanged(&caps);
    StreamParam param;
    s.stream->audioStub()->param(param);
    EXPECT_EQ(param.type, kTypeAAC);
    EXPECT_EQ(param.sampleRate, 24000);
    EXPECT_EQ(param.channels, 2);
    EXPECT_EQ(param.bitsPerSample, 16);
    ASSERT_EQ(s.events.count("onCodecData"), 1);
    EXPECT_TRUE(bool(s.events.events().back().second["isaudio"]));

    Bytes sps = baselineSps(20, 15);
    Bytes pps = {0x68, 0xCE, 0x3C, 0x80};
    ASSERT_TRUE(caps.InitVideoH264(sps.data(), uint32_t(sps.size()), pps.data(), uint32_t(pps.size())));
    s.sink->SignalVideoStreamCapabilitiesChanged(&caps);
    s.stream->videoStub()->param(param);
    EXPECT_EQ(param.type, kTypeH264);
    EXPECT_EQ(param.width, 320);
    EXPECT_EQ(param.height, 240);
    EXPECT_EQ(s.events.count("onCodecData"), 2);

    // Configs the hub could not open a decoder for: rate index 15, no channels. The audio stub
    // goes and no event is raised.
    for (std::vector<uint8_t> bad : {std::vector<uint8_t>{0x17, 0x90}, std::vector<uint8_t>{0x13, 0x00}}) {
        // InitAudioAAC accepts these bytes, so it is the sink's handling of the notice that turns
        // them down. By the second round the stub is already gone and must stay gone.
        ASSERT_TRUE(caps.InitAudioAAC(bad.data(), 2));
        s.sink->SignalAudioStreamCapabilitiesChanged(&caps);
        EXPECT_EQ(s.stream->audioStub(), nullptr);
        EXPECT_EQ(s.events.count("onCodecData"), 2);
    }

    // Video gone: the stub goes, no event, and the next frame finds no stub.
    clienttest::LogCapture log;
    caps.ClearVideo();
    s.sink->SignalVideoStreamCapabilitiesChanged(&caps);
    EXPECT_EQ(s.stream->videoStub(), nullptr);
    EXPECT_EQ(s.events.count("onCodecData"), 2);
    // The body is long enough to be accepted, so the refusal comes from the missing stub, as the
    // log line confirms.
    EXPECT_FALSE(s.feed({0x27, 0x01, 0, 0, 0, 1}, false));
    EXPECT_TRUE(log.contains("Cannot find StreamStub in NetStream"));
    Logger::Free();
}
