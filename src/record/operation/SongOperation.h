#pragma once
// SongOperation: turns the singer's choice of how to sing an accompaniment into the opening of
// the recording screen, through the opener's pushRecordRoom. A chorus is sung in two steps (one
// singer records an invitation, others join it); the song handed over is marked for the mode on
// a copy that keeps the accompaniment's uid, so the caller's song never changes.

#include <memory>

class KBaseViewController;
class Song;

class SongOperation {
public:
    SongOperation() = delete;

    static void singSongAlone(KBaseViewController *opener, Song *song);
    static void singVideoSongAlone(KBaseViewController *opener, Song *song);
    // Records an invitation (audio only: a video chorus can only be joined).
    static void singSongInvite(KBaseViewController *opener, Song *song);
    static void singSongCombine(KBaseViewController *opener, Song *song);
    static void singVideoSongCombine(KBaseViewController *opener, Song *song);

    // A new copy (new hash) with the song's own uid and the given invitation flag.
    static std::shared_ptr<Song> copySongWithInvite(Song *song, bool isInvite);
};
