/*
 * Turns hub packets into FFmpeg ones, runs them through a decoder, a filter graph and an encoder,
 * and turns the result back. A StreamParam drives each step: it picks the codec and the time
 * scale, and opening a codec writes the real sample or pixel format back into it, which the
 * graph's argument strings then read. So codecs are opened before a graph is built from their
 * params. AAC encoding bypasses libavcodec and goes to VoAacEncoder, a split that
 * createCodecContext makes and encode follows. Times are only right while both sides of a codec
 * use the same time scale function.
 */
#include "ffmpegutils.h"

#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "VoAacEncoder.h"

#include "Logger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>

namespace app_rtmpclient::ffmpegutils {

namespace {

// Ordered from fastest to slowest, so a param's quality is an index into it. presetName clamps to
// 0..9, which must match the ten entries.
const char *const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                "medium",    "slow",      "slower",   "veryslow", "placebo"};

// The low four bits alone mark audio, with values 1 to 3; higher bits are ignored here.
bool isAudioType(int32_t type) {
    const int32_t low = type & 0xF;
    return low >= 1 && low <= 3;
}

// The mask keeps the low twelve bits, so flags above them don't affect the choice. Video types
// other than H.263 also set param.pixelFormat as a side effect: raw video shares one codec id, and
// only the pixel format tells the layouts apart.
AVCodecID codecIdOf(int32_t type, StreamParam &param) {
    switch (type & 0xFFF) {
    case kTypeAAC:
        return AV_CODEC_ID_AAC;
    case kTypeMP3:
        return AV_CODEC_ID_MP3;
    case kTypePCM:
        return AV_CODEC_ID_PCM_S16LE;
    case kTypeH263:
        return AV_CODEC_ID_H263;
    case kTypeH264:
        param.pixelFormat = AV_PIX_FMT_YUV420P;
        return AV_CODEC_ID_H264;
    case kTypeYUV420P:
        param.pixelFormat = AV_PIX_FMT_YUV420P;
        return AV_CODEC_ID_RAWVIDEO;
    case kTypeNV21:
        param.pixelFormat = AV_PIX_FMT_NV21;
        return AV_CODEC_ID_RAWVIDEO;
    case kTypeNV12:
        param.pixelFormat = AV_PIX_FMT_NV12;
        return AV_CODEC_ID_RAWVIDEO;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Decoders are FFmpeg's default for the id. For encoding, H.264 prefers libx264 because
// openCodecContext passes x264's own options; without it the search below takes what the build
// offers.
const AVCodec *findCodecForParam(StreamParam &param, bool isEncoder) {
    const AVCodecID id = codecIdOf(param.type, param);
    if (id == AV_CODEC_ID_NONE)
        return nullptr;
    if (!isEncoder)
        return avcodec_find_decoder(id);
    if (id == AV_CODEC_ID_H264)
        if (const AVCodec *x264 = avcodec_find_encoder_by_name("libx264"))
            return x264;
    // A non-experimental encoder before an experimental one.
    const AVCodec *fallback = nullptr;
    // av_codec_iterate keeps its position in this pointer, which must start as null.
    void *it = nullptr;
    while (const AVCodec *c = av_codec_iterate(&it)) {
        if (c->id != id || !av_codec_is_encoder(c))
            continue;
        if (!(c->capabilities & AV_CODEC_CAP_EXPERIMENTAL))
            return c;
        if (!fallback)
            fallback = c;
    }
    return fallback;
}

// Null for anything but one or two channels; configAudioFilterGraph relies on that to refuse other
// counts.
const char *layoutName(int channels) { return channels == 1 ? "mono" : channels == 2 ? "stereo" : nullptr; }

// Drops the low four bits and the flags before comparing, so only the picture layout counts.
bool isRawVideoType(int32_t type) {
    const int32_t kind = type & 0xFF0;
    return kind == kTypeYUV420P || kind == kTypeNV21 || kind == kTypeNV12;
}

// Joins the first output of `a` to the first input of `b`, which is enough for the single-stream
// chains built here.
bool linkChecked(AVFilterContext *a, AVFilterContext *b) {
    const int rc = avfilter_link(a, 0, b, 0);
    if (rc < 0) {
        char text[64];
        WARN("cannot link %s to %s: %s\n", a->name, b->name, errorText(text, rc));
    }
    return rc >= 0;
}

// The filter's type name is also its instance name in the graph. filt and createFilterGraph look
// the ends up by that name, so a graph can hold only one of each and renaming one breaks the
// lookup.
AVFilterContext *createFilter(AVFilterGraph *graph, const char *filter, const std::string &args) {
    AVFilterContext *ctx = nullptr;
    const int rc = avfilter_graph_create_filter(&ctx, avfilter_get_by_name(filter), filter,
                                                args.empty() ? nullptr : args.c_str(), nullptr, graph);
    if (rc < 0) {
        char text[64];
        WARN("cannot create filter %s (%s): %s\n", filter, args.c_str(), errorText(text, rc));
        return nullptr;
    }
    return ctx;
}

}  // namespace

// The AAC encoder is asked first; a holder has one or the other, since createCodecContext closes
// it before filling it.
bool CodecHolder::isOpen() const {
    if (aac)
        return aac->isOpen();
    return context && avcodec_is_open(context);
}

// Both pointers end up null, so a second call does nothing and the holder can be filled again.
void CodecHolder::close() {
    if (context) {
        INFO("close avcodeccontext <%p>\n", static_cast<void *>(context));
        avcodec_free_context(&context);
    }
    delete aac;
    aac = nullptr;
}

// Freeing the graph frees its filters too, so no AVFilterContext taken from it may be used
// afterwards.
void GraphHolder::close() {
    if (graph) {
        INFO("free avfiltergraph <%p>\n", static_cast<void *>(graph));
        avfilter_graph_free(&graph);
    }
}

// An index of -1 gives "ultrafast" and 12 gives "placebo".
const char *presetName(int index) { return kPresets[std::clamp(index, 0, 9)]; }

int frameRateOf(const StreamParam &param) { return param.frameRate > 0 ? param.frameRate : 20; }

// At least 1, because the result becomes the denominator of a time base.
int decoderTimeScaleOf(const StreamParam &param) { return param.isAudio() ? std::max(1, param.sampleRate) : 1000; }

// H.264 at 25 frames a second counts in units of 40 ms, while raw pictures count in milliseconds.
int encoderTimeScaleOf(const StreamParam &param) {
    if (param.isAudio())
        return std::max(1, param.sampleRate);
    return isRawVideoType(param.type) ? 1000 : frameRateOf(param);
}

bool createCodecContext(CodecHolder &holder, StreamParam &param, bool isEncoder, bool &hasHeader,
                        const uint8_t *extradata, int extradataSize) {
    // Whatever the holder had is freed first. After a failure further down, the holder keeps the
    // unopened codec until the next close().
    holder.close();
    hasHeader = false;
    if (isEncoder && (param.type & 0xFFF) == kTypeAAC) {
        holder.aac = new VoAacEncoder;
        INFO("alloc codeccontext <%p>\n", static_cast<void *>(holder.aac));
        if (!holder.aac->open(param.sampleRate, param.channels, param.bitRate))
            return false;
        // vo-aacenc takes interleaved 16-bit samples, so the graph in front of it has to produce
        // that format.
        param.sampleFormat = AV_SAMPLE_FMT_S16;
        hasHeader = !holder.aac->config().empty();
        return true;
    }
    const AVCodec *codec = findCodecForParam(param, isEncoder);
    if (!codec)
        return false;
    holder.context = avcodec_alloc_context3(codec);
    if (!holder.context)
        return false;
    INFO("alloc codeccontext <%p>\n", static_cast<void *>(holder.context));
    if (!isEncoder && extradata && extradataSize > 0) {
        // The buffer must come from FFmpeg's allocator, as the context frees it itself, and needs
        // zeroed padding because bitstream readers may read past the end. If the allocation fails,
        // the decoder is opened without the configuration.
        holder.context->extradata = static_cast<uint8_t *>(av_mallocz(size_t(extradataSize) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (holder.context->extradata) {
            std::memcpy(holder.context->extradata, extradata, size_t(extradataSize));
            holder.context->extradata_size = extradataSize;
        }
    }
    return openCodecContext(holder.context, param, codec, isEncoder, hasHeader);
}

bool openCodecContext(AVCodecContext *context, StreamParam &param, const AVCodec *codec, bool isEncoder,
                      bool &hasHeader) {
    hasHeader = false;
    if (!context || !codec)
        return false;
    AVDictionary *options = nullptr;
    if (isEncoder) {
        context->sample_fmt = AV_SAMPLE_FMT_S16;
        // Puts the codec configuration (SPS and PPS for H.264) into extradata instead of in front
        // of each key frame. The hasHeader result below depends on it.
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // Audio and video fill different context fields, and all of them must be set before
    // avcodec_open2.
    if (isAudioType(param.type)) {
        if (codec->id != AV_CODEC_ID_PCM_S16LE && param.bitRate > 0)
            context->bit_rate = param.bitRate;
        context->sample_rate = param.sampleRate;
        if (param.channels > 0)
            av_channel_layout_default(&context->ch_layout, param.channels);
        if (!isEncoder)
            context->pkt_timebase = AVRational{1, decoderTimeScaleOf(param)};
    } else {
        const int rate = frameRateOf(param);
        if (isEncoder) {
            context->bit_rate = param.bitRate;
            // Frames sent to the encoder must carry times in this unit, and fromAVPacket converts
            // back with the same function. At 25 frames a second a pts of 50 means 2000 ms.
            context->time_base = AVRational{1, encoderTimeScaleOf(param)};
            context->framerate = AVRational{rate, 1};
            // A listener who joins mid-stream starts at a key frame: one every two seconds keeps
            // that wait short (x264's own default, 250 frames, is 12 s at the room's rate).
            context->gop_size = 2 * rate;
        } else {
            context->pkt_timebase = AVRational{1, decoderTimeScaleOf(param)};
        }
        // A converter serves one live key on one thread: frame threads would only add delay.
        context->thread_count = 1;
        if (codec->id == AV_CODEC_ID_H264 && isEncoder) {
            // The param's quality picks the preset: higher values compress better and cost more
            // processor time.
            av_dict_set(&options, "preset", presetName(param.quality), 0);
            // Level -1 turns off x264's own log output.
            av_dict_set(&options, "x264-params", "log=-1", 0);
        } else if (codec->id == AV_CODEC_ID_H264) {
            // Frames arrive as NAL units with 32-bit lengths, as RTMP carries them.
            av_dict_set(&options, "is_avc", "1", 0);
            av_dict_set(&options, "nal_length_size", "4", 0);
        }
        context->width = param.width;
        context->height = param.height;
        context->pix_fmt = AVPixelFormat(param.pixelFormat);
    }
    const int rc = avcodec_open2(context, codec, &options);
    // avcodec_open2 leaves the options it didn't recognise in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        char text[64];
        FATAL("cannot open codec %s, error: %s\n", codec->name, errorText(text, rc));
        return false;
    }
    // The codec may have settled on other formats than those asked for; the graph must be built
    // from the real ones.
    param.sampleFormat = context->sample_fmt;
    param.pixelFormat = context->pix_fmt;
    hasHeader = isEncoder && context->extradata_size > 0;
    return true;
}

// For 44100 Hz stereo this gives
// "time_base=1/44100:sample_rate=44100:sample_fmt=s16:channel_layout=stereo:channels=2". A sample
// format FFmpeg has no name for, such as one not yet known, falls back to s16.
std::string audioSourceArgs(const StreamParam &in) {
    return Logger::Format("time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s:channels=%d", in.sampleRate,
                          in.sampleRate, av_get_sample_fmt_name(AVSampleFormat(in.sampleFormat)) ?: "s16",
                          layoutName(in.channels) ?: "", in.channels);
}

// The sink reads sample_fmts and sample_rates as binary arrays, written as the hex of the
// integers' bytes in memory. On a little-endian machine 44100 (0xAC44) becomes "44ac0000". The
// channel layout goes in as plain text.
std::string audioSinkArgs(const StreamParam &out) {
    const int32_t format = out.sampleFormat, rate = out.sampleRate;
    return Logger::Format("sample_fmts=%s:sample_rates=%s:ch_layouts=%s", hexString(&format, 4).c_str(),
                          hexString(&rate, 4).c_str(), layoutName(out.channels) ?: "");
}

// The time base is in milliseconds, matching the decoder's packets, so the frame rate is only a
// separate hint.
std::string videoSourceArgs(const StreamParam &in) {
    const int rate = frameRateOf(in);
    return Logger::Format("time_base=1/%d:width=%d:height=%d:pix_fmt=%s:frame_rate=%d", decoderTimeScaleOf(in),
                          in.width, in.height,
                          av_get_pix_fmt_name(AVPixelFormat(in.pixelFormat)) ?: "yuv420p", rate);
}

// One pixel format as a binary array; yuv420p, whose value is 0, becomes "00000000".
std::string videoSinkArgs(const StreamParam &out) {
    const int32_t format = out.pixelFormat;
    return "pix_fmts=" + hexString(&format, 4);
}

// Frees the old graph first, so after any return the holder has either the new graph or none.
bool createFilterGraph(GraphHolder &holder, const StreamParam &in, const StreamParam &out) {
    holder.close();
    if (in == out)
        return true;
    const bool audio = in.isAudio() && out.isAudio(), video = in.isVideo() && out.isVideo();
    if (!audio && !video)
        return false;
    // The params differ, but in nothing a graph could change. This returns false just as an error
    // does, so false alone doesn't mean that something broke.
    if (audio && in.sampleFormat == out.sampleFormat && in.channels == out.channels &&
        in.bitsPerSample == out.bitsPerSample && in.sampleRate == out.sampleRate)
        return false;
    if (video && in.width == out.width && frameRateOf(in) == frameRateOf(out) && in.height == out.height &&
        in.pixelFormat == out.pixelFormat)
        return false;
    holder.graph = avfilter_graph_alloc();
    if (!holder.graph)
        return false;
    INFO("alloc avfiltergraph <%p>\n", static_cast<void *>(holder.graph));
    holder.graph->nb_threads = 1;
    // The helpers only create and link filters; formats are negotiated in avfilter_graph_config
    // below. A failure in either frees the half-built graph.
    if (!(audio ? configAudioFilterGraph(holder, in, out) : configVideoFilterGraph(holder, in, out))) {
        holder.close();
        return false;
    }
    const int rc = avfilter_graph_config(holder.graph, nullptr);
    if (rc < 0) {
        char text[64];
        WARN("cannot configure the filter graph: %s\n", errorText(text, rc));
        holder.close();
        return false;
    }
    if (audio)   // every frame taken holds one AAC frame's worth of samples
        av_buffersink_set_frame_size(avfilter_graph_get_filter(holder.graph, "abuffersink"), 1024);
    char *dump = avfilter_graph_dump(holder.graph, nullptr);
    INFO("graph dump:\n%s\n", dump ? dump : "");
    // The dump text belongs to the caller and comes from FFmpeg's allocator, hence av_free.
    av_free(dump);
    return true;
}

// Builds abuffer, aresample, abuffersink. The resampler gets no arguments: the formats the sink
// accepts decide what it converts to.
bool configAudioFilterGraph(GraphHolder &holder, const StreamParam &in, const StreamParam &out) {
    if (!holder.graph || !layoutName(in.channels) || !layoutName(out.channels) || in.sampleRate <= 0 ||
        out.sampleRate <= 0)
        return false;
    AVFilterContext *src = createFilter(holder.graph, "abuffer", audioSourceArgs(in));
    const std::string sinkArgs = audioSinkArgs(out);
    INFO("params: %s\n", sinkArgs.c_str());
    AVFilterContext *sink = createFilter(holder.graph, "abuffersink", sinkArgs);
    AVFilterContext *resample = createFilter(holder.graph, "aresample", "");
    // The links are tried only when all three filters exist, since createFilter returns null on
    // failure.
    return src && sink && resample && linkChecked(src, resample) && linkChecked(resample, sink);
}

// Builds buffer, scale, buffersink. The size is given to the scaler, while the pixel format
// follows from what the sink accepts.
bool configVideoFilterGraph(GraphHolder &holder, const StreamParam &in, const StreamParam &out) {
    if (!holder.graph || in.width <= 0 || in.height <= 0 || out.width <= 0 || out.height <= 0)
        return false;
    AVFilterContext *src = createFilter(holder.graph, "buffer", videoSourceArgs(in));
    const std::string sinkArgs = videoSinkArgs(out);
    INFO("params: %s\n", sinkArgs.c_str());
    AVFilterContext *sink = createFilter(holder.graph, "buffersink", sinkArgs);
    AVFilterContext *scale = createFilter(holder.graph, "scale", Logger::Format("w=%d:h=%d", out.width, out.height));
    return src && sink && scale && linkChecked(src, scale) && linkChecked(scale, sink);
}

// One packet can release several frames or none, so a caller gets the rest by calling again
// without a packet until it returns false.
bool decode(CodecHolder &holder, AVPacket *packet, AVFrame *frame, bool *refused) {
    if (!holder.context || !avcodec_is_open(holder.context)) {
        FATAL("AVCodecContext not opened\n");
        return false;
    }
    const bool audio = holder.context->codec_type == AVMEDIA_TYPE_AUDIO;
    if (packet) {
        const int rc = avcodec_send_packet(holder.context, packet);
        // EAGAIN means the decoder wants its finished frames taken first, not that the packet is
        // bad. `refused` is written only when a packet was given.
        if (refused)
            *refused = rc < 0 && rc != AVERROR(EAGAIN);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            char text[64];
            FATAL(audio ? "decode audio failed: %s\n" : "decode video failed: %s\n", errorText(text, rc));
        }
    }
    if (avcodec_receive_frame(holder.context, frame) < 0)
        return false;
    // Without a pts of its own, the frame gets the time FFmpeg estimated from the packets.
    if (frame->pts == AV_NOPTS_VALUE)
        frame->pts = frame->best_effort_timestamp;
    return true;
}

int filt(GraphHolder &holder, AVFrame *in, AVFrame *out) {
    if (!holder.graph)
        return -1;
    // The graph itself tells audio from video: only an audio graph has a filter named "abuffer".
    AVFilterContext *src = avfilter_graph_get_filter(holder.graph, "abuffer");
    AVFilterContext *sink = avfilter_graph_get_filter(holder.graph, "abuffersink");
    const bool audio = src != nullptr;
    if (!audio) {
        src = avfilter_graph_get_filter(holder.graph, "buffer");
        sink = avfilter_graph_get_filter(holder.graph, "buffersink");
    }
    if (!src || !sink)
        return -1;
    // Audio frames without samples are skipped. KEEP_REF leaves the caller its own reference to
    // the frame; PUSH runs the graph at once, so the result is waiting at the sink when it is read
    // below.
    if (in && (!audio || in->nb_samples > 0))
        if (av_buffersrc_add_frame_flags(src, in, AV_BUFFERSRC_FLAG_PUSH | AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
            return -2;
    if (!out)
        return 0;
    // Takes only what already reached the sink and doesn't ask the filters for more.
    const int rc = av_buffersink_get_frame_flags(sink, out, AV_BUFFERSINK_FLAG_NO_REQUEST);
    if (rc >= 0)
        return 0;
    // The normal case while audio collects: at equal rates, frames of 441 samples give nothing
    // after the first two (882), and one frame of 1024 after the third (1323), with 299 left over.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
        return -1;
    char text[64];
    WARN("Error in av_buffersink_get_frame_flags(): %s\n", errorText(text, rc));
    return -3;
}

bool encode(CodecHolder &holder, AVFrame *frame, AVPacket *packet) {
    // Drops the previous contents, so after a false return the packet holds no old data.
    av_packet_unref(packet);
    if (holder.aac) {
        if (!holder.aac->isOpen()) {
            FATAL("AVCodecContext not opened\n");
            return false;
        }
        if (frame) {
            const int channels = frame->ch_layout.nb_channels;
            // The cast below is only valid for interleaved 16-bit samples, which all lie in
            // data[0]. Another format is logged and not queued, but a packet already due is still
            // taken.
            if (frame->format == AV_SAMPLE_FMT_S16 && channels >= 1 && channels <= 2)
                holder.aac->send(reinterpret_cast<const int16_t *>(frame->data[0]), frame->nb_samples, frame->pts);
            else
                FATAL("encode audio failed: sample format %d, %d channels\n", frame->format, channels);
        }
        return holder.aac->receive(packet);
    }
    if (!holder.context || !avcodec_is_open(holder.context)) {
        FATAL("AVCodecContext not opened\n");
        return false;
    }
    if (frame) {
        // A decoded picture keeps the type it had in its source stream, and the encoder would take
        // that as an order. Clearing it lets the encoder choose its own key frames.
        if (holder.context->codec_type == AVMEDIA_TYPE_VIDEO)
            frame->pict_type = AV_PICTURE_TYPE_NONE;
        const int rc = avcodec_send_frame(holder.context, frame);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            char text[64];
            FATAL("encode audio failed: %s\n", errorText(text, rc));
        }
    }
    // False is also the ordinary answer while the encoder is still holding frames back.
    return avcodec_receive_packet(holder.context, packet) == 0;
}

// An empty or null packet returns early and leaves `out` as it was.
void fromAVPacket(const AVPacket *packet, StreamAVPacket &out, const StreamParam &outParam) {
    if (!packet || packet->size <= 0)
        return;
    StreamAVPacket::AVData *data = StreamAVPacket::AVData::alloc();
    data->init(1, packet->size);
    data->write(0, packet->data, packet->size);
    const AVRational tb{1, encoderTimeScaleOf(outParam)}, ms{1, 1000};
    // Rounds to the nearest millisecond and passes the extreme values, which mark special times,
    // through unscaled.
    const auto rnd = AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
    // A missing pts falls back to the dts, then to 0; a missing dts takes the pts found here.
    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts != AV_NOPTS_VALUE ? packet->dts : 0;
    const int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : pts;
    // At 30 frames a second, pts 1 becomes 33 ms and pts 2 becomes 67 ms. Each time is rounded
    // from the original count, so errors don't add up.
    out.setPts(double(av_rescale_q_rnd(pts, tb, ms, rnd)));
    out.setDts(double(av_rescale_q_rnd(dts, tb, ms, rnd)));
    out.setDuration(double(av_rescale_q_rnd(packet->duration, tb, ms, rnd)));
    out.setData(data, false);
    // Gives up this function's hold on the block, only after `out` has been given it.
    data->release();
    out.setKeyFrame(packet->flags & AV_PKT_FLAG_KEY);
}

// `out` is emptied first and stays empty when there is no data or the size won't do, so a caller
// can tell by its size.
void toAVPacket(const StreamAVPacket &packet, AVPacket *out, const StreamParam &inParam) {
    av_packet_unref(out);
    const StreamAVPacket::AVData *data = packet.data();
    if (!data)
        return;
    // Summed in 64 bits so that many large planes can't overflow; negative sizes count as 0.
    int64_t total = 0;
    for (int32_t i = 0; i < data->count(); ++i)
        total += std::max(0, data->size(i));
    // The upper limit leaves room for the padding that av_new_packet adds to an int size.
    if (total <= 0 || total > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE || av_new_packet(out, int(total)) < 0)
        return;
    const int32_t planes = data->count();
    if (planes == 1) {
        std::memcpy(out->data, data->data(0), size_t(total));
    } else {
        // Planes of audio samples, interleaved sample by sample.
        const int bytes = std::max(1, inParam.bitsPerSample / 8);
        // The shortest plane sets the length, so no plane is read past its end.
        int32_t plane = data->size(0);
        for (int32_t c = 1; c < planes; ++c)
            plane = std::min(plane, data->size(c));
        for (int32_t c = 0; c < planes; ++c) {
            const uint8_t *src = data->data(c);
            // With 16-bit stereo, the sample at byte 4 of the second plane lands at 4 * 2 + 1 * 2
            // = 10. A partial sample at the end of a plane is left out.
            for (int32_t i = 0; src && i + bytes <= plane; i += bytes)
                std::memcpy(out->data + int64_t(i) * planes + int64_t(c) * bytes, src + i, size_t(bytes));
        }
    }
    // The unit must be the pkt_timebase set in openCodecContext: 1000 ms of 44100 Hz audio becomes
    // 44100, while video times stay in milliseconds.
    const AVRational tb{1, decoderTimeScaleOf(inParam)}, ms{1, 1000};
    out->pts = av_rescale_q(int64_t(packet.pts()), ms, tb);
    out->dts = av_rescale_q(int64_t(packet.dts()), ms, tb);
    out->duration = av_rescale_q(int64_t(packet.duration()), ms, tb);
    out->pos = 0;
    if (packet.isKeyFrame())
        out->flags |= AV_PKT_FLAG_KEY;
}

// Bytes are written in memory order, high half first, so an integer's text depends on the
// machine's byte order.
std::string hexString(const void *bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const auto *b = static_cast<const uint8_t *>(bytes);
    for (int i = 0; i < count; ++i) {
        text += digits[b[i] >> 4];
        text += digits[b[i] & 0xF];
    }
    return text;
}

// Returns the caller's buffer so the call can sit inside a log statement; the buffer must hold 64
// bytes and outlive that use.
const char *errorText(char buffer[64], int code) {
    av_strerror(code, buffer, 64);
    return buffer;
}

}  // namespace app_rtmpclient::ffmpegutils
