#pragma once
// The log folder ("Session/Log" under Caches) and the small file operations on it that the
// diagnostic log and the event log use. A name is a file or folder name relative to the log
// folder. No operation reports an error beyond its result (null, false, empty).

#include "Value.h"

#include <QString>
#include <QStringList>

#include <optional>

class FileOperation {
public:
    FileOperation() = delete;

    // Keys of the dictionary attrOfFile answers.
    static constexpr const char *kCreationDate = "NSFileCreationDate";          // date
    static constexpr const char *kModificationDate = "NSFileModificationDate";  // date
    static constexpr const char *kSize = "NSFileSize";                          // integer (bytes)
    static constexpr const char *kType = "NSFileType";                          // text, below
    static constexpr const char *kPosixPermissions = "NSFilePosixPermissions";  // integer
    static constexpr const char *kTypeRegular = "NSFileTypeRegular";
    static constexpr const char *kTypeDirectory = "NSFileTypeDirectory";
    static constexpr const char *kTypeSymbolicLink = "NSFileTypeSymbolicLink";
    static constexpr const char *kTypeUnknown = "NSFileTypeUnknown";

    // The log folder; created with its parents when nothing exists at the path.
    static QString logPath();
    // The log file "log.log" in the log folder.
    static QString logFilePath();

    // The last run's log, kept beside the new one: "log.log.1" in the log folder.
    static QString lastRunLogFilePath();

    // First thing in the process, before anything is printed: when standard error is a terminal,
    // it becomes a description of that terminal of the process's own that never blocks. What the
    // process prints before its log begins (the toolkit's first words) is shown when the terminal
    // takes it and dropped when it does not, so a terminal that stops reading never holds up the
    // start either. The shell's own description of the terminal keeps its mode.
    static void unblockTerminal();

    // At process start: the log file of the last run (with whatever it wrote as it ended, a crash
    // report too) becomes the last run's log, then stdoutRedirect. When standard error is a
    // terminal, that terminal shows the log file as it grows (LogCopier); the process itself only
    // ever writes into the file, so a terminal that stops reading never holds it up.
    static bool startLog();
    // Deletes the log file, creates it again empty (owner read/write only) and makes it the
    // process's standard output and standard error (shown on the terminal as above). When it
    // cannot be created the streams stay where they were and the result is false.
    static bool stdoutRedirect();

    // Appends the text and "\n" in UTF-8, creating the file when missing (one open, one write,
    // one close, so concurrent callers never interleave within a line).
    static void appendToFile(const QString &name, const QString &text);
    // Writes `header` first when the file did not exist yet, then the text; no line break added.
    static void appendToFile(const QString &name, const QString &text, const QString &header);
    // The contents decoded as UTF-8; a null string when missing, unreadable or not UTF-8.
    static QString readFromFile(const QString &name, qint64 maxBytes = -1);   // {} above maxBytes
    // Entry names (sorted) of the named sub-folder, or of the log folder for a null name;
    // nullopt when the folder cannot be read.
    static std::optional<QStringList> allResources(const QString &name = QString());
    static bool fileExistedAt(const QString &name);
    // The item's attributes (keys above); Null for a null name or a missing item.
    static fnd::Value attrOfFile(const QString &name);
    // Nothing for a null name; otherwise logs the path, and removes the item or logs that it is
    // missing.
    static void deleteFile(const QString &name);
    // Appends the text (UTF-8, no line break) to the log file under a lock, creating the file
    // when needed.
    static void writeLogIntoFile(const QString &text);
};
