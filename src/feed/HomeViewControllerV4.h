#pragma once
// The home tab. A three-segment control in the bar picks one of three areas: "歌友" (the
// followed users who are live now, or their newest works, chosen by a two-button strip), "现场"
// (a banner row, then the hot live rooms: one large, then two a row) and "歌榜" (today's hot
// posts: one large, then two a row). It starts on "现场". All four lists are typed-item lists
// with a pull-to-refresh header that load their next page at their end; the hot rooms, the hot
// posts and the followed users' works are kept in the session cache and shown at once at the next
// start (placeholders stand in for the hot lists until the first reply).
//
// Taps: a room or a live user opens the live room, a post plays, a banner page opens its item, a
// face opens the user's zone; the my-room button opens the user's room, the room creation or the
// login. Once per process a launch picture cached by an earlier run may cover the window for a
// few seconds (at most 10); the launch list is fetched 5 seconds after the screen loads, stored
// and its pictures fetched for a later start.

#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "KUIEventDelegate.h"
#include "KUISegmentControlView.h"
#include "LaunchView.h"
#include "LaunchViewDelegate.h"
#include "PYXRefreshTableHeaderView.h"
#include "RadioItem.h"

#include <QList>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class FlexTableView;
class GroupView;
class LiverUserList;
class PYXHatRefreshTableHeaderView;
class Room;
class RoomList;
class SquareV3;
class WeiBoList;
namespace fnd {
class Value;
}
namespace ui {
class Button;
class Control;
class ImageView;
class Label;
class TableView;
}

class HomeViewControllerV4 : public KBaseViewController,
                             public KTableDelegate,
                             public PYXRefreshTableHeaderDelegate,
                             public HatRefreshHeadDelegate,
                             public KUIEventDelegate,
                             public KUISegmentControlViewDelegate,
                             public LaunchViewDelegate {
    Q_OBJECT
public:
    static constexpr int kPlaceholderCount = 20;
    static constexpr double kLaunchListDelay = 5.0;
    static constexpr double kLaunchDisplayCap = 10.0;
    static constexpr int kLaunchTag = 10001;

    explicit HomeViewControllerV4(QObject *parent = nullptr);
    ~HomeViewControllerV4() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- loading (refresh, or the next page) ----
    void APIGetHotRooms(bool refresh);
    void APIGetHotTopics(bool refresh);
    void APIGetRoomListMyFollow(bool refresh);
    // `afresh` (a pull): the newest page whatever is held, which takes the rows' place.
    void APIGetWeiboListMyFollow(bool refresh);
    void getAdsData();
    // Reads slots 10, 28 and 16 (off the main thread unless asked) and fills the lists on it.
    void readFromCache(bool offMainThread = true);

    // ---- roles ----
    void onSegmentClick(KUISegmentControlView *control) override;
    void HatRefreshHeadButtonClicked(HatRefreshHeadView *strip, int index) override;
    void onEvent(const FlexEvent &event) override;
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    void didSelected(ui::TableView *, const ui::IndexPath &) override {}
    ui::ViewController *viewController() override { return this; }
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *header) override;
    void onLaunchViewClicked(const RadioItem &item) override;

    // ---- buttons ----
    void onButtonClicked(ui::Control *sender);
    void onFindFriendButtonClicked();
    void handleUserTapAction();
    void getAccountInfo();
    void getMyRoomInfo();

    // ---- launch advertisement ----
    void showLaunchView();
    void addLaunchView(const RadioItem &item);
    void removeLaunchView();
    void getLaunchImageViewPropertyFromServer();
    void getLaunchImageViewPropertyFromLocal();
    static int getCurrentLaunchImageIndex();
    // Lets the next screen made in this process show the launch picture again (tests).
    static void resetLaunchShownForTests();

    // ---- views and state (tests read them) ----
    KUISegmentControlView *segctlView() const { return segctlView_; }
    GroupView *groupView() const { return groupView_; }
    HatRefreshHeadView *hatView() const { return hatView_; }
    FlexTableView *friendRoomTV() const { return friendRoomTV_; }
    FlexTableView *friendTopicTV() const { return friendTopicTV_; }
    FlexTableView *hotRoomTV() const { return hotRoomTV_; }
    FlexTableView *hotTopicTV() const { return hotTopicTV_; }
    ui::Button *myLiveBtn() const { return myLiveBtn_; }
    ui::Button *loginBtn() const { return loginBtn_; }
    ui::Button *findFriendBtn() const { return findFriendBtn_; }
    const QList<PYXHatRefreshTableHeaderView *> &tableViewPyxs() const { return tableViewPyxs_; }
    RoomList *roomListHot() const { return roomListHot_.get(); }
    WeiBoList *hotTopic() const { return hotTopic_.get(); }
    LiverUserList *lUserList() const { return lUserList_.get(); }
    WeiBoList *friendTopic() const { return friendTopic_.get(); }
    const std::vector<RadioItem> &launchItems() const { return launchItems_; }
    LaunchView *launchView() const { return launchView_; }

