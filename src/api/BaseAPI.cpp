/*
 * Finds, by a model's class, the steps that build its requests and read its replies. The shared
 * table starts with rows that have no steps; installSteps adds them, and a BaseAPI object can hold
 * rows of its own that are searched first. parse lets the chosen step fill a URL list, then strips
 * credentials from requests to other hosts. Replies enter as text through parseObjClass or as a
 * dictionary through parseRetDict, and both end in runReply, which names a follow-up call or runs
 * the reply step.
 */
#include "BaseAPI.h"

#include "ApiConfig.h"
#include "ApiLog.h"
#include "ContextError.h"
#include "RequestObj.h"

#include <QMetaObject>
#include <QUrl>
#include <QStringList>

#include <mutex>
#include <vector>

namespace {

// Plain data for one starting row. The error flag makes runReply stop at a reply carrying "error";
// auth and dict are just copied into the item here.
struct RowDef {
    const char *cls;
    const char *stem;
    bool auth, dict, error;
};

// The rows, the default row first.
const RowDef kRows[] = {
    {"RequestObj", "Default", false, false, false},
    {"Account", "Account", true, true, true},
    {"WeiBo", "Weibo", true, true, true},
    {"WeiBoList", "WeiboList", true, true, true},
    {"Channel", "Channel", false, true, false},
    {"UserList", "UserList", true, true, true},
    {"UserRelation", "UserRelation", true, false, true},
    {"Song", "Song", true, true, true},
    {"MainCategory", "Category", false, false, false},
    {"PhotoList", "PhotoList", true, true, true},
    {"SingerList", "SingerList", false, true, false},
    {"KVersion", "KVersion", false, false, false},
    {"DeviceToken", "DeviceToken", true, false, true},
    {"Notification", "Notification", true, false, true},
    {"RadioRequestObj", "RadioRequestObj", true, true, true},
    {"CheckLegal", "CheckLegal", true, false, true},
    {"PrivateMessageList", "PrivateMessageList", true, false, true},
    {"HomePage", "HomePage", false, false, true},
    {"Match", "Match", false, false, false},
    {"SquareV3", "SquareV3", false, false, false},
    {"SongSearchIndex", "SongSearchIndex", false, false, false},
    {"FeedBack", "FeedBack", true, false, false},
    {"BlackList", "BlackList", true, false, true},
    {"Room", "Room", true, true, true},
    {"RoomList", "RoomList", true, true, true},
    {"LiveServer", "LiveServer", true, false, true},
    {"Gift", "Gift", true, true, true},
    {"GiftList", "GiftList", true, false, true},
    {"AlixPayOrderSonvela", "AlixPayOrderSonvela", true, true, false},  // its own step reads "error":"0" as success
    {"AlixPayOrderSonvelaList", "AlixPayOrderSonvelaList", true, false, true},
    {"IAPProduct", "IAPProduct", true, true, true},
    {"IAPProductList", "IAPProductList", true, false, true},
    {"Verification", "Verfication", true, true, true},
    {"SVSocketMessage", "SVSocketMessage", true, false, false},
    {"LiveUser", "LiveUser", true, true, true},
    {"LiverUserList", "LiverUserList", true, false, true},
    {"CheapIcon", "CheapIcon", true, false, true},
    {"OnOffSwitch", "OnOffSwitch", true, false, true},
    {"ThirdPlatformSnsLog", "ThirdPlatformSnsLog", true, false, true},
    {"GiftShowRule", "GiftShowRule", false, false, true},
    {"LaunchViewProperty", "LaunchViewProperty", false, false, true},
};

// The default row must stay at the front, since lookups that find nothing return rows.front(). New
// rows are therefore appended.
struct Table {
    std::mutex mutex;
    std::vector<ParserItem> rows;

    Table() {
        for (const RowDef &r : kRows) {
            ParserItem item;
            item.className = QString::fromLatin1(r.cls);
            item.stem = QString::fromLatin1(r.stem);
            item.auth = r.auth;
            item.dict = r.dict;
            item.error = r.error;
            rows.push_back(std::move(item));
        }
    }
    // The caller must hold the mutex. The pointer is good only until rows grows, which is why the
    // public lookups return copies.
    ParserItem *findLocked(const QString &name) {
        for (auto &r : rows)
            if (r.className == name)
                return &r;
        return nullptr;
    }
};

// Built on the first call, so steps can be installed at any point of start-up without depending on
// the order in which globals are initialised.
Table &table() {
    static Table t;
    return t;
}

}  // namespace

ParserItem BaseAPI::parseItemForClassName(const QString &className) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    if (ParserItem *row = t.findLocked(className))
        return *row;
    return t.rows.front();
}

// Walks up the base classes, so a subclass without a row uses its nearest ancestor's. With no
// match at all it gets the default row.
ParserItem BaseAPI::parseItemForRClass(const QMetaObject *cls) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    for (const QMetaObject *m = cls; m; m = m->superClass())
        if (ParserItem *row = t.findLocked(QString::fromLatin1(m->className())))
            return *row;
    return t.rows.front();
}

