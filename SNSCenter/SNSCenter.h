#pragma once
// SNSCenter: the SNS hub, the one way the app signs in to QQ (with its zone), Tencent Weibo, Sina
// Weibo, WeChat and Renren, keeps their tokens across launches, shares to them and tells a
// listener how each call ended.
//
// A screen or model creates its own hub with itself as listener (`SNSCenter hub(this)`, the
// listener is kept weakly). Every hub shares the process-wide QQ, Tencent Weibo and Renren
// clients and the one stored token dictionary; each hub has its own Sina client. A token saved
// by one hub is seen by another after its syncFromLocal. Screens that must tie tokens to the
// logged-in server account use the subclass KSNSCenter.
//
// Platform codes (SNSPlatformType):
//   code  service                    server name   stored key  binding flag    disabled key  share bit
//   1     QQ sign-in and QQ zone     "qq_login"    "qq_login"  "Bind_QQ"       "qq"          2
//   2     Tencent Weibo              "qq"          "qqWeibo"   "Bind_QQWeibo"  "qqWeibo"     4
//   3     Sina Weibo                 "sina"        "sina"      "Bind_Sina"     "sinaWeibo"   8
//   4     WeChat                     "weixin"      -           -               "wx"          16 (+ scene << 16)
//   5     QQ app share               -             -           -               -             32
//   6     Renren                     "renren"      "renren"    -               "renren"      64
// Any other code has no row and is ignored (typeToString gives null, isValid gives true).
//
// Stored state: the token dictionary "SNSCenter" (per platform {"token", user id, "expire_in"}
// plus the new-token flags "qq_isnew", "qqweibo_isnew", "weibo_isnew", "renren_isNew") lives in
// the owner-only SecretStore, never in the user defaults; a copy an older build left in the user
// defaults is moved there on first read. The binding flags "Bind_QQ", "Bind_QQWeibo",
// "Bind_Sina" and the disabled flags "recordInfo" stay in the user defaults. Token material is
// never logged: the dump shows a short prefix and the length.
//
// Sharing: sendMessage with platform code and scene. The scene's low byte is the target, the
// next byte the kind: QQ (1) target 0 QQ zone (kind 0 link share, 2 photo upload), target 1 the
// QQ app (kind 1 audio or text, 2 news); WeChat (4) target 0 a friend chat, 1 moments (kind 0
// music, 1 app message, 2 web page, 3 image, 4 video). Example: 769 is a WeChat picture to the
// moments feed. Answers arrive through the funnel onSNSAPI; the QQ app and WeChat answer with an
// alert and, for WeChat, the notification "notif_wx_resp" (object: a boolean, YES for success).
//
// Everything runs on the main thread.

#include "SNSDelegate.h"
#include "Value.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Account;
class SNSClient;
class Song;
class QUrl;

enum SNSPlatformType {
    SNSPlatformQQ = 1,            // sign-in and QQ zone
    SNSPlatformTencentWeibo = 2,
    SNSPlatformSinaWeibo = 3,
    SNSPlatformWeChat = 4,
    SNSPlatformQQApp = 5,         // share through the QQ app
    SNSPlatformRenren = 6,
};

class SNSCenter : public QObject {
    Q_OBJECT
public:
    // initWithDelegate: sets up the clients and loads the stored tokens (syncFromLocal).
    explicit SNSCenter(SNSDelegate *delegate = nullptr, QObject *parent = nullptr);
    ~SNSCenter() override;

    SNSDelegate *delegate() const;
    void setDelegate(SNSDelegate *delegate);

    // ---- class operations ----
    // Class set-up (once per process): observes the application becoming active (told to the
    // newest Sina client) and finishing its launch (registers with WeChat); makes the tab bar's
    // local logout forget every platform's tokens. Later calls do nothing.
    static void initialize();
    static bool isInitialized();
    // The server name of a platform: 1 "qq_login", 2 "qq", 3 "sina", 4 "weixin", 6 "renren";
    // null for any other code.
    static QString typeToString(int type);
    // A link the app is opened with. The app's own scheme "sonvela": its query pairs (split at
    // "&" and "=", values not decoded) are posted as "notif_wx_req"; YES. A query that is too
    // long, or holds a key other than the known hand-over keys, or a room id that is not a number,
    // is refused (logged, NO). Any other link is offered to the newest Sina client, the QQ
    // client, WeChat, the QQ app and the Tencent Weibo client (then to added handlers); YES when
    // one took it.
    static bool handleOpenURL(const QUrl &url);
    // A further handler of links (answers whether it took the link).
    static void addURLHandler(std::function<bool(const QUrl &url)> handler);
    // Whether the QQ app / WeChat is on the device (screens check before a QQ app or WeChat share).
    static bool isQQInstalled();
    static bool isWXAppInstalled();
    // The share-target bit of a platform (1 << code) and the WeChat scene in the upper half.
    static int shareBit(int type) { return 1 << type; }

