#pragma once
// The song board a screen loads and pages: the studio hub's and the live room's song request
// panel. It owns the board (`SquareV3`) and the board's song channel, shows the cached board
// first (read off the main thread), refreshes it from the server, keeps a full board for the next
// visit and adds the channel's further pages to the board's table.

#include <QPointer>

#include <memory>
#include <vector>

class Channel;
class DianGeTableView;
class KBaseViewController;
class SquareCategoryItem;
class SquareV3;
namespace ui {
class TableView;
}

class SongBoardLoader {
public:
    // `owner` observes the requests and shows their progress; it owns this loader. `live`: the
    // room's board (its own address, and a channel without songs adopts those shown so far).
    SongBoardLoader(KBaseViewController *owner, int cacheSlot, bool live);
    ~SongBoardLoader();
    SongBoardLoader(const SongBoardLoader &) = delete;
    SongBoardLoader &operator=(const SongBoardLoader &) = delete;

    void setTable(DianGeTableView *table);
    // The cached board, then the server's (each call is one refresh of the board).
    void readFromCache();
    void refreshCategory();
    void fillDatas();
    // Whether the table wants the channel's next page, and asking for it.
    bool needMore(ui::TableView *table) const;
    void doMore(ui::TableView *table);
    void cancel();
    // The view went: the channel stops and the board's groups are dropped until it loads again
    // (`dropBoard`: the board too, stopped and made anew).
    void forgetView(bool dropBoard = false);
    // The board was shown in this view at least once (a fast reload keeps it).
    bool shown() const { return shown_; }
    void forgetShown() { shown_ = false; }

    SquareV3 *category() const { return category_.get(); }
    Channel *channel() const { return channel_.get(); }
    int cacheReads() const { return cacheReads_; }

private:
    void onBoardStatus(int status);
    void onChannelStatus(int status);

    KBaseViewController *owner_;
    const int cacheSlot_;
    const bool live_;
    QPointer<DianGeTableView> table_;
    std::unique_ptr<SquareV3> category_;
    std::shared_ptr<Channel> channel_;
    std::vector<SquareCategoryItem> groups_;
    int cacheReads_ = 0;
    bool shown_ = false;
};
