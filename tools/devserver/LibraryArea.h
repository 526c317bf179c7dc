#pragma once
// The song library: accompaniments imported from a folder (SongImporter) into the state's
// database, each known by its accompaniment id ("bzid", from 20001 on, kept for the same file
// across imports). It answers the song search ("content.search.song" by name or singer,
// "content.search.singer", "content.search.search_all"), the song lists ("content.hot.banzou":
// most sung first, "key" a category, "order=new" newest first), the studio board
// ("content.category.aod_yq": banners, categories and a channel of songs), a song's details
// ("content.common.banzou_detail", "content.url.netlyric") and its picture ("content.url.songpic",
// "content.url.singerpic"), and serves the files themselves under "/library/" (accompaniment,
// lyric, cover) and the generated pictures under "/static/". A song's sing count is the number
// of works posted on it. A search the library finds nothing for is left to the fixtures, whose
// own accompaniments (bzid 123...) stay reachable that way.

#include "ApiArea.h"

#include <memory>

namespace sv::dev {

class LibraryArea : public ApiArea {
public:
    // `picturesDir`: the generated pictures ("<dir>/face42.jpg" answers "/static/face42.jpg").
    LibraryArea(ApiContext &context, QString picturesDir);

    const char *schema() const override;
    void install(const Register &on) override;
    std::optional<DevServer::Reply> answerPath(const DevServer::Request &r, qint64 caller) override;

    // Replaces the library by the songs under `dir`; skipped files are told to `warn`. The number
    // of songs now in the library, or -1 when the folder cannot be read or the database fails.
    int importFolder(const QString &dir, const std::function<void(const QString &)> &warn);

    // The folder the build made (songs, lyrics, covers and pictures), or empty when none.
    static QString defaultSeedDir();

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

}  // namespace sv::dev