bool BaseAPI::hasRow(const QString &className) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    return t.findLocked(className) != nullptr;
}

// An existing row keeps its stem and flags, but all four steps are replaced, so an empty one
// clears what was there. An unknown class gets a new row with its own name as stem.
bool BaseAPI::installSteps(const QString &className, ParserItem::Step sel, ParserItem::Step selRet,
                           ParserItem::NextStep selNext, ParserItem::ValidStep selValid) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    ParserItem *row = t.findLocked(className);
    if (!row) {
        ParserItem item;
        item.className = className;
        item.stem = className;
        t.rows.push_back(std::move(item));
        row = &t.rows.back();
    }
    row->sel = std::move(sel);
    row->selRet = std::move(selRet);
    row->selNext = std::move(selNext);
    row->selValid = std::move(selValid);
    return true;
}

QStringList BaseAPI::rowClassNames() {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    QStringList out;
    for (const auto &r : t.rows)
        out << r.className;
    return out;
}

// Replaces a row of the same class completely, flags included, so there is at most one own row per
// class name.
void BaseAPI::installOwnRow(ParserItem row) {
    std::lock_guard lock(ownMutex_);
    for (auto &r : ownRows_)
        if (r.className == row.className) {
            r = std::move(row);
            return;
        }
    ownRows_.push_back(std::move(row));
}

void BaseAPI::setOwnRowsOnly(bool only) {
    std::lock_guard lock(ownMutex_);
    ownRowsOnly_ = only;
}

// Own rows are tried along the whole inheritance chain before the table is asked. An own row for
// "RequestObj" therefore also takes a Song model, although the table has a "Song" row.
ParserItem BaseAPI::rowForClass(const QMetaObject *cls) const {
    {
        std::lock_guard lock(ownMutex_);
        if (!ownRows_.empty() || ownRowsOnly_) {
            for (const QMetaObject *m = cls; m; m = m->superClass()) {
                const QString name = QString::fromLatin1(m->className());
                for (const auto &r : ownRows_)
                    if (r.className == name)
                        return r;
            }
            // The table's mutex is taken here while ownMutex_ is held. The table functions never
            // take ownMutex_, so the two can't deadlock.
            if (ownRowsOnly_)
                return parseItemForClassName(QStringLiteral("RequestObj"));
        }
    }
    return parseItemForRClass(cls);
}

// For a list key the step fills the list itself; for a single key the request is created here and
// the step only completes it. Either way a row without a build step falls back to the default row.
KURLList BaseAPI::parse(const QString &key, RequestObj *model, const fnd::Value &addition, bool hasAddition) {
    KURLList list;
    ParserItem row = rowForClass(model->metaObject());
    const ParserItem defaultRow = parseItemForClassName(QStringLiteral("RequestObj"));
    ParseArgs args;
    args.key = key;
    args.model = model;
    args.api = this;
    args.addition = addition;
    args.hasAddition = hasAddition;
    KURLPtr request;
    if (hasListForApiKey(key)) {
        if (!row.sel)
            row = defaultRow;
        args.list = &list;
    } else {
        request = std::make_shared<KURL>(key == QLatin1String("api_url_static") ? model->directAPIPath()
                                                                                  : urlForApiKey(key));
        if (isURLStatic(key))
            request->type = KURL::Static;
        list.push_back(request);
        // selValid lets a row decline single keys it doesn't handle; the default row then builds
        // the request. It is not asked for list keys.
        if (!row.sel || (row.selValid && !row.selValid(key)))
            row = defaultRow;
        args.request = request.get();
    }
    if (row.sel)
        row.sel(args);
    else
        parseDefault(args);
    // Must run after the step, which may have added parameters or whole requests.
    withholdAuth(list);
    return list;
}

bool BaseAPI::sameOrigin(const QUrl &a, const QUrl &b) {
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    const int defaultPort = a.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}

bool BaseAPI::isAuthHost(const QUrl &url) const { return sameOrigin(url, QUrl(ApiConfig::apiHost())); }

// Removes the fixed credential names plus whatever names authParam holds now, from both parameter
// sets. A base URL that is invalid or has no host counts as foreign.
void BaseAPI::withholdAuth(KURLList &list) const {
    QStringList keys = {QStringLiteral("__API__[app_key]"), QStringLiteral("__API__[app_secret]"), QStringLiteral("sig")};
    for (const auto &e : authParam().entries())
        keys << e.first;
    for (const KURLPtr &r : list) {
        if (!r || isAuthHost(QUrl(r->baseURL)))
            continue;
        bool had = false;
        for (const QString &k : keys) {
            // Noted before the removal, so the log line appears only when something was really
            // taken out.
            had = had || r->postParameter.contains(k) || r->getParameter.contains(k);
            r->postParameter.remove(k);
            r->getParameter.remove(k);
        }
        if (had)
            apiLog(QStringLiteral("credentials withheld from %1").arg(QUrl(r->baseURL).host()));
    }
}

