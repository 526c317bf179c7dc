#pragma once
// AccompanyProfileController: the accompaniment detail page: a header with the singer, the song
// and the download / sing button, over the all-time most popular works sung on the
// accompaniment, paged 20 at a time.

#include "BzDetailTableView.h"
#include "KBaseViewController.h"

#include <memory>
#include <vector>

class Song;
class WeiBo;
class WeiBoList;

class AccompanyProfileController : public KBaseViewController, public BzTableMoreDelegate {
    Q_OBJECT
public:
    explicit AccompanyProfileController(QObject *parent = nullptr);
    ~AccompanyProfileController() override;

    void setM_song(const std::shared_ptr<Song> &song) { m_song = song; }
    std::shared_ptr<Song> song() const { return m_song; }
    BzDetailTableView *bzTableView() const { return bzTableView_; }
    ui::View *blankView() const { return blankView_; }
    WeiBoList *historyList() const { return m_weiboList_historyPopular.get(); }
    const std::vector<std::shared_ptr<WeiBo>> &historyPopular() const { return m_arrHistoryPopular; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void cancelRequest() override;

    void getSongInfo();
    void getHistoryPopular() override;
    void popView() override;
    void getHistoryPopularNext();
    void getTodayPopular();
    void getTodayPopularNext();

    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }

private:
    void onHistory(int status, bool firstPage);
    void onToday(int status, bool firstPage);
    void onDetails(int status);
    void cancelAll();

    std::vector<std::shared_ptr<WeiBo>> m_arrTodayPopular;
    std::vector<std::shared_ptr<WeiBo>> m_arrHistoryPopular;
    std::unique_ptr<WeiBoList> m_weiboList_todayPopular;
    std::unique_ptr<WeiBoList> m_weiboList_historyPopular;
    std::shared_ptr<Song> m_song;
    QPointer<BzDetailTableView> bzTableView_;
    QPointer<ui::View> blankView_;
    // A next page that brought no new work ends the paging (a server repeating its last page).
    bool historyExhausted_ = false;
};
