#pragma once
// The finished match turns the API server has not stored yet, oldest first, each with its id
// ("turn") and its singer ("uid").
//
// Bounded in bytes (kMaxBytes of their JSON): past it the oldest turn of the account with the
// most bytes waiting goes, said on standard error, so a flood of one account's turns costs its
// own, not another's few. The API server takes them in pieces of at most kPieceBytes (piece()), which its line
// reader always holds, and asks again until none wait.
//
// Kept on disk once open()ed: `path` holds the turns as {"turns":[...]} (as every run has written
// it) and a journal beside it (`path` + ".journal") one line for each change since, {"turn":{...}}
// for a turn kept and {"gone":[ids]} for those let go. A change appends its line; `path` is
// written again only at open() and when the journal grows past kCompactBytes, so the end of a
// turn never makes the server's loop write what already waits. Both files are their owner's
// alone; a journal's damaged line (a crash in the middle of it) is passed over.
//
// Not thread-safe: the server's lock guards it.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <memory>
#include <set>

class QFile;

namespace sv::sig {

class WaitingTurns {
public:
    static constexpr qint64 kMaxBytes = qint64(1) << 20;
    static constexpr qint64 kPieceBytes = qint64(256) << 10;
    static constexpr qint64 kCompactBytes = qint64(4) << 20;

    WaitingTurns();
    ~WaitingTurns();
    WaitingTurns(const WaitingTurns &) = delete;
    WaitingTurns &operator=(const WaitingTurns &) = delete;

    // Keeps the turns in `path` from now on, taking back what a former run left there. False,
    // with why in `error`, when a file is there but cannot be read; a damaged one loses its
    // turns (said on standard error), not the server.
    bool open(const QString &path, QString *error = nullptr);
    // A finished turn waits (on disk too when open).
    void keep(const QJsonObject &turn);
    // The oldest turns, at most kPieceBytes of them (the first one whatever its size); `more`:
    // others wait after them.
    QJsonArray piece(bool *more) const;
    // The turns of these ids are stored: they go. How many went.
    int forget(const QStringList &ids);

    int count() const { return int(turns_.size()); }
    qint64 bytes() const { return bytes_; }

private:
    struct Turn {
        QJsonObject turn;
        QString id, uid;
        qint64 bytes = 0;
    };
    // In memory only: false when its id is missing or already waits.
    bool add(const QJsonObject &turn);
    bool drop(const QStringList &ids);
    // Its id, bytes and account's share go (the caller takes it out of turns_).
    void forgetOne(const Turn &t);
    // Brings the turns within kMaxBytes; the ids that went.
    QStringList bound();
    void append(const QJsonObject &entry);
    // Writes every waiting turn to path_ and empties the journal.
    bool compact();

    std::deque<Turn> turns_;
    std::set<QString> ids_;
    std::map<QString, qint64> byAccount_;   // bytes waiting, by singer
    qint64 bytes_ = 0;
    QString path_;
    std::unique_ptr<QFile> journal_;
    qint64 journalBytes_ = 0;
};

}  // namespace sv::sig
