#pragma once
// media::MovieMerger: joins the picture of a video-only movie with the sound of an audio file
// into one MPEG-4 file without re-encoding (the H.264 and AAC packets are copied as they are).
// Both streams start at 0 in the output, and the output is cut at `seconds` (packets that
// start at or after it are left out). An existing output file is replaced; on failure no
// output file is left.

#include <string>

namespace media {

class MovieMerger {
public:
    enum Status { Ok = 0, MovieUnreadable = -1, MovieEmpty = -2, SoundUnreadable = -3, WriteFailed = -4 };

    struct Result {
        int status = Ok;
        std::string error;
        double movieSeconds = 0;   // the movie's length as read (0 for an empty movie)
        bool ok() const { return status == Ok; }
    };

    // Length in seconds of a media file's longest stream, 0 when it has none or cannot be read.
    static double durationOf(const std::string &path);
    static Result merge(const std::string &moviePath, const std::string &soundPath, const std::string &outPath,
                        double seconds);
};

}  // namespace media
