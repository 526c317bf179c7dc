#pragma once
// Uploads the push-notification device token ("content.common.upload_pushtoken").

#include "RequestObj.h"

#include <QByteArray>
#include <QString>

class DeviceToken : public RequestObj {
    Q_OBJECT
public:
    explicit DeviceToken(QObject *parent = nullptr);

    // Stores the three values (an empty name becomes "Anonymous") and sends them.
    void postTokenWithName(const QByteArray &token, const QString &name, const fnd::Value &devInfo);
    // The token as a byte buffer describes itself: "<0a1b2c3d 4e5f...>".
    static QString tokenDescription(const QByteArray &token);

    QByteArray token;
    QString userName;
    fnd::Value devInfo;

private:
    static void installRow();
};
