#include "PZRAPI.h"

#include "ApiConfig.h"
#include "ApiLog.h"
#include "Files.h"
#include "KURL.h"
#include "ParserItem.h"
#include "Paths.h"
#include "RequestObj.h"

#include <map>

namespace {
struct Route {
    const char *host;
    const char *path;
};

const std::map<QString, Route> &routes() {
    static const std::map<QString, Route> table = [] {
        std::map<QString, Route> t;
        auto add = [&](std::initializer_list<const char *> keys, const char *host, const char *path) {
            for (const char *k : keys)
                t[QString::fromLatin1(k)] = {host, path};
        };
        add({"content.url.lyric"}, "lyric", "kg/php/getlrcx.php");
        add({"content.url.song", "content.common.banzou_detail", "content.url.fanchang"}, "api", "kg/php/getsong.php");
        add({"content.url.songpic", "content.url.singerpic"}, "singerpic", "star_header.php");
        add({"content.search.singer", "content.search.song", "content.search.search_all"}, "search", "kg/php/bzsearch.php");
        add({"content.upload.upload_request2", "content.upload.upload2"}, "upload", "upload/upload.php");
        add({"content.category.aod_yq"}, "category", "singer/categoryv3.php");
        add({"api_default"}, "api", "");
        add({"content.hot.people", "content.hot.banzou", "content.hot.today_topics", "content.hot.history_topics",
             "api_user_top_ranking"},
            "api", "kg/php/hot.php");
        add({"content.album.user_album", "content.album.user_addimage", "content.album.user_delimage",
             "content.album.user_delimages"},
            "pic", "upload/user.php");
        add({"content.weibo.like"}, "api", "kg/php/fanchang.php");
        add({"content.common.version_check"}, "posts", "app/version_check.php?os=ios");
        add({"content.common.upload_pushtoken"}, "api", "push/push.php");
        add({"content.notify.notify2"}, "posts", "quon/api.php");
        add({"content.category.board"}, "api", "kg/php/guangchang.php");
        add({"content.log.snslog"}, "log", "log/sns.php");
        add({"content.log.activelog"}, "log", "log/activate.php");
        add({"content.pm.add", "content.pm.getmessagelist", "content.pm.delete", "content.pm.unreadinfo"}, "chat",
            "msg/msg.php");
        add({"content.user.user_friends"}, "chat", "msg/relation.php");
        return t;
    }();
    return table;
}
}  // namespace

PZRAPI::PZRAPI() {
    fnd::Value a = fnd::Value::dictionary();
    a.set("__API__[charset]", "utf-8");
    a.set("__API__[output]", "json");
    a.set("__API__[app_key]", ApiConfig::appKey());
    a.set("__API__[app_secret]", ApiConfig::appSecret());
    a.set("__API__[username]", "");
    a.set("__API__[password]", "");
    authParam_ = a;
}

PZRAPI::~PZRAPI() = default;

fnd::Value PZRAPI::authParam() const {
    std::lock_guard lock(mutex_);
    return authParam_;
}

int PZRAPI::setAuth(const QString &userName, const QString &passwordDigest) {
    std::lock_guard lock(mutex_);
    authParam_.set("__API__[username]", userName.isNull() ? QStringLiteral("") : userName);
    authParam_.set("__API__[password]", passwordDigest.isNull() ? QStringLiteral("") : passwordDigest);
    return 0;
}

QString PZRAPI::host(const QString &role) {
    static const fnd::Value hosts = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile(QStringLiteral("api_config.plist"))))
                                        .dictionaryForKey(QStringLiteral("legacy_hosts"));
    QString h = hosts.QVMStringForKey(role);
    if (h.isEmpty())
        h = ApiConfig::apiHost();
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h;
}

QString PZRAPI::urlForApiKey(const QString &key) const {
    const auto &t = routes();
    auto it = t.find(key);
    const Route r = it != t.end() ? it->second : Route{"posts", "quon/api.php"};
    const QString path = QString::fromLatin1(r.path);
    return path.isEmpty() ? host(QString::fromLatin1(r.host)) : host(QString::fromLatin1(r.host)) + QLatin1Char('/') + path;
}

bool PZRAPI::isURLStatic(const QString &key) const {
    return key == QLatin1String("content.url.lyric") || key == QLatin1String("content.url.song") ||
           key == QLatin1String("content.url.songpic") || key == QLatin1String("content.url.singerpic");
}

bool PZRAPI::hasFollowedAPI(const QString &key) const { return key == QLatin1String("content.upload.upload_request2"); }

bool PZRAPI::hasListForApiKey(const QString &key) const { return key == QLatin1String("content.upload.upload2"); }

bool PZRAPI::didAPIhasErrorJson(const QString &key, RequestObj *model, const fnd::Value &json) {
    if (key == QLatin1String("content.upload.upload_request2") || key == QLatin1String("content.upload.upload2") ||
        key == QLatin1String("content.log.snslog"))
        return false;
    const bool apiIsOk = json.isDictionary() && json.value(QStringLiteral("result")).isString() &&
                         json.value(QStringLiteral("result")).toString() == QLatin1String("api is ok");
    if (json.isNull() || apiIsOk) {
        apiLog(QStringLiteral("didAPIhasError error %1").arg(key));
        if (model)
            model->setError(RequestError(QStringLiteral("PZRAPI"), 17));
        return true;
    }
    return false;
}

void PZRAPI::parseDefault(ParseArgs &args) {
    fnd::Value q = fnd::Value::dictionary();
    if (args.hasAddition && args.addition.isDictionary())
        for (const auto &e : args.addition.entries())
            q.set(e.first, e.second);
    if (args.request)
        args.request->getParameter = q;
}
