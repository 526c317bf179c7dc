#pragma once
// media::MovieFrameReader: pictures of a movie by time, for showing a finished take muted in
// step with the sound and for taking a cover picture. frameAt() gives the frame shown at a time
// (the last frame that starts at or before it), as packed RGB; reading forward from the last
// answer decodes on, anything else seeks to the key frame before.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

class MovieFrameReader {
public:
    MovieFrameReader();
    ~MovieFrameReader();
    MovieFrameReader(const MovieFrameReader &) = delete;
    MovieFrameReader &operator=(const MovieFrameReader &) = delete;

    bool open(const std::string &path);
    bool isOpen() const;
    int width() const;
    int height() const;
    double duration() const;   // seconds, 0 for an empty movie
    // The frame at `seconds` (clamped to the movie) into `rgb` (width * 3 a row); false when the
    // movie has none.
    bool frameAt(double seconds, std::vector<std::uint8_t> *rgb);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace media
