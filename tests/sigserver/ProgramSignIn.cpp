/*
 * Two HTTP requests, tied together by the device id and the captcha's id, yield the uid and token;
 * the code sent with the second is looked up locally in between, so `dataDir` must belong to the
 * server that `http` reaches.
 */
#include "ProgramSignIn.h"

#include "DevSignIn.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

ProgramAccount signInAs(httplib::Client &http, const QString &dataDir, const QString &duid, const QString &username,
                        const QString &password) {
    const char *form = "application/x-www-form-urlencoded";
    // A failed request gives a null value, whose toObject() is empty, so later lookups yield empty
    // strings.
    auto result = [](const httplib::Result &r) {
        return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object().value("result") : QJsonValue();
    };
    const std::string device = duid.toStdString();
    const QString sid = result(http.Get("/api/content/common/validcode?duid=" + device)).toObject().value("id").toString();
    if (sid.isEmpty())
        return {};
    const QString code = sv::test::waitingCaptchaCode(dataDir + QStringLiteral("/devserver.sqlite"), duid);
    const QString digest = sv::test::loginDigest(username, password);
    const QJsonObject token = result(http.Post("/api/content/common/validate?duid=" + device,
                                               "__API__[username]=" + username.toStdString() + "&__API__[password]=" +
                                                   digest.toStdString() + "&sid=" + sid.toStdString() + "&code=" + code.toStdString(),
                                               form))
                                  .toObject();
    // Going through QVariant accepts a uid sent as 13 or "13"; a refused login leaves both fields
    // empty.
    return ProgramAccount{token.value("uid").toVariant().toString(), token.value("result").toString()};
}
