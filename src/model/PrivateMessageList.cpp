/*
 * Loads the list of conversations, or the messages of one when toUid is set, and sends and deletes
 * messages. The public methods set action and messages and call doAPI; the registered build step
 * turns them into query parameters, and the reply step refills messages and moves minId and maxId,
 * from which the next request starts. Both steps read action, 0 for the minId side and 1 for the
 * maxId side, so it has to stay unchanged until the reply is read.
 */
#include "PrivateMessageList.h"

#include "ApiLog.h"
#include "BaseAPI.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"

#include <QStringList>

namespace {
const QString kList = QStringLiteral("content.pm.getmessagelist");
const QString kOne = QStringLiteral("content.pm.getmessage");
const QString kMessageAdd = QStringLiteral("content.pm.add");
const QString kMessageDelete = QStringLiteral("content.pm.delete");
// Brings an id to plain decimal form; a null or non-numeric id becomes "0".
QString idText(const QString &id) { return QString::number(id.toLongLong()); }
}  // namespace

PrivateMessageList::PrivateMessageList(QObject *parent) : RequestObj(parent) { installRow(); }

void PrivateMessageList::installRow() {
    // The static local registers the steps once, on the first construction; later constructors
    // pass over it.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("PrivateMessageList"),
        [](ParseArgs &args) {
            auto *self = static_cast<PrivateMessageList *>(args.model);
            fnd::Value &q = args.request->getParameter;
            ModelSupport::addAuth(args);
            if (!self->toUid.isNull())
                q.set("touser", self->toUid);
            if (args.key == kList || args.key == kOne) {
                q.set("count", QString::number(self->limit));
                if (self->action == 0)
                    ModelSupport::setIfSet(q, QStringLiteral("minid"), self->minId);
                else if (self->action == 1)
                    ModelSupport::setIfSet(q, QStringLiteral("maxid"), self->maxId);
            } else if (args.key == kMessageAdd) {
                ModelSupport::setIfSet(q, QStringLiteral("minid"), self->minId);
                q.set("code", "add");
                // Without a message, or with a null text, the request keeps its code "add" but has
                // no "text".
                if (self->messages.empty())
                    return;
                const PrivateMessage &m = self->messages.front();
                if (m.message.isNull())
                    return;
                q.set("text", m.message);
                ModelSupport::setIfSet(q, QStringLiteral("type"), m.type);
            } else if (args.key == kMessageDelete) {
                // Messages without an id are passed over and the others joined by spaces, as in
                // "12 15"; if none is left, "mids" is not sent.
                QStringList ids;
                for (const PrivateMessage &m : self->messages)
                    if (!m.messageId.isEmpty())
                        ids << m.messageId;
                if (!ids.isEmpty())
                    q.set("mids", ids.join(QLatin1Char(' ')));
                q.set("code", "delete");
            }
        },
        [](ParseArgs &args) {
            auto *self = static_cast<PrivateMessageList *>(args.model);
            const fnd::Value &d = args.dict;
            // Cleared for every key, so a sent or deleted message does not linger; after a
            // deletion the list is left empty.
            self->messages.clear();
            self->count = int(d.integerForKey("count"));
            self->page = int(d.integerForKey("page"));
            self->result = d.QVMStringForKey("result");
            if (args.key != kList && args.key != kOne && args.key != kMessageAdd)
                return;
            const int t = int(d.integerForKey("total"));
            // The same reply field counts different things: it goes to total_new after a refresh
            // or a send and to total after paging on.
            if (self->action == 0)
                self->total_new = t;
            else if (self->action == 1)
                self->total = t;
            for (const fnd::Value &e : d.arrayForKey(QStringLiteral("msgs"))) {
                if (!e.isDictionary())
                    continue;
                PrivateMessage m;
                // An entry with "newcount" wraps its message in "msg"; an entry without it is the
                // message itself.
                if (e.contains(QStringLiteral("newcount"))) {
                    m.newCount = int(e.integerForKey("newcount"));
                    m.fillFromReply(e.dictionaryForKey(QStringLiteral("msg")));
                } else {
                    m.fillFromReply(e);
                }
                self->messages.push_back(std::move(m));
            }
            // An empty page keeps minId and maxId, so the next request starts from the same place.
            if (self->messages.empty())
                return;
            // maxId is set here only while it is null, otherwise a refresh would throw away how
            // far paging has come. If the first refresh runs from 90 to 71, minId is 90 and maxId
            // 71; paging on to 51 moves maxId to 51, and a refresh bringing 95 to 91 then changes
            // only minId, to 95.
            if (self->action == 0) {
                self->minId = idText(self->messages.front().messageId);
                if (self->maxId.isNull()) {
                    self->maxId = idText(self->messages.back().messageId);
                    self->total = self->total_new;
                }
            } else if (self->action == 1) {
                self->maxId = idText(self->messages.back().messageId);
            }
        });
    Q_UNUSED(installed);
}

