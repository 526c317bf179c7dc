/*
 * Lets code that works on PlayItemDelegate use a Song, sharing its ownership.
 */
#pragma once
// An accompaniment (Song) as a play item.

#include "PlayItemDelegate.h"

#include <memory>

class Song;

class SongPlayItem : public PlayItemDelegate {
public:
    explicit SongPlayItem(std::shared_ptr<Song> song);
    ~SongPlayItem() override;

    QUrl pictureURL() override;
    QString singerName() override;
    QString singerName2() override;
    QString songName() override;
    QUrl songURL() override;
    QUrl lycURL() override;
    bool isValid() override;
    QString playUid() override;
    QString titleContent() override;
    QString extension() override;
    int filePathType() override;
    void getVerifyCode(VerifyBlock block) override;
    bool verify(const QString &path) override;
    // Names the wrapped type, not this wrapper.
    QString className() const override { return QStringLiteral("Song"); }
    fnd::Value toDict() override;

    // The reference lasts as long as the item; copy the pointer to keep the song longer.
    const std::shared_ptr<Song> &song() const { return song_; }

private:
    // Set in the constructor and not replaced afterwards.
    std::shared_ptr<Song> song_;
};
