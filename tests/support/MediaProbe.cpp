/*
 * Runs ffprobe and ffmpeg as child processes and turns their standard output into plain values:
 * key=value lines into a MediaInfo, raw samples into floats. A run that prints nothing gives a
 * default MediaInfo or an empty vector. toneLevel() is plain arithmetic on such samples.
 */
#include "MediaProbe.h"

#include "RunProgram.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>

namespace sv::test {

MediaInfo probe(const std::string &path) {
    QByteArray text;
    runProgram("ffprobe", {"-v", "error", "-show_entries", "format=format_name,duration:stream=codec_name,sample_rate,channels,width,height",
                                     "-of", "default=noprint_wrappers=1", QString::fromStdString(path)}, &text);
    MediaInfo info;
    for (const QString &line : QString::fromUtf8(text).split('\n')) {
        const QString key = line.section('=', 0, 0), value = line.section('=', 1);
        if (key == "format_name") info.format = value.toStdString();
        else if (key == "codec_name") info.codec = value.toStdString();
        else if (key == "sample_rate") info.sampleRate = value.toInt();
        else if (key == "channels") info.channels = value.toInt();
        else if (key == "width") info.width = value.toInt();
        else if (key == "height") info.height = value.toInt();
        else if (key == "duration" && value != "N/A") info.duration = value.toDouble();
    }
    return info;
}

std::vector<float> decode(const std::string &path, int rate) {
    QByteArray raw;
    runProgram("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "s16le", "-ac", "2", "-ar",
                                    QString::number(rate), "-"}, &raw);
    // Two bytes make one sample and both channels count, so a second at 44100 gives 88200 floats.
    std::vector<float> out(std::size_t(raw.size()) / 2);
    const auto *s = reinterpret_cast<const std::int16_t *>(raw.constData());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = float(s[i]) / 32768.0f;
    return out;
}

double toneLevel(const std::vector<float> &x, int channel, double freq, int rate, std::size_t from, std::size_t frames) {
    const std::size_t total = x.size() / 2;
    if (from >= total) return 0;
    // A range that runs past the end is cut short, and the level is then averaged over the frames
    // that exist.
    if (from + frames > total) frames = total - from;
    if (frames == 0) return 0;
    const double w = 2 * M_PI * freq / rate;
    double re = 0, im = 0;
    // Correlating with both a cosine and a sine makes the result independent of the tone's phase.
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = x[2 * (from + i) + channel];
        re += v * std::cos(w * double(i));
        im -= v * std::sin(w * double(i));
    }
    // Over whole periods a tone of amplitude 0.5 sums to 250 in 1000 frames, and 2 * 250 / 1000
    // gives 0.5 back.
    return 2.0 * std::sqrt(re * re + im * im) / double(frames);
}

}  // namespace sv::test
