/*
 * Runs one search and splits its reply into songs and singers. The constructor installs a request
 * step and a reply step; refresh() then only names the API key, the first step turns key, limit
 * and page into parameters, and the second stores the results on the object. afterRequest moves
 * the page on, so gotoNextPage() can be a plain refresh().
 */
#include "SongSearchIndex.h"

#include "BaseAPI.h"
#include "Channel.h"
#include "KURL.h"
#include "ModelSupport.h"
#include "ParserItem.h"
#include "SingerList.h"

SongSearchIndex::SongSearchIndex(QObject *parent) : RequestObj(parent) { installRow(); }

void SongSearchIndex::installRow() {
    // A function-local static runs its initialiser once, so creating further objects does not
    // install the steps again.
    static const bool installed = BaseAPI::installSteps(
        QStringLiteral("SongSearchIndex"),
        [](ParseArgs &args) {
            auto *self = static_cast<SongSearchIndex *>(args.model);
            fnd::Value &q = args.request->getParameter;
            ModelSupport::setIfSet(q, QStringLiteral("query"), self->key);
            q.set("rn", QString::number(self->limit));
            q.set("pn", QString::number(self->page));
        },
        [](ParseArgs &args) {
            auto *self = static_cast<SongSearchIndex *>(args.model);
            if (ModelSupport::failOnErrorReply(args))
                return;
            const fnd::Value &d = args.dict;
            const fnd::Value song = d.dictionaryForKey(QStringLiteral("song"));
            // Songs and singers are each replaced only when their own dictionary is present;
            // otherwise the earlier values stay.
            if (song.isDictionary()) {
                // Read on this queue with a helper channel that never leaves it.
                Channel channel;
                channel.initWithURLAndTitle(QStringLiteral(""), QStringLiteral("search"));
                channel.fillFromReply(song);
                self->songs = channel.songs;
                self->total = channel.total;
                self->pageCount = channel.pageCount;
                self->other = channel.other;
            }
            const fnd::Value singer = d.dictionaryForKey(QStringLiteral("singer"));
            if (singer.isDictionary()) {
                SingerList list;
                list.fillFromArray(args.key, singer.arrayForKey(QStringLiteral("singer")));
                self->singers = list.singers;
            }
        });
    Q_UNUSED(installed);
}

void SongSearchIndex::refresh() { doAPI(QStringLiteral("content.search.search_all")); }

// Leaves the query in key, so the next refresh() runs the same search from page 0.
void SongSearchIndex::reset() {
    songs.clear();
    singers.clear();
    other = {};
    total = page = pageCount = 0;
    limit = 20;
}

bool SongSearchIndex::afterRequest(int status) {
    RequestObj::afterRequest(status);
    // Only status 3 advances the page, so after another status the same page is asked again.
    // Starting from 0, the first success makes it 1 and the next request sends pn=1.
    if (status == 3)
        ++page;
    return false;
}
