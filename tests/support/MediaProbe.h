#pragma once
// Media files read back with FFmpeg's command-line tools: what ffprobe reports, the sound decoded
// to samples, and the level of one tone in it.

#include <cstddef>
#include <string>
#include <vector>

namespace sv::test {

struct MediaInfo {
    std::string format, codec;
    int sampleRate = 0, channels = 0;
    int width = 0, height = 0;
    double duration = 0;
};
// The first stream's codec and parameters.
MediaInfo probe(const std::string &path);
// Decoded to 16-bit stereo at `rate`, interleaved, normalised to -1..1.
std::vector<float> decode(const std::string &path, int rate = 44100);
// The amplitude of a frequency in one channel of interleaved stereo (Goertzel over the range).
double toneLevel(const std::vector<float> &interleaved, int channel, double freq, int rate, std::size_t fromFrame,
                 std::size_t frames);

}  // namespace sv::test
