/*
 * Uploads a push token with the caller's device details. The token text and the details travel as
 * POST parameters, while the user name goes into the query. The request step reads them from the
 * object, so they are stored before doAPI; nothing is taken from the reply.
 */
#include "DeviceToken.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

DeviceToken::DeviceToken(QObject *parent) : RequestObj(parent) { installRow(); }

void DeviceToken::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("DeviceToken"),
        [](ParseArgs &args) {
            auto *self = static_cast<DeviceToken *>(args.model);
            ModelSupport::addAuth(args);
            args.request->postParameter.set("dev_token", tokenDescription(self->token));
            for (const auto &e : self->devInfo.entries())
                args.request->postParameter.set(e.first, e.second);
            ModelSupport::setIfSet(args.request->getParameter, QStringLiteral("username"), self->userName);
        },
        [](ParseArgs &) {});
    Q_UNUSED(installed);
}

QString DeviceToken::tokenDescription(const QByteArray &token) {
    QString out = QStringLiteral("<");
    for (int i = 0; i < token.size(); ++i) {
        // A space goes before bytes 4, 8 and so on, so eight bytes print as two groups of eight
        // digits.
        if (i > 0 && i % 4 == 0)
            out += QLatin1Char(' ');
        // The unsigned cast keeps a byte such as 0xff at two digits instead of a sign-extended
        // "ffffffff".
        out += QString::asprintf("%02x", static_cast<unsigned char>(token.at(i)));
    }
    out += QLatin1Char('>');
    return out;
}

void DeviceToken::postTokenWithName(const QByteArray &t, const QString &name, const fnd::Value &info) {
    token = t;
    userName = name.isEmpty() ? QStringLiteral("Anonymous") : name;
    devInfo = info;
    doAPI(QStringLiteral("content.common.upload_pushtoken"));
}
