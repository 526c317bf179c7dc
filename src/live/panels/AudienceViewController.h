#pragma once
// The people in a room under two tabs, everybody and the user's friends, each a paged list with
// pull-to-refresh. A tapped person offers, by the viewer's rights: the user card, making or
// unmaking a deputy (owner), sending him out for 24 hours (owner and deputies), or hiding his
// chat on this device (everybody else).

#include "HatRefreshHeadView.h"
#include "KBaseViewController.h"
#include "PYXRefreshTableHeaderView.h"
#include "WaitMicTableView.h"

#include <QPointer>

#include <memory>

class LiveUser;
class LiverUserList;
class Room;
class SVSocketMessage;
namespace ui {
class ActionSheet;
}

class AudienceViewController : public KBaseViewController,
                               public WaitMicTableViewDelegate,
                               public HatRefreshHeadDelegate,
                               public PYXRefreshTableHeaderDelegate {
    Q_OBJECT
public:
    static constexpr int kKickSeconds = 86400;
    // Set-up from the screen factory: {"room": the room's dictionary}.
    explicit AudienceViewController(QObject *parent = nullptr);
    ~AudienceViewController() override;
    static void registerMaker();

    void setCurrentRoom(std::shared_ptr<Room> room) { room_ = std::move(room); }
    std::shared_ptr<Room> currentRoom() const { return room_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void getAudience();
    void getMyFriends();
    void showBlankView();

    WaitMicTableView *audienceTableView() const { return audience_; }
    WaitMicTableView *myFriendTableView() const { return friends_; }
    HatRefreshHeadView *hatView() const { return hat_; }
    LiverUserList *lUserList() const { return list_.get(); }
    LiverUserList *lUserListMyfriend() const { return friendList_.get(); }
    // The list of the selected tab.
    WaitMicTableView *shownTable() const;

    void didSelectIndex(const ui::IndexPath &path) override;
    KBaseViewController *viewController() override { return this; }
    bool needMore(WaitMicTableView *table) override;
    void doMore(WaitMicTableView *table) override;
    void HatRefreshHeadButtonClicked(HatRefreshHeadView *view, int index) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *header) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

private:
    enum class Action { Card, Deputy, Kick, Mute };
    void load(bool friends, bool more);
    void onStatus(bool friends, bool more, int status);
    void changeDeputy(const QString &uid, bool add);
    void doSocketMessage(const SVSocketMessage &m);
    void showHeadView(const QString &uid);
    int headerIndex(PYXRefreshTableHeaderView *header) const;
    void markOwnerOnline();

    std::shared_ptr<Room> room_;
    WaitMicTableView *audience_ = nullptr;
    WaitMicTableView *friends_ = nullptr;
    HatRefreshHeadView *hat_ = nullptr;
    QList<PYXHatRefreshTableHeaderView *> pyxs_;
    std::unique_ptr<LiverUserList> list_;
    std::unique_ptr<LiverUserList> friendList_;
    std::unique_ptr<LiveUser> deputyUser_;
    int tab_ = 0;
    ui::IndexPath currentIndex_;
    QPointer<ui::ActionSheet> sheet_;
    QList<Action> sheetActions_;
    std::shared_ptr<LiveUser> sheetUser_;
};
