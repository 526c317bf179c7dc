#pragma once
// DareVizozuViewController: the studio hub, where singing starts. Three tabs: "点歌" (the
// song-request board: banners, categories and recommended accompaniments), "已点" (the
// accompaniments downloaded or downloading) and "作品" (the user's own works with their upload
// state). Its buttons open the song search and the songs of the user's music folder.
//
// The board is shown from the session cache (slot 23) first and replaced by the server's answer;
// an answer with content becomes the cache of the next visit. The picked tab's badge counts the
// downloads queued since the user last opened that tab.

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
class SquareV3;
namespace ui {
class Button;
class ImageView;
class Label;
}

class DareVizozuViewController : public KBaseViewController, public KSongTableOwner, public KUISegmentControlViewDelegate {
    Q_OBJECT
public:
    explicit DareVizozuViewController(QObject *parent = nullptr);
    ~DareVizozuViewController() override;

    static constexpr int kBoardCacheSlot = 23;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void cancelRequest() override;

    // ---- owner of the three lists ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    void showBlankView(int which) override;

    // ---- tabs and buttons ----
    void onSegmentClick(KUISegmentControlView *control) override;
    void setBadge();
    void searchSongs();
    void onIpodSongClick();

    // ---- board ----
    void refreshCategory();
    void fillDatas();

    KUISegmentControlView *segControlView() const;
    KSongTableView *selectedTableView() const;
    KSongTableView *sungTableView() const;
    DianGeTableView *categoryTableView() const;
    ui::View *boardContainer() const;
    ui::View *blankView() const;
    ui::Label *blankLabel() const;
    ui::Button *searchButton() const;
    ui::Button *ipodButton() const;
    SquareV3 *category() const { return board_.category(); }
    Channel *channel() const { return board_.channel(); }
    // How many times the board was read from the cache (each read is one refresh of the board).
    int cacheReads() const { return board_.cacheReads(); }

private:
    void buildViews();
    void createCustomSegmentView();
    void readFromCache();
    void showTab(int index);

    QPointer<KUISegmentControlView> m_segControlView;
    QPointer<KSongTableView> m_selectedTableView;
    QPointer<KSongTableView> m_sungTableView;
    QPointer<DianGeTableView> m_categoryTableView;
    QPointer<ui::View> boardContainer_;
    QPointer<ui::ImageView> titleBackImage;
    QPointer<ui::View> titleView;
    SongBoardLoader board_;
    SongPickerFrame frame_;
};
