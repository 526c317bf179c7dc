#pragma once
// The process-wide error table: the display text of every error code the server or the network
// can produce, with a silent flag for codes the user is not told about. The store starts from the
// built-in table and takes the server's own message for a code once a reply carried one.
// All operations are thread-safe (the parse queue writes while screens read).

#include "RequestError.h"

#include <QString>

class ContextError {
public:
    ContextError() = delete;

    // The text of the code: the server's message when one was stored, else the table text
    // (none for silent codes), "网络异常" for codes outside the table.
    static QString errorString(int code);
    static QString errorString(int code, int level);
    static QString errorStringFromError(const RequestError &error);
    static int errorLevel(int code);
    // The stored error of the code; the error of code 17 when the code has none.
    static RequestError errorFromNumber(int code);
    // Replaces the stored error of `key` (the code as decimal text).
    static void changeContextErrorsKey(const QString &key, const RequestError &value);

    // Every code of the built-in table, in table order (tests and diagnostics).
    static QList<int> allCodes();
    // Tests: forget server messages and rebuild the store from the table.
    static void resetStore();
};
