#pragma once
// The people of the rooms file (its "users": who sits in the signalling server's rooms) are
// accounts of the API server too, signed in as "user<uid>" with any password, so what they do from
// a room's screens (black-listing, the white list, gifts) is kept under their own uid. Accounts
// the fixtures already made keep their names and only gain the user name they lack.

#include "ApiArea.h"

namespace sv::dev {

class RoomPeopleArea : public ApiArea {
public:
    RoomPeopleArea(ApiContext &context, QString roomsFile) : c_(context), roomsFile_(std::move(roomsFile)) {}

    // A room person's face: one of the drawn faces, by uid, at the fixtures' origin (replies
    // re-address it to the server that answers). The people lists and the account agree on it.
    static QString faceOf(qint64 uid);

    const char *schema() const override { return ""; }
    void install(const Register &on) override;

private:
    ApiContext &c_;
    QString roomsFile_;
};

}  // namespace sv::dev
