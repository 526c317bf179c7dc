#pragma once
// The API server's line to the room signalling server: one command line out, its one answer line
// back, on a connection of its own each time ("cmd=NAME&key=value...", values percent-encoded).
// Each side proves to the other that it holds the link key (the signalling server's API
// signature, which the apps are never given) without sending it (LinkProof): the signalling
// server takes room changes, names and gifts only from the API server, and the API server tells
// nothing to, and takes nothing from, whatever else listens on that port. Until configure() the
// link is off and every ask answers nothing at once, so a server without a signalling server
// still answers.
// A signalling server keeps what it is told in memory only: keepInStep() tells every new start of
// it again, and this server's own start tells it too.
//
// Thread-safe: configure() may run while requests ask.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace sv::dev {

class SignalLink {
public:
    using Args = QList<QPair<QString, QString>>;

    SignalLink() = default;
    ~SignalLink();   // stopKeepingInStep()
    SignalLink(const SignalLink &) = delete;
    SignalLink &operator=(const SignalLink &) = delete;

    // `key`: the link key both servers hold (empty: the link tells nothing).
    void configure(const QString &host, int port, const QString &key);
    bool isConfigured() const;
    QString host() const;
    int port() const;

    // The answer to `cmd` with `args` (proven with the key); empty when off, unreachable (3 s at
    // most for each step), busy (it made this connection way for newer ones: asked again later),
    // when the peer did not prove it holds the key (said once on standard error: an impostor), or
    // when the answer is no JSON object.
    QJsonObject ask(const QString &cmd, const Args &args = {}) const;
    // Whether the peer at the link's address proves now that it is the signalling server (it
    // answers a proven "hello"); false when off, unreachable, busy or unproven. Nothing that
    // leads to it (its address, a ticket for it) is handed out before.
    bool isProven() const;

    // Makes or updates a room there (`record`: rid, name, type, password, owner {uid, name}, ...).
    bool putRoom(const QJsonObject &record) const;
    // Closes a room: the users in it are told their family was dissolved. True too when it holds
    // no such room.
    bool dissolveRoom(const QString &rid) const;
    // Tells who a user is: `account` as the API sends it (uid, nickname, level, levelname,
    // gender, and "registered" when given: when the account was made); the signalling server then
    // names him so in every room, and tells its members from fresh accounts by it.
    bool putUser(const QJsonObject &account) const;
    // Tells the library's songs (bzid -> {name, singer, bztime}), a few lines of them at a time.
    bool putSongs(const QHash<QString, QJsonObject> &songs) const;
    // A gift bought in room `rid`: every user in it hears of it.
    struct RoomGift {
        QString rid, uid, touid, gid, count, text, experience;
    };
    bool announceGift(const RoomGift &gift) const;
    // The oldest match turns it scored that this server has not said it stored, a bounded piece
    // of them, each {turn (its id), rid, uid, name, gender, level, bzid, songname, score, bztime,
    // sung, giftcount, giftvalue}; `more`: others wait after them. Nothing when off or
    // unreachable. They stay there until turnsStored() names them.
    std::optional<QJsonArray> finishedTurns(bool *more = nullptr) const;
    // The turns of these ids are kept here (or were refused for good): the signalling server
    // lets them go. False when it did not hear it (they are asked for again).
    bool turnsStored(const QStringList &ids) const;
    // How many users are in each room it knows (rooms without users count 0); nothing when off or
    // unreachable.
    std::optional<QHash<QString, qint64>> memberCounts() const;

    // Keeps the signalling server in step with this server, on a thread of its own: every
    // `intervalSeconds` it asks which start of that server answers ("hello"); each start it has
    // not brought up to date (the first it sees too: this server may have started after it) gets
    // `bringUpToDate` (true: all was taken), again at the next ask until it succeeds. Replaces a
    // watch already running. Logs each start brought up to date on standard error.
    void keepInStep(std::function<bool()> bringUpToDate, double intervalSeconds = 0.5);
    // Ends that watch; once it returns, `bringUpToDate` runs no more. Idempotent.
    void stopKeepingInStep();
    // The start of the signalling server last brought up to date; empty before the first.
    QString startInStep() const;

private:
    void watch(const std::function<bool()> &bringUpToDate, double intervalSeconds);

    mutable std::mutex mutex_;
    QString host_, key_;
    mutable bool unproven_ = false;   // the last peer that answered did not prove itself
    mutable bool busy_ = false;       // the server's last word was that it is busy
    int port_ = 0;
    QString startInStep_;

    // The watch's thread and how it is told to end (under watchMutex_).
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool watchEnds_ = false;
    std::thread watcher_;
};

}  // namespace sv::dev