    // ---- sign-in and tokens ----
    void logIn(int type);              // outcome through the listener's onOAuth
    void logOut(int type);             // drops the platform's token
    void logOut();                     // logOut(type, true) for 1, 3, 2, 6
    void logOutNotClearEnable();       // logOut(type) for 1, 3, 2, 6
    void logOut(int type, bool clearEnable);
    void syncFromLocal();
    void syncToLocal();
    // The token string sent to the server (JSON): 1 {"token","openId","expire_in"},
    // 2 {"token","expire_in","openid"}, 3 {"uid","token","expire_in"}, 6 {"token","expire_in",
    // "secret","sessionKey","userId"}; "{}" when the platform holds no token; null for others.
    QString OAuthString(int type) const;
    bool isValid(int type) const;      // other codes (WeChat, the QQ app): YES
    bool isNew(int type) const;        // the token is not bound to the server account yet
    void markAsNew(int type, bool isNew);
    bool isBind(int type) const;       // the server account holds the token (1 to 3)
    // The server account took the platform's token: bound (1 to 3) and no longer new.
    void markBound(int type);
    QString keyOfOAuth(int type) const;   // the platform user id of the current token
    // The disabled flags ("recordInfo"): the user switched the platform's share box off.
    void enable(int type, bool isDisable);
    void setEnable(int type, bool isDisable);   // only when the user has not chosen yet
    void clearEnable(int type);
    bool isEnable(int type) const;
    // Tokens from the server: one token string, the server's "authStr" dictionary ("sina", "qq",
    // "qq_login", "renren"), or JSON keyed by the stored keys. Malformed input is refused and
    // leaves the stored tokens as they were.
    void setOAuth(int type, const QString &oAuthString);
    void setOAuthWithDictionary(const fnd::Value &dict);
    // A binding's answer: the tokens it carries are applied and no other platform is unbound.
    void addOAuthWithDictionary(const fnd::Value &dict);
    void setOAuthWithString(const QString &json);
    void getUserInfo(int type);        // answer through onSNSAPI (api type 1)
    void followOfficial(int type, const QString &uid = QString());   // Sina only
    // The QQ token and open id; the expiry is `expirationTime` seconds from now, or far ahead for 0.
    void setQQAuthWithToken(const QString &token, const QString &openId, double expirationTime);
    void dump(const QString &label) const;

    // Per-platform members behind the switches.
    QString QQOAuthString() const;
    QString QQWeiboOAuthString() const;
    QString WeiboOAuthString() const;
    QString RenrenShareOAuthString() const;
    bool setQQOAuthWithString(const QString &s);
    bool setQQWeiboOAuthWithString(const QString &s);
    bool setWeiboOAuthWithString(const QString &s);
    bool setRenrenOAuthWithString(const QString &s);
    bool isQQNew() const { return isNew(SNSPlatformQQ); }
    bool isQQWeiboNew() const { return isNew(SNSPlatformTencentWeibo); }
    bool isWeiboNew() const { return isNew(SNSPlatformSinaWeibo); }
    bool isRenrenNew() const { return isNew(SNSPlatformRenren); }
    void markQQAsNew(bool n) { markAsNew(SNSPlatformQQ, n); }
    void markQQWeiboAsNew(bool n) { markAsNew(SNSPlatformTencentWeibo, n); }
    void markWeiboAsNew(bool n) { markAsNew(SNSPlatformSinaWeibo, n); }
    void markRenrenAsNew(bool n) { markAsNew(SNSPlatformRenren, n); }
    bool isQQValid() const;
    bool isQQWeiboValid() const;
    bool isWeiboExpired() const;
    bool isRenrenValid() const;
    void getQQUserInfo();
    void getTencentWeiboUserInfo();
    void getSinaUserInfo();
    void getRenrenUserInfo();

