/*
 * Reads and writes audio files through FFmpeg, converting between the file's format and sample
 * buffers in a client format the caller picks. An AudioFile forwards its calls to a Reader or a
 * Writer. Opening decodes the whole file once to count frames and index packets; reads then run
 * from demuxer through decoder and resampler into a pending queue, and seeks use the index.
 * Writing runs through resampler, FIFO, encoder and muxer, and needs a client format first.
 * Positions are in file frames, while read and write counts are in client frames.
 */
#include "AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <mutex>
#include <cmath>
#include <cstring>
#include <vector>

namespace media {

namespace {

int mapError(int averr) {
    if (averr == AVERROR(ENOENT)) return kAudioFileNotFound;
    if (averr == AVERROR_INVALIDDATA) return kAudioFileInvalid;
    return kAudioIoError;
}

// Accepts mono or stereo linear PCM in two shapes: one buffer per channel holding 32-bit float or
// fixed point with 24 fraction bits, or one interleaved buffer of 16-bit integers. The two
// converters below tell apart just these cases, so a new format has to be added there as well.
bool clientFormatOk(const AudioStreamFormat &f) {
    if (f.formatId != kFormatLinearPCM || f.sampleRate <= 0 || f.channelsPerFrame < 1 || f.channelsPerFrame > 2)
        return false;
    if (f.isNonInterleaved()) return f.bitsPerChannel == 32 && (f.isFloat() || f.fractionBits() == 24);
    return !f.isFloat() && f.bitsPerChannel == 16;
}

// Client buffers <-> planar float (one vector per channel).
void clientToFloat(const AudioStreamFormat &f, const AudioBufferList *io, std::uint32_t at, std::uint32_t frames,
                   int channels, float *const *out) {
    for (int c = 0; c < channels; ++c) {
        // When the client has fewer channels than wanted, its last one is repeated, so mono input
        // fills both planes of a stereo file.
        int src = c < int(f.channelsPerFrame) ? c : int(f.channelsPerFrame) - 1;
        float *dst = out[c];
        if (f.isNonInterleaved()) {
            // A list with too few buffers reuses its last one. numberBuffers must not be 0, or the
            // subtraction wraps around; Writer::write() checks this.
            const void *p = io->buffers[std::min<std::uint32_t>(std::uint32_t(src), io->numberBuffers - 1)].data;
            if (f.isFloat()) std::memcpy(dst, static_cast<const float *>(p) + at, frames * sizeof(float));
            else
                for (std::uint32_t i = 0; i < frames; ++i)
                    dst[i] = float(static_cast<const std::int32_t *>(p)[at + i]) * (1.0f / 16777216.0f);
        } else {
            // Here one buffer holds all channels, so the index steps by whole frames. Dividing by
            // 32768 maps 16384 to 0.5 and -32768 to -1.0.
            const auto *p = static_cast<const std::int16_t *>(io->buffers[0].data);
            for (std::uint32_t i = 0; i < frames; ++i)
                dst[i] = p[std::size_t(at + i) * f.channelsPerFrame + src] / 32768.0f;
        }
    }
}

// Writes `frames` frames into the client buffers from frame `at` on, which lets read() append
// silence behind real samples. Client channels beyond those given repeat the last plane.
void floatToClient(const AudioStreamFormat &f, const float *const *in, int channels, std::uint32_t frames,
                   AudioBufferList *io, std::uint32_t at) {
    for (std::uint32_t c = 0; c < f.channelsPerFrame; ++c) {
        const float *src = in[c < std::uint32_t(channels) ? c : channels - 1];
        if (f.isNonInterleaved()) {
            if (c >= io->numberBuffers) break;
            void *p = io->buffers[c].data;
            if (f.isFloat()) std::memcpy(static_cast<float *>(p) + at, src, frames * sizeof(float));
            else
                for (std::uint32_t i = 0; i < frames; ++i) {
                    // Computed in double because a float cannot hold 2147483647 exactly, and the
                    // clamp must end inside the int32_t range. 1.0 becomes 16777216, so levels up
                    // to nearly 128 times full scale survive.
                    double v = std::nearbyint(double(src[i]) * 16777216.0);
                    v = std::clamp(v, -2147483648.0, 2147483647.0);
                    static_cast<std::int32_t *>(p)[at + i] = std::int32_t(v);
                }
        } else {
            auto *p = static_cast<std::int16_t *>(io->buffers[0].data);
            for (std::uint32_t i = 0; i < frames; ++i) {
                // Full scale 1.0 gives 32768, one more than fits, and the clamp makes it 32767
                // instead of letting it wrap to a negative sample.
                float v = std::nearbyint(src[i] * 32768.0f);
                p[std::size_t(at + i) * f.channelsPerFrame + c] = std::int16_t(std::clamp(v, -32768.0f, 32767.0f));
            }
        }
    }
}

void setByteSizes(const AudioStreamFormat &f, AudioBufferList *io, std::uint32_t frames) {
    for (std::uint32_t b = 0; b < io->numberBuffers && b < 2; ++b) io->buffers[b].dataByteSize = frames * f.bytesPerFrame;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

struct AudioFile::Reader {
    // One packet that yielded audio: its byte position, its timestamp, and the number of file
    // frames decoded before it. Seeking uses all three: it picks an entry by start, then jumps by
    // pos or pts.
    struct Entry {
        std::int64_t pos;
        std::int64_t pts;
        std::int64_t start;
    };

    std::string path;
    AVFormatContext *fmt = nullptr;
    AVCodecContext *dec = nullptr;
    AVPacket *pkt = nullptr;
    AVFrame *frame = nullptr;
    SwrContext *swr = nullptr;
    int stream = -1;
    // Set for the MP3 demuxer, where seek() jumps to an indexed byte position rather than to a
    // timestamp.
    bool byteSeek = false;

    AudioStreamFormat fileFormat;
    AudioStreamFormat client;
    int fileChannels = 0;      // channels handed to the resampler (file channels, or 2 for a downmix)
    std::int64_t length = 0;
    std::vector<Entry> index;  // in file order
    bool posSorted = true;
    bool ptsSorted = true;

    // Decoding state.
    std::int64_t curPos = 0;         // file frame of the next decoded sample; -1 while not synced
    // -2 stands for no packet yet; it has to differ from -1, which FFmpeg uses for an unknown
    // position.
    std::int64_t lastPktPos = -2;
    int unsyncedFrames = 0;
    std::int64_t discardUntil = 0;   // file frames before this are dropped (after a seek)
    bool demuxEnd = false;
    bool flushed = false;            // resampler flushed at the end
    std::int64_t clientPos = 0;      // client frames delivered
    // File length converted to the client rate; read() stops delivering at this count, whatever
    // the decoder yields.
    std::int64_t clientTotal = 0;
    // Both queues have the same length at all times, also for mono files, so one offset serves the
    // two.
    std::vector<float> pending[2];   // converted client-rate samples not yet delivered
    std::size_t pendingOffset = 0;
    std::vector<float> planeScratch[2];

    ~Reader() { closeDemuxer(); swr_free(&swr); av_packet_free(&pkt); av_frame_free(&frame); }

    void closeDemuxer() {
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
    }

    // Also used to start over: it closes what is open and leaves the decoder at the first packet.
    // The packet, frame, resampler and index are not touched, so the caller resets the decoding
    // state where that is needed.
    int openDemuxer() {
        closeDemuxer();
        int err = avformat_open_input(&fmt, path.c_str(), nullptr, nullptr);
        if (err < 0) return mapError(err);
        if ((err = avformat_find_stream_info(fmt, nullptr)) < 0) return mapError(err);
        const AVCodec *codec = nullptr;
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (stream < 0 || !codec) return kAudioFormatUnsupported;
        // Discarding the other streams lets the demuxer drop their packets, such as cover art or
        // video, instead of returning them.
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            if (int(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
        dec = avcodec_alloc_context3(codec);
        if (!dec) return kAudioIoError;
        avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar);
        dec->pkt_timebase = fmt->streams[stream]->time_base;
        if ((err = avcodec_open2(dec, codec, nullptr)) < 0) return kAudioFormatUnsupported;
        byteSeek = fmt->iformat && std::strcmp(fmt->iformat->name, "mp3") == 0;
        demuxEnd = false;
        return kAudioNoErr;
    }

    // Next decoded frame in `frame`; false at the end.
    bool nextFrame() {
        // Asks the decoder for output first and feeds it a packet only when it wants more input,
        // since one packet can give no frame or several.
        for (;;) {
            int r = avcodec_receive_frame(dec, frame);
            if (r == 0) return true;
            if (r == AVERROR_EOF) return false;
            if (r != AVERROR(EAGAIN)) return false;
            if (demuxEnd) return false;
            r = av_read_frame(fmt, pkt);
            if (r < 0) {
                demuxEnd = true;
                // A null packet puts the decoder in draining mode, so the frames it still holds
                // come out before it reports the end.
                avcodec_send_packet(dec, nullptr);
                continue;
            }
            if (pkt->stream_index == stream) {
                int s = avcodec_send_packet(dec, pkt);
                (void)s;   // a damaged packet is skipped; the index keeps the count exact
            }
            av_packet_unref(pkt);
        }
    }

    // Decodes the entire file to learn its exact length, because container durations can be
    // estimates. The final openDemuxer() puts the decoder back at frame 0, where curPos already
    // stands.
    int buildIndex() {
        int err = openDemuxer();
        if (err) return err;
        std::int64_t total = 0, last = -2;
        while (nextFrame()) {
            std::int64_t pos = frame->pkt_pos;
            // Several frames may come from one packet, and only the first gets an entry. When the
            // position is unknown, each frame gets its own.
            if (pos != last || pos < 0) {
                // The lookups are binary searches for an exact match, so positions and timestamps
                // must strictly rise. One exception switches that kind of lookup off; two frames
                // without timestamps are enough, as both carry the same marker value.
                if (!index.empty() && pos >= 0 && pos <= index.back().pos) posSorted = false;
                if (!index.empty() && frame->best_effort_timestamp <= index.back().pts) ptsSorted = false;
                index.push_back({pos, frame->best_effort_timestamp, total});
                last = pos;
            }
            total += frame->nb_samples;
            av_frame_unref(frame);
        }
        length = total;
        return openDemuxer();
    }

    // Exact matches only: a position that is not in the index gives null, and fill() then falls
    // back on its running count.
    const Entry *findByPos(std::int64_t pos) const {
        if (pos < 0 || !posSorted) return nullptr;
        auto it = std::lower_bound(index.begin(), index.end(), pos, [](const Entry &e, std::int64_t p) { return e.pos < p; });
        return it != index.end() && it->pos == pos ? &*it : nullptr;
    }
    const Entry *findByPts(std::int64_t pts) const {
        if (pts == AV_NOPTS_VALUE || !ptsSorted) return nullptr;
        auto it = std::lower_bound(index.begin(), index.end(), pts, [](const Entry &e, std::int64_t p) { return e.pts < p; });
        return it != index.end() && it->pts == pts ? &*it : nullptr;
    }

    // Builds the converter from the decoder's format to planar float at the client rate. It needs
    // an open decoder and a set client format, and has to run again when the client rate changes.
    int setupResampler() {
        swr_free(&swr);
        AVChannelLayout inLayout, outLayout;
        int fileCh = dec->ch_layout.nb_channels;
        // Mono and stereo keep their channels; with more, for example six, the resampler mixes
        // down to two.
        fileChannels = fileCh <= 2 ? fileCh : 2;
        if (fileCh <= 2 || dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, fileCh);
        else av_channel_layout_copy(&inLayout, &dec->ch_layout);
        av_channel_layout_default(&outLayout, fileChannels);
        int err = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLTP, int(client.sampleRate), &inLayout,
                                      dec->sample_fmt, dec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (err < 0 || swr_init(swr) < 0) return kAudioFormatUnsupported;
        return kAudioNoErr;
    }

    // Drops what is queued and what the resampler holds back; closing and reinitializing keeps its
    // settings. Without this, sound from before a seek would be heard after it. curPos is left for
    // the caller to set.
    void resetDecodeState() {
        pending[0].clear();
        pending[1].clear();
        pendingOffset = 0;
        flushed = false;
        if (swr) {
            swr_close(swr);
            swr_init(swr);
        }
    }

    // Rounds down: at 44100 Hz in the file and 48000 Hz for the client, file frame 1000 becomes
    // client frame 1088 (1088.4).
    std::int64_t toClient(std::int64_t fileFrames) const {
        if (client.sampleRate == fileFormat.sampleRate) return fileFrames;
        return std::int64_t(double(fileFrames) * client.sampleRate / fileFormat.sampleRate);
    }

    // Passing null and 0 drains the samples that the resampler keeps back for its filter.
    void appendConverted(const std::uint8_t **data, int count) {
        // An upper bound that includes samples still held from earlier calls, so the output may be
        // longer than count alone suggests.
        int room = swr_get_out_samples(swr, count);
        if (room <= 0 && count > 0) room = count;
        for (int c = 0; c < fileChannels; ++c) planeScratch[c].resize(std::size_t(room) + 16);
        std::uint8_t *out[2] = {reinterpret_cast<std::uint8_t *>(planeScratch[0].data()),
                                reinterpret_cast<std::uint8_t *>(fileChannels > 1 ? planeScratch[1].data() : planeScratch[0].data())};
        int got = swr_convert(swr, out, room, data, count);
        if (got <= 0) return;
        for (int c = 0; c < 2; ++c) {
            // A mono file's single plane is queued twice, which is why read() can always offer two
            // planes.
            const float *src = planeScratch[c < fileChannels ? c : 0].data();
            pending[c].insert(pending[c].end(), src, src + got);
        }
    }

    // Decodes until at least `want` client frames are pending or the file ends.
    void fill(std::size_t want) {
        while (pending[0].size() - pendingOffset < want && !flushed) {
            if (!nextFrame()) {
                appendConverted(nullptr, 0);   // drain the resampler
                flushed = true;
                break;
            }
            std::int64_t pos = frame->pkt_pos;
            std::int64_t framePos = -1;
            // Only the first frame of a packet can be looked up, as the index has the start of the
            // packet; later frames continue from curPos.
            if (pos != lastPktPos || pos < 0) {
                const Entry *e = pos >= 0 ? findByPos(pos) : findByPts(frame->best_effort_timestamp);
                if (e) framePos = e->start;
            }
            lastPktPos = pos;
            if (framePos < 0) framePos = curPos;
            // After a seek the position is unknown until a frame matches the index. Frames before
            // that are dropped, and the 65th one without a match gives up on the jump and decodes
            // from the start.
            if (framePos < 0) {
                av_frame_unref(frame);
                if (++unsyncedFrames > 64) restartFromBeginning();
                continue;
            }
            std::int64_t n = frame->nb_samples;
            std::int64_t skip = 0;
            // A gap (a frame the decoder dropped) becomes silence; an overlap is dropped.
            if (curPos >= 0 && framePos > curPos && curPos >= discardUntil) insertSilence(framePos - curPos);
            // For example, with curPos = 3000 and a frame starting at 2304, its first 696 samples
            // were already handled and are skipped.
            if (curPos >= 0 && framePos < curPos) skip = curPos - framePos;
            // Cuts the frame that contains the seek target: with a target of 10000 and a frame
            // starting at 9216, 784 samples go. Frames wholly before the target get skip >= n and
            // are not converted at all.
            if (framePos + skip < discardUntil) skip = discardUntil - framePos;
            if (framePos + n > length) n = std::max<std::int64_t>(0, length - framePos);
            if (skip < n) {
                // Moves the read pointers past the skipped samples. Planar audio has one pointer
                // per channel; interleaved audio has a single plane, where a step covers the
                // samples of all channels.
                const std::uint8_t *planes[8] = {};
                int bps = av_get_bytes_per_sample(AVSampleFormat(frame->format));
                bool planar = av_sample_fmt_is_planar(AVSampleFormat(frame->format));
                int ch = frame->ch_layout.nb_channels;
                for (int c = 0; c < ch && c < 8; ++c)
                    planes[c] = frame->extended_data[planar ? c : 0] + (planar ? skip * bps : skip * bps * ch);
                appendConverted(planes, int(n - skip));
            }
            // Advances by the full frame even if part of it was cut. The maximum keeps an
            // overlapping frame from moving the position back.
            curPos = std::max(curPos, framePos + std::int64_t(frame->nb_samples));
            av_frame_unref(frame);
        }
    }

    void insertSilence(std::int64_t fileFrames) {
        // The cap of 16777216 client frames bounds the memory that a wild jump in the index could
        // claim.
        std::size_t n = std::size_t(std::min<std::int64_t>(toClient(fileFrames), std::int64_t(1) << 24));
        for (auto &p : pending) p.insert(p.end(), n, 0.0f);
    }

    // Fallback when a jump cannot be matched to the index. discardUntil stays as seek() set it, so
    // fill() decodes from frame 0 and drops everything up to the same target.
    void restartFromBeginning() {
        openDemuxer();
        resetDecodeState();
        curPos = 0;
        lastPktPos = -2;
        unsyncedFrames = 0;
    }

    // Takes a file frame; beyond the end it becomes the end, and the next read gives 0 frames. The
    // decoder lands some packets early, and fill() drops samples up to discardUntil, which makes
    // the result exact to the sample.
    int seek(std::int64_t target) {
        if (target < 0) return kAudioParamErr;
        if (target > length) target = length;
        // Codecs such as MP3 and AAC need data from earlier packets to decode a packet correctly,
        // so starting right at the target would give wrong sound.
        constexpr std::ptrdiff_t kPreroll = 8;   // packets decoded and dropped before the target
        auto it = std::upper_bound(index.begin(), index.end(), target,
                                   [](std::int64_t t, const Entry &e) { return t < e.start; });
        // upper_bound() finds the first entry after the target, so one before it contains the
        // target. With 1152 frames per packet and target 23040, that is entry 20, and j is 12.
        std::ptrdiff_t j = (it - index.begin()) - 1 - kPreroll;
        resetDecodeState();
        discardUntil = target;
        clientPos = toClient(target);
        lastPktPos = -2;
        unsyncedFrames = 0;
        bool done = false;
        if (j > 0 && fmt) {
            // Clears the decoder's old data and also ends draining, without which it would take no
            // packets after having reached the end of the file.
            avcodec_flush_buffers(dec);
            int r = byteSeek && index[j].pos >= 0
                        ? av_seek_frame(fmt, -1, index[j].pos, AVSEEK_FLAG_BYTE)
                        : (index[j].pts != AV_NOPTS_VALUE ? av_seek_frame(fmt, stream, index[j].pts, AVSEEK_FLAG_BACKWARD) : -1);
            if (r >= 0) {
                demuxEnd = false;
                // Where the demuxer really landed is not known yet, so the position is left open
                // until fill() matches a packet against the index.
                curPos = -1;
                done = true;
            }
        }
        // Reached for targets near the start and when the jump was impossible or failed. Decoding
        // from frame 0 is slower but needs no lookup.
        if (!done) {
            int err = openDemuxer();
            if (err) return err;
            curPos = 0;
        }
        return kAudioNoErr;
    }

    // Delivers up to *ioFrames client frames and stores the number delivered. The end of the file
    // is no error: it shows as 0 frames with kAudioNoErr.
    int read(std::uint32_t *ioFrames, AudioBufferList *io) {
        std::uint32_t want = *ioFrames;
        std::int64_t left = clientTotal - clientPos;
        if (left < want) want = std::uint32_t(std::max<std::int64_t>(0, left));
        fill(want);
        std::size_t avail = pending[0].size() - pendingOffset;
        std::uint32_t n = std::uint32_t(std::min<std::size_t>(avail, want));
        // Taken after fill(), which may reallocate the queues.
        const float *planes[2] = {pending[0].data() + pendingOffset, pending[1].data() + pendingOffset};
        floatToClient(client, planes, 2, n, io, 0);
        pendingOffset += n;
        if (n < want && flushed) {
            // The decoder gave less than the counted length (a damaged tail): pad with silence.
            std::vector<float> zeros(want - n, 0.0f);
            const float *z[2] = {zeros.data(), zeros.data()};
            floatToClient(client, z, 2, want - n, io, n);
            n = want;
        }
        // Removes delivered samples only when they exceed 65536 and make up more than half of the
        // queue, so that small reads do not move the remainder each time.
        if (pendingOffset > (1u << 16) && pendingOffset * 2 > pending[0].size()) {
            for (auto &p : pending) p.erase(p.begin(), p.begin() + std::ptrdiff_t(pendingOffset));
            pendingOffset = 0;
        }
        clientPos += n;
        setByteSizes(client, io, n);
        *ioFrames = n;
        return kAudioNoErr;
    }
};

// ---------------------------------------------------------------------------------------------
// Writing

struct AudioFile::Writer {
    std::string path;
    AVFormatContext *fmt = nullptr;
    AVCodecContext *enc = nullptr;
    AVStream *st = nullptr;
    SwrContext *swr = nullptr;
    // Collects converted samples until there are enough for a frame of the size the encoder
    // demands.
    AVAudioFifo *fifo = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *pkt = nullptr;
    AudioStreamFormat fileFormat;
    AudioStreamFormat client;
    bool clientSet = false;
    bool headerWritten = false;
    bool finished = false;
    // Timestamp of the next encoder frame, counted in samples at the file's rate.
    std::int64_t nextPts = 0;
    // Frames accepted from the client, at the client's rate; fileLengthFrames() converts them.
    std::int64_t clientFrames = 0;
    std::vector<float> planes[2];
    std::vector<std::uint8_t> converted;

    // finish() must run first, since release() frees the encoder and muxer it writes through.
    // After an explicit close() it does nothing.
    ~Writer() { finish(); release(); }

    void release() {
        swr_free(&swr);
        if (fifo) av_audio_fifo_free(fifo);
        fifo = nullptr;
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avcodec_free_context(&enc);
        if (fmt) {
            if (fmt->pb) avio_closep(&fmt->pb);
            avformat_free_context(fmt);
            fmt = nullptr;
        }
    }

    // Sets up muxer, encoder and output file in the order FFmpeg requires: the encoder is opened
    // before its parameters are copied to the stream, and the header is written after both. On an
    // error the members stay half built, and createWithURL() cleans up.
    int create(FileType type, const AudioStreamFormat &wanted) {
        const char *muxer = type == kFileCAF ? "caf" : type == kFileMPEG4 ? "mp4" : "wav";
        const char *codecName = nullptr;
        AVSampleFormat sampleFmt = AV_SAMPLE_FMT_NONE;
        if (wanted.formatId == kFormatIMA4) { codecName = "adpcm_ima_qt"; sampleFmt = AV_SAMPLE_FMT_S16P; }
        else if (wanted.formatId == kFormatAAC) { codecName = "aac"; sampleFmt = AV_SAMPLE_FMT_FLTP; }
        else if (wanted.formatId == kFormatLinearPCM) { codecName = "pcm_s16le"; sampleFmt = AV_SAMPLE_FMT_S16; }
        if (!codecName || wanted.sampleRate < 8000 || wanted.channelsPerFrame < 1 || wanted.channelsPerFrame > 2)
            return kAudioFormatUnsupported;
        const AVCodec *codec = avcodec_find_encoder_by_name(codecName);
        if (!codec) return kAudioFormatUnsupported;
        if (avformat_alloc_output_context2(&fmt, nullptr, muxer, path.c_str()) < 0 || !fmt) return kAudioIoError;
        st = avformat_new_stream(fmt, nullptr);
        enc = avcodec_alloc_context3(codec);
        if (!st || !enc) return kAudioIoError;
        enc->sample_rate = int(wanted.sampleRate);
        av_channel_layout_default(&enc->ch_layout, int(wanted.channelsPerFrame));
        enc->sample_fmt = sampleFmt;
        enc->time_base = AVRational{1, enc->sample_rate};
        if (wanted.formatId == kFormatAAC) enc->bit_rate = 64000;
        // Containers such as MP4 keep the codec setup in the file header, and the encoder must
        // know this before it is opened.
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(enc, codec, nullptr) < 0) return kAudioFormatUnsupported;
        if (avcodec_parameters_from_context(st->codecpar, enc) < 0) return kAudioIoError;
        st->time_base = enc->time_base;
        int err = avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (err < 0) return mapError(err);
        if (avformat_write_header(fmt, nullptr) < 0) return kAudioIoError;
        // From here on finish() has a trailer to write.
        headerWritten = true;
        fifo = av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 4096);
        frame = av_frame_alloc();
        pkt = av_packet_alloc();
        if (!fifo || !frame || !pkt) return kAudioIoError;
        fileFormat = wanted;
        // Encoders without a fixed frame size, such as PCM, report 0, which is described as one
        // frame per packet.
        fileFormat.framesPerPacket = enc->frame_size > 0 ? std::uint32_t(enc->frame_size) : 1;
        // An IMA4 packet takes 34 bytes per channel, so stereo gives 68. 16-bit PCM has 2 bytes
        // per channel, and 0 marks the variable packet size of AAC.
        fileFormat.bytesPerPacket = wanted.formatId == kFormatIMA4 ? 34 * wanted.channelsPerFrame
                                    : wanted.formatId == kFormatLinearPCM ? 2 * wanted.channelsPerFrame
                                                                          : 0;
        if (wanted.formatId == kFormatLinearPCM) {
            fileFormat.formatFlags = kFormatFlagsInt16Interleaved;
            fileFormat.bytesPerFrame = 2 * wanted.channelsPerFrame;
            fileFormat.bitsPerChannel = 16;
        }
        return kAudioNoErr;
    }

    int setClient(const AudioStreamFormat &f) {
        if (!clientFormatOk(f)) return kAudioFormatUnsupported;
        swr_free(&swr);
        AVChannelLayout layout{};   // zeroed: copying into it first frees what it holds
        av_channel_layout_copy(&layout, &enc->ch_layout);
        // Both sides use the encoder's layout because clientToFloat() has already matched the
        // channel count. Only the rate and the sample format change here.
        int err = swr_alloc_set_opts2(&swr, &layout, enc->sample_fmt, enc->sample_rate, &layout, AV_SAMPLE_FMT_FLTP,
                                      int(f.sampleRate), 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (err < 0 || swr_init(swr) < 0) return kAudioFormatUnsupported;
        client = f;
        clientSet = true;
        return kAudioNoErr;
    }

    // Sends one frame and writes all packets that are ready, which may be none while the encoder
    // looks ahead. A null frame flushes the encoder at the end.
    int encodeFrame(AVFrame *f) {
        int err = avcodec_send_frame(enc, f);
        if (err < 0 && err != AVERROR_EOF) return kAudioIoError;
        for (;;) {
            err = avcodec_receive_packet(enc, pkt);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return kAudioNoErr;
            if (err < 0) return kAudioIoError;
            pkt->stream_index = st->index;
            if (pkt->duration == 0 && f) pkt->duration = f->nb_samples;
            // The muxer may have replaced the stream's time base when it wrote the header, so the
            // encoder's timestamps are converted for each packet.
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            err = av_interleaved_write_frame(fmt, pkt);
            av_packet_unref(pkt);
            if (err < 0) return kAudioIoError;
        }
    }

    // Encodes whole frames and leaves the rest for the next call; with `final` set, the short
    // remainder goes out too.
    int drainFifo(bool final) {
        const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
        const bool smallLast = (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) || enc->frame_size == 0 ||
                               (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        while (av_audio_fifo_size(fifo) >= frameSize || (final && av_audio_fifo_size(fifo) > 0)) {
            int avail = av_audio_fifo_size(fifo);
            int n = std::min(avail, frameSize);
            // An encoder that cannot take a short last frame gets a full one: with a frame size of
            // 64 and 40 samples left, 24 samples of silence follow them.
            int alloc = (n < frameSize && !smallLast) ? frameSize : n;
            // The encoder may still hold a reference to the previous buffer, so a new one is
            // allocated for each frame instead of reusing it.
            av_frame_unref(frame);
            frame->nb_samples = alloc;
            frame->format = enc->sample_fmt;
            frame->sample_rate = enc->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout);
            if (av_frame_get_buffer(frame, 0) < 0) return kAudioIoError;
            if (alloc > n)
                av_samples_set_silence(frame->extended_data, 0, alloc, enc->ch_layout.nb_channels, enc->sample_fmt);
            if (av_audio_fifo_read(fifo, reinterpret_cast<void **>(frame->extended_data), n) < n) return kAudioIoError;
            frame->pts = nextPts;
            nextPts += alloc;
            int err = encodeFrame(frame);
            if (err) return err;
        }
        return kAudioNoErr;
    }

    // Resamples into the reused `converted` buffer, queues the result and encodes what is
    // complete. Null and 0 drain the resampler; if it holds nothing, room is 0 and there is
    // nothing to do.
    int pushConverted(const std::uint8_t **in, int count) {
        int room = swr_get_out_samples(swr, count);
        if (room <= 0) return kAudioNoErr;
        std::uint8_t *out[8] = {};
        int lineSize = 0;
        int bytes = av_samples_get_buffer_size(&lineSize, enc->ch_layout.nb_channels, room, enc->sample_fmt, 1);
        if (bytes < 0) return kAudioIoError;
        converted.resize(std::size_t(bytes));
        av_samples_fill_arrays(out, &lineSize, converted.data(), enc->ch_layout.nb_channels, room, enc->sample_fmt, 1);
        int got = swr_convert(swr, out, room, in, count);
        if (got < 0) return kAudioIoError;
        if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void **>(out), got) < got) return kAudioIoError;
        return drainFifo(false);
    }

