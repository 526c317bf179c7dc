/*
 * Translates between interleaved 16-bit samples and the little-endian bytes of a RIFF file,
 * whatever the host's byte order. Reading walks the chunks until the sample data and sets the
 * outputs only on success. Writing runs create, append as often as needed, then close: the header
 * first goes out with zero frames, and close rewrites it from the running frame count, so the
 * sizes on disk are right only after close.
 */
#include "WavFile.h"

#include <cstring>

namespace media {

namespace {
void put32(std::uint8_t *p, std::uint32_t v) {
    p[0] = v & 0xff; p[1] = (v >> 8) & 0xff; p[2] = (v >> 16) & 0xff; p[3] = v >> 24;
}
void put16(std::uint8_t *p, std::uint16_t v) {
    p[0] = v & 0xff; p[1] = v >> 8;
}
std::uint32_t get32(const std::uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t get16(const std::uint8_t *p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// The RIFF size counts everything after its own first 8 bytes, hence 36 plus the data. For 100
// stereo frames, data is 400, the RIFF size 436 and the whole file 444 bytes.
void header(std::uint8_t *h, int channels, int rate, std::uint64_t frames) {
    std::uint32_t data = std::uint32_t(frames * channels * 2);
    std::memcpy(h, "RIFF", 4); put32(h + 4, 36 + data); std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16); put16(h + 20, 1); put16(h + 22, std::uint16_t(channels)); put32(h + 24, rate);
    put32(h + 28, rate * channels * 2); put16(h + 32, std::uint16_t(channels * 2)); put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4); put32(h + 40, data);
}
}  // namespace

WavFile::~WavFile() { close(); }

bool WavFile::read(const std::string &path, std::vector<std::int16_t> *samples, int *channels, int *sampleRate) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return false;
    std::size_t pos = 12;
    int ch = 0, rate = 0, bits = 0, fmt = 0;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size = get32(&bytes[pos + 4]);
        const std::uint8_t *body = &bytes[pos + 8];
        std::size_t avail = bytes.size() - pos - 8;
        if (!std::memcmp(&bytes[pos], "fmt ", 4) && size >= 16 && avail >= 16) {
            fmt = get16(body); ch = get16(body + 2); rate = int(get32(body + 4)); bits = get16(body + 14);
            // The extensible format keeps the actual format code in the first two bytes of its
            // sub-format field, at offset 24.
            if (fmt == 0xFFFE && size >= 26 && avail >= 26) fmt = get16(body + 24);
        } else if (!std::memcmp(&bytes[pos], "data", 4)) {
            // A data chunk ahead of any fmt chunk also fails here, since fmt is still 0.
            if (fmt != 1 || bits != 16 || ch < 1 || rate < 1) return false;
            // A chunk claiming more bytes than the file holds is cut to what is there.
            std::size_t len = size > avail ? avail : size;
            // Keeps whole frames only: 11 bytes of stereo give 5 samples, of which 4 are kept.
            std::size_t count = len / 2 / ch * ch;
            samples->resize(count);
            for (std::size_t i = 0; i < count; ++i) (*samples)[i] = std::int16_t(get16(body + 2 * i));
            *channels = ch;
            *sampleRate = rate;
            return true;
        }
        // Chunks are padded to even length and the size omits the pad byte: size 5 advances 14.
        pos += 8 + size + (size & 1);
    }
    return false;
}

bool WavFile::write(const std::string &path, const std::int16_t *samples, std::size_t frames, int channels,
                    int sampleRate) {
    WavFile w;
    return w.create(path, channels, sampleRate) && w.append(samples, frames) && w.close();
}

bool WavFile::create(const std::string &path, int channels, int sampleRate) {
    // Reusing the object first completes the header of the file still open.
    close();
    if (channels < 1 || sampleRate < 1) return false;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    channels_ = channels;
    rate_ = sampleRate;
    frames_ = 0;
    std::uint8_t h[44];
    header(h, channels, sampleRate, 0);
    return std::fwrite(h, 1, 44, file_) == 44;
}

bool WavFile::append(const std::int16_t *samples, std::size_t frames) {
    if (!file_) return false;
    if (frames == 0) return true;
    std::vector<std::uint8_t> out(frames * channels_ * 2);
    for (std::size_t i = 0; i < frames * channels_; ++i) put16(&out[2 * i], std::uint16_t(samples[i]));
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size()) return false;
    // Counted only after a full write, so a failed append adds nothing to the sizes close writes.
    frames_ += frames;
    return true;
}

bool WavFile::close() {
    if (!file_) return true;
    std::uint8_t h[44];
    header(h, channels_, rate_, frames_);
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, file_) == 44;
    // fclose stands first in the expression so that the file is closed even when the header
    // rewrite failed; its result also reports buffered data that could not be flushed.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

}  // namespace media
