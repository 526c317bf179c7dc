/*
 * Turns a board's category items into what a song table shows, and moves the cached copy of a
 * board from storage to the screen. A cached list is read on a serial queue, handed back on the
 * main thread by readCache, and matched to a board by applyCache. fill then rebuilds the table's
 * three arrays and settles which channel supplies further songs, and addPage merges the pages that
 * channel loads later. The functions keep no board state of their own: the caller stores the
 * returned channel and passes it in again at the next fill.
 */
#include "SongBoardFill.h"

#include "Channel.h"
#include "DianGeTableView.h"
#include "Dispatch.h"
#include "Font.h"
#include "Image.h"
#include "KUISegmentControlView.h"
#include "NotificationCenter.h"
#include "RadioRequestObj.h"
#include "Session.h"
#include "SessionProfile.h"
#include "Song.h"
#include "SongQueue.h"
#include "SquareV3.h"

#include <QSet>

#include <algorithm>

namespace {
// The board cache is read off the main thread: file work only, no models made there.
fnd::SerialQueue &cacheQueue() {
    static fnd::SerialQueue *queue = new fnd::SerialQueue(QStringLiteral("song-board-cache"));   // lives until exit
    return *queue;
}
}  // namespace

QList<KUISegment> SongBoardFill::segments(const QStringList &titles) {
    QList<KUISegment> items;
    for (int i = 0; i < titles.size(); ++i) {
        KUISegment seg = KUISegment::initWithData(ui::Image(), ui::Image::named(QStringLiteral("findSong_pressed")),
                                                  QString(), titles.at(i));
        seg.tag = i;
        seg.font = ui::Font::systemFontOfSize(16);
        seg.selectedTitleColor = Qt::white;
        seg.defaultTitleColor = QColor(50, 49, 49);
        items.append(seg);
    }
    return items;
}

int SongBoardFill::tabChosen(KUISegmentControlView &control) {
    const int index = control.selectedSegmentIndex();
    if (index == 1)
        SongQueue::shared().clearDownloadNotif();
    fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_set_badge"), nullptr,
                                                  fnd::Value{{"badge", QString("0")}, {"index", QString("20")}});
    control.cleanBadge(index);
    return index;
}

void SongBoardFill::readCache(int slot, QObject *owner, std::function<void(const fnd::Value &)> done) {
    const QString key = SessionProfile::keyString(slot);
    // The owner is tracked weakly and tested in the main-thread block, right before the call, so a
    // screen closed during the read is not called back.
    QPointer<QObject> alive(owner);
    cacheQueue().async([alive, key, done = std::move(done)] {
        // A slot without a key gives an empty value, and done still runs with it, so the caller's
        // next step is not lost.
        const fnd::Value list = key.isNull() ? fnd::Value() : Session::sharedSession()->valueForKeyPath(key);
        fnd::mainAsync([alive, list, done] {
            if (alive)
                done(list);
        });
    });
}

bool SongBoardFill::applyCache(SquareV3 &square, const fnd::Value &list) {
    // The first entry with the square's uid wins. Without a match the square is left untouched.
    for (const fnd::Value &e : list.items())
        if (e.isDictionary() && e.QVMStringForKey("uid") == square.uid()) {
            square.fromDict(e);
            return true;
        }
    return false;
}

// The arrays are emptied first, so each call rebuilds the table instead of adding to it. Items
// without a request object are skipped. With several type 3 items the last channel is the one
// returned, and those before it are cancelled.
std::shared_ptr<Channel> SongBoardFill::fill(DianGeTableView &board, const std::vector<SquareCategoryItem> &items,
                                             std::shared_ptr<Channel> current, bool adoptSongs) {
    board.adsArray.clear();
    board.classArray.clear();
    board.songsArray.clear();
    for (const SquareCategoryItem &item : items) {
        if (!item.rrobj)
            continue;
        if (item.type == 1 && !item.rrobj->items.empty()) {
            board.adsArray.insert(board.adsArray.end(), item.rrobj->items.begin(), item.rrobj->items.end());
        } else if (item.type == 2 && !item.rrobj->items.empty()) {
            board.classArray.insert(board.classArray.end(), item.rrobj->items.begin(), item.rrobj->items.end());
        } else if (item.type == 3) {
            auto channel = std::dynamic_pointer_cast<Channel>(item.rrobj);
            if (!channel)
                continue;
            // A refill that names the same channel again must not cancel it, or a page being
            // loaded would be lost.
            if (current && current != channel)
                current->cancelRequest();
            current = channel;
            if (!channel->songs.empty()) {
                // The board carries the channel's first page (pn 0) without the count a page
                // request makes: the next page is the second, not the first once more.
                channel->pageNumber = std::max(channel->pageNumber, 1);
                for (const auto &s : channel->songs)
                    if (s)
                        board.songsArray.append(s);
            } else if (adoptSongs) {
                // The array was emptied at the top, so these songs come from earlier items of this
                // same pass.
                channel->songs.assign(board.songsArray.begin(), board.songsArray.end());
            }
        }
    }
    return current;
}

bool SongBoardFill::worthCaching(const DianGeTableView &board, const SquareV3 &square) {
    // Judges the table's arrays, so it has to run after fill has spread this square over them.
    return !square.allItems.empty() &&
           (!board.adsArray.empty() || !board.classArray.empty() || !board.songsArray.isEmpty());
}

bool SongBoardFill::addPage(DianGeTableView &board, const Channel &channel) {
    if (channel.pageNumber == 1)
        board.songsArray.clear();
    QSet<QString> shown;
    // The entries are used without a null test, because fill and addPage append only non-null
    // songs.
    for (const auto &s : board.songsArray)
        shown.insert(s->uid());
    // Recording the uid as songs are added also catches repeats inside one page: with a and b
    // shown, a page of b, c, c leaves a, b, c.
    for (const auto &s : channel.songs)
        if (s && !shown.contains(s->uid())) {
            shown.insert(s->uid());
            board.songsArray.append(s);
        }
    // Reports what the page held, not what was added: a page made up of repeats still gives true.
    return !channel.songs.empty();
}
