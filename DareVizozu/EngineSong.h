#pragma once
// What the engine reads of a song: where its audio is (a file, a device-library item or
// silence) and how long a device-library item lasts. Hosts make one from their `Song`; the
// engine makes copies for the mix it produces (a fresh unique hash per copy).

#include <memory>
#include <string>

class EngineSong {
public:
    EngineSong() = default;
    explicit EngineSong(std::string fileURL) : fileURL(std::move(fileURL)) {}

    std::string fileURL;       // local file path
    std::string ipodSongURL;   // device-library item (read through the media reader), empty for files
    std::string type;          // file extension; "silence" for a silent song
    float quietTime = 0;       // seconds of a silent song
    std::string timeInfo;      // device-library length in milliseconds, as text
    std::string uid;
    std::string hash;

    bool isSilence() const { return type == "silence"; }
    // A new song for the same accompaniment with a fresh unique hash and uid "<uid>/<hash>".
    std::shared_ptr<EngineSong> copy() const;
};
