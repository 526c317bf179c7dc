#pragma once
// The room's song request panel: the live song board ("点歌": banners, categories and songs) and
// the accompaniments the user downloaded or queued ("已点"), with the song search and the songs
// of the music folder. While the user is in a room a downloaded song's row asks for the mic
// instead of opening the recording screen; the room then closes this panel.
//
// The board shows from the session cache (slot 24) first and is replaced by the server's
// answer; an answer with content becomes the next visit's cache. A return within 2 s (a quick
// look at the search) keeps what is on screen and asks nothing.

#include "KBaseViewController.h"
#include "KSongTableOwner.h"
#include "KUISegmentControlView.h"
#include "SongBoardLoader.h"
#include "SongPickerFrame.h"

#include <QPointer>

#include <memory>
#include <vector>

class Channel;
class DianGeTableView;
class KSongTableView;
class Room;
class SquareV3;
namespace ui {
class Button;
class Label;
}

class VideoDiangeViewController : public KBaseViewController, public KSongTableOwner, public KUISegmentControlViewDelegate {
    Q_OBJECT
public:
    static constexpr int kBoardCacheSlot = 24;
    // Set-up from the screen factory: {"room": the room's dictionary}.
    explicit VideoDiangeViewController(QObject *parent = nullptr);
    ~VideoDiangeViewController() override;
    static void registerMaker();

    void setCurrentRoom(std::shared_ptr<Room> room) { room_ = std::move(room); }
    std::shared_ptr<Room> currentRoom() const { return room_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    // 1: the picked list is empty (also told by the list when its last row goes).
    void showBlankView(int which) override;

    void onSegmentClick(KUISegmentControlView *control) override;
    void setBadge();
    void searchSongs();
    void onIpodSongClick();
    void back();
    void refreshCategory();
    void fillDatas();

    KUISegmentControlView *segControlView() const;
    DianGeTableView *categoryTableView() const;
    KSongTableView *selectedTableView() const;
    ui::View *blankView() const;
    ui::Label *blankLabel() const;
    Channel *channel() const { return board_.channel(); }
    SquareV3 *category() const { return board_.category(); }
    // How many times the board was read from the cache.
    int cacheReads() const { return board_.cacheReads(); }

private:
    void buildViews();
    void createCustomSegmentView();
    void readFromCache();

    std::shared_ptr<Room> room_;
    QPointer<KUISegmentControlView> m_segControlView;
    QPointer<DianGeTableView> m_categoryTableView;
    QPointer<ui::View> boardContainer_;
    QPointer<KSongTableView> m_selectedTableView;
    SongBoardLoader board_;
    SongPickerFrame frame_;
};
