#pragma once
// The app's Song seen by the engine, and back: engineSong() gives what the engine reads of an
// accompaniment (its local file, its device-library item, silence with its length, the length
// text of a device-library item, the ids); productSong() gives the app's Song of a mix the
// engine made, as a copy of the accompaniment with the mix's hash, uid and file.

#include <memory>

class EngineSong;
class Song;

class HostSong {
public:
    HostSong() = delete;

    // Null without a song. A local file comes from fileURL, or from songURL() when that is the
    // downloaded copy; a remote address is never handed to the engine (it reads local files).
    static std::shared_ptr<EngineSong> engineSong(Song *song);
    // Null without an accompaniment or a mix.
    static std::shared_ptr<Song> productSong(const Song *accompaniment, const EngineSong *mix);
};
