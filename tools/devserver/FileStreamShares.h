#pragma once
// Who holds the file replies being sent, so that one client cannot hold them all: at most
// `all` at once, one client at most `perClient`, clients that name no account (strangers, told
// apart only by their address, which on loopback is everybody's) at most `strangers` together
// and `perStranger` an address, and accounts made lately (which anybody may make, a few a
// device) at most `newAccounts` together and `perNewAccount` each. A member's download then
// starts while strangers and fresh accounts flood.
//
// A place is held by the token take() returns and given back when its last copy goes; tokens may
// outlive this object. Thread-safe.

#include <memory>
#include <string>

namespace sv::dev {

class FileStreamShares {
public:
    struct Limits {
        int all = 32;
        int perClient = 8;
        int strangers = 8;
        int perStranger = 4;
        int newAccounts = 8;
        int perNewAccount = 4;
    };
    // Who asks: a member's account (by its id), an account made lately (by its id), a stranger
    // (by address), or somebody on a server that has no strangers to tell apart (no sign-in is
    // required), bounded only by `all`.
    enum class Asker { Account, NewAccount, Stranger, Anybody };

    explicit FileStreamShares(Limits limits);
    ~FileStreamShares();
    FileStreamShares(const FileStreamShares &) = delete;
    FileStreamShares &operator=(const FileStreamShares &) = delete;

    // A place for one reply to `client` (an account id or an address); null when its share or
    // every place is taken.
    std::shared_ptr<void> take(Asker asker, const std::string &client);
    // The places held now (all of them, or those of one client).
    int held() const;
    int heldBy(Asker asker, const std::string &client) const;

    const Limits &limits() const { return limits_; }

private:
    struct State;
    struct Place;
    const Limits limits_;
    const std::shared_ptr<State> state_;
};

}  // namespace sv::dev
