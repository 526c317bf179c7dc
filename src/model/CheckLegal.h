#pragma once
// Whether a user name (type 0) or nickname (type 1) is still free, during registration and
// profile editing.

#include "RequestObj.h"

class CheckLegal : public RequestObj {
    Q_OBJECT
public:
    explicit CheckLegal(QObject *parent = nullptr);

    int type = 0;
    bool isLegal = false;
    QString userName;
    QString nickName;

    void checkString(int type, const QString &text);   // CheckLegal:checkString:
    bool afterRequest(int status) override;

private:
    static void installRow();
};
