/*
 * Loads a paged list of songs, by search or from a direct address, and keeps it with its paging
 * counts. `type` selects both the request key and the query parameters, so the two switches must
 * agree. A refresh sends `retNumber` and `pageNumber`; the reply step then fills the songs and
 * counts, and afterRequest moves the page on. toDict and fromDict carry the songs and the total
 * through the cache.
 */
#include "Channel.h"

#include "BaseAPI.h"
#include "KURL.h"
#include "ModelFactory.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "Song.h"

#include <QUrl>

namespace {
// Songs of a reply array, each filled by the song details step.
std::vector<Channel::SongPtr> songsOf(const fnd::Value &array) {
    return ModelFactory::makeEach<Song>(array, [](Song &song, const fnd::Value &e) { song.fillFromDetails(e); });
}
}  // namespace

Channel::Channel(QObject *parent) : RadioRequestObj(parent) { installRow(); }

void Channel::initWithURLAndTitle(const QString &url, const QString &channelTitle) {
    // A null address keeps the current path; an empty but non-null one is still passed on.
    if (!url.isNull())
        setDirectAPIPath(url);
    title = channelTitle;
    songs.clear();
    other = {};
    retNumber = 20;
    pageNumber = 0;
}

QString Channel::apiKeyForType() const {
    switch (type) {
    case 0: return QStringLiteral("content.search.singer");
    case 1:
    case 3: return QStringLiteral("content.search.song");
    case 2: return QStringLiteral("content.search.search_all");
    case 4: return QStringLiteral("content.hot.banzou");
    case 5: return ModelSupport::kStaticKey;
    // Other types use the key already set on the request; if that is empty, refresh sends nothing.
    default: return apiKey();
    }
}

void Channel::installRow() {
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("Channel"),
        [](ParseArgs &args) {
            auto *self = static_cast<Channel *>(args.model);
            fnd::Value &q = args.request->getParameter;
            switch (self->type) {
            case 0:
                ModelSupport::setIfSet(q, QStringLiteral("query"), self->key);
                q.set("type", "singer");
                break;
            case 1:
            case 3: ModelSupport::setIfSet(q, QStringLiteral("song"), self->key); break;
            case 2: ModelSupport::setIfSet(q, QStringLiteral("all"), self->key); break;
            case 4:
                ModelSupport::setIfSet(q, QStringLiteral("key"), self->key);
                q.set("type", "banzou");
                break;
            default: break;
            }
            q.set("rn", QString::number(self->retNumber));
            q.set("pn", QString::number(self->pageNumber));
            // Extra parameters go in last, so a "pn" or "rn" passed to refresh is set after the
            // channel's own value.
            if (args.hasAddition)
                for (const auto &e : args.addition.entries())
                    q.set(e.first, e.second);
        },
        [](ParseArgs &args) {
            // The frame does not test this row's replies: an error reply fails here.
            if (ModelSupport::failOnErrorReply(args))
                return;
            static_cast<Channel *>(args.model)->fillFromReply(args.dict);
        });
    Q_UNUSED(installed);
}

void Channel::fillFromReply(const fnd::Value &d) {
    if (!d.isDictionary())
        return;
    const fnd::Value hit = d.dictionaryForKey(QStringLiteral("hitinfo"));
    if (hit.count() > 0) {
        total = int(hit.integerForKey("hit"));
        const int rn = int(hit.integerForKey("rn"));
        // Rounds up so that a partly filled last page counts: 45 hits at 20 a page give (45 + 19)
        // / 20 = 3. A missing or zero "rn" gives 0 pages instead of a division by zero.
        pageCount = rn < 1 ? 0 : (total + rn - 1) / rn;
        pageNumber = int(hit.integerForKey("pn"));
    }
    // The list fields come from "head" when that is a dictionary, otherwise from the reply itself;
    // `is_self` is true only in the second case.
    fnd::Value header = d.dictionaryForKey(QStringLiteral("head"));
    const bool hasHead = header.isDictionary();
    if (!hasHead)
        header = d;
    header.setBool(!hasHead, QStringLiteral("is_self"));
    fillListReply(header);
    songs = songsOf(d.arrayForKey(QStringLiteral("songs")));
    // Cleared first so that a reply without "other" does not keep the previous reply's second
    // list.
    other = {};
    const fnd::Value o = d.dictionaryForKey(QStringLiteral("other"));
    if (o.isDictionary()) {
        other.title = o.QVMStringForKey("title");
        other.songs = songsOf(o.arrayForKey(QStringLiteral("songs")));
    }
}

void Channel::refresh() { refresh(fnd::Value()); }

void Channel::refresh(Session *) { refresh(fnd::Value()); }

void Channel::refresh(const fnd::Value &extra) {
    const QString k = apiKeyForType();
    if (k.isEmpty())
        return;
    doAPI(k, extra);
}

void Channel::selectItem(int index) {
    RadioRequestObj::selectItem(index);
    // An index out of range keeps the old path, yet the page still returns to 0 and the request is
    // still sent.
    if (index >= 0 && index < int(items.size()))
        setDirectAPIPath(items[size_t(index)].fullPath());
    pageNumber = 0;
    refresh();
}

void Channel::reset() {
    songs.clear();
    other = {};
    pageNumber = total = pageCount = 0;
}

void Channel::fillWithArray(const std::vector<SongPtr> &cachedSongs) {
    songs = cachedSongs;
    // Makes the cached songs pass for the first of two pages: with `retNumber` 20 the total
    // becomes 21, and the next refresh asks for page 1.
    total = retNumber + 1;
    pageNumber = 1;
    pageCount = 2;
}

QString Channel::description() const {
    QString s = QStringLiteral("Channel baseURL %1, title %2, songs:\n").arg(directAPIPath(), title);
    if (songs.empty())
        return s + QStringLiteral("NULL");
    for (const SongPtr &song : songs)
        if (song)
            s += song->toDict().description() + QLatin1Char('\n');
    return s;
}

bool Channel::afterRequest(int status) {
    RequestObj::afterRequest(status);
    // For type 5 the path follows the selected item. The bounds are tested because `selected` may
    // not fit the present `items`.
    if (type == 5 && !items.empty() && selected >= 0 && selected < int(items.size()))
        setDirectAPIPath(items[size_t(selected)].fullPath());
    // Only status 3 advances the page, so after any other status a refresh asks for the same page
    // again.
    if (status == 3)
        ++pageNumber;
    return false;
}

fnd::Value Channel::toDict() const {
    fnd::Value d = fnd::Value::dictionary();
    d.set("uid", "0");
    d.set("super", RadioRequestObj::toDict());
    // Of the paging state only the total is stored here, nested under "hitinfo" as in a server
    // reply, where fromDict looks for it.
    fnd::Value hit = fnd::Value::dictionary();
    hit.set("hit", total);
    d.set("hitinfo", hit);
    d.set("songs", ModelFactory::toDicts(songs));
    return d;
}

void Channel::fromDict(const fnd::Value &d) {
    const fnd::Value sup = d.dictionaryForKey(QStringLiteral("super"));
    // A dictionary without "super" is read as holding the base fields at its top level.
    // `pageNumber` and `pageCount` are not set in this method.
    RadioRequestObj::fromDict(sup.isDictionary() ? sup : d);
    total = int(d.dictionaryForKey(QStringLiteral("hitinfo")).integerForKey("hit"));
    songs = ModelFactory::fromDicts<Song>(d.arrayForKey(QStringLiteral("songs")));
}
