/*
 * Copies compressed packets from two inputs into one MP4 file, shifting, trimming and rescaling
 * their timestamps on the way. merge() checks both inputs before it touches the output path, then
 * writes header, packets and trailer in that order. Input and Output own the FFmpeg contexts, so
 * the early returns release them. Once the output file may exist, failures go through a cleanup
 * step that closes and deletes it.
 */
#include "MovieMerger.h"

#include "SystemLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <filesystem>
#include <memory>

namespace media {

namespace {

std::string mergerAvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Input {
    AVFormatContext *format = nullptr;
    int stream = -1;
    ~Input() { avformat_close_input(&format); }

    // Opens the file and finds its stream of `type`; `opened` tells a file that is there and
    // of a known container apart from one that is not.
    bool open(const std::string &path, AVMediaType type, bool *opened = nullptr) {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
            format = nullptr;
            return false;
        }
        if (opened)
            *opened = true;
        avformat_find_stream_info(format, nullptr);   // an empty movie has no frames to look at
        stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
        // If no best stream is found, the first one declared with the wanted type is taken. That
        // lets a movie with a video track but no usable frames reach the length check in merge()
        // and be reported as empty rather than unreadable.
        for (unsigned i = 0; stream < 0 && i < format->nb_streams; ++i)
            if (format->streams[i]->codecpar->codec_type == type)
                stream = int(i);
        return stream >= 0;
    }
    AVStream *st() const { return format->streams[stream]; }
    // Seconds of the chosen stream: its own duration, else the container's.
    double seconds() const {
        const AVStream *s = st();
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            return double(s->duration) * av_q2d(s->time_base);
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return double(format->duration) / AV_TIME_BASE;
        return 0;
    }
};

struct Output {
    AVFormatContext *format = nullptr;
    ~Output() { close(); }
    // Safe to call twice, because `format` is cleared: a failing merge closes explicitly and the
    // destructor then finds nothing to do. The file handle is closed before the context that holds
    // it is freed.
    void close() {
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
    }
};

}  // namespace

// Takes the longest stream that states a length, and asks the container only when none does. A
// picture of 3.0 s with a sound of 144384 units at 1/48000 gives 3.008 s.
double MovieMerger::durationOf(const std::string &path) {
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    double seconds = 0;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            const AVStream *s = format->streams[i];
            if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
                seconds = std::max(seconds, double(s->duration) * av_q2d(s->time_base));
        }
        if (seconds == 0 && format->duration != AV_NOPTS_VALUE && format->duration > 0)
            seconds = double(format->duration) / AV_TIME_BASE;
    }
    avformat_close_input(&format);
    return seconds;
}

