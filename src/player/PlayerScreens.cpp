#include "PlayerScreens.h"

#include "FileDownloadManager.h"
#include "FileDownloadManagerAdapter.h"
#include "ImagePreload.h"
#include "KPlayer.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayPost.h"
#include "PlayListViewController.h"
#include "PostPlayback.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "WeiboDetailViewControllerV3.h"

void PlayerScreens::registerAll() {
    ScreenFactory::registerScreen<WeiboDetailViewControllerV3>();
    ScreenFactory::registerScreen<PlayListViewController>();
    ScreenFactory::playListCount = [](const QString &name) { return PlayList::getList(name)->count(); };
    ScreenFactory::removeAllPlayListItems = [](const QString &name) { PlayList::getList(name)->removeAllItem(); };
    // Every list that plays a post goes through the one play helper.
    PostPlayback::queueBelowCurrent = [](std::shared_ptr<WeiBo> post) { PlayPost::play(nullptr, std::move(post)); };
    ScreenFactory::playWeibo = &PlayPost::play;
    ScreenFactory::removeAllDownloads = [] { FileDownloadManager::sharedManager()->removeAll(); };
    // The rows, the accompaniment page and the chorus invitations share the play list's downloader.
    ScreenFactory::itemDownloads = [] { return static_cast<ItemDownloads *>(&FileDownloadManagerAdapter::shared()); };
    ScreenFactory::downloadedFileForSong = [](const QString &uid) {
        auto song = std::make_shared<Song>();
        song->setUid(uid);
        return FileDownloadManager::sharedManager()->urlForItem(PlayItems::fromSong(song)).toLocalFile();
    };
    // The post detail under the player page draws three full-screen backgrounds (its list's, and
    // its pull header's and more footer's); decoding them at the first tap on a work held that
    // tap's first frame for tens of milliseconds. They are read on a worker from the start.
    ui::preloadImages({QStringLiteral("default_bg"), QStringLiteral("weibo_new_background"),
                       QStringLiteral("pyxPullRefreshBackground")});
}

void PlayerScreens::remoteCommand(int command) {
    KPlayer *player = KPlayer::defaultPlayer();
    switch (command) {
    case 0: player->pause(); break;
    case 1: player->nextTrack(); break;
    case 2: player->prevTrack(); break;
    default: break;
    }
}
