#pragma once
// The screen of one paged post list. One table type (0 to 14) picks the list (its API key and
// parameters), the table that draws the rows and what a finished load does; the opener calls one
// entry point before the view loads. Pull to refresh puts the newest posts on top (or replaces
// the rows when more than a page is new), the end of the table loads the next page, lists whose
// address the server gives show its sub-lists on a title board, and the comment list offers the
// comment composer. Openers make it through ScreenFactory with {"list": name} and the name's
// argument ("uid", "fcid", "weiboId" or "url"); see listNames().

#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "TitleBoard.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class KWeiboTableViewV2;
class WeiBo;
class WeiBoList;
class WeiboCommentTableView;
namespace ui {
class Control;
class TableView;
class View;
}

class WeiboTableViewController : public KBaseViewController,
                                 public PYXRefreshTableHeaderDelegate,
                                 public KTableDelegate,
                                 public TitleBoardDelegate,
                                 public HatRefreshHeadDelegate {
    Q_OBJECT
public:
    using Rows = std::vector<std::shared_ptr<WeiBo>>;
    static constexpr int kHallCacheSlot = 12;

    explicit WeiboTableViewController(QObject *parent = nullptr);
    ~WeiboTableViewController() override;

    // The opener's set-up: {"list": name, ...} (see the class comment); an unknown name or a
    // missing argument leaves the friends' list.
    static void registerMaker();
    static bool applySetup(WeiboTableViewController *screen, const fnd::Value &setup);

    // ---- entry points (before the view loads) ----
    void createFriendList() { createList(QStringLiteral("0"), 0); }
    void createAtMeList() { createList(QStringLiteral("0"), 1); }
    void createPostMeList() { createList(QStringLiteral("0"), 2); }
    void createPostList(const QString &uid) { createList(uid, 3); }
    void createRealMyPostList(const QString &uid) { createList(uid, 4); }
    void createMyFavoriteList(const QString &uid) { createList(uid, 5); }
    void createFavoriteList(const QString &uid) { createList(uid, 6); }
    void createReplyList(const QString &weiboId);
    void createPublicList() { createList(QStringLiteral("0"), 8); }
    void createHeChangList() { createList(QStringLiteral("0"), 9); }
    void createHeChangList(const QString &uid) { createList(uid, 10); }
    void createFanChangList(const QString &fcid) { createList(QStringLiteral("0"), fcid, 11); }
    void createSimplePageList(const QString &url) { createDirectList(url, 12); }
    void createSimpleTimelineList(const QString &url) { createDirectList(url, 13); }
    void createRankPageList(const QString &url) { createDirectList(url, 14); }
    void createList(const QString &uid, int tableType);
    void createList(const QString &uid, const QString &fcid, int tableType);
    // Starts one load: the newest page (refresh) or the next one.
    void createList(const QString &uid, int tableType, bool isRefresh);

    // ---- state ----
    int type() const { return type_; }
    QString uid() const { return uid_; }
    QString hcid() const { return hcid_; }
    WeiBoList *weiboList() const { return list_.get(); }
    const Rows &tableSource() const { return rows_; }
    ui::TableView *tableView() const { return table_; }
    KWeiboTableViewV2 *postTable() const;
    WeiboCommentTableView *commentTable() const;
    ui::View *blankView() const { return blankView_; }
    // The comment list's bar title: the screen's title and the comment button (onPostClick);
    // nullptr for other lists or before the screen first appears.
    ui::View *navTitleView() const { return navTitleView_; }
    PYXRefreshTableHeaderView *refreshHeaderView() const { return header_; }
    bool isLoading() const { return isLoading_; }
    bool isRefresh() const { return isRefresh_; }
    bool selectChanged() const { return selectChanged_; }
    // The list type of a table type (-1 outside 0 to 14).
    static int listTypeFor(int tableType);

    // ---- lifecycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void cancelRequest() override;

    // ---- delegates ----
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    void didRemovePost(ui::TableView *table, const QString &tid) override;
    ui::ViewController *viewController() override { return this; }
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *) override { return isLoading_; }
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *) override;
    void didSelectAtIndex(const ui::IndexPath &indexPath) override;

    // The comment button of the comment list: the composer, after a login for an anonymous user.
    void onPostClick(ui::Control *sender = nullptr);
    // Home: the navigation stack back to its root and the first tab chosen.
    void onHomeClick(ui::Control *sender = nullptr);
    // Back: this screen leaves its navigation stack.
    void popToView(ui::Control *sender = nullptr);

private:
    void createDirectList(const QString &url, int tableType);
    void startLoad();
    void listStatusChanged(int status);
    void showRows();
    void pushCommentComposer();
    ui::View *makeNavTitleView();

    std::unique_ptr<WeiBoList> list_;
    Rows rows_;
    QPointer<ui::TableView> table_;
    QPointer<PYXRefreshTableHeaderView> header_;
    QPointer<ui::View> blankView_;
    QPointer<ui::View> navTitleView_;
    QString uid_ = QStringLiteral("0");
    QString hcid_;
    int type_ = 0;
    bool isLoading_ = false;
    bool isRefresh_ = false;
    bool selectChanged_ = false;
    bool loadPending_ = false;
};
