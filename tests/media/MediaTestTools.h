#pragma once
// Shared helpers of the media tests: running ffmpeg/ffprobe, buffers in the client format.

#include "AudioTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace mt {

// Runs a program; answers its exit code (-1 when it could not run) and its standard output.
int run(const QString &program, const QStringList &args, QByteArray *out = nullptr);
// ffmpeg -y -hide_banner -loglevel error <args>; true on success.
bool ffmpeg(const QStringList &args);
// One ffprobe field of the first audio stream ("codec_name", "sample_rate", "channels") or of
// the format ("format_name", "duration").
QString probeStream(const QString &path, const QString &field);
QString probeFormat(const QString &path, const QString &field);
// Frames ffmpeg itself decodes from the file (its own count, the reference for lengths).
std::int64_t ffmpegDecodedFrames(const QString &path);

// Two channels of 8.24 samples with a buffer list over them.
struct StereoBuffer {
    explicit StereoBuffer(std::uint32_t frames);
    std::vector<std::int32_t> left, right;
    media::AudioBufferList list;
    void resetSizes();
};

}  // namespace mt
