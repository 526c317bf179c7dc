/*
 * Builds the address table from the bundled plist overlaid with a downloaded copy, resolves keys
 * against it, and supplies the default build and reply steps. The configuration keys close a loop:
 * parseDefault sends the table's tag, parseDefaultRet stores the reply in Documents, and
 * generateUrlConfig rebuilds the table from that file. One mutex guards both the table and the
 * authentication fields. It is held only while a member is read or changed, not during file
 * access.
 */
#include "QVMAPI.h"

#include "ApiConfig.h"
#include "ApiLog.h"
#include "Dispatch.h"
#include "Files.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "RequestObj.h"

#include <QSet>

namespace {

// These two root keys are treated apart from the rest: "content" is merged group by group and
// "tag" is taken over as a string, so the loops over single root addresses skip both.
const QString kContent = QStringLiteral("content");
const QString kTag = QStringLiteral("tag");

bool isHttpUrl(const fnd::Value &v) {
    if (!v.isString())
        return false;
    const QString s = v.toString().trimmed();
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Bundle values may be paths on the API host ("/content/weibo/new"): the host is one setting.
// Paths of a group on the API host; a key with more parts ("collect.chorus") is a nested group.
fnd::Value resolveBundleGroup(const fnd::Value &group, const QString &host) {
    fnd::Value merged = fnd::Value::dictionary();
    for (const auto &e : group.entries()) {
        if (e.second.isDictionary()) {
            // Nested groups keep their place in the tree, so a key path with an extra part still
            // finds its address after the merge.
            merged.set(e.first, resolveBundleGroup(e.second, host));
            continue;
        }
        // Leaves that are not strings are dropped, so a resolved group holds only strings and
        // further groups.
        if (!e.second.isString())
            continue;
        const QString url = e.second.toString();
        merged.set(e.first, url.startsWith('/') ? host + url : url);
    }
    return merged;
}

fnd::Value resolveBundleGroups(const fnd::Value &groups) {
    fnd::Value out = fnd::Value::dictionary();
    // The host is read once, so all groups of one rebuild share the same host.
    const QString host = ApiConfig::apiHost();
    for (const auto &g : groups.entries()) {
        if (g.second.isDictionary())
            out.set(g.first, resolveBundleGroup(g.second, host));
    }
    return out;
}

}  // namespace

QVMAPI::QVMAPI() {
    authParam_ = fnd::Value::dictionary();
    // The names are complete form field names, brackets included; addAuth copies them into the
    // form unchanged.
    authParam_.set("__API__[charset]", QStringLiteral("utf-8"));
    authParam_.set("__API__[output]", QStringLiteral("json"));
    authParam_.set("__API__[app_key]", ApiConfig::appKey());
    authParam_.set("__API__[app_secret]", ApiConfig::appSecret());
    generateUrlConfig();
}

QVMAPI::~QVMAPI() = default;

QString QVMAPI::documentsConfigPath() { return fnd::paths::documents() + QStringLiteral("/url_config.plist"); }

// The new table is put together in local values and the lock is taken just for the final
// assignment. Readers therefore see the old table or the new one, not a half-merged state, and do
// not wait for the file reads.
void QVMAPI::generateUrlConfig() {
    fnd::Value root = fnd::Value::fromPlist(fnd::files::readAll(fnd::paths::bundleFile("url_config.plist")));
    // Without a usable bundle table the merge starts from an empty dictionary, and a stored
    // download can still fill it.
    if (!root.isDictionary())
        root = fnd::Value::dictionary();
    fnd::Value groups = resolveBundleGroups(root.value(kContent));
    // Addresses outside the groups ("api_weibolist_hechang") are single keys of the root.
    const QString host = ApiConfig::apiHost();
    const fnd::ValueEntries shown = root.entries();
    const std::vector<fnd::ValueEntry> rootEntries(shown.begin(), shown.end());   // a copy: root changes below
    for (const auto &e : rootEntries)
        if (e.first != kContent && e.first != kTag && e.second.isString() && e.second.toString().startsWith('/'))
            root.set(e.first, host + e.second.toString());
    const QString docPath = documentsConfigPath();
    if (fnd::files::exists(docPath)) {
        const fnd::Value doc = fnd::Value::fromPlist(fnd::files::readAll(docPath));
        for (const auto &g : doc.value(kContent).entries()) {
            if (!g.second.isDictionary())
                continue;
            // The overlay starts from the bundled group, so a partial download removes nothing:
            // bundled keys a and b with downloaded b and c give the bundled a and the downloaded b
            // and c. A nested group inside a downloaded group fails the address test, so the
            // bundled one stays.
            fnd::Value merged = groups.value(g.first).isDictionary() ? groups.value(g.first) : fnd::Value::dictionary();
            for (const auto &e : g.second.entries()) {
                // A downloaded address must be a web address; anything else is ignored.
                if (isHttpUrl(e.second))
                    merged.set(e.first, e.second.toString().trimmed());
            }
            groups.set(g.first, merged);
        }
        for (const auto &e : doc.entries())
            if (e.first != kContent && e.first != kTag && isHttpUrl(e.second))
                root.set(e.first, e.second.toString().trimmed());
        // The stored tag replaces the bundled one, so the next configuration request names the
        // table that is really in use.
        if (doc.contains(kTag))
            root.set(kTag, doc.QVMStringForKey(kTag));
    }
    // Until this step root still holds the unresolved bundle groups; the merged ones replace them
    // here.
    root.set(kContent, groups);
    std::lock_guard lock(mutex_);
    urlDict_ = root;
}

fnd::Value QVMAPI::urlDict() const {
    std::lock_guard lock(mutex_);
    return urlDict_;
}

// The given table lasts only until the next generateUrlConfig, which builds a new one from the
// files.
void QVMAPI::setUrlDict(const fnd::Value &dict) {
    std::lock_guard lock(mutex_);
    urlDict_ = dict;
}

fnd::Value QVMAPI::authParam() const {
    std::lock_guard lock(mutex_);
    return authParam_;
}

void QVMAPI::setAuthParam(const fnd::Value &param) {
    std::lock_guard lock(mutex_);
    // Anything but a dictionary clears the fields to an empty dictionary, so setAuth can go on
    // adding to it.
    authParam_ = param.isDictionary() ? param : fnd::Value::dictionary();
}

void QVMAPI::addAuth(KURL &request) const {
    // authParam takes and releases the lock itself, so the form is filled without holding it.
    const fnd::Value auth = authParam();
    for (const auto &e : auth.entries())
        request.postParameter.set(e.first, e.second);
}

QString QVMAPI::urlForApiKey(const QString &key) const {
    // The key is a path through the nested table: "content.url.song" is looked up as "content",
    // then "url", then "song".
    const fnd::Value url = urlDict().valueForKeyPath(key);
    if (url.isString() && !url.toString().isEmpty())
        return url.toString();
    apiLog(QStringLiteral("QVMAPI Warning: url for %1 not found").arg(key));
    // A missing or empty address gives a recognisable one on the API host instead of an empty
    // string; "content.url.song" ends in "unknown_content.url.song.php".
    return ApiConfig::apiHost() + QStringLiteral("/sonvela/unknown_%1.php").arg(key);
}

bool QVMAPI::isURLStatic(const QString &key) const {
    static const QSet<QString> keys = {
        "content.url.lyric",      "content.url.song",         "content.url.songpic",       "content.upload.log",
        "content.log.activelog",  "content.url.singerpic",    "content.album.fc_cover",    "content.album.fc_cover_data",
        "content.url.play",       "content.url.live",         "content.live.live_weibo",   "content.live.upurl",
        "content.live.downurl",   "content.user.getface",     "content.user.getface_sys",  "content.level.levelimg",
        "content.level.roomdetail", "content.level.userdetail", "content.live.giftimg",    "content.url.netlyric",
        "content.url.declare",    "content.url.udpsendImage", "content.live.roombg",       "content.live.videoauth"};
    // The whole key must match, case and "content." prefix included.
    return keys.contains(key);
}

// didAPIhasErrorJson exempts this key and the list key below from its reply test.
bool QVMAPI::hasFollowedAPI(const QString &key) const { return key == QLatin1String("content.upload.upload_request2"); }

bool QVMAPI::hasListForApiKey(const QString &key) const { return key == QLatin1String("content.upload.upload2"); }

int QVMAPI::setAuth(const QString &, const QString &) { return 0; }

int QVMAPI::setAuth(const fnd::Value &auth) {
    // Merges into the existing fields, while setAuthParam replaces them all: fields not named in
    // auth keep their values.
    std::lock_guard lock(mutex_);
    for (const auto &e : auth.entries())
        authParam_.set(e.first, e.second);
    return 0;
}

void QVMAPI::removeVerfication() {
    std::lock_guard lock(mutex_);
    authParam_.remove(QStringLiteral("sig"));
}

void QVMAPI::sentVerfication(int code) {
    QString name;
    if (code == 23)
        name = QStringLiteral("kVerficationLoginVC");
    else if (code == 24)
        name = QStringLiteral("kVerficationPushVerficationVC");
    else
        return;
    // The name is captured by value because the post runs after this function has returned. Other
    // codes have left by now and post nothing.
    fnd::mainAsync([name] { fnd::NotificationCenter::defaultCenter().post(name); });
}

// Returns true when the reply fails the request, after setting error 17 on the model. The model
// may be null; then the failure is only logged and returned.
bool QVMAPI::didAPIhasErrorJson(const QString &key, RequestObj *model, const fnd::Value &json) {
    if (key == QLatin1String("content.upload.upload_request2") || key == QLatin1String("content.upload.upload2") ||
        key == QLatin1String("content.log.snslog"))
        return false;
    // A reply is a JSON object or array (list replies such as the singer list are arrays);
    // anything else (empty, not JSON, too deep, a bare scalar) and the placeholder "api is ok"
    // fail the request.
    if (!(json.isDictionary() || json.isArray()) ||
        (json.value(QStringLiteral("result")).isString() && json.value(QStringLiteral("result")).toString() == QLatin1String("api is ok"))) {
        apiLog(QStringLiteral("didAPIhasError error %1, %2").arg(key, model ? QString::fromLatin1(model->metaObject()->className()) : QString()));
        if (model)
            model->setError(RequestError(QStringLiteral("PZRAPI"), 17));
        return true;
    }
    // An "error" member does not make this function return true. Only its code is passed on, so a
    // reply with "error" and code 23 posts the login notification and still returns false.
    if (json.contains(QStringLiteral("error")))
        sentVerfication(int(json.integerForKey(QStringLiteral("code"))));
    return false;
}

bool QVMAPI::isConfigKey(const QString &key) {
    return key == QLatin1String("content.common.config") || key == QLatin1String("content.common.config1") ||
           key == QLatin1String("content.common.config2") || key == QLatin1String("content.common.config3");
}

void QVMAPI::parseDefault(ParseArgs &args) {
    fnd::Value q = fnd::Value::dictionary();
    // Only a dictionary becomes query parameters. The array that a chained call passes as its
    // addition adds none here.
    if (args.hasAddition && args.addition.isDictionary())
        for (const auto &e : args.addition.entries())
            q.set(e.first, e.second);
    if (isConfigKey(args.key)) {
        const fnd::Value tag = urlDict().value(kTag);
        // Set after the caller's values, so the table's own tag wins over a "tag" in the addition.
        // A tag that is not a string is sent as its description.
        if (!tag.isNull())
            q.set(kTag, tag.isString() ? tag.toString() : tag.description());
    }
    // On the list path there is no single request to fill. Where there is one, its earlier query
    // parameters are replaced, not extended.
    if (args.request)
        args.request->getParameter = q;
}

void QVMAPI::parseDefaultRet(ParseArgs &args) {
    if (!isConfigKey(args.key))
        return;
    const fnd::Value &d = args.dict;
    // Only a real table is stored: an error reply or one without "content" would otherwise
    // replace the working copy.
    if (!d.isDictionary() || d.contains(QStringLiteral("error")) || !d.value(kContent).isDictionary())
        return;
    // The whole reply is stored, since generateUrlConfig also reads the tag and the single root
    // addresses from this file.
    const bool ok = fnd::files::writeAtomically(documentsConfigPath(), d.toPlist());
    if (!ok) {
        apiLog(QStringLiteral("url_config.plist not written"));
        return;
    }
    // Queued only after a successful write, because the rebuild reads the file back. After a
    // failed write the current table stays in use.
    fnd::mainAsync([this] { generateUrlConfig(); });
}
