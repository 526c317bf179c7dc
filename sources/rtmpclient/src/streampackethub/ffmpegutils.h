// The FFmpeg steps of a hub pair's conversion: open a decoder or encoder for a StreamParam, build
// the graph that resamples or scales between two params, decode, filter, encode, and translate
// between hub packets (milliseconds) and FFmpeg packets (time-base units). No state of their own:
// the converter owns every context, graph, frame and packet they touch.
#pragma once

#include <cstdint>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVFilterGraph;
struct AVFrame;
struct AVPacket;

namespace app_rtmpclient {

class StreamAVPacket;
class StreamParam;
class VoAacEncoder;

namespace ffmpegutils {

// One codec slot: an FFmpeg context, or (AAC encoding) vo-aacenc.
struct CodecHolder {
    AVCodecContext *context = nullptr;
    VoAacEncoder *aac = nullptr;
    bool isOpen() const;
    void close();
};

struct GraphHolder {
    AVFilterGraph *graph = nullptr;
    void close();
};

const char *presetName(int index);   // an index outside 0..9 is clamped
int frameRateOf(const StreamParam &param);   // 0 or less counts as 20
// Units a second of the FFmpeg times on either side of a pair. Into a decoder: the sample rate
// for audio, milliseconds for video (as the hub carries them, so no picture time is rounded to
// a frame period). Out of an encoder: the sample rate for audio, the frame rate for compressed
// video (the encoder's clock), milliseconds for raw pictures.
int decoderTimeScaleOf(const StreamParam &param);
int encoderTimeScaleOf(const StreamParam &param);

// Opens a decoder or encoder for the param's type (flags ignored) and writes the formats the
// codec reports back into `param`. `hasHeader`: the encoder has codec configuration to send.
// `extradata` is given to a decoder (an AAC AudioSpecificConfig).
bool createCodecContext(CodecHolder &holder, StreamParam &param, bool isEncoder, bool &hasHeader,
                        const uint8_t *extradata = nullptr, int extradataSize = 0);
bool openCodecContext(AVCodecContext *context, StreamParam &param, const AVCodec *codec, bool isEncoder,
                      bool &hasHeader);

// true with no graph when the params are equal; false (no graph) when they cannot or need not be
// joined; true with a graph otherwise.
bool createFilterGraph(GraphHolder &holder, const StreamParam &in, const StreamParam &out);
bool configAudioFilterGraph(GraphHolder &holder, const StreamParam &in, const StreamParam &out);
bool configVideoFilterGraph(GraphHolder &holder, const StreamParam &in, const StreamParam &out);
std::string audioSourceArgs(const StreamParam &in);
std::string audioSinkArgs(const StreamParam &out);
std::string videoSourceArgs(const StreamParam &in);
std::string videoSinkArgs(const StreamParam &out);

// Sends the packet (none: only takes) and takes one frame: true when a frame came out.
// `refused`: the decoder rejected the packet.
bool decode(CodecHolder &holder, AVPacket *packet, AVFrame *frame, bool *refused = nullptr);
// Pushes the frame (none: only takes) and takes one into `out` (none: nothing taken): 0 taken
// or nothing asked, -1 nothing ready or no graph, -2 the source refused the frame, -3 other error.
int filt(GraphHolder &holder, AVFrame *in, AVFrame *out);
// Sends the frame (none: only takes) and takes one packet: true when a packet came out.
bool encode(CodecHolder &holder, AVFrame *frame, AVPacket *packet);

void fromAVPacket(const AVPacket *packet, StreamAVPacket &out, const StreamParam &outParam);
void toAVPacket(const StreamAVPacket &packet, AVPacket *out, const StreamParam &inParam);

std::string hexString(const void *bytes, int count);
const char *errorText(char buffer[64], int code);

}  // namespace ffmpegutils
}  // namespace app_rtmpclient
