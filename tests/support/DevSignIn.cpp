/*
 * Signs in to the local API server over plain HTTP, without the app's session or models. The
 * captcha exchange asks for a captcha, has a CaptchaReader find its code, and sends the code back
 * with the caller's form fields; the token is then taken from the reply. The device id travels in
 * the query of each request and is also the key under which the code is looked up. An answer that
 * is missing or is not JSON becomes an empty object, so failures reach the callers as empty
 * strings.
 */
#include "DevSignIn.h"

#include "DevDatabase.h"
#include "SignInArea.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

namespace sv::test {

QString devPassword() {
    return QString::fromLatin1(sv::dev::SignInArea::kDefaultDevPassword);
}

QString loginDigest(const QString &user, const QString &password) {
    auto md5 = [](const QByteArray &s) { return QCryptographicHash::hash(s, QCryptographicHash::Md5).toHex(); };
    // The inner MD5 is appended as hex text, not as raw bytes: for the name "a" and the password
    // "b" the outer hash covers "a" followed by the 32 hex digits of MD5("b").
    return QString::fromLatin1(md5(user.toUtf8() + md5(password.toUtf8())));
}

namespace {

// A client of the local API server at `port`, bounded as the suite's waits are.
std::unique_ptr<httplib::Client> apiClient(int port) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // With both directions bounded, a server that stops answering yields a failed result instead
    // of hanging the test.
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(waitDuration(30));
    client->set_read_timeout(bound);
    client->set_write_timeout(bound);
    return client;
}

// The reply object of a request, whatever its status (empty when there was no answer).
QJsonObject replyOf(const httplib::Result &res) {
    // The HTTP status is not looked at, so the body of a refusal is kept and can be printed by the
    // caller's failed check.
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
}

std::string device(const QString &duid) {
    // Encoded so that an id cannot break up the query: "a b&c" becomes "?duid=a%20b%26c". It opens
    // the query, so the path before it must not have one.
    return "?duid=" + QUrl::toPercentEncoding(duid).toStdString();
}

}  // namespace

QString passwordFields(const QString &user, const QString &password) {
    // The brackets of the field names are sent encoded, as %5B and %5D. The name is encoded too,
    // while the digest is plain hex and needs nothing.
    return QStringLiteral("__API__%5Busername%5D=") + QString::fromLatin1(QUrl::toPercentEncoding(user)) +
           QStringLiteral("&__API__%5Bpassword%5D=") + loginDigest(user, password);
}

QString loginFromDevice(int port, const QString &user, const QString &duid) {
    const QJsonObject reply = replyOf(apiClient(port)->Post("/api/content/user/login" + device(duid), passwordFields(user, devPassword()).toStdString(),
                                                            "application/x-www-form-urlencoded"));
    // Going through a variant accepts the uid as a JSON number or a string: 42 and "42" both give
    // "42", where a direct toString() would give nothing for the number.
    const QString uid = reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("uid")).toVariant().toString();
    EXPECT_FALSE(uid.isEmpty()) << user.toStdString() << " was not logged in: " << QJsonDocument(reply).toJson().toStdString();
    return uid;
}

QString waitingCaptchaCode(const QString &databasePath, const QString &duid) {
    sv::dev::DevDatabase db;
    QString error;
    if (!db.open(databasePath, &error)) {
        ADD_FAILURE() << "cannot read " << databasePath.toStdString() << ": " << error.toStdString();
        return QString();
    }
    QString code;
    // The server may hold its write lock for a moment: ask again.
    const bool found = waitUntil([&] {
        // No row yet gives an empty string, which simply means another try until the wait runs
        // out.
        code = db.value("SELECT code FROM challenges WHERE duid = ?", {duid}).toString();
        return !code.isEmpty();
    });
    EXPECT_TRUE(found) << "no captcha waits for " << duid.toStdString();
    return code;
}

CaptchaReader captchaIn(const QString &databasePath) {
    // The path is captured by value, so the reader can outlive the argument; each call opens the
    // database anew.
    return [databasePath](const QString &duid) { return waitingCaptchaCode(databasePath, duid); };
}

QJsonObject captchaSignInReply(int port, const QString &duid, const QString &fields, const CaptchaReader &captcha) {
    const auto client = apiClient(port);
    // This request must come before captcha() is called below, since it is what makes a code wait
    // for the device. The id it returns ties the answer to this captcha.
    const QString sid = replyOf(client->Get("/api/content/common/validcode" + device(duid)))
                            .value(QStringLiteral("result")).toObject().value(QStringLiteral("id")).toString();
    // The id and the code are encoded here, but `fields` goes in as it is, so the caller must pass
    // it already encoded, as passwordFields() does.
    const QString form = fields + QStringLiteral("&sid=") + QString::fromLatin1(QUrl::toPercentEncoding(sid)) + QStringLiteral("&code=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(captcha(duid)));
    return replyOf(client->Post("/api/content/common/validate" + device(duid), form.toStdString(), "application/x-www-form-urlencoded"));
}

QString tokenOf(const QJsonObject &reply) {
    // The token sits two levels deep: {"result":{"result":"abc"}} gives "abc". A level that is
    // missing reads as an empty object, so the result is an empty string.
    return reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("result")).toString();
}

QString signInOverHttp(int port, const QString &duid, const QString &user, const QString &password, const CaptchaReader &captcha) {
    const QJsonObject reply = captchaSignInReply(port, duid, passwordFields(user, password), captcha);
    const QString token = tokenOf(reply);
    EXPECT_FALSE(token.isEmpty()) << user.toStdString() << " was not signed in: " << QJsonDocument(reply).toJson().toStdString();
    return token;
}

}  // namespace sv::test
