/*
 * Turns the movie players' notifications into actions on the shared player, the desktop's
 * now-playing information and the player screen. enablePlayerObserver registers one hub object for
 * five notification names, and onPlayerEvent sorts the arriving notes by name. A note that reports
 * the playing state leads on to setupScreen, which takes the current item's texts, fetches its
 * picture and posts both together from the download's callback.
 */
#include "KPlayerNotification.h"

#include "ImageManager.h"
#include "KPlayer.h"
#include "MoviePlayer.h"
#include "NotificationCenter.h"
#include "NowPlaying.h"
#include "PlayList.h"
#include "SystemLog.h"

#include <QBuffer>
#include <QObject>

namespace {
bool g_observing = false;

// The owner of the class's registrations and of its picture fetches.
QObject *hub() {
    static QObject *h = new QObject;   // lives until the process ends
    return h;
}

QString orSonvela(const QString &text) { return text.isEmpty() ? QStringLiteral("Sonvela") : text; }
}  // namespace

void KPlayerNotification::enablePlayerObserver(bool enable) {
    auto &nc = fnd::NotificationCenter::defaultCenter();
    // Dropping the old registrations first keeps a second enable from registering the hub twice,
    // which would handle each event twice. The same line does the whole work of disabling.
    nc.removeObserver(hub());
    g_observing = enable;
    if (!enable) return;
    // The now-playing change and the playback finish have no branch in onPlayerEvent, so they are
    // only logged there.
    for (const char *name : {media::MoviePlayer::kDurationAvailableNotification, media::MoviePlayer::kNowPlayingMovieDidChangeNotification,
                             media::MoviePlayer::kLoadStateDidChangeNotification, media::MoviePlayer::kPlaybackDidFinishNotification,
                             media::MoviePlayer::kPlaybackStateDidChangeNotification})
        nc.addObserver(hub(), QString::fromLatin1(name), &KPlayerNotification::onPlayerEvent);
}

bool KPlayerNotification::isObserving() { return g_observing; }

void KPlayerNotification::onPlayerEvent(const fnd::Notification &note) {
    fnd::systemLog(QStringLiteral("onPlayerEvent %1").arg(note.name));
    // The cast is unchecked: whoever posts these names must pass a MoviePlayer or null as the
    // object.
    const auto *sender = static_cast<const media::MoviePlayer *>(note.object);
    if (note.name == QLatin1String(media::MoviePlayer::kDurationAvailableNotification)) {
        if (KPlayer::exists() && KPlayer::defaultPlayer()->player()) KPlayer::defaultPlayer()->player()->play();
    } else if (note.name == QLatin1String(media::MoviePlayer::kLoadStateDidChangeNotification)) {
        if (sender)
            fnd::systemLog(QStringLiteral("loadState %1 %2").arg(sender->loadState()).arg(sender->contentURL()));
    } else if (note.name == QLatin1String(media::MoviePlayer::kPlaybackStateDidChangeNotification)) {
        const int state = sender ? sender->playbackState() : -1;
        fnd::systemLog(QStringLiteral("playbackState %1").arg(state));
        if (sender && KPlayer::exists() && sender == KPlayer::defaultPlayer()->player()) {
            // The desktop's player shows playing or paused from the rate.
            fnd::Value info = NowPlaying::nowPlayingInfo();
            // With no texts published yet there is nothing to update, and a dictionary holding
            // only a rate is not published.
            if (info.isDictionary() && info.count() > 0) {
                info.set(QStringLiteral("playbackRate"), state == media::MoviePlayer::kStatePlaying ? 1.0 : 0.0);
                NowPlaying::setNowPlayingInfo(info);
            }
        }
        if (state == media::MoviePlayer::kStatePlaying) setupScreen();
    }
}

// The title names the performer and the artist line the first singer: "A" as singerName2 with the
// song "B" gives "A - B". An empty singerName2 gives plain "Sonvela" even when the song has a
// name.
fnd::Value KPlayerNotification::screenInfo(const QString &singerName, const QString &singerName2, const QString &songName,
                                           const QString &titleContent) {
    fnd::Value info = fnd::Value::dictionary();
    info.set(QStringLiteral("title"), singerName2.isEmpty() ? QStringLiteral("Sonvela") : singerName2 + QStringLiteral(" - ") + songName);
    info.set(QStringLiteral("artist"), singerName.isEmpty() ? QStringLiteral("Sonvela") : QStringLiteral("原唱 - ") + singerName);
    info.set(QStringLiteral("ablum_title"), orSonvela(titleContent));
    return info;
}

void KPlayerNotification::setupScreen() {
    PlayItem item = PlayList::defaultPlayList()->currentItem();
    if (!item) return;
    const QUrl picture = item->pictureURL();
    // Built from the item taken now, whatever is current when the picture arrives.
    const fnd::Value texts = screenInfo(item->singerName(), item->singerName2(), item->songName(), item->titleContent());
    ImageManager::sharedManager()->downloadWithURL(
        picture.toString(), hub(),
        [texts](const ui::Image &image) {
            // The picture travels as PNG bytes made in memory. A failed download posts nothing, so
            // listeners keep what they had.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.qimage().save(&buffer, "PNG");
            // The captured texts are const inside the lambda, so the image goes into a copy.
            fnd::Value info = texts;
            info.set(QStringLiteral("image"), fnd::Value(png));
            fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_change_screen"), nullptr, info);
        },
        [](const ImageError &) {});
}