private:
    void buildViews();
    void onNotification(const QString &name);
    // Request results, by list.
    void onHotRooms(int status);
    void onHotTopics(int status);
    void onLiveUsers(int status);
    void onFriendTopics(int status);
    void onBanner(int status);
    void onMyRoom(int status);
    void onLaunchList(int status);
    // The values read from the cache slots, put into the lists and tables on the main thread.
    void fillFromCache(const fnd::Value &hotPosts, const fnd::Value &hotRooms, const fnd::Value &friendPosts);
    void loadSelectedSegment();
    // The room lists on screen asked again: their people change while the user is away.
    void refreshShownRooms();
    void reloadTable(FlexTableView *table);
    // Footer after a page: none while more can be loaded, else the end picture.
    void setMoreFooter(FlexTableView *table);
    // Keeps the posts `table` shows in cache slot `slot` for the next start.
    static void storeShownPosts(FlexTableView *table, int slot);
    void takeCounts(const fnd::Value &counts);
    void finishHeader(int index);
    FlexItem bannerItem() const;
    FlexItem emptyNote(const QString &note, const QString &tag, const QString &image) const;
    void pushNamed(const QString &className, const fnd::Value &setup);
    bool isAnonymous() const;

    ui::View *titleView_ = nullptr;
    KUISegmentControlView *segctlView_ = nullptr;
    GroupView *groupView_ = nullptr;
    ui::View *friendView_ = nullptr;
    HatRefreshHeadView *hatView_ = nullptr;
    FlexTableView *friendRoomTV_ = nullptr;
    FlexTableView *friendTopicTV_ = nullptr;
    FlexTableView *hotRoomTV_ = nullptr;
    FlexTableView *hotTopicTV_ = nullptr;
    ui::Button *myLiveBtn_ = nullptr;
    ui::Button *loginBtn_ = nullptr;
    ui::Button *findFriendBtn_ = nullptr;
    ui::View *blankView_ = nullptr;
    ui::ImageView *blankViewImage_ = nullptr;
    ui::Label *blankViewText_ = nullptr;
    QList<PYXHatRefreshTableHeaderView *> tableViewPyxs_;

    std::unique_ptr<RoomList> roomListHot_;
    std::unique_ptr<WeiBoList> hotTopic_;
    std::unique_ptr<LiverUserList> lUserList_;
    std::unique_ptr<WeiBoList> friendTopic_;
    std::shared_ptr<SquareV3> squareV3_;
    std::unique_ptr<SquareV3> squareAPI_;
    std::unique_ptr<SquareV3> squareLaunch_;
    std::vector<RadioItem> launchItems_;
    std::unique_ptr<Room> room_;
    QString accountUid_;
    // Which lists have had a reply (their table then no longer takes the cached page).
    enum { kHotRooms, kHotPosts, kFriendPosts };
    std::array<bool, 3> replied_{};
    QPointer<LaunchView> launchView_;
    bool appeared_ = false;
};
