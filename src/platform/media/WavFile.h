#pragma once
// Minimal RIFF/WAVE 16-bit PCM reader and writer for the file-backed sound device and for
// tests. Reading loads the whole file; writing streams and patches the header at close.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace media {

class WavFile {
public:
    WavFile() = default;
    ~WavFile();
    WavFile(const WavFile &) = delete;
    WavFile &operator=(const WavFile &) = delete;

    // Reads a 16-bit PCM WAV; samples interleaved. False on a missing or malformed file.
    static bool read(const std::string &path, std::vector<std::int16_t> *samples, int *channels, int *sampleRate);
    // One-shot write.
    static bool write(const std::string &path, const std::int16_t *samples, std::size_t frames, int channels,
                      int sampleRate);

    bool create(const std::string &path, int channels, int sampleRate);
    bool append(const std::int16_t *samples, std::size_t frames);
    bool close();
    bool isOpen() const { return file_ != nullptr; }
    std::uint64_t framesWritten() const { return frames_; }

private:
    std::FILE *file_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace media
