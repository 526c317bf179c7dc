// The FFmpeg helpers: codec choice and options, filter graphs, and time stamps between hub and
// FFmpeg packets.
#include "HubTestSupport.h"

#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "ffmpegutils.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace app_rtmpclient;
using namespace app_rtmpclient::ffmpegutils;

namespace {

// Closes the codec when the scope ends, also when an ASSERT leaves the test early.
struct Holder : CodecHolder {
    ~Holder() { close(); }
};
struct Graph : GraphHolder {
    ~Graph() { close(); }
};

// Opens an H.264 encoder at the given quality and reads the preset back from the encoder's own
// options, so the tests see what libx264 was really given. A failed open comes back as text that
// matches no preset and so shows up in the EXPECT.
std::string x264Preset(int quality) {
    Holder h;
    StreamParam p = hubtest::videoParam(kTypeH264, 64, 48, 20, 100000, quality);
    bool header = false;
    if (!createCodecContext(h, p, true, header))
        return "not opened";
    uint8_t *value = nullptr;
    av_opt_get(h.context->priv_data, "preset", 0, &value);
    std::string preset = value ? reinterpret_cast<char *>(value) : "";
    // av_opt_get allocates the string it returns, so it is freed here, after the copy into preset.
    // av_free accepts null.
    av_free(value);
    return preset;
}

}  // namespace