bool BaseAPI::didAPIhasError(const QString &key, RequestObj *model, const QString &text) {
    return didAPIhasErrorJson(key, model, text.isEmpty() ? fnd::Value() : fnd::Value::fromJson(text.toUtf8()));
}

NextCall BaseAPI::parseRetValue(const QString &key, RequestObj *model, const QString &text) {
    return parseObjClass(key, model, model->metaObject(), text);
}

// A null text is an error, while an empty one goes on with a null value and can still reach the
// reply step. The row is chosen by cls, which may differ from the model's own class.
NextCall BaseAPI::parseObjClass(const QString &key, RequestObj *model, const QMetaObject *cls, const QString &text) {
    if (text.isNull()) {
        // A reply that could not be read as text is a failure, not an empty success.
        apiLog(QStringLiteral("PZRAPI parse:obj:retValue: apiKey:%1 return nil").arg(key));
        model->setError(RequestError(QStringLiteral("PZRAPI"), 17));
        return {};
    }
    const fnd::Value json = text.isEmpty() ? fnd::Value() : fnd::Value::fromJson(text.toUtf8());
    if (didAPIhasErrorJson(key, model, json))
        return {};
    ParseArgs args;
    args.key = key;
    args.model = model;
    args.api = this;
    args.text = text;
    // A reply that isn't a dictionary leaves dict null; the step can still read the raw text.
    args.dict = json.isDictionary() ? removeNull(json) : fnd::Value();
    return runReply(rowForClass(cls), args);
}

// Skips the error checks made for text replies: dictForm also turns off the "error" test in
// runReply, so such a dictionary reaches the row's step.
NextCall BaseAPI::parseRetDict(const QString &key, RequestObj *model, const fnd::Value &dict) {
    ParseArgs args;
    args.key = key;
    args.model = model;
    args.api = this;
    args.dict = dict;
    args.dictForm = true;
    return runReply(rowForClass(model->metaObject()), args);
}

// For a key with a follow-up, the reply is handed on with the next key and neither the error test
// nor the reply step runs. Without selNext the returned call is empty.
NextCall BaseAPI::runReply(const ParserItem &row, ParseArgs &args) {
    if (hasFollowedAPI(args.key)) {
        NextCall next;
        if (row.selNext) {
            next.key = row.selNext(args);
            next.text = args.text;
            next.dict = args.dict;
            next.dictForm = args.dictForm;
        }
        return next;
    }
    // Rows that report errors stop at a reply carrying "error".
    if (row.error && !args.dictForm && args.dict.contains(QStringLiteral("error"))) {
        dealWithNormalError(args.model, args.dict);
        return {};
    }
    // The default row is recognised by name, so its replies go to parseDefaultRet even if a reply
    // step was installed for it.
    if (row.className == QLatin1String("RequestObj"))
        parseDefaultRet(args);
    else if (row.selRet)
        row.selRet(args);
    return {};
}

// The error is also registered with ContextError under the code as decimal text, for example "12"
// for code 12, but only when the reply really carried a code.
void BaseAPI::dealWithNormalError(RequestObj *model, const fnd::Value &errDic) {
    const int code = int(errDic.integerForKey(QStringLiteral("code")));
    const QString msg = errDic.contains(QStringLiteral("errmsg")) ? errDic.QVMStringForKey(QStringLiteral("errmsg"))
                                                                  : QString();
    RequestError e(QStringLiteral("ContextError"), code, msg);
    model->setError(e);
    if (errDic.contains(QStringLiteral("code")))
        ContextError::changeContextErrorsKey(QString::number(code), e);
}

// Returns a cleaned copy in which numbers and other scalars become text, so steps meet only
// strings, arrays and dictionaries. Dropping a null from an array shifts the later items: [1,
// null, 2] has two items afterwards, with 2 at index 1.
fnd::Value BaseAPI::removeNull(const fnd::Value &value) {
    switch (value.type()) {
    case fnd::Value::Type::Dictionary: {
        std::vector<fnd::ValueEntry> entries;
        entries.reserve(value.entries().size());
        for (const auto &e : value.entries())
            if (!e.second.isNull())
                entries.emplace_back(e.first, removeNull(e.second));
        return fnd::Value::dictionaryFromEntries(std::move(entries));
    }
    case fnd::Value::Type::Array: {
        fnd::ValueArray items;
        items.reserve(value.items().size());
        for (const auto &v : value.items())
            if (!v.isNull())
                items.push_back(removeNull(v));
        return fnd::Value(std::move(items));
    }
    case fnd::Value::Type::String:
    case fnd::Value::Type::Null:
        return value;
    default:
        return fnd::Value(value.description());
    }
}

// Gives the same cleaned form that reply steps receive, but accepts arrays and other values at the
// top level too.
fnd::Value BaseAPI::decodeReply(const QByteArray &utf8) {
    fnd::Value json = fnd::Value::fromJson(utf8);
    return json.isNull() ? json : removeNull(json);
}

fnd::Value BaseAPI::decodeReply(const QString &text) { return decodeReply(text.toUtf8()); }