    int write(std::uint32_t frames, const AudioBufferList *io) {
        if (finished) return kAudioUnitCannotDoNow;
        if (!clientSet) return kAudioUnitUninitialized;
        if (!io || io->numberBuffers == 0) return kAudioParamErr;
        int ch = enc->ch_layout.nb_channels;
        // At most two channels exist because create() refuses more, so the two planes suffice.
        for (int c = 0; c < ch; ++c) planes[c].resize(frames);
        float *dst[2] = {planes[0].data(), ch > 1 ? planes[1].data() : planes[0].data()};
        clientToFloat(client, io, 0, frames, ch, dst);
        const std::uint8_t *in[2] = {reinterpret_cast<const std::uint8_t *>(dst[0]),
                                     reinterpret_cast<const std::uint8_t *>(dst[1])};
        clientFrames += frames;
        return pushConverted(in, int(frames));
    }

    // Empties the stages in the order the sound passes them: resampler, FIFO, encoder, then the
    // trailer. Setting `finished` first makes a second call do nothing. The first error is
    // returned, but the trailer is tried and the file closed regardless.
    int finish() {
        if (finished || !headerWritten) return kAudioNoErr;
        finished = true;
        int err = kAudioNoErr;
        if (swr && clientSet) err = pushConverted(nullptr, 0);
        if (!err) err = drainFifo(true);
        if (!err) err = encodeFrame(nullptr);
        if (av_write_trailer(fmt) < 0 && !err) err = kAudioIoError;
        if (fmt->pb) avio_closep(&fmt->pb);
        return err;
    }
};

// ---------------------------------------------------------------------------------------------

AudioFile::AudioFile() = default;
// The result of close() is lost here, so a caller who must know whether the last samples were
// written has to call close() itself.
AudioFile::~AudioFile() { close(); }

namespace {
void quietFfmpeg() {
    // The log level applies to the whole process. Setting it once leaves a level that the program
    // chooses later in place.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}
}  // namespace

// *out is emptied before anything can fail, so it holds a file only on success. The call takes
// time in proportion to the file's length, since the index decodes all of it.
int AudioFile::openURL(const std::string &path, std::unique_ptr<AudioFile> *out) {
    quietFfmpeg();
    if (!out) return kAudioParamErr;
    out->reset();
    std::unique_ptr<AudioFile> file(new AudioFile);
    auto r = std::make_unique<Reader>();
    r->path = path;
    r->pkt = av_packet_alloc();
    r->frame = av_frame_alloc();
    int err = r->buildIndex();
    if (err) return err;
    AVCodecParameters *par = r->fmt->streams[r->stream]->codecpar;
    AudioStreamFormat f;
    f.sampleRate = par->sample_rate;
    f.channelsPerFrame = std::uint32_t(par->ch_layout.nb_channels);
    switch (par->codec_id) {
    case AV_CODEC_ID_MP3: f.formatId = kFormatMP3; f.framesPerPacket = 1152; break;
    case AV_CODEC_ID_AAC: f.formatId = kFormatAAC; f.framesPerPacket = 1024; break;
    case AV_CODEC_ID_ADPCM_IMA_QT: f.formatId = kFormatIMA4; f.framesPerPacket = 64; f.bytesPerPacket = 34 * f.channelsPerFrame; break;
    default:
        // The many PCM variants are recognized by codec name: pcm_f32be gives float and big-endian
        // flags. The sizes follow from the bit count, so 24-bit stereo has 6 bytes per frame.
        if (const AVCodecDescriptor *d = avcodec_descriptor_get(par->codec_id); d && std::strncmp(d->name, "pcm_", 4) == 0) {
            int bits = av_get_bits_per_sample(par->codec_id);
            f.formatId = kFormatLinearPCM;
            f.bitsPerChannel = std::uint32_t(bits);
            f.formatFlags = kFormatFlagIsPacked | (std::strstr(d->name, "pcm_f") ? kFormatFlagIsFloat : kFormatFlagIsSignedInteger) |
                            (std::strstr(d->name, "be") ? kFormatFlagIsBigEndian : 0u);
            f.bytesPerFrame = f.bytesPerPacket = std::uint32_t(bits / 8) * f.channelsPerFrame;
            f.framesPerPacket = 1;
        } else {
            f.formatId = par->codec_tag;
        }
    }
    r->fileFormat = f;
    // Until setClientDataFormat() is called, reads give two channels at the file's own rate, which
    // is why clientTotal can equal the length.
    r->client = AudioStreamFormat::fixed824(f.sampleRate, 2);
    r->clientTotal = r->length;
    if ((err = r->setupResampler())) return err;
    file->reader_ = std::move(r);
    *out = std::move(file);
    return kAudioNoErr;
}

int AudioFile::createWithURL(const std::string &path, FileType type, const AudioStreamFormat &fileFormat,
                             std::unique_ptr<AudioFile> *out) {
    quietFfmpeg();
    if (!out) return kAudioParamErr;
    out->reset();
    std::unique_ptr<AudioFile> file(new AudioFile);
    auto w = std::make_unique<Writer>();
    w->path = path;
    int err = w->create(type, fileFormat);
    if (err) {
        // Keeps the Writer's destructor from finishing a file that was never fully set up: after
        // release() the muxer pointer is null, and finish() would use it.
        w->headerWritten = false;
        w->release();
        std::remove(path.c_str());
        return err;
    }
    file->writer_ = std::move(w);
    *out = std::move(file);
    return kAudioNoErr;
}

bool AudioFile::isWritable() const { return writer_ != nullptr; }

AudioStreamFormat AudioFile::fileDataFormat() const {
    return reader_ ? reader_->fileFormat : writer_ ? writer_->fileFormat : AudioStreamFormat{};
}

AudioStreamFormat AudioFile::clientDataFormat() const {
    return reader_ ? reader_->client : writer_ ? writer_->client : AudioStreamFormat{};
}

int AudioFile::setClientDataFormat(const AudioStreamFormat &format) {
    if (writer_) return writer_->setClient(format);
    if (!reader_) return kAudioUnitUninitialized;
    if (!clientFormatOk(format)) return kAudioFormatUnsupported;
    Reader &r = *reader_;
    // Must be read before the format changes, because tell() converts clientPos with the client
    // rate. The closing seek() then restores the same place at the new rate and drops samples
    // converted for the old one.
    std::int64_t at = tell();
    r.client = format;
    r.clientTotal = r.toClient(r.length);
    int err = r.setupResampler();
    if (err) return err;
    return r.seek(at);
}

std::int64_t AudioFile::fileLengthFrames() const {
    if (reader_) return reader_->length;
    if (writer_) {
        const Writer &w = *writer_;
        // Converts what was accepted so far to the file's rate: 48000 frames at 48000 Hz count as
        // 44100 in a 44100 Hz file. The test avoids a division by zero.
        return w.client.sampleRate > 0 ? std::int64_t(double(w.clientFrames) * w.fileFormat.sampleRate / w.client.sampleRate) : 0;
    }
    return 0;
}

int AudioFile::read(std::uint32_t *ioFrames, AudioBufferList *io) {
    if (!ioFrames || !io) return kAudioParamErr;
    if (!reader_) {
        *ioFrames = 0;
        return kAudioUnitCannotDoNow;
    }
    return reader_->read(ioFrames, io);
}

int AudioFile::seek(std::int64_t fileFrame) {
    if (!reader_) return kAudioUnitCannotDoNow;
    return reader_->seek(fileFrame);
}

std::int64_t AudioFile::tell() const {
    // For a file being written, the position is its current length.
    if (!reader_) return fileLengthFrames();
    const Reader &r = *reader_;
    if (r.client.sampleRate == r.fileFormat.sampleRate) return r.clientPos;
    // Rounds to the nearest frame to make up for toClient() rounding down: file frame 1000 became
    // client frame 1088, which converts back to 999.6 and so to 1000 again.
    return std::int64_t(std::llround(double(r.clientPos) * r.fileFormat.sampleRate / r.client.sampleRate));
}

int AudioFile::write(std::uint32_t frames, const AudioBufferList *io) {
    if (!writer_) return kAudioUnitCannotDoNow;
    return writer_->write(frames, io);
}

// Reports errors from writing the last samples and the trailer. It may be called again: with both
// objects gone, it returns kAudioNoErr, and later reads and writes are refused.
int AudioFile::close() {
    int err = kAudioNoErr;
    if (writer_) {
        err = writer_->finish();
        writer_.reset();
    }
    reader_.reset();
    return err;
}

}  // namespace media
