#pragma once
// PhotoAlbum: the photos of one user's album as pairs (big photo, small photo), shared between
// the zone that loaded it and the album screens it opens, so a photo deleted in the album grid is
// gone from the zone too. Pair i comes from entry i of a PhotoList's big and small images; lists
// of unequal lengths give as many pairs as the shorter holds.

#include "Photo.h"

#include <QList>

#include <memory>

class PhotoList;
namespace fnd {
class Value;
}

struct PhotoPair {
    Photo big;
    Photo small;
};

class PhotoAlbum {
public:
    QList<PhotoPair> pairs;

    int count() const { return int(pairs.size()); }
    bool isEmpty() const { return pairs.isEmpty(); }

    // The pairs of a finished album reply; none when the list has no big images.
    static QList<PhotoPair> pairsOf(const PhotoList &list);
    // An album from [[big URL, small URL], ...] (photos without ids: they can't be deleted).
    static std::shared_ptr<PhotoAlbum> fromUrlPairs(const fnd::Value &pairs);
};
