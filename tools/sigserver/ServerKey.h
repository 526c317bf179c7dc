#pragma once
// A key a server program takes at its start (the live ticket key, the API server's link key):
// from a file only its owner may read, else from an environment variable. Never from the command
// line, which every user of the machine can list; the variable is taken out of the process's
// environment once read, so no program it starts inherits it.

#include <QString>

namespace sv::sig {

class ServerKey {
public:
    // The key in `file` when one is named (its first line, surrounding blanks dropped), else the
    // value of `variable` (empty when unset). False, with why in `error`, when the file cannot be
    // read, is no regular file, may be read or written by its group or others, or holds no key.
    static bool take(const char *variable, const QString &file, QString *key, QString *error);
};

}  // namespace sv::sig
