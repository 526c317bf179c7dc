#pragma once
// Reads a folder of accompaniments into song records: every file FFmpeg can decode as audio
// becomes one song, with the lyric file of the same name beside it (".lrcx" first, then ".lrc")
// and a picture of the same name (".jpg", ".png") as its cover. The first subfolder under the
// root names the song's category. Name and singer come from the file's tags ("title",
// "artist"), else from a file name "singer - name", else the name is the file name.
//
// What it cannot read it skips, with one line on the warning sink saying which file and why:
// files that are not audio, lyric files that are broken or in an encoding it cannot turn into
// UTF-8 (the song stays, without lyrics), names that are not UTF-8, folders reached again
// through a link (a loop), folders nested too deep, and everything past kMaxFiles entries.

#include <QString>

#include <functional>
#include <vector>

namespace sv::dev {

class SongImporter {
public:
    struct Song {
        QString path;        // the audio file (absolute)
        QString relative;    // its path below the root
        QString category;    // the first folder below the root; empty for files at the root
        QString name;
        QString singer;
        QString format;      // the file's extension, lower case ("mp3", "m4a", ...)
        qint64 size = 0;     // bytes
        qint64 durationMs = 0;
        qint64 modified = 0; // seconds since the epoch
        QString lyric;       // UTF-8 text of the lyric file; empty when there is none
        bool wordTimed = false;   // the lyric is an ".lrcx"
        QString cover;       // picture file beside the song; empty when there is none
    };
    using Sink = std::function<void(const QString &line)>;

    static constexpr int kMaxFiles = 100000;
    static constexpr int kMaxDepth = 16;
    static constexpr qint64 kMaxLyricBytes = 1024 * 1024;

    // `warn` receives one line per skipped file (may be empty: nothing is said).
    explicit SongImporter(Sink warn = {});

    // The songs under `root`, in path order. A missing or unreadable root gives none (warned).
    std::vector<Song> scan(const QString &root);
    int skipped() const { return skipped_; }

    // Measures one file: true when FFmpeg finds an audio stream with a length and decodes its
    // first frame; `why` tells what failed otherwise. Fills size, length, format and tags.
    bool probe(const QString &path, Song *song, QString *why) const;
    // The lyric text of `bytes` as UTF-8 (UTF-8 with or without a byte-order mark, UTF-16 with
    // one, GB18030), or a null string with `why` set when it is no lyric with time tags.
    static QString lyricText(const QByteArray &bytes, QString *why);

private:
    void skip(const QString &path, const QString &why);

    Sink warn_;
    int skipped_ = 0;
};

}  // namespace sv::dev
