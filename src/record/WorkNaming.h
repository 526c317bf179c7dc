#pragma once
// Turns the engine's mix into a work the rest of the app can list, upload and post: the final
// file name (the mix's unique hash with "mp4", in the product folder), the work's uid, its time
// text "sung/whole" and its cover picture (the work file's name with "jpg" added), then puts it
// at the head of the session's upload queue (once per uid).
//
// A mix that is missing, empty or cannot be decoded is never queued, and neither is a mix still
// under its temporary name: when the move to the final name fails (a full disk), the work keeps
// its old file, nothing is queued and the caller shows failureText().

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class Session;
class Song;

class WorkNaming {
public:
    WorkNaming() = delete;

    enum Result {
        kNamed = 0,          // named and queued
        kCoverFailed = 1,    // named and queued, but the cover picture could not be written
        kNoMix = 2,          // no work or no file
        kBadMix = 3,         // the file is empty or not decodable audio
        kMoveFailed = 4,     // the final name could not be given; not queued
    };

    struct Input {
        bool isVideo = false;
        QString mixerUid;          // the mix's uid remembered when the take finished
        double wholeSeconds = 0;   // the accompaniment's length (the engine's duration)
        QImage cover;              // null: no cover file
    };

    // The work file's name for a work ("<hash>.mp4") and the cover's ("<hash>.mp4.jpg").
    static QString workFileName(const Song &work);
    static QString coverFileName(const Song &work);
    // The length of an audio file in seconds; 0 when it cannot be read.
    static double audioLength(const QString &path);

    static int renameSong(const std::shared_ptr<Song> &work, const Input &input, Session *session);
    // A take thrown away (放弃, or left mid-take) takes its files with it: removes those of `files`
    // that are there, once nothing writes them any more, and logs any it cannot.
    static void discardTake(const QStringList &files);
    // The toast for a result that stops the hand-over; empty for kNamed.
    static QString failureText(int result);
};
