#pragma once
// The message centre, root of the second tab: behind a four-segment control, the posts of the
// people the user follows, the posts that mention the user, the comments on the user's posts and
// the private conversations. Six server lists feed the segments (0 friends, 1 at-me, 2 comments,
// 3 conversations, 4 friends' own works, 5 at-me own works; the friends and at-me segments switch
// between all posts and own works with their filter bar). Each list is kept in the per-user
// session cache, so the segments show their last contents at once; refreshing a list clears its
// unread counter, and the counters show as segment badges. A signed-out user sees the login
// prompt only.

#include "AlertViewDelegate.h"
#include "HatRefreshHeadView.h"
#include "KDataDelegate.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "KUISegmentControlView.h"
#include "LoginButton.h"
#include "PYXRefreshTableHeaderView.h"
#include "PrivateMessage.h"
#include "kPrivateMessageListDelegate.h"

#include <QHash>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class KWeiboTableViewV2;
class kPrivateMessageListTableView;
class PrivateMessageList;
class WeiBo;
class WeiBoList;
namespace ui {
class Label;
class View;
}

class NewsViewController : public KBaseViewController,
                           public PYXRefreshTableHeaderDelegate,
                           public HatRefreshHeadDelegate,
                           public KUISegmentControlViewDelegate,
                           public KTableDelegate,
                           public ui::AlertViewDelegate,
                           public loginDelegate,
                           public kPrivateMessageListDelegate,
                           public KDataDelegate {
    Q_OBJECT
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    static constexpr int kListCount = 6;
    static constexpr int kConversations = 3;
    static constexpr int kDeleteAlert = 1;
    // The cache slot of each list.
    static constexpr int kCacheSlots[kListCount] = {14, 15, 18, 19, 16, 17};

    explicit NewsViewController(QObject *parent = nullptr);
    ~NewsViewController() override;

    // ---- state ----
    KUISegmentControlView *segControl() const { return segControl_; }
    KWeiboTableViewV2 *friendsTable() const;
    KWeiboTableViewV2 *atMeTable() const;
    KWeiboTableViewV2 *commentMeTable() const;
    kPrivateMessageListTableView *conversationTable() const;
    LoginButton *loginButton() const { return loginButton_; }
    ui::View *blankView() const;
    ui::Label *blankLabel() const;
    WeiBoList *postList(int index) const;
    PrivateMessageList *messageList() const { return messages_.get(); }
    const Rows &dataArray(int index) const { return data_[size_t(index)]; }
    int friendFilterType() const { return friendFilter_; }
    int atMeFilterType() const { return atMeFilter_; }
    int segIndex() const { return segIndex_; }
    bool needRefresh() const { return needRefresh_; }
    bool cacheShown() const { return cacheShown_; }
    static QString emptyText(int index);

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    // ---- lists ----
    void refreshList(int index);
    void moreOfList(int index);
    void setNotifications();
    void cleanBadge();
    void onRefresh();

    // ---- delegates ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    void onDeleteRows(ui::TableView *table, const QList<ui::IndexPath> &rows) override;
    void didRemovePost(ui::TableView *table, const QString &tid) override;
    // The empty-list view moves with the shown list's scrolling.
    void newsScrollViewDidScroll(ui::ScrollView *scrollView, ui::TableView *table) override;
    // Has the shared counters posted again ("NewNotification").
    void clearBadge();
    ui::ViewController *viewController() override { return this; }
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;
    void HatRefreshHeadButtonClicked(HatRefreshHeadView *hat, int index) override;
    void onSegmentClick(KUISegmentControlView *control) override;
    void clickedButtonAtIndex(ui::AlertView *alert, int index) override;
    void fullScreenLoginButtonClicked(LoginButton *) override;
    // Row 0 opens the friend picker (its pick starts a chat), another row its conversation.
    void toChatViewController(const ui::IndexPath &path) override;
    void onDataReceived(QObject *data) override;

private:
    void buildView();
    void readFromCache(bool onMainThread);
    void fillFromCache(const std::array<fnd::Value, kListCount> &values);
    void cleanDataSource();
    void showSignedIn(bool signedIn);
    void listStatusChanged(int index, int status);
    void postListFinished(int index);
    void conversationsFinished(int context);
    int listOfTable(ui::TableView *table) const;
    int listOfHeader(PYXRefreshTableHeaderView *header) const;
    ui::TableView *tableOfList(int index) const;
    int headerIndexOfList(int index) const;
    void showTable(int segment);
    void storeConversations();
    // Keeps the rows of post list `index` for the next start.
    void storePosts(int index);
    void takeCounts(const fnd::Value &counts);
    void onTableDataNotification(const QString &name);

    QPointer<KUISegmentControlView> segControl_;
    QPointer<KWeiboTableViewV2> friends_, atMe_, commentMe_;
    QPointer<kPrivateMessageListTableView> conversations_;
    std::array<QPointer<PYXRefreshTableHeaderView>, 4> headers_;
    QPointer<LoginButton> loginButton_;
    QPointer<ui::View> blankView_;
    QPointer<ui::Label> blankLabel_;
    std::array<std::unique_ptr<WeiBoList>, kListCount> posts_;   // index 3 unused
    std::unique_ptr<PrivateMessageList> messages_;
    std::array<Rows, kListCount> data_;
    // The scrolling the empty-list view has followed since the segment was chosen.
    double offsetBefore_ = kNoOffset;
    double offsetAlready_ = 0;
    static constexpr double kNoOffset = -1000;
    QHash<QString, PrivateMessage> privateMessageDic_;
    QString deleteParty_;   // the other party of the conversation waiting for deletion
    int friendFilter_ = 0, atMeFilter_ = 0;
    int segIndex_ = 0;
    bool needRefresh_ = false;
    bool cacheShown_ = false;
    // The cache is being read, and the person chose a list meanwhile: it stays chosen when the
    // cache shows, in place of 全部.
    bool readingCache_ = false;
    bool chosenWhileReading_ = false;
    // A chat opened from here: its messages change the conversations shown on the way back.
    bool chatOpened_ = false;
};
