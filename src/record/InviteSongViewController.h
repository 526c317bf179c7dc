#pragma once
// InviteSongViewController: a server list of chorus invitations (posts in which a user sang the
// first half of a song). A row's button downloads the invitation's recording as the
// accompaniment, with its lyrics, and then offers the chorus sheet, or (while a live room is
// open) hands it to the room for the mic; a tap on a row shows the chorus takes already made on
// that invitation. Pull to refresh, paging at the end.

#include "ActionSheetDelegate.h"
#include "InviteSongTableViewCell.h"
#include "ItemDownloads.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "PYXHatRefreshTableHeaderView.h"
#include "PYXRefreshTableHeaderView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "TableViewPyx.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class Song;
class WeiBo;
class WeiBoList;

class InviteSongViewController : public KBaseViewController,
                                 public ItemDownloadListener,
                                 public PYXRefreshTableHeaderDelegate,
                                 public InviteSongTableViewDelegate,
                                 public KTableDelegate,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit InviteSongViewController(QObject *parent = nullptr);
    ~InviteSongViewController() override;

    // A page-numbered (12) or id-cursor (13) list at `url`, with the names of the parameters to
    // append; loads from the top (at once, or when the view loads).
    void createSimplePageList(const QString &url, const QStringList &appendParams);
    void createSimpleTimelineList(const QString &url, const QStringList &appendParams);
    void createList(const QString &unused, int tableType, bool isRefresh);

    // The accompaniment of an invitation post.
    static std::shared_ptr<Song> createSongWithWeibo(WeiBo &post);

    WeiBoList *inviteWeiboList() const { return list_.get(); }
    TableViewPyx *inviteSongTableView() const { return table_; }
    const std::vector<std::shared_ptr<WeiBo>> &weiboes() const { return weiboes_; }
    std::shared_ptr<Song> selectSong() const { return selectSong_; }
    int type() const { return type_; }
    bool isBusy() const { return isBusy_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void cancelRequest() override;

    void getBanzouDetail(const std::shared_ptr<WeiBo> &post);
    void downLoadSong(const std::shared_ptr<Song> &song);

    // ---- delegates ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override { return isBusy_; }
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;
    void InviteSongButtonDidClicked(InviteSongTableViewCell *cell, KTableViewButton *button) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void progressChanged(Song *item, float progress) override;
    void downloadFinished(Song *item) override;
    void downloadError(Song *item) override;

    int numberOfRowsInSection(ui::TableView *, int section) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 77; }
    void didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView *scrollView, bool decelerate) override;

    // The details request is repeated after a failure (or an answer without a size) at most
    // this many times, 2 s, 4 s, 8 s... apart.
    static constexpr int kMaxDetailRetries = 3;

private:
    void onList(int status);
    void askNextPage();
    InviteSongTableViewCell *visibleCell(const QString &fcid);
    std::shared_ptr<WeiBo> postForFcid(const QString &fcid) const;
    void restoreRow(const QString &fcid);
    void retryDetails(const std::shared_ptr<WeiBo> &post);

    std::unique_ptr<WeiBoList> list_;
    QPointer<TableViewPyx> table_;
    std::vector<std::shared_ptr<WeiBo>> weiboes_;
    std::shared_ptr<Song> selectSong_;
    int type_ = 12;
    QHash<QString, ui::IndexPath> downloadSongIndexPath_;
    QHash<QString, int> detailAttempts_;
    bool isBusy_ = false;
    bool isRefresh_ = false;
    bool pendingLoad_ = false;
};
