#pragma once
// A music folder made at test time: three real audio files made by ffmpeg (MP3, M4A, FLAC, with
// tags), and the things a real folder holds that must not be listed or must not hang the walk.

#include <QString>
#include <QTemporaryDir>

namespace sv::test {

class MusicFolderFixture {
public:
    // `tricky`: also a renamed text file, an empty file, a FIFO, a hidden file, a link cycle, two
    // links to one outside folder, a broken tag and a name that is not UTF-8.
    explicit MusicFolderFixture(bool tricky = true);
    QString root() const { return dir_.path() + "/Music"; }
    QString outside() const { return dir_.path() + "/outside"; }
    // An audio file made by ffmpeg: `seconds` of a tone, with the given tags.
    static bool makeAudio(const QString &path, double seconds, const QString &title, const QString &artist);

private:
    QTemporaryDir dir_;
};

}  // namespace sv::test
