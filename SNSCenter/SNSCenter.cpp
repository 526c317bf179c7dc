/*
 * Signs users in to QQ, Tencent Weibo, Sina Weibo and Renren, keeps their tokens in the secret
 * store and sends shares to them, to WeChat and to the QQ app. Hubs work on process-wide clients
 * in SnsShared, except Sina's, which each hub owns. Constructing a hub reloads the clients from
 * the store, so a token must pass through syncToLocal before another hub is made. Client answers
 * come back through deliverAuth and deliverReply into the virtual onOAuth and onSNSAPI, where a
 * subclass can step in before the delegate hears. Token text from the server goes through
 * setOAuth, which also keeps the bind, new and on/off flags.
 */
#include "SNSCenter.h"

#include "Account.h"
#include "ApiLog.h"
#include "KSNSCenter.h"
#include "NotificationCenter.h"
#include "SNSClient.h"
#include "SNSConfig.h"
#include "SNSScript.h"
#include "SNSTokenText.h"
#include "SVTallyxLog.h"
#include "ScreenFactory.h"
#include "Scheduler.h"
#include "SecretStore.h"
#include "Song.h"
#include "SongShareGlue.h"
#include "UserDefaults.h"
#include "WezzleAndQozzleDelegateObj.h"
#include "iVelum.h"
#include "AlertView.h"

#include <QBuffer>
#include <QList>
#include <QUrl>

#include <cmath>

// Hooks, empty until someone installs them. While postWeibo, applyServerTokens or toast is empty,
// the code takes its built-in way; once set, the hook replaces that way entirely. logTap differs:
// it hears each line in addition to apiLog. resetForTests empties them again.
std::function<void(Song *, const QString &)> SNSCenter::postWeibo;
std::function<void(const fnd::Value &)> SNSCenter::applyServerTokens;
std::function<void(const QString &)> SNSCenter::toast;
std::function<void(const QString &, const QString &, const QString &)> SNSCenter::alert;
std::function<void(const QString &)> SNSCenter::logTap;

