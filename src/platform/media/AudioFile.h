#pragma once
// Audio files on FFmpeg. Reading: any container and codec FFmpeg knows (MP3, M4A/AAC, WAV,
// CAF...), delivered in a client format (8.24 or float, non-interleaved, 1 or 2 channels, or
// 16-bit interleaved) at the client rate. Lengths are exact in frames and seeks are exact to
// the sample: opening decodes the file once and keeps, for every packet, the frame at which its
// output begins, because MP3 containers only estimate both (voice and accompaniment alignment
// depends on it). Seek and tell count frames at the file's own rate.
//
// Writing: CAF with IMA4 ADPCM and MPEG-4 with AAC (FFmpeg's own encoder), and 16-bit WAV;
// the client format is converted to the file's rate and encoding. An existing file is replaced.
// close() finishes a written file; the destructor closes too.

#include "AudioTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace media {

class AudioFile {
public:
    enum FileType { kFileCAF, kFileMPEG4, kFileWAVE };

    ~AudioFile();
    AudioFile(const AudioFile &) = delete;
    AudioFile &operator=(const AudioFile &) = delete;

    static int openURL(const std::string &path, std::unique_ptr<AudioFile> *out);
    // fileFormat: rate, format code (kFormatIMA4, kFormatAAC, kFormatLinearPCM for WAV) and
    // channels; the rest is completed from the codec.
    static int createWithURL(const std::string &path, FileType type, const AudioStreamFormat &fileFormat,
                             std::unique_ptr<AudioFile> *out);

    bool isWritable() const;
    AudioStreamFormat fileDataFormat() const;
    AudioStreamFormat clientDataFormat() const;
    int setClientDataFormat(const AudioStreamFormat &format);
    std::int64_t fileLengthFrames() const;   // reading: exact; writing: frames written so far

    // Reads up to *ioFrames client frames; *ioFrames becomes the number read (0 at the end).
    int read(std::uint32_t *ioFrames, AudioBufferList *io);
    int seek(std::int64_t fileFrame);
    std::int64_t tell() const;
    int write(std::uint32_t frames, const AudioBufferList *io);
    int close();

    struct Reader;
    struct Writer;

private:
    AudioFile();
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<Writer> writer_;
};

}  // namespace media
