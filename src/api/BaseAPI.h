#pragma once
// The frame shared by the server API objects: the process-wide parser table (class name ->
// ParserItem), request building from a model and an API key, and the reply entry points that run
// the error test and then the row's reply or chain step.
//
// Model classes install their steps into their row (installSteps) from their own source file;
// the rows and their flags are fixed here. Build steps run on the main thread, reply steps on the
// one parse queue.

#include "KURL.h"
#include "ParserItem.h"
#include "RequestError.h"
#include "Value.h"

#include <QString>

#include <mutex>
#include <vector>

class QMetaObject;
class QUrl;
class RequestObj;

// What a chained reply names next: the key and the reply it came from.
struct NextCall {
    QString key;
    QString text;
    fnd::Value dict;
    bool dictForm = false;
    bool isNull() const { return key.isEmpty(); }
};

class BaseAPI {
public:
    BaseAPI() = default;
    virtual ~BaseAPI() = default;
    BaseAPI(const BaseAPI &) = delete;
    BaseAPI &operator=(const BaseAPI &) = delete;

    // ---- the parser table ----
    // The row of a class, walking up its ancestors to RequestObj's default row.
    static ParserItem parseItemForRClass(const QMetaObject *cls);
    static ParserItem parseItemForClassName(const QString &className);
    static bool hasRow(const QString &className);
    // Puts a model's steps into its row (the row's stem and flags stay). Returns true so a source
    // file can install its steps in a static initialiser. Unknown class names get a new row.
    static bool installSteps(const QString &className, ParserItem::Step sel, ParserItem::Step selRet,
                             ParserItem::NextStep selNext = {}, ParserItem::ValidStep selValid = {});
    static QStringList rowClassNames();   // in table order

    // ---- rows of one API object ----
    // A row that belongs to this object alone: it serves its class (and subclasses) for this
    // object, ahead of the class table. Install them before the object is used.
    void installOwnRow(ParserItem row);
    // When set, a class without an own row gets the default row (the object's default steps and
    // no reply step) instead of the class table's row.
    void setOwnRowsOnly(bool only);
    // The row this object runs for a class: its own rows first, then the class table (unless
    // own rows only), walking up the class's ancestors.
    ParserItem rowForClass(const QMetaObject *cls) const;

    // ---- building and parsing ----
    // Builds the request(s) of a call (main thread). Whatever the build step added, a request to a
    // host that may not see the app's credentials (isAuthHost) leaves without them.
    KURLList parse(const QString &key, RequestObj *model, const fnd::Value &addition, bool hasAddition);
    // The error test, then the reply or chain step (parse queue). `text` null: the reply could not
    // be read as text.
    NextCall parseRetValue(const QString &key, RequestObj *model, const QString &text);
    // The same without the error test, for a dictionary decoded elsewhere.
    NextCall parseRetDict(const QString &key, RequestObj *model, const fnd::Value &dict);
    // As parseRetValue with the row of the given class.
    NextCall parseObjClass(const QString &key, RequestObj *model, const QMetaObject *cls, const QString &text);

    // ---- what a concrete API object answers ----
    virtual bool isURLStatic(const QString &key) const { return false; }
    virtual int setAuth(const QString &userName, const QString &passwordDigest) { return 0; }
    virtual int setAuth(const fnd::Value &auth) { return 0; }
    bool didAPIhasError(const QString &key, RequestObj *model, const QString &text);
    // The error test on the decoded reply (`json` Null: empty or not JSON).
    virtual bool didAPIhasErrorJson(const QString &key, RequestObj *model, const fnd::Value &json) { return false; }
    virtual QString urlForApiKey(const QString &key) const { return QString(); }
    virtual bool hasFollowedAPI(const QString &key) const { return false; }
    virtual bool hasListForApiKey(const QString &key) const { return false; }
    virtual void removeVerfication() {}
    // The default row's steps.
    virtual void parseDefault(ParseArgs &args) {}
    virtual void parseDefaultRet(ParseArgs &args) {}
    // The authentication form fields (empty by default).
    virtual fnd::Value authParam() const { return fnd::Value::dictionary(); }
    // Whether a request to `url` may carry the authentication fields: the configured API host
    // only (same scheme, host and port); an object with hosts of its own adds them. Addresses a
    // reply names (static pages, timelines on other servers) get no credentials.
    virtual bool isAuthHost(const QUrl &url) const;
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // Takes the authentication fields out of every request of `list` bound for another host.
    void withholdAuth(KURLList &list) const;

    // Turns an error reply into the model's error and remembers the server's message for its code.
    static void dealWithNormalError(RequestObj *model, const fnd::Value &errDic);

    // Null removal: nulls dropped, containers cleaned recursively, every other scalar as text
    // (12 -> "12", 2.5 -> "2.5", true -> "1").
    static fnd::Value removeNull(const fnd::Value &value);
    // Decodes a reply text and removes nulls; Null when it is not JSON.
    static fnd::Value decodeReply(const QString &text);
    static fnd::Value decodeReply(const QByteArray &utf8);

private:
    NextCall runReply(const ParserItem &row, ParseArgs &args);

    mutable std::mutex ownMutex_;
    std::vector<ParserItem> ownRows_;
    bool ownRowsOnly_ = false;
};
