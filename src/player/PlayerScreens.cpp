#include "PlayerScreens.h"

#include "DeviceIdentity.h"
#include "Dispatch.h"
#include "FileDownloadManager.h"
#include "FileDownloadManagerAdapter.h"
#include "Font.h"
#include "ImagePreload.h"
#include "KPlayer.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerPictures.h"
#include "PlayPost.h"
#include "PlayListViewController.h"
#include "PostPlayback.h"
#include "ScreenFactory.h"
#include "SecretStore.h"
#include "Song.h"
#include "TextView.h"
#include "Value.h"
#include "WeiboDetailViewControllerV3.h"

#include <QTextLayout>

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
}

void PlayerScreens::warmUp() {
    // Every picture the player page and the post detail under it name when they open. Decoding
    // them at the first tap on a work (three full-screen backgrounds among them) held that tap's
    // first frame for tens of milliseconds; they are read on the preload worker instead, and a
    // tap that comes first takes each the moment it has been read. The backgrounds are also
    // stretched to their views there: smoothing a whole screen of pixels was the largest part of
    // the first frame left.
    ui::preloadImages(PlayerPictures::names());
    for (const PlayerPictures::Background &background : PlayerPictures::backgrounds())
        ui::preloadScaled(background.name, {background.pixels});
    // The shared player builds its playback chain when first asked for; the first open asked.
    KPlayer::defaultPlayer();
    // Fonts are found and loaded for this thread at their first text; the page's labels use the
    // system font at these sizes, in Chinese and Latin.
    for (double size : {11.0, 12.0, 13.0, 14.0, 15.0, 16.0})
        for (const ui::Font &font : {ui::Font::systemFontOfSize(size), ui::Font::boldSystemFontOfSize(size)}) {
            QTextLayout layout(QStringLiteral("歌手 Singer 0123456789"), font.qfont());
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
        }
    // The JSON reader keeps its parser per thread, made at its first text: the page reads stored
    // JSON on this thread as it opens.
    fnd::Value::fromJson(QByteArrayLiteral("{}"));
    // The reply box's editor: the first text editor made sets up the editing machinery.
    delete new ui::TextView(QRectF(0, 0, 200, 30));
    // The device's identifier (the comment list's requests carry it) and the stored sharing
    // tokens the page's share hub reads are both kept once read, behind their own locks: they
    // are read on a thread of ours instead of at the tap. The queue outlives the app's run and
    // holds nothing of the caller.
    static fnd::SerialQueue reader(QStringLiteral("player warm-up"));
    reader.async([] {
        DeviceIdentity::uniqueDeviceIdentifier();
        SecretStore::value(QString());
    });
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