MovieMerger::Result MovieMerger::merge(const std::string &moviePath, const std::string &soundPath,
                                       const std::string &outPath, double seconds) {
    Result result;
    // Fills the shared result, logs the text and returns a copy, so movieSeconds, once read, is
    // still reported by later failures.
    auto failWith = [&](int status, const std::string &text) {
        result.status = status;
        result.error = text;
        fnd::systemLogf("merge: %s", text.c_str());
        return result;
    };
    Input movie, sound;
    bool movieOpened = false;
    if (!movie.open(moviePath, AVMEDIA_TYPE_VIDEO, &movieOpened))
        return movieOpened ? failWith(MovieEmpty, moviePath + ": the movie is empty")
                           : failWith(MovieUnreadable, moviePath + ": no readable video");
    result.movieSeconds = movie.seconds();
    if (result.movieSeconds <= 0)
        return failWith(MovieEmpty, moviePath + ": the movie is empty");
    if (!sound.open(soundPath, AVMEDIA_TYPE_AUDIO))
        return failWith(SoundUnreadable, soundPath + ": no readable sound");

    std::error_code ec;
    // Reached only after both inputs opened, so a bad input leaves an existing output file
    // untouched. The error code overload keeps a file that is not there from throwing.
    std::filesystem::remove(outPath, ec);
    Output out;
    int rc = avformat_alloc_output_context2(&out.format, nullptr, "mp4", outPath.c_str());
    if (rc < 0 || !out.format)
        return failWith(WriteFailed, outPath + ": " + mergerAvText(rc));
    // Output stream 0 is the picture, 1 the sound.
    Input *inputs[2] = {&movie, &sound};
    AVStream *streams[2] = {};
    for (int i = 0; i < 2; ++i) {
        streams[i] = avformat_new_stream(out.format, nullptr);
        if (!streams[i] || avcodec_parameters_copy(streams[i]->codecpar, inputs[i]->st()->codecpar) < 0)
            return failWith(WriteFailed, outPath + ": cannot add a stream");
        // The input container's codec tag may not be valid in MP4; 0 lets the muxer choose its
        // own.
        streams[i]->codecpar->codec_tag = 0;
        // This is only a request: writing the header may change the time base, which is why
        // packets are later rescaled to the value then found in the stream.
        streams[i]->time_base = inputs[i]->st()->time_base;
        streams[i]->sample_aspect_ratio = inputs[i]->st()->sample_aspect_ratio;
    }
    // The file is closed before it is removed, since some platforms refuse to delete an open file.
    auto abandon = [&](const std::string &text) {
        out.close();
        std::filesystem::remove(outPath, ec);
        return failWith(WriteFailed, text);
    };
    if ((rc = avio_open(&out.format->pb, outPath.c_str(), AVIO_FLAG_WRITE)) < 0)
        return abandon(outPath + ": " + mergerAvText(rc));
    if ((rc = avformat_write_header(out.format, nullptr)) < 0)
        return abandon(outPath + ": " + mergerAvText(rc));

    // Each stream is moved so that its first packet starts at 0; packets at or after the cut
    // are left out. The two inputs are read in turn, the one behind first, so the muxer
    // interleaves without buffering either whole file.
    const double cut = seconds > 0 ? seconds : 1e18;
    std::int64_t start[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
    bool done[2] = {false, false};
    double at[2] = {0, 0};
    AVPacket *packet = av_packet_alloc();
    std::string writeError;
    while ((!done[0] || !done[1]) && writeError.empty()) {
        // With both inputs live, the one whose last packet lies earlier is read next, the picture
        // on a tie. After a picture packet at 0.033 s with the sound still at 0, the sound is
        // read. Once one input is done, only the other is read.
        const int i = done[0] ? 1 : done[1] ? 0 : (at[0] <= at[1] ? 0 : 1);
        Input &in = *inputs[i];
        // A read error ends the stream in the same way as the end of the file.
        if (av_read_frame(in.format, packet) < 0) {
            done[i] = true;
            continue;
        }
        if (packet->stream_index != in.stream) {
            av_packet_unref(packet);
            continue;
        }
        const AVRational base = in.st()->time_base;
        // The first packet's decode time is the origin, and the same amount is taken from both
        // timestamps, which keeps their distance: dts -512 with pts 0 becomes dts 0 with pts 512.
        if (start[i] == AV_NOPTS_VALUE)
            start[i] = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (start[i] == AV_NOPTS_VALUE)
            start[i] = 0;
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= start[i];
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= start[i];
        const std::int64_t when = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        at[i] = double(when) * av_q2d(base);
        // The small tolerance catches a packet that belongs exactly at the cut but computes to a
        // hair below it.
        if (at[i] >= cut - 1e-9) {
            av_packet_unref(packet);
            done[i] = true;
            continue;
        }
        // The picture's last frame ends at the cut (sound packets stay whole).
        if (i == 0 && packet->duration > 0) {
            const std::int64_t end = std::int64_t(std::floor(cut / av_q2d(base) + 0.5));
            if (when + packet->duration > end)
                packet->duration = std::max<std::int64_t>(1, end - when);
        }
        packet->stream_index = i;
        av_packet_rescale_ts(packet, base, streams[i]->time_base);
        // The byte position referred to the input file and means nothing in the output, so it is
        // marked unknown.
        packet->pos = -1;
        // The muxer takes over the packet's data reference and leaves the packet blank, so the
        // unref below is harmless and the same packet can be used for the next read.
        if ((rc = av_interleaved_write_frame(out.format, packet)) < 0)
            writeError = outPath + ": " + mergerAvText(rc);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The trailer completes the MP4 index, without which the file cannot be played, so failing
    // here counts as a failed merge.
    if (writeError.empty() && (rc = av_write_trailer(out.format)) < 0)
        writeError = outPath + ": " + mergerAvText(rc);
    if (!writeError.empty())
        return abandon(writeError);
    // `out` is closed by its destructor on the way out, so the file handle is released by the time
    // the caller has the result.
    return result;
}

}  // namespace media
