#include "DevSignIn.h"

#include "DevDatabase.h"
#include "SignInArea.h"
#include "TestSupport.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace sv::test {

QString devPassword() {
    return QString::fromLatin1(sv::dev::SignInArea::kDefaultDevPassword);
}

QString loginDigest(const QString &user, const QString &password) {
    auto md5 = [](const QByteArray &s) { return QCryptographicHash::hash(s, QCryptographicHash::Md5).toHex(); };
    return QString::fromLatin1(md5(user.toUtf8() + md5(password.toUtf8())));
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
