#pragma once
// Sign-ins that ended before their tokens would have (logouts), told to the room signalling
// server until it has taken them: a room ticket made for such a sign-in must let nobody in while
// it would still be good. They are kept in the state's database ("ended_sessions", until the
// ticket's expiry), so this server tells them again after its own restart, and they are told all
// again to every new run of the signalling server, which keeps them in memory only and names its
// run in its answer ("instance"). While any are kept, a thread of its own asks every
// kRetrySeconds (so a signalling server that was full, away or restarted hears of them soon);
// end() tells at once.
//
// Thread-safe.

#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace sv::dev {

class DevDatabase;
class SignalLink;

class SessionEnds {
public:
    static constexpr int kRetrySeconds = 2;
    // Sessions told on one line: well under the signalling server's 64 KiB a line.
    static constexpr int kPerLine = 300;

    // Makes its table in `db` and starts telling.
    SessionEnds(DevDatabase &db, const SignalLink &link);
    ~SessionEnds();   // stops telling
    SessionEnds(const SessionEnds &) = delete;
    SessionEnds &operator=(const SessionEnds &) = delete;

    // Sign-in `id` of `uid`, whose token would have expired at `expires`, ended. Kept, and told
    // before this returns when the signalling server takes it.
    void end(qint64 uid, qint64 expires, const QString &id);

private:
    // One round: what the signalling server's run has not been told yet, in lines of kPerLine.
    void tell();

    DevDatabase &db_;
    const SignalLink &link_;
    std::mutex telling_;   // one round at a time; holds what follows
    QString instance_;     // the signalling server's run that was told
    QSet<QString> told_;   // what that run took
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sv::dev
