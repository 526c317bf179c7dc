/*
 * Runs ffmpeg and ffprobe for the media tests and lays out two-channel sample buffers. The probe
 * and decode helpers hand an argument list to run and turn the captured standard output into
 * trimmed text or a frame count.
 */
#include "MediaTestTools.h"

#include "RunProgram.h"

namespace mt {

int run(const QString &program, const QStringList &args, QByteArray *out) {
    return sv::test::runProgram(program, args, out);
}

bool ffmpeg(const QStringList &args) {
    return run("ffmpeg", QStringList{"-y", "-hide_banner", "-loglevel", "error"} + args) == 0;
}

QString probeStream(const QString &path, const QString &field) {
    QByteArray out;
    run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + field, "-of",
                    "default=noprint_wrappers=1:nokey=1", path},
        &out);
    return QString::fromUtf8(out).trimmed();
}

QString probeFormat(const QString &path, const QString &field) {
    QByteArray out;
    run("ffprobe", {"-v", "error", "-show_entries", "format=" + field, "-of", "default=noprint_wrappers=1:nokey=1", path},
        &out);
    return QString::fromUtf8(out).trimmed();
}

std::int64_t ffmpegDecodedFrames(const QString &path) {
    QByteArray out;
    if (run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", path, "-f", "s16le", "-ac", "2", "-"}, &out) != 0)
        return -1;
    // Stereo s16le takes 2 channels of 2 bytes, so 4 bytes make a frame: 176400 bytes give 44100
    // frames.
    return out.size() / 4;
}

// The list holds raw pointers into left and right, so resizing either vector would leave it
// dangling.
StereoBuffer::StereoBuffer(std::uint32_t frames) : left(frames), right(frames) {
    list.numberBuffers = 2;
    list.buffers[0].data = left.data();
    list.buffers[1].data = right.data();
    resetSizes();
}

void StereoBuffer::resetSizes() {
    list.buffers[0].dataByteSize = std::uint32_t(left.size() * 4);
    list.buffers[1].dataByteSize = std::uint32_t(right.size() * 4);
    list.buffers[0].numberChannels = list.buffers[1].numberChannels = 1;
}

}  // namespace mt
