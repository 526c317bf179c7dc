/*
 * Fills a temporary directory with short ffmpeg tones, then adds awkward entries through plain
 * writes and POSIX calls. Order matters: folders come before the files in them, and the oddly
 * named file at the end is a copy of a.mp3 made at the start.
 */
#include "MusicFolderFixture.h"

#include "RunProgram.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace sv::test {

// No format is given, so ffmpeg picks container and codec from the extension of `path`; -y
// overwrites an existing file instead of asking.
bool MusicFolderFixture::makeAudio(const QString &path, double seconds, const QString &title, const QString &artist) {
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds), "-ac", "2"};
    // Null, not empty, means no tag: an empty but non-null string would still pass "title=" to
    // ffmpeg.
    if (!title.isNull())
        args << "-metadata" << "title=" + title;
    if (!artist.isNull())
        args << "-metadata" << "artist=" + artist;
    args << path;
    return runProgram("ffmpeg", args) == 0;
}

MusicFolderFixture::MusicFolderFixture(bool tricky) {
    // Creates Music along with Album, since ffmpeg does not create missing folders.
    QDir(dir_.path()).mkpath("Music/Album");
    const QString m = root();
    makeAudio(m + "/a.mp3", 2, QStringLiteral("月亮代表我的心"), QStringLiteral("邓丽君"));
    makeAudio(m + "/Album/b.m4a", 3, QStringLiteral("Yesterday"), QStringLiteral("The Beatles"));
    makeAudio(m + "/c.flac", 1, QString(), QString());   // no tags: named after the file
    if (!tricky)
        return;
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    write(m + "/notes.mp3", "this is only text that pretends to be a song\n");
    write(m + "/empty.m4a", QByteArray());
    write(m + "/.hidden.mp3", QByteArray(4, 'x'));
    ::mkfifo(QFile::encodeName(m + "/pipe.mp3").constData(), 0600);   // opening it would block
    // A cycle (a folder linking to its parent) and a folder outside linked twice.
    ::symlink("..", QFile::encodeName(m + "/Album/up").constData());
    // A sibling of Music, so a walk from root() reaches it only through the two links.
    QDir(dir_.path()).mkpath("outside");
    makeAudio(outside() + "/d.mp3", 1, QStringLiteral("Outside"), QStringLiteral("Someone"));
    ::symlink(QFile::encodeName(outside()).constData(), QFile::encodeName(m + "/link1").constData());
    ::symlink(QFile::encodeName(outside()).constData(), QFile::encodeName(m + "/link2").constData());
    ::symlink("nowhere.mp3", QFile::encodeName(m + "/dangling.mp3").constData());
    // Control characters in a tag, and a Latin-1 file name (not valid UTF-8).
    makeAudio(m + "/e.mp3", 1, QStringLiteral("Bad\x01\x02Tag\nName"), QStringLiteral("Art\tist"));
    const QByteArray latin1 = QFile::encodeName(m) + "/caf\xe9.mp3";
    // The copy gets a plain name first because a QString cannot carry the lone 0xE9 byte; rename()
    // takes the raw bytes.
    QFile::copy(m + "/a.mp3", m + "/tmp.mp3");
    ::rename(QFile::encodeName(m + "/tmp.mp3").constData(), latin1.constData());
}

}  // namespace sv::test
