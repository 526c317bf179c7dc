#pragma once
// The combined song and singer search ("content.search.search_all"). Pages count from 0; the
// page size starts at 20. An error reply fails the request.

#include "Channel.h"
#include "RequestObj.h"
#include "Singer.h"

#include <memory>
#include <vector>

class Song;

class SongSearchIndex : public RequestObj {
    Q_OBJECT
public:
    explicit SongSearchIndex(QObject *parent = nullptr);

    QString key;
    std::vector<std::shared_ptr<Song>> songs;
    std::vector<Singer> singers;
    Channel::Other other;
    int page = 0;
    int limit = 20;
    int total = 0;
    int pageCount = 0;

    void refresh();
    void gotoNextPage() { refresh(); }
    void reset();
    bool afterRequest(int status) override;

private:
    static void installRow();
};
