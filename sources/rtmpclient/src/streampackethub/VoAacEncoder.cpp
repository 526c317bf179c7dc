/*
 * Turns interleaved 16-bit samples into raw AAC packets with the vo-aacenc library. After a
 * successful open, send collects samples of any length in a fifo and receive encodes one full
 * frame from its front, so a caller repeats receive until it returns false. Timestamps count
 * samples: the fifo carries the pts of its first sample and moves it on with each frame taken.
 */
#include "VoAacEncoder.h"

#include "Logger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <vo-aacenc/cmnMemory.h>
#include <vo-aacenc/voAAC.h>
}

#include <cstring>

namespace app_rtmpclient {

namespace {
// Samples per channel in one AAC frame.
constexpr int kFrame = 1024;
struct Api {
    VO_AUDIO_CODECAPI codec = {};
    VO_MEM_OPERATOR memory = {};   // the encoder allocates through it for its whole life
};
// The order is that of the AAC sampling frequency index, so a rate's position here goes straight
// into the stream configuration.
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
}  // namespace

VoAacEncoder::VoAacEncoder() = default;

VoAacEncoder::~VoAacEncoder() {
    auto *api = static_cast<Api *>(_api);
    // The encoder frees its memory through the operators in Api, so it must be closed before Api
    // is deleted.
    if (_handle)
        api->codec.Uninit(_handle);
    delete api;
}

bool VoAacEncoder::open(int sampleRate, int channels, int bitRate) {
    int index = -1;
    for (int i = 0; i < int(std::size(kRates)); ++i)
        if (kRates[i] == sampleRate)
            index = i;
    if (index < 0 || channels < 1 || channels > 2) {
        FATAL("cannot open codec %s, error: %s\n", "vo-aacenc", "unsupported rate or channel count");
        return false;
    }
    auto *api = new Api;
    // Stored at once, so the destructor frees it even when a later step of open fails.
    _api = api;
    voGetAACEncAPI(&api->codec);
    api->memory.Alloc = cmnMemAlloc;
    api->memory.Copy = cmnMemCopy;
    api->memory.Free = cmnMemFree;
    api->memory.Set = cmnMemSet;
    api->memory.Check = cmnMemCheck;
    VO_CODEC_INIT_USERDATA user = {};
    user.memflag = VO_IMF_USERMEMOPERATOR;
    user.memData = &api->memory;
    VO_HANDLE handle = nullptr;
    if (api->codec.Init(&handle, VO_AUDIO_CodingAAC, &user) != VO_ERR_NONE || !handle) {
        FATAL("cannot open codec %s, error: %s\n", "vo-aacenc", "init failed");
        return false;
    }
    AACENC_PARAM params = {};
    params.sampleRate = sampleRate;
    params.bitRate = bitRate > 0 ? bitRate : 128000;
    params.nChannels = short(channels);
    // No ADTS headers: the decoder learns the format from _config instead.
    params.adtsUsed = 0;
    if (api->codec.SetParam(handle, VO_PID_AAC_ENCPARAM, &params) != VO_ERR_NONE) {
        FATAL("cannot open codec %s, error: %s\n", "vo-aacenc", "parameters refused");
        api->codec.Uninit(handle);
        return false;
    }
    _handle = handle;
    _sampleRate = sampleRate;
    _channels = channels;
    // AudioSpecificConfig: object type 2 (LC), the rate index, the channel configuration.
    const unsigned asc = (2u << 11) | (unsigned(index) << 7) | (unsigned(channels) << 3);
    // 44100 Hz stereo has index 4 and 2 channels, which gives 0x1210, stored as the bytes 0x12 and
    // 0x10.
    _config = {uint8_t(asc >> 8), uint8_t(asc & 0xFF)};
    return true;
}

void VoAacEncoder::send(const int16_t *samples, int frames, int64_t pts) {
    if (!_handle || frames <= 0 || !samples)
        return;
    // A new pts is taken only when the fifo is empty; otherwise the samples are treated as
    // following directly on those waiting.
    if (_fifo.empty() && pts >= 0)
        _fifoPts = pts;
    _fifo.insert(_fifo.end(), samples, samples + std::size_t(frames) * std::size_t(_channels));
}

bool VoAacEncoder::receive(AVPacket *packet) {
    // Stereo needs 2048 values, or 4096 bytes. A shorter remainder waits for the next send.
    const std::size_t need = std::size_t(kFrame) * std::size_t(_channels);
    if (!_handle || _fifo.size() < need)
        return false;
    auto &api = static_cast<Api *>(_api)->codec;
    VO_CODECBUFFER input = {};
    input.Buffer = reinterpret_cast<VO_PBYTE>(_fifo.data());
    input.Length = VO_U32(need * sizeof(int16_t));
    api.SetInputData(_handle, &input);
    uint8_t out[8192];
    VO_CODECBUFFER output = {};
    output.Buffer = out;
    output.Length = sizeof(out);
    VO_AUDIO_OUTPUTINFO info = {};
    const VO_U32 rc = api.GetOutputData(_handle, &output, &info);
    // The input buffer points into the fifo, so the samples go only after the encoder has run.
    // They go on failure too, with the pts advanced, so the next call starts on the following
    // frame at its right time.
    _fifo.erase(_fifo.begin(), _fifo.begin() + std::ptrdiff_t(need));
    const int64_t pts = _fifoPts;
    _fifoPts += kFrame;
    if (rc != VO_ERR_NONE || output.Length == 0) {
        FATAL("encode audio failed\n");
        return false;
    }
    if (av_new_packet(packet, int(output.Length)) < 0)
        return false;
    std::memcpy(packet->data, out, output.Length);
    packet->pts = packet->dts = pts;
    packet->duration = kFrame;
    packet->flags |= AV_PKT_FLAG_KEY;
    return true;
}

}  // namespace app_rtmpclient
