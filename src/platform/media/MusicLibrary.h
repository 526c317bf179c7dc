#pragma once
// The device's music library on this platform: the audio files under the user's music folder
// (the XDG music directory, or SV_MUSIC_DIR). A query walks the folder on a thread of its own,
// reads each file's title, artist and duration with FFmpeg, keeps only files that hold a
// decodable audio stream, and hands the items to the main thread in batches: the first item as
// soon as it is read, then batches as they fill, then the end.
//
// Symbolic links are followed, but every folder and file is visited at most once by its real
// path, so link cycles end and a file reached through several links is listed once. Files that
// cannot be opened or read are skipped. Destroying the query stops the walk; no batch follows.

#include "MusicLibraryItem.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace media {

class MusicLibrary : public QObject {
public:
    // `items` is the batch read since the last call; `finished` is true on the last call.
    using Batch = std::function<void(std::vector<MusicLibraryItem> items, bool finished)>;

    explicit MusicLibrary(QObject *parent = nullptr);
    ~MusicLibrary() override;

    // SV_MUSIC_DIR when set, else the desktop's music folder (XDG_MUSIC_DIR), else ~/Music.
    static QString musicDirectory();

    // Starts a walk of `root` (a running walk is stopped first). Batches arrive on the main
    // thread while this object lives.
    void query(const QString &root, Batch batch);
    void cancel();
    bool isRunning() const;

    // One file read on the caller's thread: empty when it holds no decodable audio.
    static bool readItem(const std::string &path, MusicLibraryItem *item);
    // The whole walk on the caller's thread (each item also handed to `each`, when given).
    static std::vector<MusicLibraryItem> scan(const QString &root,
                                              const std::function<void(const MusicLibraryItem &)> &each = {},
                                              const std::atomic<bool> *stop = nullptr);

private:
    struct Run;
    std::shared_ptr<Run> run_;
    std::thread thread_;
};

}  // namespace media
