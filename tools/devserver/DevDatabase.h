#pragma once
// A small SQLite database with bound parameters only: every value that comes from a request is
// bound to a statement, never written into the SQL text. Calls are serialised by the database's
// own lock, so one object may be used from the server's worker threads.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <mutex>

struct sqlite3;

namespace sv::dev {

class DevDatabase {
public:
    using Row = QVariantList;

    DevDatabase();
    ~DevDatabase();
    DevDatabase(const DevDatabase &) = delete;
    DevDatabase &operator=(const DevDatabase &) = delete;

    // Opens (creating when missing) the database file. False with `error` set on failure.
    bool open(const QString &path, QString *error);
    bool isOpen() const;
    void close();

    // Runs one or more statements without parameters (the schema). False on failure.
    bool execScript(const char *sql);
    // Runs one statement with `params` bound in order (QString text, integers, QByteArray blobs,
    // a null QVariant as NULL) and returns its rows. `ok`, when given, tells success.
    QList<Row> query(const char *sql, const QVariantList &params = {}, bool *ok = nullptr);
    // The first column of the first row, or a null QVariant.
    QVariant value(const char *sql, const QVariantList &params = {});
    // Runs a statement that changes rows; false on failure.
    bool run(const char *sql, const QVariantList &params = {});
    qint64 lastInsertId() const;
    int changes() const;
    QString lastError() const;

    // Runs `body` in one transaction, holding the database: committed when `body` answers true,
    // rolled back when it answers false or the commit fails. True when committed.
    bool transaction(const std::function<bool()> &body);

    // Holds the database for a group of statements that must see each other's effects alone
    // (a read followed by a write); it is a recursive lock, so the calls above may be made inside.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(mutex_); }

private:
    sqlite3 *db_ = nullptr;
    mutable std::recursive_mutex mutex_;
    QString lastError_;
};

}  // namespace sv::dev
