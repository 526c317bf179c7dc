#pragma once
// What a test needs to sign in to the local API server as a person would: the development
// password the test servers are given, the digest a login sends, and the code of the captcha
// waiting for a device, read where the server keeps it (a person reads it off the picture).

#include <QString>

namespace sv::test {

// The password the seeded accounts of a test's server sign in with.
QString devPassword();

// The digest a login sends for `user`: MD5 of the name followed by the password's MD5 (hex).
QString loginDigest(const QString &user, const QString &password);

// Logs the seeded account `user` in on the local API server at `port` from device `duid`, as
// the login screen sends it (the development password): the server takes that device for his
// from then on. The account's uid; empty, with the test failed, when the server refused.
QString loginFromDevice(int port, const QString &user, const QString &duid);

// The code of the captcha waiting for `duid` in the server database at `databasePath` (another
// process's, read beside it). Empty, with the test failed, when none shows up in time.
QString waitingCaptchaCode(const QString &databasePath, const QString &duid);

}  // namespace sv::test
