#include "SVSocketMessage.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

SVSocketMessage::SVSocketMessage(QObject *parent) : RequestObj(parent) { installRow(); }

void SVSocketMessage::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("SVSocketMessage"),
        [](ParseArgs &args) {
            if (args.key == QLatin1String("content.user.getface")) {
                if (args.hasAddition)
                    args.request->getParameter.set("uid", args.addition.isString() ? args.addition.toString()
                                                                                    : args.addition.description());
                args.request->getParameter.set("size", "s");
            }
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &) {});
    Q_UNUSED(installed);
}

QString SVSocketMessage::getFace(const QString &uid) { return doAPI(QStringLiteral("content.user.getface"), uid); }
QString SVSocketMessage::getSystemFace() { return doAPI(QStringLiteral("content.user.getface_sys")); }
