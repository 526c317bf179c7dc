#pragma once
// The scores of match rooms, kept per room and singer: every turn the signalling server finished
// and scored in a match room (see SigServer) is stored from it before an answer, and only then
// does the signalling server let it go, so a turn is lost neither when an ask or a store fails nor
// when either server restarts, and two answers at once both count it (stored once, by its id).
// The turns come in bounded pieces, asked for until none wait; one take at a time, which every
// answer asked for meanwhile waits for and shares, so public reads never make the signalling
// server answer more often than one take after another. A
// turn outside the scoring rule (a score beyond 0..100, more sung than the library's song lasts)
// is not kept;
// "content.live.songscore" answers a singer's latest turn in a room (song, score, gifts, best
// score and place), and
// "content.live.roomrank" the room's ten best singers by their best score with the caller's own
// place ("rank" -1 while he has none; a room without turns has an empty ranking). The turns of the fixture's match rooms are seeded from
// "live/matchscores.json" at the first start.

#include "ApiArea.h"

#include <QJsonArray>

#include <condition_variable>
#include <mutex>

namespace sv::dev {

class MatchArea : public ApiArea {
public:
    static constexpr int kTopSingers = 10;
    static constexpr int kMaxScore = 100;
    // Pieces of waiting turns one take asks for at most (the signalling server keeps a few).
    static constexpr int kMaxPieces = 32;
    // Characters kept of a singer's name (a nickname's), of his gender and level, of a song's name.
    static constexpr int kMaxSingerName = 64;
    static constexpr int kMaxWord = 8;
    static constexpr int kMaxSongName = 255;

    MatchArea(ApiContext &context, QString seedFile);
    const char *schema() const override;
    void install(const Register &on) override;

private:
    void seedOnce();
    // The turns the signalling server finished before this call become the rooms' records.
    void takeFinishedTurns();
    // One take: piece after piece until none wait (or an ask or a store fails).
    void takeWaitingTurns();
    // Stores a piece and tells the signalling server; false when either failed.
    bool storeTurns(const QJsonArray &turns);
    // Whether a turn's numbers are what the scoring rule can give; under the database lock.
    bool withinRule(const QJsonObject &turn);
    // The singer's record in room `rid`: who he is, his best score and place (-1: none).
    QJsonObject singer(qint64 rid, qint64 uid);
    DevServer::Reply songScore(const DevServer::Request &r, qint64 caller);
    DevServer::Reply roomRank(const DevServer::Request &r, qint64 caller);

    ApiContext &c_;
    QString seedFile_;
    // The takes: numbered from 1, one at a time.
    std::mutex takeMutex_;
    std::condition_variable takeDone_;
    bool taking_ = false;
    qint64 takesStarted_ = 0, takesFinished_ = 0;
};

}  // namespace sv::dev
