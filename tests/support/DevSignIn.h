#pragma once
// What a test needs to sign in to the local API server as a person would: the development
// password the test servers are given, the digest a login sends, and the code of the captcha
// waiting for a device, read where the server keeps it (a person reads it off the picture).

#include <QString>

#include <functional>

class QJsonObject;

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

// Where a test reads the code of the captcha waiting for a device: the database of a server
// program, or an in-process server's state.
using CaptchaReader = std::function<QString(const QString &duid)>;
// waitingCaptchaCode() in the database at `databasePath`.
CaptchaReader captchaIn(const QString &databasePath);

// The fields a password sign-in sends for `user`: his name and loginDigest().
QString passwordFields(const QString &user, const QString &password);

// The captcha sign-in over HTTP as the app sends it, on the local API server at `port` from device
// `duid`: a captcha asked for, its code read with `captcha`, then sent with `fields`
// (passwordFields(), or "sig=TOKEN" to sign in again with a token held). The server's reply
// (empty when it did not answer).
QJsonObject captchaSignInReply(int port, const QString &duid, const QString &fields, const CaptchaReader &captcha);

// The token a sign-in's reply carries (empty when it carries none).
QString tokenOf(const QJsonObject &reply);
// `user` signed in with `password` by captchaSignInReply(): his new token; empty, with the test
// failed, when the server refused.
QString signInOverHttp(int port, const QString &duid, const QString &user, const QString &password, const CaptchaReader &captcha);

}  // namespace sv::test
