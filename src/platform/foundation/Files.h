#pragma once
// File helpers on paths (std::filesystem underneath). None throws; failures give false,
// empty or -1.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace fnd::files {

bool exists(const QString &path);
bool isDirectory(const QString &path);
bool createDirectories(const QString &path);            // true when the folder exists afterwards
bool removeRecursively(const QString &path);            // true when nothing is left at the path
QStringList list(const QString &dir);                   // entry names, sorted; empty when unreadable
std::int64_t size(const QString &path);                 // -1 when missing
double modificationTime(const QString &path);           // seconds since 1970; -1 when missing
bool readAll(const QString &path, QByteArray *out);
QByteArray readAll(const QString &path);                 // empty when missing
// Reads `length` bytes from `offset` (fewer at the end of the file); false when unreadable.
bool readRange(const QString &path, std::int64_t offset, std::int64_t length, QByteArray *out);
// Writes to a temporary file beside the target, flushes it and renames it over the target,
// so a reader sees the old or the new file, never a torn one. `mode` is the new file's
// permission bits.
bool writeAtomically(const QString &path, const QByteArray &bytes, int mode = 0644);
bool append(const QString &path, const QByteArray &bytes);
// Writes all of `bytes` to an open descriptor, going on after short writes and EINTR.
bool writeFully(int fd, const QByteArray &bytes);
bool moveItem(const QString &from, const QString &to);   // replaces the target
bool copyItem(const QString &from, const QString &to);   // replaces the target

}  // namespace fnd::files
