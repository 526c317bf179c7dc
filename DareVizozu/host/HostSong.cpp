/*
 * Translates between the app's Song and the engine's EngineSong in both directions. Each call
 * builds a new object, so later changes to the source's fields do not carry over.
 */
#include "HostSong.h"

#include "EngineSong.h"
#include "Song.h"

#include <QUrl>

namespace {
// The path of a file URL; empty for anything else (a server path, a remote address).
std::string localPath(const QUrl &url) { return url.isLocalFile() ? url.toLocalFile().toStdString() : std::string(); }
}  // namespace

std::shared_ptr<EngineSong> HostSong::engineSong(Song *song) {
    if (!song) return nullptr;
    auto e = std::make_shared<EngineSong>();
    e->fileURL = localPath(song->fileURL());
    // songURL stands in only when there is no local file and the song is neither silence nor a
    // device-library item, so neither of those is mistaken for a plain file.
    if (e->fileURL.empty() && !song->isSilence() && song->ipodSongURL().isEmpty()) e->fileURL = localPath(song->songURL());
    e->ipodSongURL = localPath(song->ipodSongURL());
    // A device-library address that is not a file URL is kept as its full text instead of being
    // lost.
    if (e->ipodSongURL.empty() && !song->ipodSongURL().isEmpty()) e->ipodSongURL = song->ipodSongURL().toString().toStdString();
    e->type = song->type().toStdString();
    e->quietTime = song->quietTime();
    e->timeInfo = song->timeInfo().toStdString();
    e->uid = song->uid().toStdString();
    e->hash = song->hash().toStdString();
    return e;
}

std::shared_ptr<Song> HostSong::productSong(const Song *accompaniment, const EngineSong *mix) {
    if (!accompaniment || !mix) return nullptr;
    std::shared_ptr<Song> product = accompaniment->copy();
    // An empty field in the mix leaves the accompaniment's own value in the copy.
    if (!mix->hash.empty()) product->setHash(QString::fromStdString(mix->hash));
    if (!mix->uid.empty()) product->setUid(QString::fromStdString(mix->uid));
    if (!mix->fileURL.empty()) product->setFileURL(QUrl::fromLocalFile(QString::fromStdString(mix->fileURL)));
    return product;
}
