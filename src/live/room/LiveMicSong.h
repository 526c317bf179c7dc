#pragma once
// The song a mic turn names ("openmic" cdata): the server passes on text the singer's own queue
// entry carried, so it is never trusted as a path. A device-library song ("ipod…" or a file URL)
// is used only when it names an existing regular file inside the music folder; anything else is
// looked up among this user's downloaded songs by id, or gives no song.

#include <QString>

#include <memory>

class Song;

class LiveMicSong {
public:
    LiveMicSong() = delete;
    static std::shared_ptr<Song> fromOpenMic(const QString &cdata);
    // The canonical path of a file URL (or "ipod" URL) inside the music folder, else empty.
    static QString musicFileFor(const QString &cdata);
    // The song's length in milliseconds: its stated time when it has one, else the length of its
    // accompaniment file on this device (a downloaded song states none); 0 when neither says.
    static double lengthMs(Song &song);
};
