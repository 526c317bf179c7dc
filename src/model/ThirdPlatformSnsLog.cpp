/*
 * Reports a share in one request that carries the post id and the name of the target service. The
 * send method packs both into an array for doAPI, and the request step installed by the
 * constructor reads them back by position. The reply step is empty, so this class takes nothing
 * from the answer.
 */
#include "ThirdPlatformSnsLog.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

ThirdPlatformSnsLog::ThirdPlatformSnsLog(QObject *parent) : RequestObj(parent) { installRow(); }

void ThirdPlatformSnsLog::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("ThirdPlatformSnsLog"),
        [](ParseArgs &args) {
            if (args.key == QLatin1String("content.log.sharelog")) {
                fnd::Value &q = args.request->getParameter;
                const fnd::Value &a = args.addition;
                // Index 0 is the post id and index 1 the service name. The counts are checked one
                // by one, so a shorter array just sends fewer parameters.
                if (args.hasAddition && a.count() >= 1)
                    q.set("tid", a.at(0));
                if (args.hasAddition && a.count() >= 2)
                    q.set("dest", a.at(1));
                ModelSupport::setIfSet(q, QStringLiteral("nickname"), ModelSupport::currentNickName());
                ModelSupport::setIfSet(q, QStringLiteral("uid"), ModelSupport::currentUid());
            }
            ModelSupport::addAuth(args);
        },
        [](ParseArgs &) {});
    Q_UNUSED(installed);
}

QString ThirdPlatformSnsLog::platformName(int snsType) {
    switch (snsType) {
    case 1: return QStringLiteral("WEIXIN");
    case 2: return QStringLiteral("SINA");
    case 3: return QStringLiteral("QQWEIBO");
    default: return QStringLiteral("QQ");
    }
}

void ThirdPlatformSnsLog::sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType) {
    // The append order must match the indexes read in the request step: id "42" with code 2
    // becomes ["42", "SINA"] and is sent as tid=42 and dest=SINA.
    fnd::Value addition = fnd::Value::array();
    addition.append(tid);
    addition.append(platformName(snsType));
    doAPI(QStringLiteral("content.log.sharelog"), addition);
}
