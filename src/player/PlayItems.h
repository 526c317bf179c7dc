#pragma once
// Makes play items: from the app's models, and from the cache form a play-list file keeps.

#include "PlayItemDelegate.h"

#include <memory>

class Song;
class WeiBo;

class PlayItems {
public:
    PlayItems() = delete;
    static PlayItem fromSong(std::shared_ptr<Song> song);
    static PlayItem fromWeiBo(std::shared_ptr<WeiBo> post);
    // An item of the named class ("Song" or "WeiBo") filled from `dict`; null for any other.
    static PlayItem make(const QString &className, const fnd::Value &dict);
    // The model behind an item (null when it is of the other kind).
    static std::shared_ptr<Song> song(const PlayItem &item);
    static std::shared_ptr<WeiBo> weibo(const PlayItem &item);
};
