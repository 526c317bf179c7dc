#pragma once
// The people of the rooms file (its "users": who sits in the signalling server's rooms) are
// accounts of the API server too, signed in as "user<uid>" with any password, so what they do from
// a room's screens (black-listing, the white list, gifts) is kept under their own uid. Accounts
// the fixtures already made keep their names and only gain the user name they lack. Each starts
// with a few album photos from the seed's "singers" folder, which a room shows while he sings
// an audio turn.

#include "ApiArea.h"

namespace sv::dev {

class AlbumArea;

class RoomPeopleArea : public ApiArea {
public:
    // `photosDir`: the drawn photos ("photoN.jpg"); empty or missing gives no album.
    RoomPeopleArea(ApiContext &context, QString roomsFile, AlbumArea &album, QString photosDir)
        : c_(context), roomsFile_(std::move(roomsFile)), album_(album), photosDir_(std::move(photosDir)) {}

    // A room person's face: one of the drawn faces, by uid, at the fixtures' origin (replies
    // re-address it to the server that answers). The people lists and the account agree on it.
    static QString faceOf(qint64 uid);

    const char *schema() const override { return ""; }
    void install(const Register &on) override;

private:
    // Three of the drawn photos for `uid`, a different set for each neighbour.
    QStringList photosFor(qint64 uid) const;

    ApiContext &c_;
    QString roomsFile_;
    AlbumArea &album_;
    QString photosDir_;
};

}  // namespace sv::dev
