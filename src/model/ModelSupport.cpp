#include "ModelSupport.h"

#include "Account.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "ParserItem.h"
#include "RequestObj.h"
#include "Session.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {
std::mutex &readerMutex() {
    static std::mutex m;
    return m;
}
ModelSupport::UserReader &readerSlot() {
    static ModelSupport::UserReader reader;
    return reader;
}
fnd::Value currentUser() {
    ModelSupport::UserReader reader;
    {
        std::lock_guard lock(readerMutex());
        reader = readerSlot();
    }
    if (reader)
        return reader();
    fnd::Value user = fnd::Value::dictionary();
    if (const Account *a = Session::sharedSession()->account()) {
        user.set("uid", a->uid());
        if (!a->nickName().isNull())
            user.set("nickname", a->nickName());
    }
    return user;
}
}  // namespace

void ModelSupport::addAuth(ParseArgs &args) {
    if (!args.request || !args.api)
        return;
    const fnd::Value auth = args.api->authParam();
    for (const auto &e : auth.entries())
        args.request->postParameter.set(e.first, e.second);
}

void ModelSupport::setIfSet(fnd::Value &params, const QString &key, const QString &value) {
    if (!value.isNull())
        params.set(key, value);
}

bool ModelSupport::isOneOf(const QString &key, std::initializer_list<const char *> keys) {
    for (const char *k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

bool ModelSupport::failOnErrorReply(ParseArgs &args) {
    if (args.dictForm || !args.dict.contains(QStringLiteral("error")))
        return false;
    BaseAPI::dealWithNormalError(args.model, args.dict);
    return true;
}

const fnd::Value &ModelSupport::reply(const ParseArgs &args) { return args.dict; }

QString ModelSupport::currentUid() {
    const QString uid = currentUser().QVMStringForKey(QStringLiteral("uid"));
    return uid.isEmpty() ? QStringLiteral("0") : uid;
}

QString ModelSupport::currentNickName() { return currentUser().QVMStringForKey(QStringLiteral("nickname")); }

void ModelSupport::setCurrentUserReader(UserReader reader) {
    std::lock_guard lock(readerMutex());
    readerSlot() = std::move(reader);
}

QString ModelSupport::sessionRootFile(const QString &name) { return Session::sharedSession()->getPath(-1, name); }

QString ModelSupport::staticURL(const QString &key, const fnd::Value &query) {
    BaseAPI *api = Session::sharedSession()->songAPI();
    if (!api)
        return QString();
    KURL url(api->urlForApiKey(key));
    for (const auto &e : query.entries())
        url.getParameter.set(e.first, e.second);
    return url.urlEncode();
}

void ModelSupport::adoptOnMainThread(QObject *object) {
    QCoreApplication *app = QCoreApplication::instance();
    if (object && app && object->thread() != app->thread())
        object->moveToThread(app->thread());
}

void ModelSupport::deleteModel(QObject *object) {
    if (!object)
        return;
    if (object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}
