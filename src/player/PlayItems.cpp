/*
 * Wraps the app's models as play items and gets them back out. The class name stored with each
 * model is the one make() accepts when it rebuilds an item from its dictionary.
 */
#include "PlayItems.h"

#include "ModelPlayItem.h"
#include "Song.h"
#include "WeiBo.h"

PlayItem PlayItems::fromSong(std::shared_ptr<Song> song) {
    // A null model gives a null item, so ModelPlayItem can use its model without a check.
    return song ? std::make_shared<ModelPlayItem<Song>>(std::move(song), QStringLiteral("Song")) : nullptr;
}

PlayItem PlayItems::fromWeiBo(std::shared_ptr<WeiBo> post) {
    return post ? std::make_shared<ModelPlayItem<WeiBo>>(std::move(post), QStringLiteral("WeiBo")) : nullptr;
}

PlayItem PlayItems::make(const QString &className, const fnd::Value &dict) {
    // Only the two item classes are ever made from a file, whatever name it holds.
    if (!dict.isDictionary()) return nullptr;
    if (className == QLatin1String("Song")) {
        auto song = RequestObj::makeShared<Song>();
        song->fromDict(dict);
        return fromSong(std::move(song));
    }
    if (className == QLatin1String("WeiBo")) {
        auto post = RequestObj::makeShared<WeiBo>();
        post->fromDict(dict);
        return fromWeiBo(std::move(post));
    }
    // An unknown class name gives null, and PlayList::setListName leaves such entries out.
    return nullptr;
}

std::shared_ptr<Song> PlayItems::song(const PlayItem &item) {
    // The cast yields null both for a null item and for an item of the other kind.
    auto *s = dynamic_cast<ModelPlayItem<Song> *>(item.get());
    return s ? s->model() : nullptr;
}

std::shared_ptr<WeiBo> PlayItems::weibo(const PlayItem &item) {
    auto *w = dynamic_cast<ModelPlayItem<WeiBo> *>(item.get());
    return w ? w->model() : nullptr;
}
