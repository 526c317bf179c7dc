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

namespace sv::test {

QString devPassword() {
    return QString::fromLatin1(sv::dev::SignInArea::kDefaultDevPassword);
}

QString loginDigest(const QString &user, const QString &password) {
    auto md5 = [](const QByteArray &s) { return QCryptographicHash::hash(s, QCryptographicHash::Md5).toHex(); };
    return QString::fromLatin1(md5(user.toUtf8() + md5(password.toUtf8())));
}

QString loginFromDevice(int port, const QString &user, const QString &duid) {
    httplib::Client client("127.0.0.1", port);
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(waitDuration(30));
    client.set_read_timeout(bound);
    client.set_write_timeout(bound);
    const std::string form = "__API__%5Busername%5D=" + QUrl::toPercentEncoding(user).toStdString() +
                             "&__API__%5Bpassword%5D=" + loginDigest(user, devPassword()).toStdString();
    const auto res = client.Post("/api/content/user/login?duid=" + QUrl::toPercentEncoding(duid).toStdString(), form,
                                 "application/x-www-form-urlencoded");
    const QJsonObject reply =
        res && res->status == 200 ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
    const QString uid = reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("uid")).toVariant().toString();
    EXPECT_FALSE(uid.isEmpty()) << user.toStdString() << " was not logged in: " << (res ? res->body : std::string("no answer"));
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
        code = db.value("SELECT code FROM challenges WHERE duid = ?", {duid}).toString();
        return !code.isEmpty();
    });
    EXPECT_TRUE(found) << "no captcha waits for " << duid.toStdString();
    return code;
}

}  // namespace sv::test
