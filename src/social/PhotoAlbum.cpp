/*
 * Builds lists of (big, small) photo pairs, either from a loaded photo list or from a set-up array
 * of addresses.
 */
#include "PhotoAlbum.h"

#include "PhotoList.h"
#include "Value.h"

#include <algorithm>

QList<PhotoPair> PhotoAlbum::pairsOf(const PhotoList &list) {
    const QList<Photo> big = list.bimages().value_or(QList<Photo>());
    const QList<Photo> small = list.simages().value_or(QList<Photo>());
    QList<PhotoPair> out;
    const qsizetype n = std::min(big.size(), small.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(PhotoPair{big[i], small[i]});
    return out;
}

// Anything but an array gives an empty album, never null. Entries without a big address are
// dropped and later ones move up: [["a", "b"], ["", "c"], ["d"]] gives (a, b) and (d, d).
std::shared_ptr<PhotoAlbum> PhotoAlbum::fromUrlPairs(const fnd::Value &pairs) {
    auto album = std::make_shared<PhotoAlbum>();
    if (!pairs.isArray())
        return album;
    for (const fnd::Value &pair : pairs.items()) {
        if (!pair.isArray() || pair.count() < 1)
            continue;
        const QString big = pair.at(0).toString();
        const QString small = pair.count() > 1 ? pair.at(1).toString() : QString();
        if (big.isEmpty())
            continue;
        album->pairs.append(PhotoPair{Photo(big, QString()), Photo(small.isEmpty() ? big : small, QString())});
    }
    return album;
}
