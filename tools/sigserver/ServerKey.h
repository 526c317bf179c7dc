#pragma once
// A key a server program takes at its start (the live ticket key, the API server's link key):
// from a file only its owner may read, else from an environment variable. Never from the command
// line, which every user of the machine can list; the variable is taken out of the process's
// environment once read, so no program it starts inherits it. There is no key to fall back on:
// a key everybody could know would let anybody make tickets and link proofs.

#include <QString>

namespace sv::sig {

class ServerKey {
public:
    // Shorter keys are refused: a key of a few characters is guessed.
    static constexpr int kMinimumLength = 16;

    // The key in `file` when one is named (its first line, surrounding blanks dropped), else the
    // value of `variable` (empty when unset and not `required`). False, with why in `error`, when
    // a `required` key is given neither way (the error names `variable` and `fileOption`), when
    // the file cannot be read, is no regular file (a FIFO or a device is refused without waiting
    // on it), is another user's, may be read or written by its group or others, or holds no key,
    // and when the key is shorter than kMinimumLength characters.
    static bool take(const char *variable, const char *fileOption, const QString &file, bool required, QString *key, QString *error);
};

}  // namespace sv::sig
