#pragma once
// Builds the face-picture addresses of room users ("content.user.getface" with a user id,
// "content.user.getface_sys").

#include "RequestObj.h"

class SVSocketMessage : public RequestObj {
    Q_OBJECT
public:
    explicit SVSocketMessage(QObject *parent = nullptr);
    QString getFace(const QString &uid);
    QString getSystemFace();

private:
    static void installRow();
};
