#include "ConnectionPlaces.h"

#include <sys/resource.h>

#include <algorithm>

namespace sv::sig {

void ConnectionPlaces::sizeFromFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return;
    const rlim_t wanted = kMaxClients + kSpareFiles;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
        if (raised.rlim_cur > files.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur != RLIM_INFINITY)
        sizeFor(static_cast<long long>(files.rlim_cur));
}

void ConnectionPlaces::sizeFor(long long files) {
    total_ = int(std::clamp<long long>(files - kSpareFiles, 1, kMaxClients));
}

int ConnectionPlaces::strangerPlaces() const {
    // A quarter at most, so a process with few files still holds members.
    return std::clamp(total_ / 4, 1, kMaxStrangers);
}

ConnectionPlaces::Verdict ConnectionPlaces::login(const LoggedIn &now, Asker asker) const {
    const bool full = now.all >= loggedInPlaces() || (asker != Asker::Member && now.newcomers >= newcomerPlaces());
    if (asker == Asker::Anonymous)
        return full || now.onTicket >= kPerTicket || now.anonymous >= anonymousPlaces() ? Verdict::Refuse : Verdict::Take;
    // An account's own connections make way for its newest (an app reconnecting while its old
    // connection lingers), so its bound never locks its owner out.
    if (now.onTicket >= kPerTicket || now.ofAccount >= kPerAccount)
        return Verdict::OldestOfOwn;
    return full ? Verdict::Refuse : Verdict::Take;
}

}  // namespace sv::sig
