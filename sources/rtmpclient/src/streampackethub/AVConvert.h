// The converter of one hub pair: decodes the producer's packets, resamples or scales the frames
// when the raw formats differ, and encodes them in the consumer's format, one output per call.
// Used by one thread at a time (the key's pushing or pulling thread); no lock of its own.
#pragma once

#include "RefClass.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"
#include "ffmpegutils.h"

#include <cstdint>
#include <deque>
#include <memory>

struct AVFrame;
struct AVPacket;
struct AVRational;

namespace app_rtmpclient {

class AVConvert : public RefClass {
public:
    class AVContext {
    public:
        AVContext();
        ~AVContext();
        AVContext(const AVContext &) = delete;
        AVContext &operator=(const AVContext &) = delete;

        ffmpegutils::CodecHolder decoder;
        ffmpegutils::CodecHolder encoder;
        ffmpegutils::GraphHolder graph;
        StreamAVPacket pending{0};   // the not yet converted rest of a long PCM packet
        bool headerPending = false;  // the encoder's codec header has not been handed out
        // Packets given but not yet sent to the decoder, in order.
        std::deque<std::unique_ptr<StreamAVPacket>> waiting;
        StreamParam graphInput;   // the raw format the graph was built for
        int64_t lastVideoPts = INT64_MIN;
    };

    AVConvert();
    ~AVConvert() override;
    static AVConvert *alloc();
    AVConvert *self() override { return this; }
    AVConvert *retain() override {
        RefClass::retain();
        return this;
    }

    void setParams(const StreamParam &in, const StreamParam &out);
    bool setInParam(const StreamParam &in);
    bool setOutParam(const StreamParam &out);
    const StreamParam &inParam() const { return _inParam; }
    const StreamParam &outParam() const { return _outParam; }
    AVContext *context() const { return _context.get(); }

    // False when the consumer's type carries 0x1000 or 0x2000 or the two formats are equal.
    virtual bool needConvert() const;
    bool makeHeaderPacket(StreamAVPacket *out);
    // `out` is reset first. The encoder's codec header comes out once, first, without consuming
    // the input (which is then to be given again); otherwise true when `out` received a packet,
    // with `more` set when further outputs may wait (call again with no input).
    virtual bool convert(StreamAVPacket *in, StreamAVPacket *out, bool &more);

    // Moves the first 1024 sample frames of `source` into `piece`, leaving the rest (times moved
    // on) in `source`; a source of 1024 frames or fewer goes whole.
    static void splitPcm(StreamAVPacket &source, StreamAVPacket &piece, const StreamParam &in);

private:
    void accept(StreamAVPacket *in);
    bool toEncoder(AVFrame *frame, AVRational timeBase, AVPacket *packet);
    bool routeDecoded(AVFrame *frame, AVFrame *filtered, AVPacket *packet);
    bool emit(AVPacket *packet, StreamAVPacket *out);

    StreamParam _inParam, _outParam;
    std::unique_ptr<AVContext> _context;
};

}  // namespace app_rtmpclient
