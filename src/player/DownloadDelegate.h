#pragma once
// The listener of one item download. Every call arrives on the main thread.

class FileDownloadManager;
#include "PlayItemDelegate.h"

class DownloadDelegate {
public:
    virtual ~DownloadDelegate() = default;
    // Bytes of the file received so far (a resumed part included) over its whole length.
    virtual void progressChanged(FileDownloadManager *, const PlayItem &, float /*progress*/) {}
    // The file is complete and verified, or a local copy existed already.
    virtual void downloadFinished(FileDownloadManager *, const PlayItem &) {}
    // The transfer failed, was paused, or the file failed verification.
    virtual void downloadError(FileDownloadManager *, const PlayItem &) {}
};
