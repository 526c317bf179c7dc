#include "PlayerScreens.h"

#include "DeviceIdentity.h"
#include "Dispatch.h"
#include "FileDownloadManager.h"
#include "FileDownloadManagerAdapter.h"
#include "HttpClient.h"
#include "Font.h"
#include "ImagePreload.h"
#include "KPlayer.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "PlayerPictures.h"
#include "PlayPost.h"
#include "PlayListViewController.h"
#include "PostPlayback.h"
#include "Screen.h"
#include "ScreenFactory.h"
#include "SecretStore.h"
#include "Song.h"
#include "TextView.h"
#include "Value.h"
#include "WeiboDetailViewControllerV3.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <vector>

namespace {

// Lays out and draws the player's common text once in the index-th of its fonts, at the window's
// scale, then asks for the next font on the next turn of the event loop.
void warmFont(size_t index) {
    static const QString kText = [] {
        QString text = QStringLiteral("正在播放歌手评论：转发：收听收藏分享我要唱去合唱发表评论发送关注相册刷新级张这首歌合唱过次");
        for (char16_t c = 0x20; c < 0x7f; ++c)
            text += QChar(c);
        return text;
    }();
    static const std::vector<ui::Font> kFonts = [] {
        std::vector<ui::Font> fonts;
        for (double size : {11.0, 12.0, 13.0, 14.0, 15.0, 16.0}) {
            fonts.push_back(ui::Font::systemFontOfSize(size));
            fonts.push_back(ui::Font::boldSystemFontOfSize(size));
        }
        return fonts;
    }();
    if (index >= kFonts.size())
        return;
    QImage scratch(8, 8, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&scratch);
    painter.scale(ui::Screen::mainScreen().scale(), ui::Screen::mainScreen().scale());
    QTextLayout layout(kText, kFonts[index].qfont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    layout.draw(&painter, QPointF(0, 0));
    painter.end();
    fnd::mainAsync([index] { warmFont(index + 1); });
}

}  // namespace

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
        auto song = RequestObj::makeShared<Song>();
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
    // The shared player builds its playback chain when first made; the first open made it. Made
    // here without starting the play list: the work that played last must not play at the launch
    // (to its end, unheard), but when the user opens it.
    KPlayer::prepare();
    // The main thread's network client is made at its first request: a page that opens before
    // anything else has asked the server would make it on its tap.
    HttpClient::networkManager();
    // Fonts are found and loaded for this thread at their first text, and each glyph is measured
    // and drawn at its first use: the page's labels use the system font at these sizes, with the
    // Latin letters, digits and signs and the Chinese of the page's first frame (its title, tabs,
    // counts and buttons; a post's own text brings its own). Qt keeps font engines and their
    // glyphs per thread, so only text laid out and drawn on this thread readies this thread's
    // frames (a worker's would ready the worker's own). One font is warmed per turn of the event
    // loop, so the window answers between them instead of waiting for all of them.
    warmFont(0);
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