QString PrivateMessageList::listKey() const { return toUid.isEmpty() ? kList : kOne; }

void PrivateMessageList::refresh() {
    action = 0;
    doAPI(listKey());
}

void PrivateMessageList::gotoNextPage() {
    action = 1;
    doAPI(listKey());
}

void PrivateMessageList::send(const PrivateMessage &message) {
    // The build step takes the text from the front message. With action 0 the reply is then
    // handled like that of a refresh.
    messages = {message};
    action = 0;
    doAPI(kMessageAdd);
}

// Leaves action alone, since the reply step returns before looking at it for a deletion.
void PrivateMessageList::remove(const std::vector<PrivateMessage> &list) {
    messages = list;
    doAPI(kMessageDelete);
}

// With maxId null again, the next refresh sets both ends anew; toUid and page are kept.
void PrivateMessageList::reset() {
    messages.clear();
    total = total_new = 0;
    maxId = minId = QString();
}

void PrivateMessageList::fillWithArray(const std::vector<PrivateMessage> &list) {
    if (list.empty())
        return;
    // Keeps the first `limit` messages at most: 50 given with a limit of 20 leave 20. A negative
    // limit counts as 0, and the totals and ids then stay as they were.
    messages.assign(list.begin(), list.begin() + std::min<size_t>(list.size(), size_t(std::max(limit, 0))));
    if (messages.empty())
        return;
    // One more than the limit, so the totals exceed the number of messages kept, however short the
    // given list was.
    total = total_new = limit + 1;
    maxId = idText(messages.back().messageId);
    minId = idText(messages.front().messageId);
}

QString PrivateMessageList::uid() const { return toUid.isNull() ? QStringLiteral("0") : toUid; }

fnd::Value PrivateMessageList::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", uid());
    d.set("page", page);
    d.set("count", count);
    d.set("total", total);
    // The ids are written only when set, so a list that was never loaded has no such keys.
    if (!maxId.isNull())
        d.set("id_max", maxId);
    if (!minId.isNull())
        d.set("id_min", minId);
    fnd::Value list = fnd::Value::array();
    for (const PrivateMessage &m : messages)
        list.append(m.toDict());
    d.set("messages", list);
    return d;
}

void PrivateMessageList::fromDict(const fnd::Value &d) {
    page = int(d.integerForKey("page"));
    count = int(d.integerForKey("count"));
    total = int(d.integerForKey("total"));
    maxId = d.QVMStringForKey("id_max");
    minId = d.QVMStringForKey("id_min");
    // Appends to the messages already held, so call it on a new or reset list.
    for (const fnd::Value &e : d.arrayForKey(QStringLiteral("messages"))) {
        PrivateMessage m;
        m.fromDict(e);
        messages.push_back(std::move(m));
    }
}

// On status 4 the messages are dropped but minId and maxId stay; the base class then gets every
// status, this one included.
bool PrivateMessageList::afterRequest(int status) {
    if (status == 4) {
        messages.clear();
        apiLog(QStringLiteral("PrivateMessageList parse error: %1").arg(error().description()));
    }
    return RequestObj::afterRequest(status);
}