TEST(Helpers, CodecChoiceAndOptions) {
    struct Case {
        int32_t type;
        bool encoder, opens;
        AVCodecID id;
    } cases[] = {
        {0x3020, true, true, AV_CODEC_ID_H264},   // the pass-through flags are ignored
        {kTypeH264, false, true, AV_CODEC_ID_H264},
        {kTypeYUV420P, true, true, AV_CODEC_ID_RAWVIDEO},
        {0, true, false, AV_CODEC_ID_NONE},
        {0x60, false, false, AV_CODEC_ID_NONE},
    };
    // Each case gets a fresh holder, so a context from one case cannot satisfy the checks of the
    // next.
    for (const Case &c : cases) {
        Holder h;
        StreamParam p = hubtest::videoParam(c.type, 64, 48, 20, 100000);
        bool header = false;
        EXPECT_EQ(createCodecContext(h, p, c.encoder, header), c.opens) << std::hex << c.type;
        if (c.opens) {
            EXPECT_EQ(h.context->codec_id, c.id);
            // videoParam leaves the pixel format unset; creating the context writes it back into
            // p, for decoders too.
            EXPECT_EQ(p.pixelFormat, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(header, c.encoder && c.id == AV_CODEC_ID_H264) << "raw pictures have no header";
        } else {
            // A failed creation must leave no half-open context behind in the holder.
            EXPECT_EQ(h.context, nullptr);
        }
    }
    // The quality is an index into x264's preset list, from ultrafast at 0 through medium at 5 to
    // placebo at 9.
    EXPECT_EQ(x264Preset(0), "ultrafast");
    EXPECT_EQ(x264Preset(5), "medium");
    EXPECT_EQ(x264Preset(9), "placebo");
    EXPECT_EQ(x264Preset(200), "placebo") << "an index past the list is clamped";

    // The rate and channels reach every audio context, decoders included.
    for (StreamParam p : {hubtest::pcmParam(44100), hubtest::aacParam(24000, 1)}) {
        // The loop variable is a copy, so setting the bit rate here changes no other test data.
        p.bitRate = p.type == kTypePCM ? 128000 : 0;
        Holder h;
        bool header = false;
        ASSERT_TRUE(createCodecContext(h, p, false, header));
        EXPECT_EQ(h.context->sample_rate, p.sampleRate);
        EXPECT_EQ(h.context->ch_layout.nb_channels, p.channels);
    }

    // AAC is encoded by vo-aacenc; its header is our AudioSpecificConfig.
    Holder aac;
    StreamParam out = hubtest::aacParam();
    bool header = false;
    ASSERT_TRUE(createCodecContext(aac, out, true, header));
    EXPECT_TRUE(header);
    // The encoder takes 16-bit samples, and creating it reports that in the output format, which
    // the filter graph then has to produce.
    EXPECT_EQ(out.sampleFormat, AV_SAMPLE_FMT_S16);
}

TEST(Helpers, FilterGraphs) {
    StreamParam aacOut = hubtest::aacParam();
    aacOut.sampleFormat = AV_SAMPLE_FMT_S16;   // as the encoder reports it
    StreamParam six = hubtest::pcmParam(44100, 6), zeroRate = hubtest::pcmParam(0);
    struct Case {
        const char *name;
        StreamParam in, out;
        // These are separate because equal formats succeed without a graph: result true with graph
        // false means that frames need no filtering.
        bool result, graph;
    } cases[] = {
        {"equal", hubtest::pcmParam(44100), hubtest::pcmParam(44100), true, false},
        {"same raw audio", hubtest::pcmParam(24000), aacOut, false, false},
        {"six channels", six, aacOut, false, false},
        {"rate 0", zeroRate, aacOut, false, false},
        {"audio to video", hubtest::pcmParam(44100), hubtest::videoParam(kTypeYUV420P, 8, 8, 20), false, false},
        {"resample", hubtest::pcmParam(44100), aacOut, true, true},
    };
    for (const Case &c : cases) {
        Graph g;
        EXPECT_EQ(createFilterGraph(g, c.in, c.out), c.result) << c.name;
        // A refused pair must leave the graph null, not partly built.
        EXPECT_EQ(g.graph != nullptr, c.graph) << c.name;
    }

    // The resampling sink hands out frames of one AAC frame's 1024 samples.
    Graph g;
    ASSERT_TRUE(createFilterGraph(g, hubtest::pcmParam(44100), aacOut));
    AVFrame *in = av_frame_alloc(), *out = av_frame_alloc();
    in->format = AV_SAMPLE_FMT_S16;
    in->sample_rate = 44100;
    av_channel_layout_default(&in->ch_layout, 2);
    // 4410 samples at 44100 Hz are 0.1 s, which is 2400 samples after resampling to 24000 Hz.
    in->nb_samples = 4410;
    in->pts = 0;
    ASSERT_EQ(av_frame_get_buffer(in, 0), 0);
    const std::vector<int16_t> t = hubtest::tone(4410, 44100, 440);
    // The tone holds two channels, so 8820 values of 2 bytes each fill the single interleaved
    // plane.
    std::memcpy(in->data[0], t.data(), t.size() * 2);
    // With no output frame the call only pushes; the loop below passes no input and so only pulls.
    EXPECT_EQ(filt(g, in, nullptr), 0);
    int frames = 0;
    while (filt(g, nullptr, out) == 0) {
        EXPECT_EQ(out->nb_samples, 1024);
        EXPECT_EQ(out->sample_rate, 24000);
        // The same frame is reused for each pull, so its buffers are dropped before the next one.
        av_frame_unref(out);
        ++frames;
    }
    // Two full frames use 2048 of them; the remaining 352 are too few for a third frame and are
    // not handed out.
    EXPECT_EQ(frames, 2);   // 2400 samples at 24000 Hz
    in->nb_samples = 0;
    EXPECT_EQ(filt(g, in, out), -1) << "an empty frame is not pushed; nothing is ready";
    av_frame_free(&in);
    av_frame_free(&out);

    StreamParam nv12 = hubtest::videoParam(kTypeNV12, 480, 360, 15);
    nv12.pixelFormat = AV_PIX_FMT_NV12;
    // Pictures enter the graph with their times in milliseconds, never rounded to a frame period.
    EXPECT_EQ(videoSourceArgs(nv12), "time_base=1/1000:width=480:height=360:pix_fmt=nv12:frame_rate=15");
    // With no frame rate given, the source arguments fall back to 20 frames a second.
    nv12.frameRate = 0;
    EXPECT_EQ(videoSourceArgs(nv12), "time_base=1/1000:width=480:height=360:pix_fmt=nv12:frame_rate=20");
    StreamParam h264 = hubtest::videoParam(kTypeH264, 480, 360, 15);
    h264.pixelFormat = AV_PIX_FMT_YUV420P;
    Graph video;
    EXPECT_TRUE(createFilterGraph(video, nv12, h264));
    // Differing pixel formats alone call for a scale filter, even though the picture size stays at
    // 480x360.
    EXPECT_NE(avfilter_graph_get_filter(video.graph, "scale"), nullptr);
}

TEST(Helpers, HexAndTimes) {
    // The dump goes byte by byte in memory order, so on a little-endian machine 1 reads 01000000
    // and -1 reads ffffffff.
    const int32_t values[2] = {1, -1};
    EXPECT_EQ(hexString(values, 8), "01000000ffffffff");

    StreamParam audio = hubtest::aacParam(24000);
    std::unique_ptr<StreamAVPacket> hub(hubtest::makePacket(kTypeAAC, 4, 1000.0));
    AVPacket *packet = av_packet_alloc();
    toAVPacket(*hub, packet, audio);
    // Hub times are milliseconds and packet times count samples: 1000 ms at 24000 Hz are 24000
    // samples.
    EXPECT_EQ(packet->pts, 24000);
    EXPECT_EQ(packet->size, 4);

    // One AAC frame of 1024 samples lasts 1024 * 1000 / 24000 = 42.67 ms, which rounds to 43 on
    // the way back.
    packet->pts = packet->dts = 1024;
    packet->duration = 1024;
    StreamAVPacket back(0);
    fromAVPacket(packet, back, audio);
    EXPECT_EQ(back.pts(), 43);
    EXPECT_EQ(back.duration(), 43);
    EXPECT_EQ(back.data()->size(0), 4);

    // Planar samples are interleaved, plane 0 first.
    StreamAVPacket planar(kTypePCM);
    StreamAVPacket::AVData *d = StreamAVPacket::AVData::alloc();
    // Two planes of 4 bytes each, so two 16-bit samples per channel.
    d->init(2, 4);
    const int16_t left[2] = {1, 2}, right[2] = {-1, -2};
    d->write(0, left, 4);
    d->write(1, right, 4);
    planar.setData(d, false);
    // The packet took its own reference in setData, so the test gives up the one from alloc.
    d->release();
    toAVPacket(planar, packet, hubtest::pcmParam(44100));
    // Both planes end up in one buffer of 2 * 4 bytes, in the order left, right, left, right.
    ASSERT_EQ(packet->size, 8);
    const auto *s = reinterpret_cast<const int16_t *>(packet->data);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], -1);
    EXPECT_EQ(s[2], 2);
    EXPECT_EQ(s[3], -2);
    av_packet_free(&packet);
}
