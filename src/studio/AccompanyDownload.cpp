/*
 * Starts or resumes a song's transfer, then lets the answer about its size decide whether the
 * transfer may go on. It also supplies the progress text and bar colours.
 */
#include "AccompanyDownload.h"

#include "ImageView.h"
#include "ItemDownloads.h"
#include "KSimpleProgressView.h"
#include "NotificationCenter.h"
#include "ScreenFactory.h"
#include "Song.h"
#include "SongQueue.h"

#include <QPointer>
#include <QString>

// The fraction is cut, not rounded: 0.429 gives 42. Only %1 is replaced, so the last percent sign
// stays in the text.
QString AccompanyDownload::progressText(float progress) {
    return QStringLiteral("下载中%1%").arg(int(progress * 100));
}

AccompanyDownload::Kind AccompanyDownload::start(const std::shared_ptr<Song> &song, QObject *owner,
                                                 ItemDownloadListener *listener, const void *poster,
                                                 std::function<void()> sizeUnknown) {
    ItemDownloads *downloads = ScreenFactory::itemDownloads();
    Kind kind;
    // A paused song skips the listing, the lyrics and the notification, which belong to a new
    // download.
    if (downloads->isPaused(*song)) {
        SongQueue::shared().setSong(SongQueue::DownloadList, song.get());
        kind = Kind::Resumed;
    } else {
        SongQueue::shared().addDownloadSong(song);
        song->downloadLrcx();
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), poster);
        kind = Kind::Started;
    }
    downloads->download(*song, owner, listener);
    // Weak references keep the pending answer from prolonging the life of the owner or the song.
    // If the song is gone nothing is paused; if only the owner is gone the pause still happens,
    // without the callback.
    QPointer<QObject> weakOwner(owner);
    std::weak_ptr<Song> weakSong = song;
    // The answer's flag is not what tells: a song whose size is still unknown afterwards could
    // not be checked, so its transfer waits.
    song->getVerifyCode([weakOwner, weakSong, sizeUnknown](Song *, bool) {
        auto s = weakSong.lock();
        if (!s || s->size() > 0)
            return;
        ScreenFactory::itemDownloads()->pause(*s);
        if (weakOwner && sizeUnknown)
            sizeUnknown();
    });
    return kind;
}

void AccompanyDownload::colourProgress(KSimpleProgressView *bar) {
    // A 4 by 4 image of one colour is enough, since it has no detail to lose when stretched.
    auto solid = [](const QColor &c) {
        QImage img(4, 4, QImage::Format_ARGB32_Premultiplied);
        img.fill(c);
        return ui::Image(img);
    };
    bar->leftImageView()->setImage(solid(QColor(193, 127, 191)));
    bar->rightImageView()->setImage(solid(QColor(209, 188, 209)));
}
