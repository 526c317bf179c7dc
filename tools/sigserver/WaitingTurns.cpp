/*
 * Holds finished turns in a deque, oldest first, with a set of ids to refuse duplicates and byte
 * totals, overall and by account, that change together with it. keep() adds a turn, writes it to
 * the journal and then lets bound() push out what is too much; piece() only reads, and a turn
 * leaves through forget() or bound(). open() rebuilds the memory from the file and then its
 * journal, and compact() folds both into a new file. Until open() succeeds there is no journal,
 * and append() does nothing.
 */
#include "WaitingTurns.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

namespace sv::sig {

namespace {
constexpr auto kTurnFilesMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Compact JSON has no line feeds, so an entry is one journal line; the same text gives a turn its
// size in bytes.
QByteArray jsonText(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
}  // namespace

WaitingTurns::WaitingTurns() = default;
WaitingTurns::~WaitingTurns() = default;

bool WaitingTurns::add(const QJsonObject &turn) {
    const QString id = turn.value("turn").toString();
    if (id.isEmpty() || !ids_.insert(id).second)
        return false;
    const qint64 size = jsonText(turn).size();
    turns_.push_back(Turn{turn, id, turn.value("uid").toString(), size});
    bytes_ += size;
    byAccount_[turns_.back().uid] += size;
    return true;
}

// Call it before the turn leaves turns_, since `t` refers into it. An account whose share reaches
// zero leaves the map, so byAccount_ names only singers with turns waiting.
void WaitingTurns::forgetOne(const Turn &t) {
    ids_.erase(t.id);
    bytes_ -= t.bytes;
    if (auto account = byAccount_.find(t.uid); account != byAccount_.end() && (account->second -= t.bytes) <= 0)
        byAccount_.erase(account);
}

bool WaitingTurns::drop(const QStringList &ids) {
    const std::set<QString> gone(ids.begin(), ids.end());
    const auto before = turns_.size();
    std::erase_if(turns_, [&](const Turn &t) {
        if (!gone.count(t.id))
            return false;
        forgetOne(t);
        return true;
    });
    return turns_.size() != before;
}

// With 700 KiB waiting for one account and 400 KiB for another, the total of 1100 KiB is over
// 1024, so the first account's oldest turn goes. The last turn left stays even when it alone is
// over the bound.
QStringList WaitingTurns::bound() {
    QStringList gone;
    std::map<QString, int> dropped;
    while (bytes_ > kMaxBytes && turns_.size() > 1) {
        // The account with the most waiting gives up its oldest.
        const QString heaviest =
            std::max_element(byAccount_.begin(), byAccount_.end(), [](const auto &a, const auto &b) { return a.second < b.second; })->first;
        const auto oldest = std::find_if(turns_.begin(), turns_.end(), [&](const Turn &t) { return t.uid == heaviest; });
        gone << oldest->id;
        ++dropped[heaviest];
        forgetOne(*oldest);
        turns_.erase(oldest);
    }
    for (const auto &[uid, n] : dropped)
        std::fprintf(stderr, "sigserver: %d match turns of account %s are dropped: more than %lld bytes of turns wait for the API server\n",
                     n, qPrintable(uid), static_cast<long long>(kMaxBytes));
    return gone;
}

bool WaitingTurns::open(const QString &path, QString *error) {
    // Turns that ended before (in memory only) wait after those a former run left.
    const std::deque<Turn> before = std::exchange(turns_, {});
    ids_.clear();
    byAccount_.clear();
    bytes_ = 0;
    journal_.reset();
    journalBytes_ = 0;
    // Puts back the turns held in memory before the call. The journal is already reset, so they
    // wait in memory only.
    const auto unreadable = [&](const QFile &file) {
        if (error)
            *error = file.errorString();
        turns_.clear();
        ids_.clear();
        byAccount_.clear();
        bytes_ = 0;
        for (const Turn &t : before)
            add(t.turn);
        return false;
    };
    QFile f(path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return unreadable(f);
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &e);
        if (!doc.isObject())
            std::fprintf(stderr, "sigserver: the match turns in %s cannot be read (%s): starting without them\n", qPrintable(path),
                         qPrintable(e.errorString()));
        for (const QJsonValue &v : doc.object().value("turns").toArray())
            add(v.toObject());
    }
    // What changed after the file was last written, in order.
    QFile journal(path + QStringLiteral(".journal"));
    if (journal.exists() && !journal.open(QIODevice::ReadOnly))
        return unreadable(journal);
    // Lines must be replayed in order, as a "gone" line names turns added before it. A damaged
    // line parses to an empty object, which adds and drops nothing.
    while (journal.isOpen() && !journal.atEnd()) {
        const QJsonObject entry = QJsonDocument::fromJson(journal.readLine()).object();
        if (entry.value("turn").isObject())
            add(entry.value("turn").toObject());
        QStringList ids;
        for (const QJsonValue &id : entry.value("gone").toArray())
            ids << id.toString();
        drop(ids);
    }
    journal.close();
    for (const Turn &t : before)
        add(t.turn);
    // The ids that went need no journal line here, because compact() writes only what is left.
    bound();
    path_ = path;
    journal_ = std::make_unique<QFile>(path + QStringLiteral(".journal"));
    compact();
    return true;
}

void WaitingTurns::keep(const QJsonObject &turn) {
    if (!add(turn))
        return;
    append(QJsonObject{{"turn", turn}});
    // This may name the turn just added. Its "turn" line comes first, so a replay adds it and then
    // drops it.
    if (const QStringList gone = bound(); !gone.isEmpty())
        append(QJsonObject{{"gone", QJsonArray::fromStringList(gone)}});
}

// Turns of 100 KiB go out two at a time, since a third would make 300 KiB, over 256. Nothing is
// removed, so asking again before forget() gives the same turns.
QJsonArray WaitingTurns::piece(bool *more) const {
    QJsonArray out;
    qint64 size = 0;
    auto t = turns_.begin();
    for (; t != turns_.end() && (out.isEmpty() || size + t->bytes <= kPieceBytes); ++t) {
        out.append(t->turn);
        size += t->bytes;
    }
    if (more)
        *more = t != turns_.end();
    return out;
}

int WaitingTurns::forget(const QStringList &ids) {
    const int before = count();
    if (drop(ids))
        append(QJsonObject{{"gone", QJsonArray::fromStringList(ids)}});
    return before - count();
}

void WaitingTurns::append(const QJsonObject &entry) {
    if (!journal_)
        return;
    // The journal is closed here if compact() could not write the file at open(); appending keeps
    // the lines it already holds.
    if (!journal_->isOpen() && !journal_->open(QIODevice::WriteOnly | QIODevice::Append, kTurnFilesMode)) {
        std::fprintf(stderr, "sigserver: cannot keep the match turns in %s: %s\n", qPrintable(journal_->fileName()),
                     qPrintable(journal_->errorString()));
        return;
    }
    const QByteArray line = jsonText(entry) + '\n';
    if (journal_->write(line) != line.size() || !journal_->flush())
        std::fprintf(stderr, "sigserver: cannot keep the match turns in %s: %s\n", qPrintable(journal_->fileName()),
                     qPrintable(journal_->errorString()));
    journalBytes_ += line.size();
    // If compact() fails, journalBytes_ stays over the limit and the next append tries again.
    if (journalBytes_ > kCompactBytes)
        compact();
}

bool WaitingTurns::compact() {
    QJsonArray all;
    for (const Turn &t : turns_)
        all.append(t.turn);
    // QSaveFile replaces the old file only at commit(), so a failure before that leaves it whole.
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly) || !f.setPermissions(kTurnFilesMode) ||
        f.write(QJsonDocument(QJsonObject{{"turns", all}}).toJson(QJsonDocument::Compact)) < 0 || !f.commit()) {
        // The journal stays: what it holds is not in the file.
        std::fprintf(stderr, "sigserver: cannot keep the match turns in %s: %s\n", qPrintable(path_), qPrintable(f.errorString()));
        return false;
    }
    // The journal is emptied only after the commit. A crash between the two replays old lines over
    // the new file, which is harmless: ids already there are refused, and turns let go are dropped
    // again.
    journal_->close();
    if (!journal_->open(QIODevice::WriteOnly | QIODevice::Truncate, kTurnFilesMode) || !journal_->setPermissions(kTurnFilesMode)) {
        std::fprintf(stderr, "sigserver: cannot keep the match turns in %s: %s\n", qPrintable(journal_->fileName()),
                     qPrintable(journal_->errorString()));
        return false;
    }
    journalBytes_ = 0;
    return true;
}

}  // namespace sv::sig
