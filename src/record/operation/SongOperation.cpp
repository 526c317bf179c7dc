/*
 * Opens the recording screen for a song in audio or video mode. The solo calls pass the song
 * itself to open, the chorus calls first make a flagged copy, and handOver turns either into the
 * record given to pushRecordRoom.
 */
#include "SongOperation.h"

#include "AppLog.h"
#include "KBaseViewController.h"
#include "SongFileDownloads.h"
#include "ScreenFactory.h"
#include "Song.h"

namespace {
// The song as the recording screen receives it: its record, with the local accompaniment file.
fnd::Value handOver(Song &song) {
    fnd::Value v = song.toDict();
    QString file = ScreenFactory::itemDownloads()->localFile(song);
    // A downloaded file wins; the song's own path is the fallback, and with neither no file key is
    // set here.
    if (file.isEmpty())
        file = song.filePath();
    if (!file.isEmpty()) {
        v.set("fileURL", file);
        v.set("fileurl", file);
    }
    v.set("bzid", song.bzid());
    if (!song.fcid().isEmpty())
        v.set("fcid", song.fcid());
    return v;
}

void open(KBaseViewController *opener, Song *song, bool video) {
    if (!opener || !song)
        return;
    opener->pushRecordRoom(handOver(*song), video);
}
}  // namespace

std::shared_ptr<Song> SongOperation::copySongWithInvite(Song *song, bool isInvite) {
    if (!song)
        return nullptr;
    auto copy = song->copy();
    copy->setUid(song->uid());
    copy->setIsInvite(isInvite);
    return copy;
}

void SongOperation::singSongAlone(KBaseViewController *opener, Song *song) { open(opener, song, false); }

void SongOperation::singVideoSongAlone(KBaseViewController *opener, Song *song) {
    appLog(QStringLiteral("singVideoSongAlone"));
    open(opener, song, true);
}

void SongOperation::singSongInvite(KBaseViewController *opener, Song *song) {
    // For a null song the copy is null and open does nothing. The copy is held here until open
    // returns; the screen is given a record built from it, not the pointer.
    auto copy = copySongWithInvite(song, true);
    open(opener, copy.get(), false);
}

void SongOperation::singSongCombine(KBaseViewController *opener, Song *song) {
    auto copy = copySongWithInvite(song, false);
    open(opener, copy.get(), false);
}

void SongOperation::singVideoSongCombine(KBaseViewController *opener, Song *song) {
    appLog(QStringLiteral("singVideoSongChorus"));
    auto copy = copySongWithInvite(song, false);
    open(opener, copy.get(), true);
}
