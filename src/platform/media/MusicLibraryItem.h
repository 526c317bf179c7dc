#pragma once
// One audio file of the music folder as the library query reports it.

#include <QString>
#include <QUrl>

#include <string>

namespace media {

struct MusicLibraryItem {
    std::string path;     // the file's path as the file system spells it (any bytes)
    QString title;        // the title tag, else the file name without its extension
    QString artist;       // the artist tag (album artist as a fallback), else empty
    double duration = 0;  // seconds; 0 when the file does not say
    // The item's address for players: a file URL. A path that is not valid UTF-8 cannot travel in
    // a URL, so such a file is reached through a link with a plain name in the temporary folder.
    QUrl assetURL;
};

}  // namespace media
