/*
 * Presents a Song through the play item interface by passing each question straight to it. Nothing
 * is cached, so an answer reflects the song at the time of the call. The getters use the pointer
 * unchecked, so the item must be built with a real song.
 */
#include "SongPlayItem.h"

#include "Song.h"

SongPlayItem::SongPlayItem(std::shared_ptr<Song> song) : song_(std::move(song)) {}
SongPlayItem::~SongPlayItem() = default;

QUrl SongPlayItem::pictureURL() { return song_->pictureURL(); }
QString SongPlayItem::singerName() { return song_->singerName(); }
QString SongPlayItem::singerName2() { return song_->singerName2(); }
QString SongPlayItem::songName() { return song_->songName(); }
QUrl SongPlayItem::songURL() { return song_->songURL(); }
QUrl SongPlayItem::lycURL() { return song_->lycURL(); }
bool SongPlayItem::isValid() { return song_->isValid(); }
QString SongPlayItem::playUid() { return song_->playUid(); }
QString SongPlayItem::titleContent() { return song_->titleContent(); }
QString SongPlayItem::extension() { return song_->extension(); }
int SongPlayItem::filePathType() { return song_->filePathType(); }
bool SongPlayItem::verify(const QString &path) { return song_->verify(path); }
fnd::Value SongPlayItem::toDict() { return song_->toDict(); }

void SongPlayItem::getVerifyCode(VerifyBlock block) {
    // The song lives as long as this item; the block is told about the item, not the song.
    std::weak_ptr<Song> guard = song_;
    // The caller's block receives this item in place of the Song, with the failure flag unchanged.
    // An empty block still starts the request, and its answer is dropped.
    song_->getVerifyCode([this, guard, block = std::move(block)](Song *, bool failed) {
        if (block && !guard.expired()) block(this, failed);
    });
}
