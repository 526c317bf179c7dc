/*
 * Decodes queued packets, passes the raw frames through an optional filter graph and encodes them
 * again, handing out one packet per call of convert. accept stores the input as waiting packets or
 * pending PCM; the loop in convert then looks for output from the encoder backwards, through graph
 * and decoder, to those stores. What a call leaves in a stage stays in AVContext, so the caller
 * calls again without input while more is set. Both formats have to be set first, since that opens
 * the decoder and the encoder and builds the graph.
 */
#include "AVConvert.h"

#include "VoAacEncoder.h"

#include "Logger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/buffersink.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace app_rtmpclient {

namespace {

// H.264 parameter sets from a codec header, as NAL units with 32-bit lengths: the header is an
// AVC configuration record (first byte 1) or NAL units behind start codes.
std::vector<uint8_t> h264ParameterSets(const uint8_t *b, int32_t size) {
    std::vector<uint8_t> out;
    auto add = [&](const uint8_t *nal, std::size_t length) {
        if (length == 0)
            return;
        // The length goes out highest byte first: 300 bytes (0x12C) become 00 00 01 2C.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(length >> shift));
        out.insert(out.end(), nal, nal + length);
    };
    if (!b || size <= 0)
        return out;
    if (b[0] == 1) {
        // The counts start at byte 5 of the record: its low five bits give the number of sequence
        // parameter sets, and after those sets a whole byte gives the number of picture parameter
        // sets. Each set has a 16-bit length before it.
        std::size_t pos = 5;
        for (int set = 0; set < 2; ++set) {
            if (pos >= std::size_t(size))
                break;
            const int count = set == 0 ? (b[pos] & 0x1F) : b[pos];
            ++pos;
            for (int i = 0; i < count && pos + 2 <= std::size_t(size); ++i) {
                const std::size_t length = (std::size_t(b[pos]) << 8) | b[pos + 1];
                pos += 2;
                if (pos + length > std::size_t(size))
                    return out;
                add(b + pos, length);
                pos += length;
            }
        }
        return out;
    }
    std::size_t start = std::size_t(-1);
    for (std::size_t i = 0; i + 3 <= std::size_t(size);) {
        if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) {
            if (start != std::size_t(-1)) {
                std::size_t end = i;
                // Zeros before a start code are padding or the first byte of its four-byte form,
                // not part of the unit. If the bytes from start on are 67 42 00 00 00 01 68, the
                // match is 3 bytes in and end steps back to 2, which leaves 67 42.
                while (end > start && b[end - 1] == 0)
                    --end;
                add(b + start, end - start);
            }
            start = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    if (start != std::size_t(-1) && start < std::size_t(size))
        add(b + start, std::size_t(size) - start);
    return out;
}

// Counts refusals in an unbroken run: convert goes back to 0 at the first packet that is not
// refused.
constexpr int kRefusedBeforeReopen = 8;

// Copies the bytes into a payload that carries one reference for the caller. setData adds the
// packet's own, so callers release theirs right after it.
StreamAVPacket::AVData *bytesData(const uint8_t *bytes, int32_t size) {
    StreamAVPacket::AVData *data = StreamAVPacket::AVData::alloc();
    data->init(1, size);
    data->write(0, bytes, size);
    return data;
}

}  // namespace

AVConvert::AVContext::AVContext() = default;

AVConvert::AVContext::~AVContext() {
    if (decoder.context)
        INFO("close avcodeccontext <%p> %d\n", static_cast<void *>(decoder.context), __LINE__);
    decoder.close();
    if (encoder.context)
        INFO("close avcodeccontext <%p> %d\n", static_cast<void *>(encoder.context), __LINE__);
    encoder.close();
    if (graph.graph)
        INFO("free avfiltergraph <%p> %d\n", static_cast<void *>(graph.graph), __LINE__);
    graph.close();
}

AVConvert::AVConvert() : _context(std::make_unique<AVContext>()) {
    INFO("%d, this %p\n", __LINE__, static_cast<void *>(this));
}

AVConvert::~AVConvert() { INFO("%d, this %p\n", __LINE__, static_cast<void *>(this)); }

// The constructor leaves the count at 0; the retain here gives the caller the reference that a
// later release returns.
AVConvert *AVConvert::alloc() {
    auto *convert = new AVConvert;
    convert->retain();
    return convert;
}

// The input goes first, so setInParam builds its graph with the output format of before;
// setOutParam builds the graph again from both new formats once its encoder has opened.
void AVConvert::setParams(const StreamParam &in, const StreamParam &out) {
    setInParam(in);
    setOutParam(out);
}

bool AVConvert::setInParam(const StreamParam &in) {
    _inParam = in;
    bool hasHeader = false;
    if (!ffmpegutils::createCodecContext(_context->decoder, _inParam, false, hasHeader))
        return false;
    ffmpegutils::createFilterGraph(_context->graph, _inParam, _outParam);
    _context->graphInput = _inParam;
    return true;
}

bool AVConvert::setOutParam(const StreamParam &out) {
    _outParam = out;
    bool hasHeader = false;
    const bool opened = ffmpegutils::createCodecContext(_context->encoder, _outParam, true, hasHeader);
    _context->headerPending = opened && hasHeader;
    if (!opened)
        return false;
    ffmpegutils::createFilterGraph(_context->graph, _inParam, _outParam);
    _context->graphInput = _inParam;
    return true;
}

bool AVConvert::needConvert() const {
    if (_outParam.type & (kTypeNoConvert | kTypeNoConvert2))
        return false;
    return _inParam != _outParam;
}

bool AVConvert::makeHeaderPacket(StreamAVPacket *out) {
    if (!_context->headerPending || !out)
        return false;
    // Cleared before the bytes are looked up, so a header that turns out empty is not tried again
    // on the next call.
    _context->headerPending = false;
    const ffmpegutils::CodecHolder &enc = _context->encoder;
    const uint8_t *bytes = nullptr;
    int32_t size = 0;
    if (enc.aac) {
        bytes = enc.aac->config().data();
        size = int32_t(enc.aac->config().size());
    } else if (enc.context) {
        bytes = enc.context->extradata;
        size = enc.context->extradata_size;
    }
    if (!bytes || size <= 0)
        return false;
    StreamAVPacket::AVData *data = bytesData(bytes, size);
    out->setData(data, false);
    data->release();
    out->setType(_outParam.type);
    out->setHeader(true);
    out->setKeyFrame(true);
    out->setPts(0);
    out->setDts(0);
    out->setCompositionOffset(0);
    return true;
}

void AVConvert::splitPcm(StreamAVPacket &source, int32_t &offset, StreamAVPacket &piece, const StreamParam &in) {
    piece.reset();
    const int32_t frameBytes = in.channels * (in.bitsPerSample / 8);
    const int32_t size = source.data() ? source.data()->size(0) : 0;
    // Nothing usable is left, or the format gives no frame size: the source is emptied, which lets
    // the loop in convert come to an end.
    if (frameBytes <= 0 || offset < 0 || offset >= size) {
        source.reset();
        offset = 0;
        return;
    }
    // At 2 channels of 16 bits a frame is 4 bytes, so 10002 bytes from offset 0 hold 2500 frames
    // and 2 odd bytes. Successive calls take 1024, 1024 and 452 frames, and the last reset drops
    // the odd bytes.
    const int32_t frames = (size - offset) / frameBytes;
    const uint8_t *bytes = source.data()->data(0) + offset;
    const int32_t rate = in.sampleRate > 0 ? in.sampleRate : 1;
    const int32_t taken = std::min(frames, 1024);
    piece.setType(source.type());
    piece.setPts(source.pts());
    piece.setDts(source.dts());
    if (taken > 0) {
        StreamAVPacket::AVData *first = bytesData(bytes, taken * frameBytes);
        piece.setData(first, false);
        first->release();
    }
    if (frames <= 1024) {
        piece.setDuration(source.duration());
        // bytes points into the source's payload, so the piece has to have its copy before this
        // reset lets the payload go.
        source.reset();
        offset = 0;
        return;
    }
    // Whole milliseconds: at 44100 Hz the step is 1024000 / 44100 = 23, and of 3000 frames the
    // rest of 1976 gets 1976000 / 44100 = 44 as its duration.
    const double step = double(1024000 / rate);
    piece.setDuration(step);
    offset += taken * frameBytes;
    source.setPts(source.pts() + step);
    source.setDts(source.dts() + step);
    source.setDuration(double((int64_t(frames) * 1000 - 1024000) / rate));
}

bool AVConvert::reopenDecoder() {
    bool hasHeader = false;
    // Opened with a copy, so that a failure leaves _inParam untouched and a success takes over the
    // sample format alone.
    StreamParam param = _inParam;
    AVContext &c = *_context;
    c.refusedInRow = 0;
    if (!ffmpegutils::createCodecContext(c.decoder, param, false, hasHeader, c.decoderConfig.data(),
                                         int(c.decoderConfig.size())))
        return false;
    _inParam.sampleFormat = param.sampleFormat;
    return true;
}

void AVConvert::accept(StreamAVPacket *in) {
    AVContext &c = *_context;
    const int32_t inType = _inParam.type & 0xFFF;
    if (in->isHeader()) {
        // Codec configuration of the producer's stream: AAC's goes to the decoder as its
        // extradata, H.264's parameter sets are decoded in-band.
        const int32_t size = in->data()->size(0);
        const uint8_t *bytes = in->data()->data(0);
        if (inType == kTypeAAC) {
            // These packets came under the previous configuration, and the decoder is about to be
            // opened with the new one.
            c.waiting.clear();
            c.decoderConfig.assign(bytes, bytes + size);
            reopenDecoder();
            return;
        }
        if (inType == kTypeH264) {
            // A new header starts the stream afresh, whatever state garbage left the decoder in.
            c.decoderConfig.clear();
            reopenDecoder();
            const std::vector<uint8_t> sets = h264ParameterSets(bytes, size);
            if (sets.empty())
                return;
            auto packet = std::make_unique<StreamAVPacket>(in->type());
            StreamAVPacket::AVData *data = bytesData(sets.data(), int32_t(sets.size()));
            packet->setData(data, false);
            data->release();
            packet->setPts(in->pts());
            packet->setDts(in->dts());
            c.waiting.push_back(std::move(packet));
            return;
        }
    }
    if (inType == kTypePCM && (_outParam.type & 0xFFF) == kTypeAAC) {
        // Pieces of one AAC frame each; a rest still pending is kept ahead of the new samples.
        if (c.pending.isEmpty()) {
            c.pending.copyFrom(*in);
            c.pending.setDuration(in->duration());
            c.pendingOffset = 0;
        } else {
            const int32_t a = c.pending.data()->size(0) - c.pendingOffset, b = in->data()->size(0);
            StreamAVPacket::AVData *joined = StreamAVPacket::AVData::alloc();
            const int32_t sizes[1] = {a + b};
            if (int64_t(a) + b < INT32_MAX && joined->init(1, sizes)) {
                // Other packets may share the old payload, so the rest and the new samples go into
                // a new buffer. With 6000 bytes pending from offset 4096 and 4096 new ones, a is
                // 1904 and the buffer holds 6000. The times of the rest stay, as its samples come
                // first.
                joined->write(0, c.pending.data()->data(0) + c.pendingOffset, a);
                std::memcpy(joined->data(0) + a, in->data()->data(0), size_t(b));
                c.pending.setData(joined, false);
                c.pending.setDuration(c.pending.duration() + in->duration());
                c.pendingOffset = 0;
            }
            joined->release();
        }
        return;
    }
    auto packet = std::make_unique<StreamAVPacket>(in->type());
    packet->copyFrom(*in);
    packet->setDuration(in->duration());
    c.waiting.push_back(std::move(packet));
}

bool AVConvert::emit(AVPacket *packet, StreamAVPacket *out) {
    if (!out)
        return false;
    if (_outParam.isVideo() && packet->duration == 0)
        packet->duration = 1;   // one frame period of the encoder's time base
    out->setType(_outParam.type);
    ffmpegutils::fromAVPacket(packet, *out, _outParam);
    return !out->isEmpty();
}

bool AVConvert::toEncoder(AVFrame *frame, AVRational timeBase, AVPacket *packet) {
    const AVRational encoderBase{1, ffmpegutils::encoderTimeScaleOf(_outParam)};
    if (frame->pts != AV_NOPTS_VALUE)
        frame->pts = av_rescale_q(frame->pts, timeBase, encoderBase);
    // With the last picture at 5, one that also lands on 5, or on 3, goes out as 6. A first
    // picture without a time gets 0.
    if (_outParam.isVideo()) {
        // x264 wants rising times; a faster input rate can round two pictures onto one period.
        if (frame->pts == AV_NOPTS_VALUE || frame->pts <= _context->lastVideoPts)
            frame->pts = _context->lastVideoPts == INT64_MIN ? 0 : _context->lastVideoPts + 1;
        _context->lastVideoPts = frame->pts;
    }
    return ffmpegutils::encode(_context->encoder, frame, packet);
}

bool AVConvert::routeDecoded(AVFrame *frame, AVPacket *packet) {
    AVContext &c = *_context;
    // The graph follows the decoded pictures and sounds: a played stream whose format lacks the
    // size, or whose size or rate changes, is still scaled or resampled to the consumer's format.
    StreamParam actual = c.graphInput;
    if (_inParam.isVideo() && _outParam.isVideo()) {
        actual.width = frame->width;
        actual.height = frame->height;
        actual.pixelFormat = frame->format;
    } else if (_inParam.isAudio() && _outParam.isAudio()) {
        actual.sampleRate = frame->sample_rate;
        actual.channels = frame->ch_layout.nb_channels;
        actual.sampleFormat = frame->format;
    }
    if (actual.width != c.graphInput.width || actual.height != c.graphInput.height ||
        actual.pixelFormat != c.graphInput.pixelFormat || actual.sampleRate != c.graphInput.sampleRate ||
        actual.channels != c.graphInput.channels || actual.sampleFormat != c.graphInput.sampleFormat) {
        ffmpegutils::createFilterGraph(c.graph, actual, _outParam);
        c.graphInput = actual;
    }
    // Decoded sound is timed in samples of its real rate, with 1 as the least so that the fraction
    // cannot have a zero denominator.
    const AVRational decoderBase = _inParam.isAudio() ? AVRational{1, std::max(1, frame->sample_rate)}
                                                      : AVRational{1, ffmpegutils::decoderTimeScaleOf(_inParam)};
    // The times were counted at the declared rate. With 22050 declared and 44100 decoded, a time
    // of 22050 becomes 44100, one second in both.
    if (_inParam.isAudio() && _inParam.sampleRate > 0 && frame->pts != AV_NOPTS_VALUE)
        frame->pts = av_rescale_q(frame->pts, AVRational{1, _inParam.sampleRate}, decoderBase);
    if (c.graph.graph) {
        // With a graph the frame only goes in here. False sends the loop in convert round again,
        // where it asks the graph for finished frames before decoding more.
        ffmpegutils::filt(c.graph, frame, nullptr);
        return false;
    }
    return toEncoder(frame, decoderBase, packet);
}

bool AVConvert::convert(StreamAVPacket *in, StreamAVPacket *out, bool &more) {
    if (out) {
        out->reset();
        if (makeHeaderPacket(out)) {
            more = true;
            return true;
        }
    }
    const bool hasInput = in && !in->isEmpty();
    if (!hasInput && !more)
        return false;
    more = false;
    if (!needConvert()) {
        if (!hasInput || !out)
            return false;
        out->copyFrom(*in);
        out->setDuration(in->duration());
        return true;
    }
    if (_outParam.isAudio() && _outParam.channels == 0)
        return false;
    AVContext &c = *_context;
    if (!c.decoder.isOpen() || !c.encoder.isOpen()) {
        FATAL("AVCodecContext not opened\n");
        c.waiting.clear();
        c.pending.reset();
        c.pendingOffset = 0;
        return false;
    }
    if (hasInput)
        accept(in);

    AVPacket *packet = av_packet_alloc(), *coded = av_packet_alloc();
    AVFrame *decoded = av_frame_alloc(), *filtered = av_frame_alloc();
    bool result = false;
    // Each round takes from one stage, and a stage that yields nothing falls through to the one
    // before it. The loop ends with a packet encoded or with the stages and both stores giving
    // nothing more.
    for (;;) {
        // Drain from the encoder end first, so each step has room for what comes before it.
        bool encoded = false;
        if (ffmpegutils::encode(c.encoder, nullptr, coded)) {
            encoded = true;
        } else if (c.graph.graph && ffmpegutils::filt(c.graph, nullptr, filtered) == 0) {
            const AVRational base = av_buffersink_get_time_base(
                avfilter_graph_get_filter(c.graph.graph, _outParam.isAudio() ? "abuffersink" : "buffersink"));
            encoded = toEncoder(filtered, base, coded);
            av_frame_unref(filtered);
        } else if (ffmpegutils::decode(c.decoder, nullptr, decoded)) {
            encoded = routeDecoded(decoded, coded);
            av_frame_unref(decoded);
        } else if (!c.waiting.empty()) {
            std::unique_ptr<StreamAVPacket> next = std::move(c.waiting.front());
            // Taken off the queue before decoding, so a refused packet is not tried twice.
            c.waiting.pop_front();
            ffmpegutils::toAVPacket(*next, packet, _inParam);
            bool refused = false;
            const bool got = packet->size > 0 && ffmpegutils::decode(c.decoder, packet, decoded, &refused);
            av_packet_unref(packet);
            c.refusedInRow = refused ? c.refusedInRow + 1 : 0;
            if (c.refusedInRow >= kRefusedBeforeReopen) {
                // Garbage can leave a decoder misreading everything after it (H.264 takes a
                // packet that looks like a configuration record as one): start it afresh.
                WARN("decoder refused %d packets in a row, reopening it\n", c.refusedInRow);
                // This also sets the count back to 0, so a further reopening needs another eight
                // refusals.
                reopenDecoder();
            }
            if (got) {
                encoded = routeDecoded(decoded, coded);
                av_frame_unref(decoded);
            }
        } else if (!c.pending.isEmpty()) {
            auto piece = std::make_unique<StreamAVPacket>(0);
            // Pending PCM is cut only when waiting is empty, so the pieces pass the decoder one at
            // a time.
            splitPcm(c.pending, c.pendingOffset, *piece, _inParam);
            if (!piece->isEmpty())
                c.waiting.push_back(std::move(piece));
        } else {
            break;
        }
        if (encoded) {
            result = emit(coded, out);
            // Set after an encoded packet even if nothing remains; a next call without input then
            // finds the stages empty and returns false with more cleared.
            more = true;
            break;
        }
    }
    av_packet_free(&packet);
    av_packet_free(&coded);
    av_frame_free(&decoded);
    av_frame_free(&filtered);
    return result;
}

}  // namespace app_rtmpclient
