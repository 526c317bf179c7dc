#include "SessionEnds.h"

#include "DevDatabase.h"
#include "SignalLink.h"

#include <QDateTime>
#include <QJsonObject>

namespace sv::dev {

SessionEnds::SessionEnds(DevDatabase &db, const SignalLink &link) : db_(db), link_(link) {
    db_.execScript("CREATE TABLE IF NOT EXISTS ended_sessions(session TEXT PRIMARY KEY, expires INTEGER NOT NULL);");
    thread_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            lock.unlock();
            tell();
            lock.lock();
            wake_.wait_for(lock, std::chrono::seconds(kRetrySeconds), [this] { return stopping_; });
        }
    });
}

SessionEnds::~SessionEnds() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SessionEnds::end(qint64 uid, qint64 expires, const QString &id) {
    const QString session = QString::number(uid) + u'.' + QString::number(expires) + (id.isEmpty() ? QString() : u'.' + id);
    db_.run("INSERT OR IGNORE INTO ended_sessions(session, expires) VALUES(?, ?)", {session, expires});
    tell();
}

void SessionEnds::tell() {
    std::lock_guard lock(telling_);
    if (!link_.isConfigured())
        return;
    QStringList ended;
    {
        auto held = db_.lock();
        db_.run("DELETE FROM ended_sessions WHERE expires <= ?", {QDateTime::currentSecsSinceEpoch()});
        for (const auto &row : db_.query("SELECT session FROM ended_sessions"))
            ended << row.value(0).toString();
    }
    // Nothing ended: nothing to tell any run.
    if (ended.isEmpty())
        return;
    const QSet<QString> current(ended.begin(), ended.end());
    told_.intersect(current);
    // Bounded: every line told either adds to what the run took or finds a new run, which is
    // told everything once more.
    for (int lines = 0; lines < 2 * (int(ended.size()) / kPerLine + 2); ++lines) {
        QStringList line;
        for (const QString &s : ended)
            if (!told_.contains(s) && line.size() < kPerLine)
                line << s;
        // Nothing new: the line only asks which run it is, so a new one is told everything.
        const QJsonObject answer = link_.ask(QStringLiteral("endticket"), {{QStringLiteral("sessions"), line.join(u',')}});
        if (answer.isEmpty() || answer.value("error").toInt(-1) != 0)
            return;
        const QString instance = answer.value("instance").toString();
        if (instance != instance_) {
            instance_ = instance;
            told_.clear();
        }
        told_.unite(QSet<QString>(line.begin(), line.end()));
        if (told_.size() >= current.size())
            return;
    }
}

}  // namespace sv::dev
