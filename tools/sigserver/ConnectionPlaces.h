#pragma once
// How many connections the signalling server holds, and who may take one more: so that no one
// account, no crowd of free anonymous tickets and no crowd of silent connections fills it, and
// there is room for members. The API server's link, a connection that never logs in, shares the
// places kept for those not logged in: a crowd of them may cut one of its asks, which the API
// server asks again (each ask is a connection of its own).
//
// The places: at most kMaxClients connections, fewer when the process may open fewer files
// (kSpareFiles kept for the listening socket, the wake-up pipe, the standard streams and what the
// runtime opens). Of them a share is kept for connections that have not logged in yet
// (strangerPlaces(): the API server's link, which never logs in, and every app on its way to its
// login), so logged-in connections take at most loggedInPlaces(), and anonymous listeners, whose
// tickets anybody is given, at most half of those. One account holds at most kPerAccount
// connections and one ticket kPerTicket.
//
// Anybody may make an account, so a crowd of fresh ones is no better than a crowd of free
// tickets: newcomers (anonymous listeners and accounts that are not members, see SigServer) take
// at most newcomerPlaces() together, and the rest of the logged-in places is the members' (an
// account older than any flood, a room's owner or family member...), who always find one while
// members have not filled it themselves.

namespace sv::sig {

class ConnectionPlaces {
public:
    static constexpr int kMaxClients = 4096;
    static constexpr int kSpareFiles = 16;
    static constexpr int kMaxStrangers = 64;
    static constexpr int kPerAccount = 8;
    static constexpr int kPerTicket = 4;

    // Sizes the places from the process's open-file limit, raising the soft limit toward the hard
    // one as far as the places need.
    void sizeFromFileLimit();
    // Sizes them for a process that may open `files` files.
    void sizeFor(long long files);

    int total() const { return total_; }
    int strangerPlaces() const;
    int loggedInPlaces() const { return total_ - strangerPlaces(); }
    int anonymousPlaces() const { return loggedInPlaces() / 2; }
    int newcomerPlaces() const { return loggedInPlaces() * 3 / 4; }

    // Who is logged in now, besides the connection asking to log in.
    struct LoggedIn {
        int all = 0;
        int anonymous = 0;
        int newcomers = 0;   // anonymous listeners and accounts that are no members
        int ofAccount = 0;   // of the account asking (0 for an anonymous login)
        int onTicket = 0;    // on the ticket it logs in with
    };
    enum class Verdict {
        Take,          // a place is free
        OldestOfOwn,   // the account is at its bound: its oldest connection makes way
        Refuse,
    };
    enum class Asker { Anonymous, Newcomer, Member };
    Verdict login(const LoggedIn &now, Asker asker) const;

private:
    int total_ = kMaxClients;
};

}  // namespace sv::sig
