/*
 * Encodes audio to AAC in memory and writes it as a CAF file in one go at the end. startExporting
 * makes its checks and opens reader, file and encoder on the caller's thread, keeping them in a
 * Job. The queue's task then loops: read PCM, convert to float, send to the encoder, drain the
 * packets. The packet table needs final counts, so writeFile runs after the encoder has been
 * flushed. The alive_ flag is shared with the task and the closing main-thread block, which test
 * it before they use the exporter.
 */
#include "DCMediaExporter.h"

#include "AudioFile.h"
#include "Dispatch.h"
#include "SystemLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Writes the low `bytes` bytes of v, most significant first: 1024 in 4 bytes gives 00 00 04 00.
// Higher bits are dropped.
void putBE(std::vector<std::uint8_t> &out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

void putTag(std::vector<std::uint8_t> &out, const char *tag) { out.insert(out.end(), tag, tag + 4); }

// Takes the bit pattern through memcpy, then orders it like an integer: 44100.0 goes out as 40 E5
// 88 80 00 00 00 00.
void putDouble(std::vector<std::uint8_t> &out, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    putBE(out, bits, 8);
}

// CAF's packet sizes: 7 bits a byte, most significant first, high bit set on all but the last.
void putVarint(std::vector<std::uint8_t> &out, std::uint64_t v) {
    // Ten bytes hold 64 bits at 7 a byte. Groups are gathered lowest first and sent out in
    // reverse: 300 becomes 0x82 0x2C. The do loop gives zero its one byte.
    std::uint8_t bytes[10];
    int n = 0;
    do {
        bytes[n++] = std::uint8_t(v & 0x7f);
        v >>= 7;
    } while (v);
    while (n--)
        out.push_back(std::uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

// The 8-byte size counts the body alone, not the tag or itself.
void putChunk(std::vector<std::uint8_t> &out, const char *tag, const std::vector<std::uint8_t> &body) {
    putTag(out, tag);
    putBE(out, body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
}

// The AAC magic cookie: an MPEG-4 ES descriptor (after four bytes of version and flags) holding
// the decoder configuration.
std::vector<std::uint8_t> esdsCookie(const std::uint8_t *asc, int ascSize, int bitRate) {
    // Lengths here are single bytes, which hold because startExporting refuses a configuration
    // above 64 bytes: 64 gives 66 here, 79 for config and 87 for es, below the 128 where a
    // descriptor length needs a second byte.
    std::vector<std::uint8_t> specific = {0x05, std::uint8_t(ascSize)};
    specific.insert(specific.end(), asc, asc + ascSize);
    std::vector<std::uint8_t> config = {0x40, 0x15};
    putBE(config, 0, 3);
    putBE(config, std::uint64_t(bitRate), 4);
    putBE(config, std::uint64_t(bitRate), 4);
    config.insert(config.end(), specific.begin(), specific.end());
    std::vector<std::uint8_t> es = {0, 0, 0};   // ES id, flags
    es.push_back(0x04);
    es.push_back(std::uint8_t(config.size()));
    es.insert(es.end(), config.begin(), config.end());
    es.insert(es.end(), {0x06, 0x01, 0x02});
    std::vector<std::uint8_t> cookie = {0, 0, 0, 0, 0x03, std::uint8_t(es.size())};
    cookie.insert(cookie.end(), es.begin(), es.end());
    return cookie;
}

}  // namespace

// What the copy needs, shared with the queue's task.
struct DCMediaExporter::Job {
    std::unique_ptr<media::AudioFile> reader;
    AVCodecContext *encoder = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    std::FILE *file = nullptr;
    std::vector<std::uint8_t> data;            // the packets, one after another
    std::vector<std::uint32_t> sizes;
    std::int64_t frames = 0;

    // Runs on every way out, including an early return from startExporting with half the fields
    // unset; the FFmpeg free calls accept null pointers.
    ~Job() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (file)
            std::fclose(file);
    }
    // Moves the finished packets out of the encoder. EAGAIN (it wants more input) and EOF (it has
    // been flushed) both mean nothing is left and count as success; another error fails the copy.
    bool drain() {
        int rc;
        while ((rc = avcodec_receive_packet(encoder, packet)) >= 0) {
            data.insert(data.end(), packet->data, packet->data + packet->size);
            sizes.push_back(std::uint32_t(packet->size));
            av_packet_unref(packet);
        }
        return rc == AVERROR(EAGAIN) || rc == AVERROR_EOF;
    }
    bool writeFile() {
        std::vector<std::uint8_t> out;
        putTag(out, "caff");
        putBE(out, 1, 2);
        putBE(out, 0, 2);
        std::vector<std::uint8_t> desc;
        putDouble(desc, 44100);
        putTag(desc, "aac ");
        putBE(desc, 2, 4);      // AAC low complexity
        putBE(desc, 0, 4);      // bytes a packet: variable
        putBE(desc, 1024, 4);   // frames a packet
        putBE(desc, 2, 4);      // channels
        putBE(desc, 0, 4);
        putChunk(out, "desc", desc);
        std::vector<std::uint8_t> chan;
        putBE(chan, (101u << 16) | 2, 4);   // stereo layout
        putBE(chan, 0, 4);
        putBE(chan, 0, 4);
        putChunk(out, "chan", chan);
        putChunk(out, "kuki", esdsCookie(encoder->extradata, encoder->extradata_size, kBitRate));
        const std::int64_t priming = encoder->initial_padding;
        // Each packet stands for 1024 frames, including the encoder's lead-in and the padding at
        // the end. With 45 packets, 1024 priming frames and 44100 frames read, the remainder is
        // 46080 - 1024 - 44100 = 956. The floor of zero keeps a negative number from being written
        // as a huge unsigned one.
        const std::int64_t total = std::int64_t(sizes.size()) * 1024;
        std::vector<std::uint8_t> pakt;
        putBE(pakt, sizes.size(), 8);
        putBE(pakt, std::uint64_t(frames), 8);
        putBE(pakt, std::uint64_t(priming), 4);
        putBE(pakt, std::uint64_t(std::max<std::int64_t>(0, total - priming - frames)), 4);
        for (std::uint32_t s : sizes)
            putVarint(pakt, s);
        putChunk(out, "pakt", pakt);
        putTag(out, "data");
        // The data chunk is not built with putChunk: its size covers the 4-byte edit count plus
        // the packets, which go to the file straight from `data`. The fflush brings write errors
        // still held in the buffer into the result.
        putBE(out, data.size() + 4, 8);
        putBE(out, 0, 4);   // edit count
        return std::fwrite(out.data(), 1, out.size(), file) == out.size() &&
               std::fwrite(data.data(), 1, data.size(), file) == data.size() && std::fflush(file) == 0;
    }
};

DCMediaExporter::DCMediaExporter(std::string mediaItemURL, std::string exportURL, DCMediaExporterDelegate *delegate)
    : item_(std::move(mediaItemURL)),
      exportURL_(std::move(exportURL)),
      delegate_(delegate),
      alive_(std::make_shared<std::atomic<bool>>(true)) {}

// The flag must fall before the queue is reset, or the wait for the task would last for the rest
// of the copy.
DCMediaExporter::~DCMediaExporter() {
    *alive_ = false;   // the copy stops at its next packet
    queue_.reset();
}

void DCMediaExporter::doSomethingWhenError() {
    if (delegate_)
        delegate_->exporterError(this);
    fnd::systemLogf("error error ");
}

// Reports on the caller's thread before returning, so the delegate hears of a start failure while
// startExporting is still running. The constant false lets callers return the call directly.
bool DCMediaExporter::fail(const std::string &message) {
    fnd::systemLogf("%s", message.c_str());
    doSomethingWhenError();
    return false;
}

bool DCMediaExporter::startExporting() {
    if (item_.empty())
        return fail("Failed to get asset url for item: " + item_);
    std::string path = item_;
    if (path.rfind("file://", 0) == 0)
        path = path.substr(7);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return fail("Failed to get asset for url: " + item_);
    auto job = std::make_shared<Job>();
    if (const int rc = media::AudioFile::openURL(path, &job->reader); rc != 0)
        return fail("Failed creating asset reader, with error: " + std::to_string(rc));
    if (job->reader->setClientDataFormat(media::AudioStreamFormat::int16Interleaved(44100, 2)) != 0)
        return fail("Failure: cannot add output to asset reader.");
    // Creates or empties the target now, though its content arrives only in writeFile.
    job->file = std::fopen(exportURL_.c_str(), "wb");
    if (!job->file)
        return fail("Failed to create asset writer for URL: " + exportURL_ + ", error: " + std::strerror(errno));
    fnd::systemLogf("before before");
    const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    job->encoder = aac ? avcodec_alloc_context3(aac) : nullptr;
    if (job->encoder) {
        job->encoder->sample_rate = 44100;
        job->encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        job->encoder->bit_rate = kBitRate;
        // Puts the decoder configuration in extradata, where esdsCookie takes it from; the size
        // check below relies on it.
        job->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_channel_layout_default(&job->encoder->ch_layout, 2);
    }
    if (!job->encoder || avcodec_open2(job->encoder, aac, nullptr) < 0 || job->encoder->extradata_size <= 0 ||
        job->encoder->extradata_size > 64)
        return fail("Failure: cannot add asset writer input.");
    job->frame = av_frame_alloc();
    job->packet = av_packet_alloc();
    // Format, sample count and layout must be set before av_frame_get_buffer, which sizes the two
    // planes from them.
    job->frame->format = AV_SAMPLE_FMT_FLTP;
    job->frame->sample_rate = 44100;
    job->frame->nb_samples = job->encoder->frame_size;
    av_channel_layout_default(&job->frame->ch_layout, 2);
    if (av_frame_get_buffer(job->frame, 0) < 0)
        return fail("Failed to start writing asset, with error: out of memory");

    queue_ = std::make_unique<fnd::SerialQueue>("mediaInputQueue");
    auto alive = alive_;
    queue_->async([this, job, alive] {
        // `this` is used only while `alive` holds: the exporter clears it before it goes and
        // its destructor waits for this task.
        const int chunk = job->encoder->frame_size;
        std::vector<std::int16_t> pcm(size_t(chunk) * 2);
        bool ok = true;
        while (ok && *alive) {
            // n goes in as the room available, in frames, and comes back as the frames read; zero
            // is the end of the input and leaves ok true.
            std::uint32_t n = std::uint32_t(chunk);
            media::AudioBufferList list;
            list.numberBuffers = 1;
            list.buffers[0] = {2, std::uint32_t(pcm.size() * 2), pcm.data()};
            if (job->reader->read(&n, &list) != 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            // The encoder may still hold a reference to the samples sent last time, so the frame
            // needs a buffer of its own before it is overwritten.
            av_frame_make_writable(job->frame);
            job->frame->nb_samples = int(n);
            auto *left = reinterpret_cast<float *>(job->frame->data[0]);
            auto *right = reinterpret_cast<float *>(job->frame->data[1]);
            for (std::uint32_t i = 0; i < n; ++i) {
                // Splits the interleaved pairs into planes and scales to -1..1: -32768 becomes
                // -1.0 and 16384 becomes 0.5.
                left[i] = pcm[2 * i] / 32768.0f;
                right[i] = pcm[2 * i + 1] / 32768.0f;
            }
            // Timestamps count sample frames (0, 1024, 2048, ...); the final sum is the valid
            // frame count in the packet table.
            job->frame->pts = job->frames;
            job->frames += n;
            ok = avcodec_send_frame(job->encoder, job->frame) >= 0 && job->drain();
        }
        if (!*alive)
            return;
        // The null frame makes the encoder give up the packets it still holds. They must be
        // drained before writeFile, and an earlier failure skips all of this.
        ok = ok && avcodec_send_frame(job->encoder, nullptr) >= 0 && job->drain() && job->writeFile();
        // File and reader are closed before the result is posted, so the delegate finds a finished
        // file.
        std::fclose(job->file);
        job->file = nullptr;
        job->reader.reset();
        fnd::mainAsync([this, alive, ok] {
            // Tested again because the exporter can go between the posting of this block and its
            // run.
            if (!*alive)
                return;
            // Neither branch reads a member after its delegate call, an order to keep in case a
            // delegate deletes the exporter there.
            if (ok) {
                if (delegate_)
                    delegate_->exporterCompleted(this);
                fnd::systemLogf("done done ");
            } else {
                fnd::systemLogf("Failed to write asset: %s", exportURL_.c_str());
                doSomethingWhenError();
            }
        });
    });
    return true;
}
