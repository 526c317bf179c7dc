#pragma once
// What the song boards (the studio hub's and the live room's song request panel) share: the tab
// strip's look, reading a cached board off the main thread, spreading a board over the
// banner/category/song arrays of a DianGeTableView, deciding whether a board is worth caching,
// and adding a page of the board's song channel.

#include "KUISegment.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Channel;
class DianGeTableView;
class KUISegmentControlView;
class SquareCategoryItem;
class SquareV3;
namespace fnd {
class Value;
}

class SongBoardFill {
public:
    SongBoardFill() = delete;

    // The boards' tab items: "findSong_pressed" behind the selected one, system 16 pt titles,
    // white when selected, dark grey otherwise; tags are the indexes.
    static QList<KUISegment> segments(const QStringList &titles);
    // A tab was chosen on the strip: the downloads tab (1) clears the new-download notice, the
    // menu's download badge (index 20) is cleared and so is the chosen tab's own. Returns the
    // chosen index.
    static int tabChosen(KUISegmentControlView &control);

    // Reads cache slot `slot` on a background queue and hands the stored list to `done` on the
    // main queue, unless `owner` went meanwhile.
    static void readCache(int slot, QObject *owner, std::function<void(const fnd::Value &)> done);
    // Fills `square` from the cached list's entry (the board of uid "0"); false when there is none.
    static bool applyCache(SquareV3 &square, const fnd::Value &list);

    // Spreads `items` over the table's arrays (banners, categories, songs). Returns the board's
    // song channel, or `current` when the board names none (a replaced one stops loading).
    // `adoptSongs`: a channel that came without songs takes those collected so far as its own.
    static std::shared_ptr<Channel> fill(DianGeTableView &board, const std::vector<SquareCategoryItem> &items,
                                         std::shared_ptr<Channel> current, bool adoptSongs);
    // A board with items and something to show: the one worth keeping for the next visit.
    static bool worthCaching(const DianGeTableView &board, const SquareV3 &square);
    // A page of the song channel arrived: the first page replaces the songs, later ones append;
    // a song the server repeats is shown once. True when the page had songs.
    static bool addPage(DianGeTableView &board, const Channel &channel);
};
