// The pair converter on its own and the four pairs of the live room through a hub: PCM to AAC,
// NV12 to H.264, and back through AAC to PCM and H.264 to YUV, read back with FFmpeg's tools.
#include "HubTestSupport.h"

#include "AVConvert.h"
#include "MediaProbe.h"
#include "StreamPacketHub.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

using namespace app_rtmpclient;
using hubtest::RecordingStub;
using hubtest::stub;
using hubtest::StubPtr;

namespace {

struct ConvertDeleter {
    void operator()(AVConvert *c) const { c->release(); }
};
using ConvertPtr = std::unique_ptr<AVConvert, ConvertDeleter>;
ConvertPtr converter(const StreamParam &in, const StreamParam &out) {
    ConvertPtr c(AVConvert::alloc());
    c->setParams(in, out);
    return c;
}

using Packets = std::vector<std::unique_ptr<StreamAVPacket>>;

// Every output of one input, the header (when one comes) first.
Packets convertAll(AVConvert &c, StreamAVPacket *in) {
    Packets outputs;
    bool more = true;
    StreamAVPacket *input = in;
    while (more) {
        auto out = std::make_unique<StreamAVPacket>(0);
        const bool ok = c.convert(input, out.get(), more);
        if (!(ok && out->isHeader()))
            input = nullptr;
        if (ok)
            outputs.push_back(std::move(out));
    }
    return outputs;
}

StreamAVPacket *pcmPacket(const std::vector<int16_t> &samples, double pts) {
    StreamAVPacket *p = hubtest::makePacket(kTypePCM, int32_t(samples.size() * 2), pts);
    std::memcpy(p->data()->data(0), samples.data(), samples.size() * 2);
    return p;
}

StreamAVPacket *bytesPacket(int32_t type, const std::vector<uint8_t> &bytes, double pts) {
    StreamAVPacket *p = hubtest::makePacket(type, int32_t(bytes.size()), pts);
    if (!bytes.empty())
        std::memcpy(p->data()->data(0), bytes.data(), bytes.size());
    return p;
}

StreamParam yuvView(int w, int h) { return hubtest::videoParam(kTypeYUV420P, w, h, 20); }
StreamParam roomVideo() { return hubtest::videoParam(kTypeH264, 320, 240, 20, 240000, 0); }
StreamParam camera() { return hubtest::videoParam(kTypeNV12, 480, 360, 20); }

// What the publishing side of a room sends: the pushes of `seconds` of a 440 Hz tone into key 0
// and of camera pictures into key 16, from two threads, as the two consumers receive them.
struct Published {
    std::vector<RecordingStub::Delivery> audio, video;
};
Published publish(double seconds, int pictureWidth = 480, int pictureHeight = 360, int outWidth = 320,
                  int outHeight = 240) {
    StreamPacketHub hub;
    StubPtr mix = stub(hubtest::pcmParam(44100)), aac = stub(hubtest::aacParam());
    StubPtr cam = stub(hubtest::videoParam(kTypeNV12, pictureWidth, pictureHeight, 20));
    StubPtr h264 = stub(hubtest::videoParam(kTypeH264, outWidth, outHeight, 20, 240000, 0));
    hub.attachOutStub(0, aac.get());
    hub.attachInStub(0, mix.get());
    hub.attachInStub(16, cam.get());
    hub.attachOutStub(16, h264.get());
    std::thread sound([&] {
        for (int i = 0; i < int(seconds * 10); ++i) {
            std::unique_ptr<StreamAVPacket> p(pcmPacket(hubtest::tone(4410, 44100, 440, int64_t(i) * 4410), i * 100.0));
            mix->push(p.get());
        }
    });
    for (int n = 0; n < int(seconds * 20); ++n) {
        std::unique_ptr<StreamAVPacket> p(
            bytesPacket(kTypeNV12, hubtest::nv12Picture(pictureWidth, pictureHeight, n), n * 50.0));
        p->setDuration(50);
        cam->push(p.get());
    }
    sound.join();
    return {aac->deliveries(), h264->deliveries()};
}

void writeAdts(const std::string &path, const std::vector<RecordingStub::Delivery> &frames) {
    std::ofstream f(path, std::ios::binary);
    for (const auto &d : frames) {
        if (d.header)
            continue;
        const std::size_t len = d.bytes.size() + 7;
        const uint8_t h[7] = {0xFF, 0xF1, uint8_t((1 << 6) | (6 << 2)), uint8_t((2 << 6) | (len >> 11)),
                              uint8_t(len >> 3), uint8_t(((len & 7) << 5) | 0x1F), 0xFC};
        f.write(reinterpret_cast<const char *>(h), 7);
        f.write(reinterpret_cast<const char *>(d.bytes.data()), std::streamsize(d.bytes.size()));
    }
}

void writeRaw(const std::string &path, const std::vector<RecordingStub::Delivery> &packets) {
    std::ofstream f(path, std::ios::binary);
    for (const auto &d : packets)
        f.write(reinterpret_cast<const char *>(d.bytes.data()), std::streamsize(d.bytes.size()));
}

// Plays published packets into a pull consumer under `key`, as the RTMP side pushes received
// media (H.264 as length-prefixed NAL units), pulling after each push.
Packets play(StreamPacketHub &hub, int key, StreamStub *producer, StreamStub *consumer,
             const std::vector<RecordingStub::Delivery> &packets) {
    Packets pulled;
    for (const auto &d : packets) {
        std::vector<uint8_t> bytes = d.bytes;
        if ((d.type & 0xFFF) == kTypeH264 && !d.header)
            bytes = hubtest::annexBToLengthPrefixed(bytes.data(), bytes.size());
        std::unique_ptr<StreamAVPacket> p(bytesPacket(d.type, bytes, d.pts));
        p->setDts(d.dts);
        p->setHeader(d.header);
        p->setKeyFrame(d.key);
        producer->push(p.get());
        for (;;) {
            auto out = std::make_unique<StreamAVPacket>(0);
            if (!consumer->pull(out.get()))
                break;
            pulled.push_back(std::move(out));
        }
    }
    (void)hub;
    (void)key;
    return pulled;
}

std::vector<float> pcmOf(const Packets &packets) {
    std::vector<float> out;
    for (const auto &p : packets) {
        const auto *s = reinterpret_cast<const int16_t *>(p->data()->data(0));
        for (int32_t i = 0; i < p->data()->size(0) / 2; ++i)
            out.push_back(float(s[i]) / 32768.0f);
    }
    return out;
}

// The luma of the colour bars in the top rows of a YUV420P picture against the camera's.
void expectBars(const StreamAVPacket &picture, int width) {
    static const double bars[8][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                      {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
    const uint8_t *y = picture.data()->data(0) + 10 * width;
    for (int i = 0; i < 8; ++i) {
        const double expected = 16 + 0.257 * bars[i][0] + 0.504 * bars[i][1] + 0.098 * bars[i][2];
        EXPECT_NEAR(y[int((i + 0.5) * width / 8)], expected, 24) << "bar " << i;
    }
}

}  // namespace

TEST(Convert, HeaderFirstThenTheSameInput) {
    ConvertPtr c = converter(hubtest::pcmParam(44100), hubtest::aacParam());
    std::unique_ptr<StreamAVPacket> in(pcmPacket(hubtest::tone(4410, 44100, 440), 1000));
    StreamAVPacket out(0);
    bool more = false;
    ASSERT_TRUE(c->convert(in.get(), &out, more));
    EXPECT_TRUE(more);
    EXPECT_TRUE(out.isHeader());
    EXPECT_TRUE(out.isKeyFrame());
    EXPECT_EQ(out.type(), kTypeAAC);
    EXPECT_EQ(out.pts(), 0);
    EXPECT_EQ(hubtest::bytesOf(out), (std::vector<uint8_t>{0x13, 0x10}));
    // The repeated call converts: 4410 frames at 44100 Hz are 2400 at 24000, two AAC frames.
    Packets rest = convertAll(*c, in.get());
    ASSERT_EQ(rest.size(), 2u);
    for (const auto &p : rest) {
        EXPECT_FALSE(p->isHeader());
        EXPECT_EQ(p->type(), kTypeAAC);
    }
    EXPECT_NEAR(rest[1]->pts() - rest[0]->pts(), 43, 1);   // 1024 samples, rounded to ms
    more = false;
    EXPECT_FALSE(c->convert(nullptr, &out, more)) << "no input, nothing pending";

    // Raw outputs have no header.
    ConvertPtr raw = converter(hubtest::aacParam(), hubtest::pcmParam(44100));
    more = true;
    EXPECT_FALSE(raw->convert(nullptr, &out, more));
    EXPECT_FALSE(out.isHeader());
}

TEST(Convert, PcmSplitsIntoAacFrames) {
    const StreamParam in = hubtest::pcmParam(44100);
    struct Case {
        int frames;
        int32_t piece, rest;
        double piecePts, pieceDuration, restPts, restDuration;
    } cases[] = {
        {4410, 4096, 13544, 1000, 23, 1023, 76},
        {1024, 4096, 0, 1000, 0, 0, 0},
        {1025, 4096, 4, 1000, 23, 1023, 0},
    };
    for (const Case &c : cases) {
        std::unique_ptr<StreamAVPacket> source(pcmPacket(hubtest::tone(c.frames, 44100, 440), 1000));
        int32_t offset = 0;
        StreamAVPacket piece(0);
        AVConvert::splitPcm(*source, offset, piece, in);
        EXPECT_EQ(piece.data()->size(0), c.piece) << c.frames;
        EXPECT_EQ(piece.pts(), c.piecePts);
        EXPECT_EQ(piece.duration(), c.pieceDuration);
        const int32_t rest = source->data() ? source->data()->size(0) - offset : 0;
        EXPECT_EQ(rest, c.rest) << c.frames;
        if (c.rest) {
            EXPECT_EQ(source->pts(), c.restPts);
            EXPECT_EQ(source->duration(), c.restDuration);
        }
    }
    // A 10 s packet goes through in one push: a loop of some 430 rounds, not a recursion.
    StreamPacketHub hub;
    StubPtr mix = stub(in), aac = stub(hubtest::aacParam());
    hub.attachInStub(0, mix.get());
    hub.attachOutStub(0, aac.get());
    std::unique_ptr<StreamAVPacket> ten(pcmPacket(hubtest::tone(441000, 44100, 440), 0));
    EXPECT_FALSE(mix->push(ten.get()));
    EXPECT_GE(aac->deliveryCount(), 230u);   // 240000 samples at 24000 Hz, less the resampler's delay
}

TEST(Convert, RoadThroughTheFourPairs) {
    const Published sent = publish(10);
    ASSERT_GT(sent.audio.size(), 200u);
    ASSERT_GT(sent.video.size(), 150u);
    EXPECT_TRUE(sent.audio[0].header);
    EXPECT_TRUE(sent.video[0].header);
    EXPECT_EQ(sent.audio[0].bytes, (std::vector<uint8_t>{0x13, 0x10}));
    // A player joining mid-stream starts at a key frame: one comes at least every two seconds.
    int keys = 0;
    int64_t lastKey = -1;
    for (const auto &d : sent.video) {
        if (d.header || !d.key)
            continue;
        if (lastKey >= 0)
            EXPECT_LE(d.pts - lastKey, 2000) << "key frame at " << d.pts;
        lastKey = int64_t(d.pts);
        ++keys;
    }
    EXPECT_GE(keys, 5);

    const std::string aacFile = hubtest::tempPath("road.aac"), h264File = hubtest::tempPath("road.h264");
    writeAdts(aacFile, sent.audio);
    writeRaw(h264File, sent.video);
    const sv::test::MediaInfo audio = sv::test::probe(aacFile), video = sv::test::probe(h264File);
    EXPECT_EQ(audio.codec, "aac");
    EXPECT_EQ(audio.sampleRate, 24000);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    const std::vector<float> heard = sv::test::decode(aacFile, 24000);
    EXPECT_GT(sv::test::toneLevel(heard, 0, 440, 24000, 48000, 96000), 0.35);
    EXPECT_LT(sv::test::toneLevel(heard, 0, 1000, 24000, 48000, 96000), 0.02);

    // Played back: AAC to the engine's PCM, H.264 to the view's pictures.
    StreamPacketHub hub;
    StubPtr playedAudio = stub(hubtest::aacParam()), engine = stub(hubtest::pcmParam(44100), true);
    StreamParam played = roomVideo();
    played.width = played.height = 0;   // the played stream's size is not known up front
    StubPtr playedVideo = stub(played), view = stub(yuvView(320, 240), true);
    hub.attachInStub(1, playedAudio.get());
    hub.attachOutStub(1, engine.get());
    hub.attachOutStub(17, view.get());
    hub.attachInStub(17, playedVideo.get());
    const Packets pcm = play(hub, 1, playedAudio.get(), engine.get(), sent.audio);
    const std::vector<float> back = pcmOf(pcm);
    ASSERT_GT(back.size(), 2u * 44100 * 9);
    EXPECT_GT(sv::test::toneLevel(back, 1, 440, 44100, 88200, 176400), 0.35);

    const Packets pictures = play(hub, 17, playedVideo.get(), view.get(), sent.video);
    ASSERT_GT(pictures.size(), 150u);
    for (const auto &p : pictures) {
        ASSERT_EQ(p->data()->size(0), 115200);
        EXPECT_EQ(p->type(), kTypeYUV420P);
    }
    expectBars(*pictures[100], 320);
    EXPECT_GT(pictures[100]->pts(), pictures[99]->pts());
}

TEST(Convert, VideoPairsChangeSizeAndRate) {
    // H.264 to 320x240 pictures, also when the played pictures change size mid-stream.
    const Published small = publish(1, 480, 360, 160, 120);
    const Published large = publish(1);
    StreamPacketHub hub;
    StubPtr played = stub(roomVideo()), view = stub(yuvView(320, 240), true);
    hub.attachInStub(17, played.get());
    hub.attachOutStub(17, view.get());
    Packets pictures = play(hub, 17, played.get(), view.get(), large.video);
    Packets more = play(hub, 17, played.get(), view.get(), small.video);
    EXPECT_GT(more.size(), 10u);
    for (auto &p : more)
        pictures.push_back(std::move(p));
    for (const auto &p : pictures)
        ASSERT_EQ(p->data()->size(0), 115200);
    expectBars(*pictures.back(), 320);

    // A timed pull skips pictures that are late by the audio clock, yet decodes each of them.
    for (const auto &d : large.video) {
        std::vector<uint8_t> bytes = d.header ? d.bytes : hubtest::annexBToLengthPrefixed(d.bytes.data(), d.bytes.size());
        std::unique_ptr<StreamAVPacket> p(bytesPacket(d.type, bytes, d.pts));
        p->setHeader(d.header);
        played->push(p.get());
    }
    StreamAVPacket out(0);
    ASSERT_TRUE(view->pullAt(&out, 500));
    EXPECT_GE(out.pts(), 500 - 50);
    EXPECT_EQ(out.data()->size(0), 115200);
    expectBars(out, 320);
}

TEST(Convert, BadInputDeliversNothingAndRecovers) {
    const Published sent = publish(1);
    std::mt19937 random(7);
    auto garbage = [&](int size) {
        std::vector<uint8_t> b(static_cast<std::size_t>(size));
        for (auto &x : b)
            x = uint8_t(random());
        return b;
    };
    StreamPacketHub hub;
    StubPtr playedAudio = stub(hubtest::aacParam()), engine = stub(hubtest::pcmParam(44100), true);
    StubPtr playedVideo = stub(roomVideo()), view = stub(yuvView(320, 240), true);
    hub.attachInStub(1, playedAudio.get());
    hub.attachOutStub(1, engine.get());
    hub.attachInStub(17, playedVideo.get());
    hub.attachOutStub(17, view.get());
    for (int i = 0; i < 20; ++i) {
        for (auto [producer, type] : {std::pair{playedAudio.get(), kTypeAAC}, std::pair{playedVideo.get(), kTypeH264}}) {
            std::unique_ptr<StreamAVPacket> p(bytesPacket(type, garbage(1 + i * 37), i * 50.0));
            producer->push(p.get());
        }
        // A truncated real picture.
        const auto &d = sent.video[std::size_t(1 + i % 5)];
        std::vector<uint8_t> cut = hubtest::annexBToLengthPrefixed(d.bytes.data(), d.bytes.size());
        cut.resize(cut.size() / 2);
        std::unique_ptr<StreamAVPacket> p(bytesPacket(kTypeH264, cut, 0));
        playedVideo->push(p.get());
    }
    StreamAVPacket out(0);
    while (view->pull(&out))
        ASSERT_EQ(out.data()->size(0), 115200) << "whatever comes out has the view's size";
    while (engine->pull(&out))
        ;
    // The next key frame recovers.
    EXPECT_GT(play(hub, 17, playedVideo.get(), view.get(), sent.video).size(), 10u);
    EXPECT_GT(play(hub, 1, playedAudio.get(), engine.get(), sent.audio).size(), 10u);

    // AAC mono at 8000 Hz still reaches the engine as 44100 Hz stereo.
    ConvertPtr mono = converter(hubtest::pcmParam(8000, 1), hubtest::aacParam(8000, 1));
    StubPtr playedMono = stub(hubtest::aacParam(8000, 1)), engine2 = stub(hubtest::pcmParam(44100), true);
    hub.attachInStub(2, playedMono.get());
    hub.attachOutStub(2, engine2.get());
    std::vector<RecordingStub::Delivery> monoFrames;
    for (int i = 0; i < 20; ++i) {
        std::vector<int16_t> stereo = hubtest::tone(800, 8000, 440, int64_t(i) * 800);
        std::vector<int16_t> one(800);
        for (int k = 0; k < 800; ++k)
            one[std::size_t(k)] = stereo[std::size_t(2 * k)];
        StreamAVPacket *raw = hubtest::makePacket(kTypePCM, 1600, i * 100.0);
        std::memcpy(raw->data()->data(0), one.data(), 1600);
        for (const auto &o : convertAll(*mono, raw))
            monoFrames.push_back({nullptr, o->type(), o->pts(), o->dts(), 0, o->isHeader(), true, hubtest::bytesOf(*o)});
        delete raw;
    }
    const std::vector<float> up = pcmOf(play(hub, 2, playedMono.get(), engine2.get(), monoFrames));
    ASSERT_GT(up.size(), 2u * 44100);
    EXPECT_GT(sv::test::toneLevel(up, 1, 440, 44100, 22050, 44100), 0.3);

    // PCM of 0 bytes, an odd byte count, 64 MiB; NV12 shorter than a picture; formats without
    // channels or size.
    StubPtr mix = stub(hubtest::pcmParam(44100)), aac = stub(hubtest::aacParam());
    hub.attachInStub(0, mix.get());
    hub.attachOutStub(0, aac.get());
    for (int32_t size : {0, 4097, 64 << 20}) {
        std::unique_ptr<StreamAVPacket> p(hubtest::makePacket(kTypePCM, size, 0));
        mix->push(p.get());
    }
    EXPECT_GT(aac->deliveryCount(), 8800u) << "64 MiB is 380 s of sound";
    StubPtr cam = stub(camera()), publishing = stub(roomVideo());
    hub.attachInStub(16, cam.get());
    hub.attachOutStub(16, publishing.get());
    std::unique_ptr<StreamAVPacket> shortPicture(hubtest::makePacket(kTypeNV12, 1000, 0));
    cam->push(shortPicture.get());
    EXPECT_LE(publishing->deliveryCount(), 1u) << "the header at most";

    StreamParam noChannels = hubtest::pcmParam(44100, 0), noSize = hubtest::videoParam(kTypeNV12, 0, 0, 20);
    StubPtr silent = stub(noChannels), blind = stub(noSize);
    StubPtr aac2 = stub(hubtest::aacParam()), h264 = stub(roomVideo());
    hub.attachInStub(3, silent.get());
    hub.attachOutStub(3, aac2.get());
    hub.attachInStub(4, blind.get());
    hub.attachOutStub(4, h264.get());
    std::unique_ptr<StreamAVPacket> a(pcmPacket(hubtest::tone(1024, 44100, 440), 0));
    std::unique_ptr<StreamAVPacket> v(bytesPacket(kTypeNV12, hubtest::nv12Picture(480, 360, 0), 0));
    silent->push(a.get());
    blind->push(v.get());
    EXPECT_LE(aac2->deliveryCount(), 1u);
    EXPECT_LE(h264->deliveryCount(), 1u);
}