namespace {

const QString kSnsStoreName = QStringLiteral("SNSCenter");
const QString kSnsRenrenSession = QStringLiteral("SNSCenter.renren.session");
const int kSnsMaxQuery = 2048;

// The process-wide clients and hand-over state; created on first need, kept until exit.
struct SnsShared {
    bool initialized = false;
    // The five raw client pointers are owned by this struct. qq, tencentWeibo and renren stay null
    // until the first hub is constructed, while wechat and qqApp are made by initialize(), because
    // the "is the app installed" questions are asked without a hub.
    SNSClient *qq = nullptr;
    SNSClient *tencentWeibo = nullptr;
    SNSClient *renren = nullptr;
    SNSClient *wechat = nullptr;
    SNSClient *qqApp = nullptr;
    // Weak references, because each client belongs to the hub that made it. They stand in order of
    // creation, so searching from the end finds the newest hub still alive.
    QList<QPointer<SNSClient>> sinaClients;
    QPointer<SNSCenter> qqListener;
    QPointer<SNSCenter> renrenDelegate;
    WezzleAndQozzleDelegateObj *delegateObj = nullptr;
    bool wechatRegistered = false;
    QList<std::function<bool(const QUrl &)>> handlers;
};

SnsShared &snsShared() {
    static SnsShared s;
    return s;
}

// Name of a platform's token entry in the stored dictionary. The four types named here are the
// same four clientFor can have a client for, and syncToLocal and deliverAuth rely on that: they
// build a key from the result without testing for null. A platform added to clientFor needs a name
// here as well.
const char *snsStoredKey(int type) {
    switch (type) {
    case SNSPlatformQQ: return "qq_login";
    case SNSPlatformTencentWeibo: return "qqWeibo";
    case SNSPlatformSinaWeibo: return "sina";
    case SNSPlatformRenren: return "renren";
    default: return nullptr;
    }
}

// The "new" flag sits in the same stored dictionary as the tokens, so it is saved by syncToLocal
// and not through the user defaults. A type without a key can never be new.
const char *snsNewKey(int type) {
    switch (type) {
    case SNSPlatformQQ: return "qq_isnew";
    case SNSPlatformTencentWeibo: return "qqweibo_isnew";
    case SNSPlatformSinaWeibo: return "weibo_isnew";
    case SNSPlatformRenren: return "renren_isNew";
    default: return nullptr;
    }
}

// Renren has no bind flag: its token can be stored and used, but isBind stays false for it.
// Callers must test for null before building a key from this.
const char *snsBindKey(int type) {
    switch (type) {
    case SNSPlatformQQ: return "Bind_QQ";
    case SNSPlatformTencentWeibo: return "Bind_QQWeibo";
    case SNSPlatformSinaWeibo: return "Bind_Sina";
    default: return nullptr;
    }
}

// Keys inside the "recordInfo" dictionary of the user defaults. Mind the name "qq": here it means
// the QQ sign-in, whereas in typeToString and in the server's token dictionary "qq" means Tencent
// Weibo and QQ is "qq_login".
const char *snsDisabledKey(int type) {
    switch (type) {
    case SNSPlatformQQ: return "qq";
    case SNSPlatformTencentWeibo: return "qqWeibo";
    case SNSPlatformSinaWeibo: return "sinaWeibo";
    case SNSPlatformWeChat: return "wx";
    case SNSPlatformRenren: return "renren";
    default: return nullptr;
    }
}

// The stored entry's name of the platform user id.
const char *snsUserIdKey(int type) {
    // The spelling matters: QQ uses "openId" and Tencent Weibo "openid". Sina is stored under
    // "userId" although its token string says "uid", so a stored entry and a token string are not
    // interchangeable.
    switch (type) {
    case SNSPlatformQQ: return "openId";
    case SNSPlatformTencentWeibo: return "openid";
    default: return "userId";
    }
}

fnd::UserDefaults &snsDefaults() { return fnd::UserDefaults::standard(); }

// The stored token dictionary. A copy an older build left in the user snsDefaults is moved into the
// secret store (when the store has none yet) and removed from the snsDefaults.
fnd::Value snsStoredDictionary() {
    const fnd::Value legacy = snsDefaults().objectForKey(kSnsStoreName);
    if (!legacy.isNull()) {
        // A token set already in the secret store wins over the old copy, and an old copy that is
        // not a dictionary is not moved at all. In each case the old copy is removed afterwards,
        // so this branch runs once per leftover copy.
        if (legacy.isDictionary() && SecretStore::value(kSnsStoreName).isNull())
            SecretStore::setValue(kSnsStoreName, QString::fromUtf8(legacy.toJson()));
        snsDefaults().removeObject(kSnsStoreName);
        snsDefaults().synchronize();
        apiLog(QStringLiteral("SNSCenter: stored tokens moved out of the user snsDefaults"));
    }
    const QString json = SecretStore::value(kSnsStoreName);
    if (json.isNull())
        return fnd::Value::dictionary();
    // Text that does not parse to a dictionary counts as nothing stored. Callers therefore get a
    // dictionary in every case and can look up keys without checking the type first.
    const fnd::Value d = fnd::Value::fromJson(json.toUtf8());
    return d.isDictionary() ? d : fnd::Value::dictionary();
}

// Encodes in memory; a null image gives an empty array, so callers can pass a share's image on
// without testing it. The quality runs from 0 (smallest) to 100 (best), as in QImage::save.
QByteArray snsJpeg(const QImage &image, int quality) {
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

QByteArray snsPng(const QImage &image) {
    if (image.isNull())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Keys a link of the app's own scheme may carry (a room, a page to open, a view to close).
bool snsIsHandOverKey(const QString &key) {
    static const QStringList keys = {QStringLiteral("roomid"),    QStringLiteral("data"),        QStringLiteral("close_view"),
                                     QStringLiteral("url"),       QStringLiteral("title"),       QStringLiteral("keywords"),
                                     QStringLiteral("data_type"), QStringLiteral("access_type"), QStringLiteral("view_type"),
                                     QStringLiteral("image")};
    return keys.contains(key);
}

// Compares with '0' to '9' instead of using QChar::isDigit, which also accepts the decimal digits
// of other scripts. With a maxLength of 20, "12" passes, while "", "-1" and "1a" do not.
bool snsIsDigits(const QString &s, int maxLength) {
    if (s.isEmpty() || s.size() > maxLength)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

// ---- class set-up ----

void SNSCenter::initialize() {
    // Runs its body once per process, since the flag is set before anything else. The static entry
    // points call it themselves, so they work before any hub exists. After resetForTests the flag
    // is false again and the next call builds everything anew.
    SnsShared &s = snsShared();
    if (s.initialized)
        return;
    s.initialized = true;
    s.delegateObj = new WezzleAndQozzleDelegateObj();
    s.wechat = new SNSClient(SNSPlatformWeChat, SNSConfig::value(QStringLiteral("WeChatAppId")),
                             SNSConfig::value(QStringLiteral("WeChatAppId")));
    const QString qqId = SNSConfig::value(QStringLiteral("QQAppId"));
    // The QQ app's return scheme is "QQ" followed by the numeric app id in upper-case hexadecimal,
    // padded with zeros to at least eight digits. An id of 255 gives "QQ000000FF". An id that is
    // not a decimal number converts to 0 and would give "QQ00000000".
    s.qqApp = new SNSClient(SNSPlatformQQApp, qqId,
                            QStringLiteral("QQ") + QStringLiteral("%1").arg(qqId.toULongLong(), 8, 16, QLatin1Char('0')).toUpper());
    auto &center = fnd::NotificationCenter::defaultCenter();
    center.addObserver(s.delegateObj, QStringLiteral("UIApplicationDidBecomeActiveNotification"), [](const fnd::Notification &) {
        SnsShared &sh = snsShared();
        // Only the newest live hub's Sina client is told that the app is active again. Entries
        // whose client is gone read as null and are passed over.
        for (qsizetype i = sh.sinaClients.size() - 1; i >= 0; --i)
            if (sh.sinaClients[i]) {
                sh.sinaClients[i]->applicationDidBecomeActive();
                break;
            }
    });
    center.addObserver(s.delegateObj, QStringLiteral("UIApplicationDidFinishLaunchingNotification"), [](const fnd::Notification &) {
        snsShared().wechatRegistered = true;   // WeChat knows the app by its configured id
    });
    // The tab bar's local logout forgets every platform's tokens.
    ScreenFactory::logOutSNS = [] {
        KSNSCenter hub(nullptr);
        hub.logOut();
    };
    // Screens that offer WeChat or QQ ask the hub whether the platform's app is there.
    ScreenFactory::isAppInstalled = [](const QString &app) {
        if (app == QLatin1String("weixin"))
            return SNSCenter::isWXAppInstalled();
        if (app == QLatin1String("qq"))
            return SNSCenter::isQQInstalled();
        return false;
    };
}

bool SNSCenter::isInitialized() { return snsShared().initialized; }

bool SNSCenter::isQQInstalled() {
    initialize();
    return snsShared().qqApp->isAppInstalled();
}

bool SNSCenter::isWXAppInstalled() {
    initialize();
    return snsShared().wechat->isAppInstalled();
}

// Handlers stay registered for the life of the process, so one that refers to a screen must check
// for itself that the screen still exists. A handler must not call addURLHandler while it runs,
// because handleOpenURL is walking the list at that moment.
void SNSCenter::addURLHandler(std::function<bool(const QUrl &)> handler) { snsShared().handlers << std::move(handler); }

// Deletes the shared clients and puts all shared state back to its first value. The Sina clients
// are left alone because their hubs own them. A hub made before this must not be used afterwards:
// its methods reach for shared clients that stay null until another hub is constructed.
void SNSCenter::resetForTests() {
    SnsShared &s = snsShared();
    delete s.qq;
    delete s.tencentWeibo;
    delete s.renren;
    delete s.wechat;
    delete s.qqApp;
    delete s.delegateObj;
    s = SnsShared();
    postWeibo = {};
    applyServerTokens = {};
    toast = {};
    alert = {};
    logTap = {};
}

// Name of a platform as the server's token dictionary spells it, with "qq" for Tencent Weibo and
// "qq_login" for QQ. These are not the names used in the store, where Tencent Weibo is "qqWeibo".
// An unlisted type gives a null string.
QString SNSCenter::typeToString(int type) {
    switch (type) {
    case SNSPlatformQQ: return QStringLiteral("qq_login");
    case SNSPlatformTencentWeibo: return QStringLiteral("qq");
    case SNSPlatformSinaWeibo: return QStringLiteral("sina");
    case SNSPlatformWeChat: return QStringLiteral("weixin");
    case SNSPlatformRenren: return QStringLiteral("renren");
    default: return QString();
    }
}

void SNSCenter::log(const QString &line) {
    apiLog(line);
    if (logTap)
        logTap(line);
}

// Empty text shows nothing. The toast hook gets the text only, so durationMs has no effect on it;
// without a hook, a duration of zero or less leaves the toast's own default in place.
void SNSCenter::showToast(const QString &text, int durationMs) {
    if (text.isEmpty())
        return;
    if (toast) {
        toast(text);
        return;
    }
    if (iVelum *t = iVelum::makeText(text)) {
        if (durationMs > 0)
            t->setDuration(durationMs);
        t->show();
    }
}

// Handles two kinds of link. One of the app's own scheme is checked key by key and posted as
// "notif_wx_req"; any other is offered to the platform clients and the registered handlers. The
// result is true when the link was posted or somebody took it.
bool SNSCenter::handleOpenURL(const QUrl &url) {
    if (url.scheme().compare(QLatin1String("sonvela"), Qt::CaseInsensitive) == 0) {
        // The query is read still percent-encoded, so an encoded '&' or '=' inside a value cannot
        // split it. The values are posted in that form: the query roomid=12&title=a%20b posts
        // roomid "12" and title "a%20b", and the receiver has to decode the title.
        const QString query = url.query(QUrl::FullyEncoded);
        if (query.size() > kSnsMaxQuery) {
            log(QStringLiteral("handleOpenURL refused: query of %1 characters").arg(query.size()));
            return false;
        }
        fnd::Value pairs = fnd::Value::dictionary();
        for (const QString &part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const QStringList pieces = part.split(QLatin1Char('='));
            const QString key = pieces.first();
            const QString value = pieces.last();
            // One unknown key or a bad room id refuses the whole link. Nothing has been sent by
            // then, because the pairs are posted only after the loop has accepted all of them.
            if (!snsIsHandOverKey(key)) {
                log(QStringLiteral("handleOpenURL refused: unknown key \"%1\"").arg(key.left(32)));
                return false;
            }
            if (key == QLatin1String("roomid") && !snsIsDigits(value, 20)) {
                log(QStringLiteral("handleOpenURL refused: room id is not a number"));
                return false;
            }
            pairs.set(key, value);
        }
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_wx_req"), nullptr, pairs);
        return true;
    }
    // A link can arrive before any hub exists. This makes sure that the WeChat and QQ app clients
    // and delegateObj are there, as the lines below call delegateObj without testing it.
    initialize();
    SnsShared &s = snsShared();
    SNSClient *sina = nullptr;
    for (qsizetype i = s.sinaClients.size() - 1; i >= 0 && !sina; --i)
        sina = s.sinaClients[i];
    // Each client is asked in a statement of its own, so one that takes the link does not keep the
    // others from seeing it. WeChat and the QQ app count as having taken it only if the client
    // accepts the link and delegateObj then takes it too.
    const bool bySina = sina && sina->handleOpenURL(url);
    const bool byQQ = s.qq && s.qq->handleOpenURL(url);
    const bool byWeChat = s.wechat && s.wechat->handleOpenURL(url) && s.delegateObj->takeWeChatURL(url);
    const bool byQQApp = s.qqApp && s.qqApp->handleOpenURL(url) && s.delegateObj->takeQQURL(url);
    const bool byTencent = s.tencentWeibo && s.tencentWeibo->handleOpenURL(url);
    bool byOther = false;
    for (const auto &handler : s.handlers)
        byOther = (handler && handler(url)) || byOther;
    // The scheme only: a platform's return link carries its token in the query.
    log(QStringLiteral("handleOpenURL %1 sina %2, qq %3, weixin %4, qqapp %5, qqweibo %6, other %7")
            .arg(url.scheme().left(64))
            .arg(bySina)
            .arg(byQQ)
            .arg(byWeChat)
            .arg(byQQApp)
            .arg(byTencent)
            .arg(byOther));
    const bool taken = bySina || byQQ || byWeChat || byQQApp || byTencent || byOther;
    if (!taken)
        log(QStringLiteral("handleOpenURL refused: no handler for the scheme \"%1\"").arg(url.scheme().left(64)));
    return taken;
}

// ---- the hub object ----

SNSCenter::SNSCenter(SNSDelegate *delegate, QObject *parent) : QObject(parent) {
    // The order matters. initialize() and the client creation come first, because syncFromLocal at
    // the end writes into the shared clients without testing them for null. Building a hub
    // therefore has a wide effect: it resets the tokens of the shared clients to what the store
    // holds.
    initialize();
    setDelegate(delegate);
    SnsShared &s = snsShared();
    if (!s.qq) {
        const QString id = SNSConfig::value(QStringLiteral("QQAppId"));
        s.qq = new SNSClient(SNSPlatformQQ, id, QStringLiteral("tencent") + id);
    }
    s.qqListener = this;
    if (!s.tencentWeibo) {
        const QString key = SNSConfig::value(QStringLiteral("TencentWeiboAppKey"));
        s.tencentWeibo = new SNSClient(SNSPlatformTencentWeibo, key, QStringLiteral("wb") + key);
    }
    const QString sinaKey = SNSConfig::value(QStringLiteral("SinaAppKey"));
    // Sina's client is made per hub and is a child of it, so QObject deletes it with the hub.
    // Other hubs hold their own copy of the Sina token, and theirs stays as it is until they load
    // from the store again.
    sinaEngine_ = new SNSClient(SNSPlatformSinaWeibo, sinaKey, QStringLiteral("sinaweibosso.") + sinaKey, this);
    s.sinaClients << QPointer<SNSClient>(sinaEngine_);
    if (!s.renren) {
        const QString id = SNSConfig::value(QStringLiteral("RenrenAppId"));
        s.renren = new SNSClient(SNSPlatformRenren, id, QStringLiteral("rm") + id);
    }
    s.renrenDelegate = this;
    syncFromLocal();
}

SNSCenter::~SNSCenter() {
    SnsShared &s = snsShared();
    // Another hub made later may have taken over as listener, so the entry is cleared only if it
    // is still this one.
    if (s.qqListener == this)
        s.qqListener = nullptr;
    // The Sina client is still alive here, as children are deleted later in ~QObject, so it can be
    // found by its pointer. The second call sweeps out entries that have already become null.
    s.sinaClients.removeAll(QPointer<SNSClient>(sinaEngine_));
    s.sinaClients.removeAll(QPointer<SNSClient>());
}

SNSDelegate *SNSCenter::delegate() const {
    // A delegate that is a QObject is tracked, and once it is destroyed this returns null. A
    // delegate that is not a QObject cannot be tracked: it must outlive the hub or be taken off
    // with setDelegate(nullptr).
    if (delegateIsObject_ && !delegateObject_)
        return nullptr;
    return delegate_;
}

void SNSCenter::setDelegate(SNSDelegate *delegate) {
    delegate_ = delegate;
    // The cast looks at the object itself, so the delegate must be fully alive when it is set.
    // delegateIsObject_ is kept beside the weak pointer because a null pointer alone could mean
    // either "never was a QObject" or "was one and is gone".
    auto *object = dynamic_cast<QObject *>(delegate);
    delegateObject_ = object;
    delegateIsObject_ = object != nullptr;
}

// Gives the client that holds the token of a type: Sina's from this hub, the other three from the
// shared state. WeChat and the QQ app give null because shares to them need no token here, and
// callers treat null as "nothing to do".
SNSClient *SNSCenter::clientFor(int type) const {
    SnsShared &s = snsShared();
    switch (type) {
    case SNSPlatformQQ: return s.qq;
    case SNSPlatformTencentWeibo: return s.tencentWeibo;
    case SNSPlatformSinaWeibo: return sinaEngine_;
    case SNSPlatformRenren: return s.renren;
    default: return nullptr;
    }
}

// ---- stored tokens ----

void SNSCenter::loadInto(SNSClient *client, const fnd::Value &entry, const char *idKey) {
    // Makes the client match the stored entry exactly. An absent or invalid entry blanks the
    // client instead of leaving it alone, otherwise a shared client would go on using a token that
    // is no longer in the store. Only an entry that is present but unusable is logged.
    const SNSTokenText::Token t = SNSTokenText::fromEntry(entry, QLatin1String(idKey));
    if (!t.valid) {
        if (entry.isDictionary())
            log(QStringLiteral("syncFromLocal: stored %1 entry ignored (%2)").arg(client->platform()).arg(t.problem));
        client->setAccessToken(QString());
        client->setUserId(QString());
        client->setExpirationDate(0);
        return;
    }
    client->setAccessToken(t.token);
    client->setUserId(t.userId);
    client->setExpirationDate(t.expiry);
}

// Counterpart of loadInto: what is written here under idKey must be read back with the same idKey,
// which is why both get it from snsUserIdKey.
fnd::Value SNSCenter::entryFrom(const SNSClient *client, const char *idKey) const {
    fnd::Value e = fnd::Value::dictionary();
    e.set(QStringLiteral("token"), client->accessToken());
    e.set(QLatin1String(idKey), client->userId());
    e.set(QStringLiteral("expire_in"), SNSTokenText::wholeSeconds(client->expirationDate()));
    return e;
}

// Replaces this hub's info_ and the tokens of all four clients with the stored state. The numbers
// are platform types: 1 QQ, 3 Sina Weibo, 2 Tencent Weibo and 6 Renren. A token that was only set
// on a client, as setQQAuthWithToken does, is lost here unless it has been saved.
void SNSCenter::syncFromLocal() {
    info_ = snsStoredDictionary();
    SnsShared &s = snsShared();
    loadInto(s.qq, info_.value(QLatin1String(snsStoredKey(1))), snsUserIdKey(1));
    loadInto(sinaEngine_, info_.value(QLatin1String(snsStoredKey(3))), snsUserIdKey(3));
    loadInto(s.tencentWeibo, info_.value(QLatin1String(snsStoredKey(2))), snsUserIdKey(2));
    loadInto(s.renren, info_.value(QLatin1String(snsStoredKey(6))), snsUserIdKey(6));
    // Renren's session secret and key are the Renren client's own session, kept beside the tokens.
    const fnd::Value session = fnd::Value::fromJson(SecretStore::value(kSnsRenrenSession).toUtf8());
    // Has to come after Renren's token was loaded, since hasToken() decides. Without a token the
    // secret and the session key are blanked, so the shared client does not keep those of an
    // earlier session.
    s.renren->setSecret(s.renren->hasToken() ? session.QVMStringForKey(QStringLiteral("secret")) : QString());
    s.renren->setSessionKey(s.renren->hasToken() ? session.QVMStringForKey(QStringLiteral("sessionKey")) : QString());
    dump(QStringLiteral("syncFromLocal"));
}

void SNSCenter::syncToLocal() {
    SnsShared &s = snsShared();
    if (!info_.isDictionary())
        info_ = fnd::Value::dictionary();
    const int order[] = {SNSPlatformQQ, SNSPlatformSinaWeibo, SNSPlatformRenren, SNSPlatformTencentWeibo};
    for (int type : order) {
        const SNSClient *c = clientFor(type);
        // Only clients with a token write their entry; one without a token leaves the old entry in
        // info_ untouched. Signing out must therefore remove the entry from info_ itself, as
        // logOut(int) does, or the old token would be saved again.
        if (c && c->hasToken())
            info_.set(QLatin1String(snsStoredKey(type)), entryFrom(c, snsUserIdKey(type)));
    }
    SecretStore::setValue(kSnsStoreName, QString::fromUtf8(info_.toJson()));
    if (s.renren->hasToken())
        SecretStore::setValue(kSnsRenrenSession, QString::fromUtf8(fnd::Value{{"secret", s.renren->secret()},
                                                                          {"sessionKey", s.renren->sessionKey()}}
                                                                    .toJson()));
    snsDefaults().synchronize();
    dump(QStringLiteral("syncToLocal"));
}

// Writes one line with the token state of all four platforms. Each string goes through redacted()
// first, because OAuthString returns the real token and the line reaches the log.
void SNSCenter::dump(const QString &label) const {
    log(QStringLiteral("%1 sina: %2, qqWeibo %3, qqLogin: %4 , renrenLogin: %5")
            .arg(label, SNSTokenText::redacted(OAuthString(3)), SNSTokenText::redacted(OAuthString(2)),
                 SNSTokenText::redacted(OAuthString(1)), SNSTokenText::redacted(OAuthString(6))));
}

// ---- token strings ----

QString SNSCenter::QQOAuthString() const {
    // The four token strings share one pattern: "{}" without a token, otherwise a JSON object. The
    // name of the user id differs for each platform and has to match the one the corresponding
    // set...WithString method passes to the parser, or a string written here could not be read
    // back.
    const SNSClient *c = snsShared().qq;
    if (!c->hasToken())
        return QStringLiteral("{}");
    return QString::fromUtf8(fnd::Value{{"token", c->accessToken()}, {"openId", c->userId()},
                                        {"expire_in", SNSTokenText::wholeSeconds(c->expirationDate())}}
                                 .toJson());
}

QString SNSCenter::QQWeiboOAuthString() const {
    const SNSClient *c = snsShared().tencentWeibo;
    if (!c->hasToken())
        return QStringLiteral("{}");
    return QString::fromUtf8(fnd::Value{{"token", c->accessToken()}, {"expire_in", SNSTokenText::wholeSeconds(c->expirationDate())},
                                        {"openid", c->userId()}}
                                 .toJson());
}

QString SNSCenter::WeiboOAuthString() const {
    const SNSClient *c = sinaEngine_;
    if (!c->hasToken())
        return QStringLiteral("{}");
    return QString::fromUtf8(fnd::Value{{"uid", c->userId()}, {"token", c->accessToken()},
                                        {"expire_in", SNSTokenText::wholeSeconds(c->expirationDate())}}
                                 .toJson());
}

QString SNSCenter::RenrenShareOAuthString() const {
    const SNSClient *c = snsShared().renren;
    if (!c->hasToken())
        return QStringLiteral("{}");
    return QString::fromUtf8(fnd::Value{{"token", c->accessToken()},
                                        {"expire_in", SNSTokenText::wholeSeconds(c->expirationDate())},
                                        {"secret", c->secret()},
                                        {"sessionKey", c->sessionKey()},
                                        {"userId", c->userId()}}
                                 .toJson());
}

// Two different "nothing" results: a known platform without a token gives "{}", a type without
// token support gives a null string.
QString SNSCenter::OAuthString(int type) const {
    switch (type) {
    case SNSPlatformQQ: return QQOAuthString();
    case SNSPlatformTencentWeibo: return QQWeiboOAuthString();
    case SNSPlatformSinaWeibo: return WeiboOAuthString();
    case SNSPlatformRenren: return RenrenShareOAuthString();
    default: return QString();
    }
}

namespace {
// A token string applied to a client; the reason is logged (never the token) when it is refused.
SNSTokenText::Token snsApplyToken(SNSClient *client, const QString &s, const QString &idKey, const QString &name,
                                  const std::function<void(const QString &)> &log) {
    // Parses first and touches the client only when the whole string is valid, so a refused string
    // leaves the earlier token in place. It sets just the three fields common to all platforms and
    // saves nothing; that is left to the caller.
    const SNSTokenText::Token t = SNSTokenText::parse(s, idKey);
    if (!t.valid) {
        log(QStringLiteral("setOAuth %1 refused (%2)").arg(name, t.problem));
        return t;
    }
    client->setAccessToken(t.token);
    client->setUserId(t.userId);
    client->setExpirationDate(t.expiry);
    return t;
}
}  // namespace

bool SNSCenter::setQQOAuthWithString(const QString &s) {
    return snsApplyToken(snsShared().qq, s, QStringLiteral("openId"), QStringLiteral("qq_login"), log).valid;
}

bool SNSCenter::setQQWeiboOAuthWithString(const QString &s) {
    return snsApplyToken(snsShared().tencentWeibo, s, QStringLiteral("openid"), QStringLiteral("qq"), log).valid;
}

bool SNSCenter::setWeiboOAuthWithString(const QString &s) {
    return snsApplyToken(sinaEngine_, s, QStringLiteral("uid"), QStringLiteral("sina"), log).valid;
}

bool SNSCenter::setRenrenOAuthWithString(const QString &s) {
    // Renren needs two more values than the others. The secret and the session key are set and
    // stored only after the token was accepted, so a refused string cannot leave a new session
    // beside an old token.
    SNSClient *c = snsShared().renren;
    const SNSTokenText::Token t = snsApplyToken(c, s, QStringLiteral("userId"), QStringLiteral("renren"), log);
    if (!t.valid)
        return false;
    c->setSecret(t.secret);
    c->setSessionKey(t.sessionKey);
    SecretStore::setValue(kSnsRenrenSession, QString::fromUtf8(fnd::Value{{"secret", t.secret}, {"sessionKey", t.sessionKey}}.toJson()));
    return true;
}

// Takes over a token string that came from the server or from saved settings. The bind flag
// follows the result: true if the string was accepted, false if it was refused, and no flag at all
// for Renren. Everything is saved before returning, so a hub constructed right afterwards loads
// the new token.
void SNSCenter::setOAuth(int type, const QString &oAuthString) {
    bool applied = false;
    switch (type) {
    case SNSPlatformQQ: applied = setQQOAuthWithString(oAuthString); break;
    case SNSPlatformTencentWeibo: applied = setQQWeiboOAuthWithString(oAuthString); break;
    case SNSPlatformSinaWeibo: applied = setWeiboOAuthWithString(oAuthString); break;
    case SNSPlatformRenren: applied = setRenrenOAuthWithString(oAuthString); break;
    default: break;
    }
    if (applied && snsBindKey(type))
        snsDefaults().setBool(true, QLatin1String(snsBindKey(type)));
    else if (!applied && snsBindKey(type))
        snsDefaults().setBool(false, QLatin1String(snsBindKey(type)));
    // A token that arrives this way is not a fresh sign-in, so it is not left waiting for a
    // binding. setEnable merely fills in "not disabled" for a platform that has no entry yet and
    // leaves an existing choice alone.
    markAsNew(type, false);
    setEnable(type, false);
    snsDefaults().synchronize();
    syncToLocal();
}

namespace {
// A server token value as text: a JSON string as it is, an object as its JSON text.
QString snsTokenText(const fnd::Value &v) {
    // Brings the shapes a token may have in an answer to one form the parser takes. The string
    // {"token":"a"} and the object with the same content both end up as JSON text, null becomes a
    // null string, and any other value is turned into its description.
    if (v.isDictionary())
        return QString::fromUtf8(v.toJson());
    return v.isString() ? v.toString() : v.isNull() ? QString() : v.description();
}
}  // namespace

// Replaces the whole set: all four platforms are signed out first, then those listed in dict are
// applied, and a platform with a bind flag that is not listed becomes unbound. The users' on/off
// choices survive, because the sign-out used here does not clear them.
void SNSCenter::setOAuthWithDictionary(const fnd::Value &dict) {
    logOutNotClearEnable();
    log(QStringLiteral("setOAuthWithDictionary %1").arg(SNSTokenText::redactedKeys(dict)));
    applyOAuthDictionary(dict, true);
}

// Two bindings under way (a share to each of two new platforms) are answered each with the
// tokens the server held when it handled that one, and the answers may arrive in either order:
// were the later-arriving answer to replace the tokens, the platform it does not know of yet
// would be unbound here while the server keeps it.
void SNSCenter::addOAuthWithDictionary(const fnd::Value &dict) {
    log(QStringLiteral("addOAuthWithDictionary %1").arg(SNSTokenText::redactedKeys(dict)));
    applyOAuthDictionary(dict, false);
}

void SNSCenter::applyOAuthDictionary(const fnd::Value &dict, bool unbindAbsent) {
    // These are the server's names, so "qq" stands for type 2, Tencent Weibo, and "qq_login" for
    // type 1, QQ. An empty string counts as not listed. Renren is handled after the loop because
    // it has no bind flag that could be cleared.
    const std::pair<const char *, int> bound[] = {{"sina", 3}, {"qq", 2}, {"qq_login", 1}};
    for (const auto &[key, type] : bound) {
        const QString v = snsTokenText(dict.value(QLatin1String(key)));
        if (!v.isEmpty())
            setOAuth(type, v);
        else if (unbindAbsent)
            snsDefaults().setBool(false, QLatin1String(snsBindKey(type)));
    }
    const QString renren = snsTokenText(dict.value(QStringLiteral("renren")));
    if (!renren.isEmpty())
        setOAuth(SNSPlatformRenren, renren);
    snsDefaults().synchronize();
}

void SNSCenter::setOAuthWithString(const QString &json) {
    QString error;
    const fnd::Value dict = fnd::Value::fromJson(json.toUtf8(), &error);
    // Checked before the sign-out, so text that is not a JSON object leaves the current tokens as
    // they are.
    if (!dict.isDictionary()) {
        log(QStringLiteral("setOAuthWithString refused: not a JSON object"));
        return;
    }
    logOutNotClearEnable();
    // Here the names are those of the store ("qqWeibo"), unlike in applyOAuthDictionary. Presence
    // of the key decides, not its content: a key with an empty value still goes to setOAuth, which
    // then sets the bind flag by whether the text is accepted.
    const std::pair<const char *, int> bound[] = {{"sina", 3}, {"qqWeibo", 2}, {"qq_login", 1}};
    for (const auto &[key, type] : bound) {
        if (dict.contains(QLatin1String(key)))
            setOAuth(type, snsTokenText(dict.value(QLatin1String(key))));
        else
            snsDefaults().setBool(false, QLatin1String(snsBindKey(type)));
    }
    if (dict.contains(QStringLiteral("renren")))
        setOAuth(SNSPlatformRenren, snsTokenText(dict.value(QStringLiteral("renren"))));
    snsDefaults().synchronize();
}

// expirationTime is a span in seconds from now, not a date: 3600 means one hour from now, and 0
// means the token is treated as not running out. The token is set on the shared client only; it is
// neither checked nor saved here.
void SNSCenter::setQQAuthWithToken(const QString &token, const QString &openId, double expirationTime) {
    SNSClient *c = snsShared().qq;
    c->setAccessToken(token);
    c->setUserId(openId);
    c->setExpirationDate(expirationTime != 0 ? fnd::wallTime() + expirationTime : SNSTokenText::kFarFuture);
}

// ---- flags ----

bool SNSCenter::isValid(int type) const {
    // Sina alone is asked the opposite question, "is it expired", hence the negation. Types
    // without a token of their own, such as WeChat, count as valid.
    switch (type) {
    case SNSPlatformQQ: return isQQValid();
    case SNSPlatformTencentWeibo: return isQQWeiboValid();
    case SNSPlatformSinaWeibo: return !isWeiboExpired();
    case SNSPlatformRenren: return isRenrenValid();
    default: return true;
    }
}

bool SNSCenter::isQQValid() const { return snsShared().qq->isSessionValid(); }
bool SNSCenter::isQQWeiboValid() const { return snsShared().tencentWeibo->isSessionValid(); }
bool SNSCenter::isWeiboExpired() const { return sinaEngine_->isExpired(); }
bool SNSCenter::isRenrenValid() const { return snsShared().renren->isSessionValid(); }

bool SNSCenter::isNew(int type) const {
    const char *key = snsNewKey(type);
    if (!key)
        return false;
    // Reads the store and not this hub's info_, because another hub may have changed the flag
    // since this one loaded its copy.
    return snsStoredDictionary().boolForKey(QLatin1String(key));
}

void SNSCenter::markAsNew(int type, bool flag) {
    const char *key = snsNewKey(type);
    if (!key)
        return;
    // The flag goes into info_ and is saved together with the tokens, so calling this also stores
    // whatever tokens the clients hold at that moment.
    info_.set(QLatin1String(key), flag ? 1 : 0);
    syncToLocal();
}

// Called once the server has accepted a token: the platform counts as bound and is no longer new.
// The token itself is left as it is.
void SNSCenter::markBound(int type) {
    if (const char *key = snsBindKey(type))
        snsDefaults().setBool(true, QLatin1String(key));
    markAsNew(type, false);
    snsDefaults().synchronize();
}

bool SNSCenter::isBind(int type) const {
    const char *key = snsBindKey(type);
    return key && snsDefaults().boolForKey(QLatin1String(key));
}

QString SNSCenter::keyOfOAuth(int type) const {
    const SNSClient *c = clientFor(type);
    return c ? c->userId() : QString();
}

// The second argument is reversed compared with the method's name: enable(SNSPlatformSinaWeibo,
// true) switches Sina off. The stored value means "disabled", and isEnable turns it round again.
void SNSCenter::enable(int type, bool isDisable) {
    fnd::Value record = snsDefaults().dictionaryForKey(QStringLiteral("recordInfo"));
    if (!record.isDictionary())
        record = fnd::Value::dictionary();
    if (const char *key = snsDisabledKey(type))
        record.set(QLatin1String(key), isDisable);
    snsDefaults().setObject(record, QStringLiteral("recordInfo"));
    snsDefaults().synchronize();
}

// Sets a first value only. If the platform already has an entry, the call does nothing, so a user
// who switched a platform off does not find it on again after the server sends its tokens.
void SNSCenter::setEnable(int type, bool isDisable) {
    const char *key = snsDisabledKey(type);
    if (!key || snsDefaults().dictionaryForKey(QStringLiteral("recordInfo")).contains(QLatin1String(key)))
        return;
    enable(type, isDisable);
}

// Removes the entry altogether, which is not the same as storing false: for isEnable a platform
// without an entry is off, and the next setEnable may give it a first value again.
void SNSCenter::clearEnable(int type) {
    const char *key = snsDisabledKey(type);
    fnd::Value record = snsDefaults().dictionaryForKey(QStringLiteral("recordInfo"));
    if (!key || !record.isDictionary())
        return;
    record.remove(QLatin1String(key));
    snsDefaults().setObject(record, QStringLiteral("recordInfo"));
    snsDefaults().synchronize();
}

bool SNSCenter::isEnable(int type) const {
    // Three cases. Without any record the platform is on if its token is valid. With a record but
    // no entry for this type it is off. Otherwise the entry is negated: with {"qq": false,
    // "sinaWeibo": true} QQ is on, Sina Weibo is off, and Renren, which has no entry, is off too.
    const fnd::Value record = snsDefaults().dictionaryForKey(QStringLiteral("recordInfo"));
    if (!record.isDictionary())
        return isValid(type);
    const char *key = snsDisabledKey(type);
    if (!key || !record.contains(QLatin1String(key)))
        return false;
    return !record.boolForKey(QLatin1String(key));
}

// ---- sign-in and sign-out ----

void SNSCenter::logIn(int type) {
    SnsShared &s = snsShared();
    // The person may leave the screen while signing in, and the hub may be destroyed before the
    // platform answers. The weak pointer lets such a late answer be dropped instead of reaching a
    // deleted object.
    QPointer<SNSCenter> self(this);
    const auto handler = [self, type](const SNSAuthOutcome &o) {
        if (self)
            self->deliverAuth(type, o.kind, o.errorInfo);
    };
    switch (type) {
    case SNSPlatformQQ:
        s.qq->authorize({QStringLiteral("get_user_info"), QStringLiteral("get_simple_userinfo"), QStringLiteral("add_album"),
                         QStringLiteral("add_idol"), QStringLiteral("add_one_blog"), QStringLiteral("add_pic_t"),
                         QStringLiteral("add_share"), QStringLiteral("add_topic"), QStringLiteral("check_page_fans"),
                         QStringLiteral("del_idol"), QStringLiteral("del_t"), QStringLiteral("get_fanslist"),
                         QStringLiteral("get_idollist"), QStringLiteral("get_info"), QStringLiteral("get_other_info"),
                         QStringLiteral("get_repost_list"), QStringLiteral("list_album"), QStringLiteral("upload_pic"),
                         QStringLiteral("get_vip_info"), QStringLiteral("get_vip_rich_info"),
                         QStringLiteral("get_intimate_friends_weibo"), QStringLiteral("match_nick_tips_weibo")},
                        handler);
        s.qqListener = this;
        break;
    case SNSPlatformTencentWeibo:
        s.tencentWeibo->authorize({}, handler);
        break;
    case SNSPlatformSinaWeibo:
        sinaEngine_->authorize({}, handler);
        break;
    case SNSPlatformRenren:
        s.renren->authorize({QStringLiteral("photo_upload"), QStringLiteral("publish_feed"), QStringLiteral("publish_share"),
                             QStringLiteral("status_update")},
                            handler);
        s.renrenDelegate = this;
        break;
    default:
        break;
    }
}

// Turns the outcome of a sign-in into onOAuth. On success the client already carries the new
// token, so the token is read from the client and not from the arguments.
void SNSCenter::deliverAuth(int type, int kind, const fnd::Value &errorInfo) {
    SNSClient *c = clientFor(type);
    if (!c)
        return;
    if (kind == SNSAuthOutcome::Success) {
        const QString problem = SNSTokenText::problemOf(c->accessToken(), c->userId(), c->expirationDate());
        if (!problem.isEmpty()) {
            // Keep what was stored: the client goes back to the saved token.
            log(QStringLiteral("logIn %1 refused: %2").arg(typeToString(type), problem));
            // The client is holding the refused token at this point. Loading the stored entry puts
            // back the earlier token, or blanks the client if there was none, before the failure
            // is reported.
            loadInto(c, snsStoredDictionary().value(QLatin1String(snsStoredKey(type))), snsUserIdKey(type));
            onOAuth(type, true, QStringLiteral("invalid token"));
            return;
        }
        // Saved before anyone hears of it, whatever the platform: every hub made meanwhile (another
        // screen's, or the one that applies a binding's answer) loads the stored tokens into the
        // shared clients and would drop a token that is only in memory.
        syncToLocal();
        onOAuth(type, false, QString());
        return;
    }
    const QString info = errorInfo.isNull() ? QString() : errorInfo.description();
    switch (type) {
    case SNSPlatformQQ:
        // A missing network during a QQ sign-in is reported through onSNSAPI, every other QQ
        // failure through onOAuth. A delegate waiting for the end of a QQ sign-in has to listen to
        // both.
        if (kind == SNSAuthOutcome::NoNetwork)
            onSNSAPI(SNSPlatformQQ, fnd::Value(), true);
        else
            onOAuth(SNSPlatformQQ, true, QString());
        break;
    case SNSPlatformTencentWeibo:
        onOAuth(type, true, kind == SNSAuthOutcome::Cancelled ? QStringLiteral("cancel")
                                                              : QStringLiteral("refresh token error, errcode = %1").arg(info));
        break;
    case SNSPlatformSinaWeibo:
        if (kind == SNSAuthOutcome::Cancelled) {
            onOAuth(type, true, QStringLiteral("cancel"));
        } else {
            // An expired Sina session is signed out before the failure is reported, along with its
            // on/off entry, so the delegate already finds the platform without a token when it is
            // called.
            if (kind == SNSAuthOutcome::Expired)
                logOut(SNSPlatformSinaWeibo, true);
            onOAuth(type, true, info);
        }
        break;
    case SNSPlatformRenren:
        onOAuth(type, true, kind == SNSAuthOutcome::Cancelled ? QStringLiteral("cancel") : QString());
        break;
    default:
        break;
    }
}

// Each step here is needed. Dropping the client's token keeps syncToLocal from writing the entry
// again, and removing the entry from info_ keeps the old text from being saved. The bind flag and
// the on/off entry are not touched; the two-argument form clears the latter on request.
void SNSCenter::logOut(int type) {
    log(QStringLiteral("SNSCenter logOut"));
    SnsShared &s = snsShared();
    switch (type) {
    case SNSPlatformQQ:
        info_.remove(QStringLiteral("qq_login"));
        s.qq->logOut();
        break;
    case SNSPlatformTencentWeibo:
        info_.remove(QStringLiteral("qqWeibo"));
        s.tencentWeibo->logOut();
        break;
    case SNSPlatformSinaWeibo:
        sinaEngine_->logOut();
        info_.remove(QStringLiteral("sina"));
        break;
    case SNSPlatformRenren:
        s.renren->logOut();
        info_.remove(QStringLiteral("renren"));
        SecretStore::remove(kSnsRenrenSession);
        break;
    default:
        break;
    }
    markAsNew(type, false);
    syncToLocal();
}

void SNSCenter::logOut(int type, bool clearEnableFlag) {
    logOut(type);
    if (clearEnableFlag)
        clearEnable(type);
}

void SNSCenter::logOut() {
    for (int type : {1, 3, 2, 6})
        logOut(type, true);
}

// Used before a new set of tokens is applied. It differs from logOut() only in leaving the
// "recordInfo" entries, so that the on/off choices hold for the new tokens.
void SNSCenter::logOutNotClearEnable() {
    for (int type : {1, 3, 2, 6})
        logOut(type);
}

// ---- user information ----

void SNSCenter::getUserInfo(int type) {
    // Notes what kind of call this hub made last: 1 for user information, 0 for a share, which the
    // shorter sendMessage forms set. It is one field per hub, so a later call overwrites it even
    // while an earlier answer is still on its way.
    apiType_ = 1;
    switch (type) {
    case SNSPlatformQQ: getQQUserInfo(); break;
    case SNSPlatformTencentWeibo: getTencentWeiboUserInfo(); break;
    case SNSPlatformSinaWeibo: getSinaUserInfo(); break;
    case SNSPlatformRenren: getRenrenUserInfo(); break;
    default: break;
    }
}

void SNSCenter::getQQUserInfo() { request(SNSPlatformQQ, QStringLiteral("get_user_info"), fnd::Value::dictionary(), QStringLiteral("GET")); }

void SNSCenter::getTencentWeiboUserInfo() {
    request(SNSPlatformTencentWeibo, QStringLiteral("user/info"), fnd::Value{{"format", "json"}}, QStringLiteral("GET"));
}

void SNSCenter::getSinaUserInfo() {
    request(SNSPlatformSinaWeibo, QStringLiteral("users/show.json"), fnd::Value{{"uid", sinaEngine_->userId()}}, QStringLiteral("GET"));
}

void SNSCenter::getRenrenUserInfo() {
    request(SNSPlatformRenren, QStringLiteral("users.getInfo"),
            fnd::Value{{"method", "users.getInfo"}, {"fields", "uid,name,sex,birthday,headurl"}}, QStringLiteral("POST"));
}

void SNSCenter::followOfficial(int type, const QString &uid) {
    // Works for Sina Weibo only and does nothing for other types. A null uid means the configured
    // official account; an empty but non-null uid is sent as it is.
    if (type != SNSPlatformSinaWeibo)
        return;
    request(SNSPlatformSinaWeibo, QStringLiteral("friendships/create.json"),
            fnd::Value{{"uid", uid.isNull() ? SNSConfig::value(QStringLiteral("SinaOfficialUid")) : uid}}, QStringLiteral("POST"));
}

// ---- requests and their answers ----

void SNSCenter::request(int type, const QString &api, const fnd::Value &params, const QString &method) {
    // All token-based calls pass through here. A type without a client returns silently, and then
    // no onSNSAPI follows. The api name travels with the callback because deliverReply needs it to
    // tell the answers of one platform apart.
    SNSClient *c = clientFor(type);
    if (!c)
        return;
    QPointer<SNSCenter> self(this);
    c->request(api, params, method, [self, type, api](const SNSReply &reply) {
        if (self)
            self->deliverReply(type, api, reply.failed, reply.result, reply.errorInfo);
    });
}

// Judges an answer by the rules of its platform and passes it on through onSNSAPI, at most once
// per answer. A transport failure delivers errorInfo; a refused answer delivers the result itself,
// marked as failed.
void SNSCenter::deliverReply(int type, const QString &api, bool failed, const fnd::Value &result, const fnd::Value &errorInfo) {
    if (failed) {
        onSNSAPI(type, errorInfo, true);
        return;
    }
    switch (type) {
    case SNSPlatformQQ: {
        if (!result.isDictionary()) {
            log(QStringLiteral("QQ answer refused: not an object"));
            onSNSAPI(type, result, true);
            return;
        }
        const std::int64_t ret = result.integerForKey(QStringLiteral("ret"));
        // This test must come before the one for 100000. For user information any ret other than 0
        // is a failure, but the token is kept: ret 100001 fails here without a sign-out, while the
        // same ret on a share drops the token below.
        if (api == QLatin1String("get_user_info")) {
            onSNSAPI(type, result, ret != 0);
            return;
        }
        if (ret >= 100000) {
            // The service no longer accepts the token: drop it so the next share signs in again.
            QPointer<SNSCenter> self(this);
            logOut(SNSPlatformQQ);
            if (self)
                onSNSAPI(type, result, true);
            return;
        }
        if (api == QLatin1String("upload_pic")) {
            log(QStringLiteral("uploadResponse %1").arg(result.description()));
            // A photo upload is wrapped so that the delegate can tell it from an ordinary share:
            // it finds the answer under "respDic" and "photo" under "type".
            onSNSAPI(type, fnd::Value{{"respDic", result}, {"type", "photo"}}, false);
        } else {
            log(QStringLiteral("addShareResponse %1").arg(result.description()));
            onSNSAPI(type, result, false);
        }
        return;
    }
    case SNSPlatformTencentWeibo:
        if (!result.isDictionary()) {
            log(QStringLiteral("Tencent Weibo answer refused: not an object"));
            onSNSAPI(type, result, true);
            return;
        }
        onSNSAPI(type, result, result.integerForKey(QStringLiteral("errcode")) != 0);
        return;
    case SNSPlatformSinaWeibo:
        if (!result.isDictionary()) {
            log(QStringLiteral("Sina Weibo answer refused: not an object"));
            onSNSAPI(type, result, true);
            return;
        }
        onSNSAPI(type, result, false);
        return;
    case SNSPlatformRenren:
        if (api == QLatin1String("users.getInfo") && result.isArray()) {
            fnd::Value user;
            // The answer is a list; if it holds several users, the last one is taken. Fields that
            // are missing become empty strings, so the delegate finds the five keys below in every
            // case.
            for (const fnd::Value &u : result.items())
                user = u;
            auto text = [&user](const char *key) {
                const QString v = user.QVMStringForKey(QLatin1String(key));
                return v.isNull() ? QStringLiteral("") : v;
            };
            onSNSAPI(type, fnd::Value{{"UserID", text("uid")}, {"Name", text("name")}, {"Sex", text("sex")},
                                      {"Birthday", text("birthday")}, {"HeadUrl", text("headurl")}},
                     false);
            return;
        }
        // Other Renren calls may answer with an object or a list, so both are passed on and only
        // plain values are refused. The user list was dealt with above under its own api name.
        if (!result.isDictionary() && !result.isArray()) {
            log(QStringLiteral("Renren answer refused: not an object"));
            onSNSAPI(type, result, true);
            return;
        }
        onSNSAPI(type, result, false);
        return;
    default:
        onSNSAPI(type, result, false);
    }
}

// ---- funnels ----

void SNSCenter::tellOAuth(int type, bool isFailed) {
    // Only tells the delegate and leaves the flags alone, unlike onOAuth. The delegate is fetched
    // through delegate() each time, so one that has been destroyed meanwhile is not called.
    if (SNSDelegate *d = delegate(); d && d->answersOnOAuth())
        d->onOAuth(type, isFailed);
}

void SNSCenter::onOAuth(int type, bool isFailed, const QString &error) {
    (void)error;
    // The flag is saved before the delegate is called, so a delegate that asks isNew() from its
    // callback already gets true.
    if (!isFailed)
        markAsNew(type, true);
    tellOAuth(type, isFailed);
}

void SNSCenter::onSNSAPI(int type, const fnd::Value &retValue, bool isFailed) {
    log(QStringLiteral("onSNSAPI isFailed %1, retValue: %2").arg(isFailed ? 1 : 0).arg(SNSTokenText::redactedValue(retValue)));
    if (SNSDelegate *d = delegate(); d && d->answersOnSNSAPI())
        d->onSNSAPI(type, retValue, isFailed);
}

// ---- sharing ----

fnd::Value SNSCenter::saveParam(int type, const QString &message, const QString &content, const QString &title,
                                const QImage &image, const QString &imageUrl, const QString &musicUrl,
                                const QString &playUrl, int scene) {
    // Packs a share into one dictionary so that it can be kept and sent later through sendParams.
    // Numbers are stored as text and the image as PNG, which loses nothing. Null strings are left
    // out, so they come back as null and stay distinct from empty ones.
    fnd::Value p = fnd::Value::dictionary();
    p.set(QStringLiteral("type"), QString::number(type));
    const auto put = [&p](const char *key, const QString &v) {
        if (!v.isNull())
            p.set(QLatin1String(key), v);
    };
    put("msg", message);
    put("content", content);
    put("title", title);
    if (!image.isNull())
        p.set(QStringLiteral("image"), snsPng(image));
    put("image_url", imageUrl);
    put("music_url", musicUrl);
    put("play_url", playUrl);
    p.set(QStringLiteral("scene"), QString::number(scene));
    return p;
}

// Unpacks what saveParam stored. With throughOverride the share takes the virtual sendMessage like
// a new one. Without it the base version is named explicitly, so a share that a subclass held back
// can be sent without landing in that subclass's override again.
void SNSCenter::sendParams(const fnd::Value &p, bool throughOverride) {
    const auto text = [&p](const char *key) {
        const fnd::Value &v = p.value(QLatin1String(key));
        return v.isNull() ? QString() : v.isString() ? v.toString() : v.description();
    };
    QImage image;
    if (p.value(QStringLiteral("image")).isData())
        image = QImage::fromData(p.value(QStringLiteral("image")).toData());
    const int type = int(p.integerForKey(QStringLiteral("type")));
    const int scene = int(p.integerForKey(QStringLiteral("scene")));
    if (throughOverride)
        sendMessage(type, text("msg"), text("content"), text("title"), image, text("image_url"), text("music_url"),
                    text("play_url"), scene);
    else
        SNSCenter::sendMessage(type, text("msg"), text("content"), text("title"), image, text("image_url"),
                               text("music_url"), text("play_url"), scene);
}

void SNSCenter::sendMessage(const fnd::Value &params) { sendParams(params, true); }

// The shorter forms fill in null values and scene 0 and end in the nine-argument form, which is
// the virtual one. An override of that single method therefore sees these shares as well.
void SNSCenter::sendMessage(int type, const QString &message, const QImage &image) {
    apiType_ = 0;
    sendMessage(type, message, QString(), QString(), image, QString(), QString(), QString(), 0);
}

void SNSCenter::sendMessage(int type, const QString &message, const QString &imageUrl) {
    apiType_ = 0;
    sendMessage(type, message, QString(), QString(), QImage(), imageUrl, QString(), QString(), 0);
}

void SNSCenter::sendMessage(int type, const QString &message, const QString &content, const QString &title,
                            const QImage &image, const QString &imageUrl, const QString &musicUrl, const QString &playUrl) {
    apiType_ = 0;
    sendMessage(type, message, content, title, image, imageUrl, musicUrl, playUrl, 0);
}

void SNSCenter::sendMessage(int type, const QString &message, const QString &content, const QString &title,
                            const QImage &image, const QString &imageUrl, const QString &musicUrl,
                            const QString &playUrl, int scene) {
    switch (type) {
    case SNSPlatformQQ:
        sendQQ(message, content, title, image, imageUrl, playUrl, scene);
        break;
    case SNSPlatformTencentWeibo:
        sendTencentWeiBo(message, image, imageUrl);
        break;
    case SNSPlatformSinaWeibo:
        sendSina(message, image, imageUrl);
        break;
    case SNSPlatformWeChat:
        // The scene packs two numbers: the low byte is the scene proper, the bits above it the
        // kind of content. For example 769 is 0x301, which gives scene 1 and type 3, an image
        // message. sendQQ splits its scene in the same way.
        sendWXMusicContent(message, title, image, musicUrl, playUrl, scene & 0xff, scene >> 8);
        break;
    case SNSPlatformRenren:
        request(SNSPlatformRenren, QStringLiteral("feed.publishFeed"),
                fnd::Value{{"method", "feed.publishFeed"}, {"name", title}, {"description", content},
                           {"message", message}, {"url", playUrl}, {"image", imageUrl}},
                QStringLiteral("POST"));
        break;
    default:
        break;
    }
}

void SNSCenter::sendQQ(const QString &message, const QString &content, const QString &title, const QImage &image,
                       const QString &imageUrl, const QString &playUrl, int scene) {
    // The low byte chooses the way: 0 sends through the signed-in account with request(), 1 hands
    // the share to the QQ app. The upper bits choose the content. So 512 (0x200) uploads a picture
    // to the account, and 513 (0x201) sends a news link to the app. Combinations not covered below
    // send nothing, and no answer follows.
    const int target = scene & 0xff;
    const int kind = scene >> 8;
    if (target == 0) {
        if (kind == 0) {
            const fnd::Value params{{"title", title},   {"url", playUrl},    {"comment", content},
                                    {"summary", message}, {"images", imageUrl}, {"type", "4"}};
            log(QStringLiteral("SNSCenter sendMessage QQ params: %1").arg(params.description()));
            request(SNSPlatformQQ, QStringLiteral("add_share"), params, QStringLiteral("POST"));
        } else if (kind == 2) {
            request(SNSPlatformQQ, QStringLiteral("upload_pic"),
                    fnd::Value{{"photodesc", message}, {"title", QStringLiteral("%1.jpg").arg(title)}, {"mobile", "1"},
                               {"picture", snsPng(image)}, {"needfeed", "1"}},
                    QStringLiteral("POST"));
        }
        return;
    }
    if (target != 1)
        return;
    fnd::Value object;
    if (kind == 1) {
        // Audio needs an address to play. Without a playUrl the same kind is sent as plain text,
        // made of the message alone.
        if (!playUrl.isEmpty())
            object = fnd::Value{{"kind", "audio"}, {"url", playUrl}, {"title", title}, {"description", content},
                                {"previewImageData", snsJpeg(image, 70)}};
        else
            object = fnd::Value{{"kind", "text"}, {"text", message}};
    } else if (kind == 2) {
        object = fnd::Value{{"kind", "news"}, {"url", playUrl}, {"title", title}, {"description", message},
                            {"previewImageURL", imageUrl}, {"targetContentType", 3}};
    } else {
        return;
    }
    SnsShared &s = snsShared();
    // The app's reply goes to the process-wide delegateObj and not to this hub, so the hub may be
    // destroyed while the person is in the QQ app. The returned code is a separate matter: it
    // comes back at once from the attempt to hand over.
    QPointer<WezzleAndQozzleDelegateObj> obj(s.delegateObj);
    const int code = s.qqApp->sendToApp(fnd::Value{{"message", object}}, [obj](const SNSReply &reply) {
        if (obj)
            obj->onResp(SNSPlatformQQApp, reply.result);
    });
    WezzleAndQozzleDelegateObj::handleSendResult(code);
}

void SNSCenter::sendWXMusicContent(const QString &message, const QString &title, const QImage &image,
                                   const QString &musicUrl, const QString &playUrl, int scene, int type) {
    fnd::Value msg{{"title", title}, {"description", message}};
    fnd::Value media;
    // An image message carries the picture itself at full JPEG quality and no thumbnail. All other
    // types use the image just as a thumbnail, at quality 10, which keeps it small.
    if (type == 3) {
        media = fnd::Value{{"kind", "image"}, {"imageData", snsJpeg(image, 100)}};
    } else {
        msg.set(QStringLiteral("thumbData"), snsJpeg(image, 10));
        switch (type) {
        case 0: media = fnd::Value{{"kind", "music"}, {"musicUrl", musicUrl}, {"musicLowBandUrl", musicUrl}}; break;
        case 1:
            media = fnd::Value{{"kind", "appExtend"}, {"extInfo", musicUrl}, {"url", playUrl}, {"fileData", QByteArray(10, '\0')}};
            break;
        case 2: media = fnd::Value{{"kind", "webpage"}, {"webpageUrl", SNSConfig::value(QStringLiteral("WebSite"))}}; break;
        case 4: media = fnd::Value{{"kind", "video"}, {"videoUrl", musicUrl}, {"videoLowBandUrl", musicUrl}}; break;
        default: break;
        }
    }
    // A type that matches none of the cases leaves media null. The message is then sent with its
    // title, description and thumbnail but without a media object.
    if (!media.isNull())
        msg.set(QStringLiteral("mediaObject"), media);
    SnsShared &s = snsShared();
    QPointer<WezzleAndQozzleDelegateObj> obj(s.delegateObj);
    s.wechat->sendToApp(fnd::Value{{"bText", false}, {"message", msg}, {"scene", scene}}, [obj](const SNSReply &reply) {
        if (obj)
            obj->onResp(SNSPlatformWeChat, reply.result);
    });
}

void SNSCenter::sendTencentWeiBo(const QString &message, const QImage &image, const QString &imageUrl) {
    fnd::Value params{{"format", "json"}, {"content", message}, {"clientip", ""}};
    QString api = QStringLiteral("t/add");
    // The picture decides the call. Image data comes before an address, so if both are given the
    // address is ignored; with neither, a plain text post is sent.
    if (!image.isNull()) {
        params.set(QStringLiteral("pic"), snsJpeg(image, 50));
        api = QStringLiteral("t/add_pic");
    } else if (!imageUrl.isEmpty()) {
        params.set(QStringLiteral("pic_url"), imageUrl);
        api = QStringLiteral("t/add_pic_url");
    }
    request(SNSPlatformTencentWeibo, api, params, QStringLiteral("POST"));
}

void SNSCenter::sendSina(const QString &message, const QImage &image, const QString &imageUrl) {
    // A null message is sent as empty text, so the status field has a string value in all three
    // calls. As with Tencent Weibo, image data takes precedence over imageUrl.
    const QString status = message.isNull() ? QStringLiteral("") : message;
    if (!image.isNull())
        request(SNSPlatformSinaWeibo, QStringLiteral("statuses/upload.json"), fnd::Value{{"status", status}, {"pic", snsPng(image)}},
                QStringLiteral("POST"));
    else if (!imageUrl.isEmpty())
        request(SNSPlatformSinaWeibo, QStringLiteral("statuses/upload_url_text.json"), fnd::Value{{"status", status}, {"url", imageUrl}},
                QStringLiteral("POST"));
    else
        request(SNSPlatformSinaWeibo, QStringLiteral("statuses/update.json"), fnd::Value{{"status", status}}, QStringLiteral("POST"));
}

// ---- glue of the song and account requests ----

void SNSCenter::songAPIFinished(Song *song, const QString &message) {
    if (!song)
        return;
    const int action = song->action();
    if (action == Song::Download) {
        SVTallyxLog::mcEvent(3, QStringLiteral("song downloaded"), QStringLiteral("uid=%1").arg(song->uid()));
        return;
    }
    // Two things must agree: the action has to be an upload of the song or its cover, and the
    // status must say that it has finished. Otherwise neither the toast nor the post happens.
    if ((action == Song::Upload || action == Song::CoverUpload) &&
        (song->m_status() == Song::Uploaded || song->m_status() == Song::AlbumUploaded)) {
        showToast(SongShareGlue::localizedText(QStringLiteral("Post Successfully")));
        SVTallyxLog::mcEvent(3, QStringLiteral("song uploaded"), QStringLiteral("uid=%1").arg(song->uid()));
        if (postWeibo)
            postWeibo(song, message);
        else
            SongShareGlue::postWeibo(song, message);
    }
}

void SNSCenter::accountAPIFinished(Account *account, const fnd::Value &oAuthDict) {
    // Only answers for the user's own account may change the tokens; those about other accounts
    // are ignored.
    if (!account || !account->isMe())
        return;
    switch (account->action()) {
    case 0:
    case 1:
    case 8:
    case 9:
    case 10:
    case 11:
        if (applyServerTokens) {
            applyServerTokens(oAuthDict);
        } else {
            // A temporary hub is enough, because its work ends up in the store and the shared
            // clients, which outlive it. A binding only adds the tokens of its answer and keeps
            // the others, while the remaining actions replace the whole set. When the
            // applyServerTokens hook is set it gets both cases and has to tell them apart itself.
            SNSCenter hub(nullptr);
            if (account->action() == Account::Bind) {
                hub.addOAuthWithDictionary(oAuthDict);
                // The server took the token it was sent, whether or not its answer lists it.
                hub.markBound(account->account_type());
            } else {
                hub.setOAuthWithDictionary(oAuthDict);
            }
        }
        break;
    default:
        break;
    }
}
