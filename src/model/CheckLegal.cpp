/*
 * Asks the server whether a user name or a nickname may be used and keeps the answer in isLegal.
 * checkString stores the text before calling doAPI, because the request step reads it back from
 * the object and picks the parameter by API key. A reply that reaches the reply step sets isLegal
 * to true, and afterRequest turns a refusal into false.
 */
#include "CheckLegal.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

CheckLegal::CheckLegal(QObject *parent) : RequestObj(parent) { installRow(); }

void CheckLegal::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("CheckLegal"),
        [](ParseArgs &args) {
            auto *self = static_cast<CheckLegal *>(args.model);
            fnd::Value &q = args.request->getParameter;
            if (args.key == QLatin1String("content.user.checknickname")) {
                q.set("mod", "public");
                q.set("code", "checkuser");
                ModelSupport::setIfSet(q, QStringLiteral("nickname"), self->nickName);
            } else if (args.key == QLatin1String("content.user.checkusername")) {
                q.set("mod", "public");
                q.set("code", "checkuser");
                ModelSupport::setIfSet(q, QStringLiteral("username"), self->userName);
            }
            ModelSupport::addAuth(args);
        },
        // Reached only by replies without "error" (the frame fails those).
        [](ParseArgs &args) {
            auto *self = static_cast<CheckLegal *>(args.model);
            self->setError(RequestError());
            self->isLegal = true;
        });
    Q_UNUSED(installed);
}

// The value must be stored before doAPI. A type other than 0 or 1 is recorded but sends nothing.
void CheckLegal::checkString(int t, const QString &text) {
    type = t;
    if (t == 1) {
        nickName = text;
        doAPI(QStringLiteral("content.user.checknickname"));
    } else if (t == 0) {
        userName = text;
        doAPI(QStringLiteral("content.user.checkusername"));
    }
}

// Only status 4 with a "ContextError" domain counts as a refusal of the name.
bool CheckLegal::afterRequest(int status) {
    if (status == 4 && error().domain() == QLatin1String("ContextError"))
        isLegal = false;
    return RequestObj::afterRequest(status);
}
