#pragma once
// A paged list of accompaniments: a search by singer, by song or over everything, the hot list,
// or a fixed list address. `type` selects the API key.
//
// Each song of the last page is a `Song` filled by the song details step from its record.

#include "RadioRequestObj.h"

#include <memory>
#include <vector>

class Session;
class Song;

class Channel : public RadioRequestObj {
    Q_OBJECT
public:
    explicit Channel(QObject *parent = nullptr);
    // A list for that address (or none) with a title, page size 20, at page 0.
    void initWithURLAndTitle(const QString &url, const QString &channelTitle);

    using SongPtr = std::shared_ptr<Song>;
    std::vector<SongPtr> songs;
    int total = 0;
    QString key;
    int type = 0;
    int retNumber = 20;
    int pageNumber = 0;
    // The reply's extra block ("other"): a title and its songs.
    struct Other {
        QString title;
        std::vector<SongPtr> songs;
    };
    Other other;
    int pageCount = 0;

    // The API key of a list kind (the key already set for other kinds).
    QString apiKeyForType() const;

    void refresh();
    void refresh(Session *session);
    // The same with extra query parameters that override the list's own.
    void refresh(const fnd::Value &extra);
    void gotoNextPage() { refresh(); }
    void selectItem(int index) override;
    void reset();
    void clearList() { reset(); }
    bool hasMoreData() const { return pageNumber < pageCount; }
    void fillWithArray(const std::vector<SongPtr> &cachedSongs);
    QString description() const;

    bool afterRequest(int status) override;

    fnd::Value toDict() const override;
    void fromDict(const fnd::Value &d) override;

    // The channel reply on a decoded dictionary (the combined search uses it too).
    void fillFromReply(const fnd::Value &d);

private:
    static void installRow();
};
