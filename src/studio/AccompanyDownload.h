#pragma once
// AccompanyDownload: the download step shared by the song rows, the accompaniment page and the
// chorus invitations: resume a paused transfer, or list the song, fetch its lyrics and tell the
// app of the new download; then start the transfer with the caller as listener and ask the
// song's expected size, pausing the transfer when it cannot be known.

#include <QString>

#include <functional>
#include <memory>

class ItemDownloadListener;
class KSimpleProgressView;
class QObject;
class Song;

class AccompanyDownload {
public:
    AccompanyDownload() = delete;

    enum class Kind { Resumed, Started };
    // `poster` is the object "notif_new_download" is posted with. `sizeUnknown` runs (on the
    // main thread, only while `owner` lives) after the transfer was paused because the expected
    // size could not be obtained.
    static Kind start(const std::shared_ptr<Song> &song, QObject *owner, ItemDownloadListener *listener,
                      const void *poster, std::function<void()> sizeUnknown);
    // The text of the progress label for a fraction ("下载中42%").
    static QString progressText(float progress);
    // The download and upload bars' colours: done part RGB (193, 127, 191), rest (209, 188, 209).
    static void colourProgress(KSimpleProgressView *bar);
};
