#pragma once
// Tells the server that a post was shared to an outside service ("content.log.sharelog").

#include "RequestObj.h"

#include <QString>

class ThirdPlatformSnsLog : public RequestObj {
    Q_OBJECT
public:
    explicit ThirdPlatformSnsLog(QObject *parent = nullptr);

    // 1 "WEIXIN", 2 "SINA", 3 "QQWEIBO", any other code "QQ".
    void sendThirdPlathomSNSLogWithTid(const QString &tid, int snsType);
    static QString platformName(int snsType);

private:
    static void installRow();
};
