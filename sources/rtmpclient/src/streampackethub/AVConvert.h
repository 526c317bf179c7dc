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
#include <vector>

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
        StreamAVPacket pending{0};   // a long PCM packet whose bytes from pendingOffset are not yet converted
        int32_t pendingOffset = 0;
        bool headerPending = false;  // the encoder's codec header has not been handed out
        // Packets given but not yet sent to the decoder, in order.
        std::deque<std::unique_ptr<StreamAVPacket>> waiting;
        StreamParam graphInput;   // the raw format the graph was built for
        int64_t lastVideoPts = INT64_MIN;
        int refusedInRow = 0;
        std::vector<uint8_t> decoderConfig;   // the producer's codec configuration (AAC)   // packets the decoder rejected since it last took one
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

    // Moves the first 1024 sample frames of `source` from byte `offset` on into `piece`: `offset`
    // moves past them and `source`'s times move on to the rest's. A rest of 1024 frames or fewer
    // goes whole, and `source` is then reset. Trailing bytes short of a sample frame are dropped.
    static void splitPcm(StreamAVPacket &source, int32_t &offset, StreamAVPacket &piece, const StreamParam &in);

private:
    void accept(StreamAVPacket *in);
    bool reopenDecoder();
    bool toEncoder(AVFrame *frame, AVRational timeBase, AVPacket *packet);
    bool routeDecoded(AVFrame *frame, AVPacket *packet);
    bool emit(AVPacket *packet, StreamAVPacket *out);

    StreamParam _inParam, _outParam;
    std::unique_ptr<AVContext> _context;
};

}  // namespace app_rtmpclient
