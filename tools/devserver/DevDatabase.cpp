#include "DevDatabase.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sv::dev {

DevDatabase::DevDatabase() = default;

DevDatabase::~DevDatabase() {
    close();
}

namespace {
// The database holds accounts and pending sign-in codes: it is its user's alone, made so or made
// so again when an older run left it readable. SQLite makes its journal files with the
// database's own mode; those a former run left are made so too.
bool keepToOwner(const QString &path, QString *error) {
    const QByteArray name = QFile::encodeName(path);
    // The mode given here applies only to a file being created; the fchmod below is what narrows
    // one that already exists.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool owned = fd >= 0 && ::fchmod(fd, 0600) == 0;
    // Saved at once, because close() may overwrite errno before the message is built.
    const int why = errno;
    if (fd >= 0)
        ::close(fd);
    if (!owned) {
        if (error)
            *error = QStringLiteral("cannot keep %1 to its owner: %2").arg(path, QString::fromLocal8Bit(std::strerror(why)));
        return false;
    }
    // A journal that is absent (ENOENT) is the normal case and not a failure.
    for (const char *journal : {"-wal", "-shm", "-journal"})
        if (::chmod((name + journal).constData(), 0600) != 0 && errno != ENOENT) {
            if (error)
                *error = QStringLiteral("cannot keep %1%2 to its owner").arg(path, QLatin1String(journal));
            return false;
        }
    return true;
}
}  // namespace

bool DevDatabase::open(const QString &path, QString *error) {
    std::lock_guard guard(mutex_);
    // Takes the mutex a second time, which works only because it is recursive. The former database
    // is gone even if the new one fails to open.
    close();
    if (!keepToOwner(path, error))
        return false;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite usually hands out a handle even when opening fails, and it must be released;
        // closing null does nothing.
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    // Another process over the same folder (a second server, a person's sqlite3 shell) waits
    // for the lock instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // What is deleted or replaced (an old password digest, a used code) is overwritten, not left
    // in the file's free pages for a copy of it to show.
    if (!execScript("PRAGMA foreign_keys = ON; PRAGMA secure_delete = ON; PRAGMA journal_mode = WAL;")) {
        if (error)
            *error = lastError_;
        close();
        return false;
    }
    return true;
}

bool DevDatabase::isOpen() const {
    std::lock_guard guard(mutex_);
    return db_ != nullptr;
}

void DevDatabase::close() {
    std::lock_guard guard(mutex_);
    if (db_)
        sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool DevDatabase::execScript(const char *sql) {
    std::lock_guard guard(mutex_);
    if (!db_)
        return false;
    char *message = nullptr;
    // Statements run in turn up to the first failure; those before it stay in effect unless a
    // transaction surrounds them.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(message ? message : "unknown error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

QList<DevDatabase::Row> DevDatabase::query(const char *sql, const QVariantList &params, bool *ok) {
    std::lock_guard guard(mutex_);
    QList<Row> rows;
    if (ok)
        *ok = false;
    if (!db_)
        return rows;
    sqlite3_stmt *stmt = nullptr;
    // Only the first statement in the text is compiled; whatever follows it is ignored.
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return rows;
    }
    bool bound = true;
    // SQLite numbers parameters from 1, so params[0] goes to parameter 1. One value too many fails
    // to bind and nothing is run; a parameter left without a value reads as NULL.
    for (int i = 0; i < params.size() && bound; ++i) {
        const QVariant &v = params[i];
        int rc = SQLITE_OK;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // A bool is stored as 0 or 1 and comes back from a query as a qlonglong.
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because `bytes` is gone
            // before the statement is stepped.
            rc = sqlite3_bind_blob64(stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // A null QString is kept out of this branch and bound as empty text, so a NOT NULL
            // column accepts it.
            if (v.isNull() && v.typeId() != QMetaType::QString) {
                rc = sqlite3_bind_null(stmt, i + 1);
                break;
            }
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
        bound = rc == SQLITE_OK;
    }
    int rc = bound ? SQLITE_ROW : SQLITE_ERROR;
    // Ends on SQLITE_DONE or on an error; rows read before an error are still returned, and only
    // `ok` tells the two apart.
    while (bound && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int n = sqlite3_column_count(stmt);
        Row row;
        row.reserve(n);
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                row << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                                  sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                           sqlite3_column_bytes(stmt, c)));
                break;
            default:
                row << QVariant();
            }
        }
        rows << row;
    }
    const bool done = rc == SQLITE_DONE;
    // Read before the statement is finalized, since later SQLite calls may replace the message.
    if (!done)
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_finalize(stmt);
    if (ok)
        *ok = done;
    return rows;
}

QVariant DevDatabase::value(const char *sql, const QVariantList &params) {
    const QList<Row> rows = query(sql, params);
    // A failed query, no rows and a stored NULL all give the same null QVariant.
    return rows.isEmpty() || rows.front().isEmpty() ? QVariant() : rows.front().front();
}

bool DevDatabase::run(const char *sql, const QVariantList &params) {
    bool ok = false;
    query(sql, params, &ok);
    return ok;
}

bool DevDatabase::transaction(const std::function<bool()> &body) {
    std::lock_guard guard(mutex_);
    // SQLite does not nest BEGIN, so a transaction() called inside a body returns false without
    // running its own body.
    if (!execScript("BEGIN"))
        return false;
    if (body() && execScript("COMMIT"))
        return true;
    // Reached when the body answers false or COMMIT fails; a COMMIT refused as busy leaves the
    // transaction open, and this ends it.
    execScript("ROLLBACK");
    return false;
}

// The id belongs to the connection, not the thread: hold lock() across the insert and this call,
// or another thread's insert may come between.
qint64 DevDatabase::lastInsertId() const {
    std::lock_guard guard(mutex_);
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; a SELECT in between leaves the number as
// it was.
int DevDatabase::changes() const {
    std::lock_guard guard(mutex_);
    return db_ ? sqlite3_changes(db_) : 0;
}

QString DevDatabase::lastError() const {
    std::lock_guard guard(mutex_);
    return lastError_;
}

}  // namespace sv::dev