    // ---- sharing ----
    // The full share (api type unchanged).
    virtual void sendMessage(int type, const QString &message, const QString &content, const QString &title,
                             const QImage &image, const QString &imageUrl, const QString &musicUrl,
                             const QString &playUrl, int scene);
    // The short forms set the api type to 0 (a share) and use scene 0.
    void sendMessage(int type, const QString &message, const QImage &image);
    void sendMessage(int type, const QString &message, const QString &imageUrl);
    void sendMessage(int type, const QString &message, const QString &content, const QString &title,
                     const QImage &image, const QString &imageUrl, const QString &musicUrl, const QString &playUrl);
    // A share saved with saveParam (keys "type", "msg", "content", "title", "image",
    // "image_url", "music_url", "play_url", "scene").
    void sendMessage(const fnd::Value &params);
    static fnd::Value saveParam(int type, const QString &message, const QString &content, const QString &title,
                                const QImage &image, const QString &imageUrl, const QString &musicUrl,
                                const QString &playUrl, int scene);
    void sendWXMusicContent(const QString &message, const QString &title, const QImage &image,
                            const QString &musicUrl, const QString &playUrl, int scene, int type);
    void sendTencentWeiBo(const QString &message, const QImage &image, const QString &imageUrl);

    // 0 while a share is under way, 1 after a user-information request.
    int apiType() const { return apiType_; }

    // ---- funnels (KSNSCenter overrides them) ----
    // Every authorisation outcome: marks the platform new when it did not fail, then tells the
    // listener. Every service-call outcome: logs and tells the listener.
    virtual void onOAuth(int type, bool isFailed, const QString &error);
    virtual void onSNSAPI(int type, const fnd::Value &retValue, bool isFailed);

    // ---- glue of the song and account requests ----
    // A finished download is logged ("song downloaded"); a finished upload (status 3 or 6) shows
    // "Post Successfully", is logged ("song uploaded") and is shared to the chosen platforms.
    static void songAPIFinished(Song *song, const QString &message);
    // After a login, profile, SNS exchange or binding call of the user's own account, the
    // server's copy of the tokens replaces the local ones; a binding's answer only adds to them.
    static void accountAPIFinished(Account *account, const fnd::Value &oAuthDict);

    // Seams for tests [defaults in brackets]: the sharing of an upload [SongShareGlue], the
    // server's copy of the tokens [a hub without listener applies it], toasts [iVelum] and
    // alerts [ui::AlertView].
    static std::function<void(Song *song, const QString &message)> postWeibo;
    static std::function<void(const fnd::Value &oAuthDict)> applyServerTokens;
    static std::function<void(const QString &text)> toast;
    static std::function<void(const QString &title, const QString &message, const QString &button)> alert;
    // Every line the hub logs (tests check that no token material is in them).
    static std::function<void(const QString &line)> logTap;

    // A toast through the seam, else iVelum (a duration of 0 is iVelum's own by length).
    static void showToast(const QString &text, int durationMs = 0);

    // Tests: forgets the process-wide clients, the seams and the handlers.
    static void resetForTests();

protected:
    void setApiType(int t) { apiType_ = t; }
    // A saved share, sent through the virtual full share or straight through this hub's own.
    void sendParams(const fnd::Value &params, bool throughOverride);
    static void log(const QString &line);
    void tellOAuth(int type, bool isFailed);

private:
    SNSClient *clientFor(int type) const;
    void applyOAuthDictionary(const fnd::Value &dict, bool unbindAbsent);
    void deliverAuth(int type, int kind, const fnd::Value &errorInfo);
    void deliverReply(int type, const QString &api, bool failed, const fnd::Value &result, const fnd::Value &errorInfo);
    void loadInto(SNSClient *client, const fnd::Value &entry, const char *userIdKey);
    fnd::Value entryFrom(const SNSClient *client, const char *userIdKey) const;
    void sendQQ(const QString &message, const QString &content, const QString &title, const QImage &image,
                const QString &imageUrl, const QString &playUrl, int scene);
    void sendSina(const QString &message, const QImage &image, const QString &imageUrl);
    void request(int type, const QString &api, const fnd::Value &params, const QString &method);

    SNSDelegate *delegate_ = nullptr;
    QPointer<QObject> delegateObject_;   // set when the listener is a QObject
    bool delegateIsObject_ = false;
    SNSClient *sinaEngine_ = nullptr;    // this hub's own Sina client
    fnd::Value info_;                    // this hub's copy of the stored token dictionary
    int apiType_ = 0;
};
