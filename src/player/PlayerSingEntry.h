#pragma once
// PlayerSingEntry: the player page's sing entry: the record of the accompaniment (or of the chorus
// invitation's recording) behind the current item, its download with the sing button's caption, and
// the sheet that opens the recording screen once it is here.
// Part of PlayerViewController, which owns it and whose state it works on.

#include "PlayItemDelegate.h"

class FileDownloadManager;
class PlayerViewController;
namespace ui {
class ActionSheet;
}

class PlayerSingEntry {
public:
    explicit PlayerSingEntry(PlayerViewController &page) : page_(page) {}
    PlayerSingEntry(const PlayerSingEntry &) = delete;
    PlayerSingEntry &operator=(const PlayerSingEntry &) = delete;

    void getBanzouDetail();
    void linkDownloader();
    void wantToSing();
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex);
    void progressChanged(FileDownloadManager *, const PlayItem &, float progress);
    void downloadFinished(FileDownloadManager *, const PlayItem &);
    void downloadError(FileDownloadManager *, const PlayItem &);

private:
    PlayerViewController &page_;
};
