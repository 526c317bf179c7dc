#include "PZRAPI.h"

#include "ApiConfig.h"
#include "ApiLog.h"
#include "Files.h"
#include "KURL.h"
#include "ParserItem.h"
#include "Paths.h"
#include "RequestObj.h"

#include <QUrl>

#include <functional>
#include <map>
#include <vector>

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

const char *const kRoles[] = {"lyric", "api", "singerpic", "search", "upload", "category",
                               "pic",   "posts", "log",      "chat",   "song"};

bool hasWebScheme(const QString &s) {
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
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

    const fnd::Value settings =
        fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile(QStringLiteral("url_config.plist"))))
            .dictionaryForKey(QStringLiteral("legacy_hosts"));
    const QString apiHost = ApiConfig::apiHost();
    for (const char *role : kRoles) {
        QString h = settings.QVMStringForKey(QLatin1String(role)).trimmed();
        if (h.isEmpty())
            h = apiHost;
        else if (h.startsWith(QLatin1Char('/')))
            h = apiHost + h;
        else if (!hasWebScheme(h)) {
            apiLog(QStringLiteral("PZRAPI: host of %1 is not a web address, the API host is used").arg(QLatin1String(role)));
            h = apiHost;
        }
        while (h.endsWith(QLatin1Char('/')))
            h.chop(1);
        hosts_.insert(QLatin1String(role), h);
    }
    setOwnRowsOnly(true);
    installRows();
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

bool PZRAPI::isAuthHost(const QUrl &url) const {
    if (BaseAPI::isAuthHost(url))
        return true;
    for (const QString &h : hosts_)
        if (sameOrigin(url, QUrl(h)))
            return true;
    return false;
}

QString PZRAPI::host(const QString &role) const { return hosts_.value(role, ApiConfig::apiHost()); }

fnd::Value PZRAPI::completeAddresses(const QString &key, const fnd::Value &reply) const {
    struct Prefix {
        const char *role;
        const char *folder;
    };
    static const QHash<QString, Prefix> fields = {
        {QStringLiteral("path"), {"song", "banzou/"}},       {QStringLiteral("fullpath"), {"song", "banzou/"}},
        {QStringLiteral("lrcpath"), {"lyric", "lrcx/"}},     {QStringLiteral("fulllrcpath"), {"lyric", "lrcx/"}},
        {QStringLiteral("face"), {"posts", "quon/"}},        {QStringLiteral("face_small"), {"posts", "quon/"}},
        {QStringLiteral("face_original"), {"posts", "quon/"}}};
    const bool album = key.startsWith(QLatin1String("content.album."));
    const std::function<fnd::Value(const fnd::Value &)> walk = [&](const fnd::Value &v) -> fnd::Value {
        if (v.isArray()) {
            fnd::ValueArray items;
            items.reserve(v.items().size());
            for (const fnd::Value &e : v.items())
                items.push_back(walk(e));
            return fnd::Value(std::move(items));
        }
        if (!v.isDictionary())
            return v;
        std::vector<fnd::ValueEntry> entries;
        entries.reserve(v.entries().size());
        for (const auto &e : v.entries()) {
            const QString text = e.second.isString() ? e.second.toString() : QString();
            auto it = fields.constFind(e.first);
            Prefix p{nullptr, nullptr};
            if (it != fields.constEnd())
                p = *it;
            else if (album && e.first == QLatin1String("url"))
                p = {"pic", ""};
            if (p.role && !text.isEmpty() && !hasWebScheme(text)) {
                QString rel = text;
                while (rel.startsWith(QLatin1Char('/')))
                    rel.remove(0, 1);
                entries.emplace_back(e.first, fnd::Value(host(QLatin1String(p.role)) + QLatin1Char('/') +
                                                         QLatin1String(p.folder) + rel));
            } else {
                entries.emplace_back(e.first, walk(e.second));
            }
        }
        return fnd::Value::dictionaryFromEntries(std::move(entries));
    };
    return walk(reply);
}

QString PZRAPI::urlForApiKey(const QString &key) const {
    const auto &t = routes();
    auto it = t.find(key);
    const Route r = it != t.end() ? it->second : Route{"posts", "quon/api.php"};
    const QString path = QString::fromLatin1(r.path);
    const QString h = host(QString::fromLatin1(r.host));
    return path.isEmpty() ? h : h + QLatin1Char('/') + path;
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
