#pragma once
// Local file names that come from server input (the last path component of a download address,
// a user id used as a file stem). A name that could leave its folder or is not a plain name ("",
// ".", "..", anything holding "/", "\" or NUL) is replaced by the lower-case MD5 hex of the value;
// a plain name stays as it is.

#include <QString>

class LocalFileName {
public:
    LocalFileName() = delete;

    // True for a name that is safe to join to a folder path as it is.
    static bool isPlain(const QString &name);
    // `name` when it is plain, else the MD5 hex of it (with `extension` appended when given,
    // so the file keeps its type).
    static QString safe(const QString &name, const QString &extension = QString());
    // The last path component of an address or path ("http://h/a/b.mp3?x=1" -> "b.mp3"), made
    // safe; percent escapes are decoded first so "%2F" cannot smuggle a separator in.
    static QString fromAddress(const QString &address);
};
