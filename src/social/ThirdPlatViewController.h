#pragma once
// The user's friends on one outside platform, as the server lists them (set-up {"type"}: 2 Sina
// Weibo, 3 Tencent Weibo, 4 Renren). A friend who is a member here can be followed or unfollowed
// on the spot; anybody else gets an invitation posted to that platform. Pages of 20 load as the
// end is reached; without friends a blank view shows instead of the table.

#include "KBaseViewController.h"
#include "KTableDelegate.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class Account;
class KTableViewButton;
class SNSCenter;
class UserList;
class UserRelation;
namespace ui {
class Control;
class TableView;
class View;
}

class ThirdPlatViewController : public KBaseViewController,
                                public KTableDelegate,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
    Q_OBJECT
public:
    using AccountPtr = std::shared_ptr<Account>;
    static constexpr int kPageSize = 20;
    static const QString kInvitation;

    explicit ThirdPlatViewController(QObject *parent = nullptr);
    ~ThirdPlatViewController() override;

    void setType(int type) { type_ = type; }
    int type() const { return type_; }
    // The SNS platform the invitations of this list go to (3 Sina Weibo, 2 Tencent Weibo, 6 Renren).
    int invitationPlatform() const;

    UserList *userListAPI() const { return userListAPI_.get(); }
    const std::vector<AccountPtr> &usersArray() const { return usersArray_; }
    const QStringList &hasAddFriendsArray() const { return hasAddFriendsArray_; }
    ui::TableView *thirdTableView() const;
    ui::View *blankView() const;
    // Follow or unfollow requests still under way.
    int relationsInFlight() const { return int(relations_.size()); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;

    void doAPI();
    void inviteToSonvela(ui::Control *sender);

    // KTableDelegate
    bool needMore(ui::TableView *table) override;
    void doMore(ui::TableView *table) override;
    ui::ViewController *viewController() override { return this; }

    int numberOfRowsInSection(ui::TableView *, int) override;
    ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
    double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
    double heightForFooterInSection(ui::TableView *, int) override { return 0; }
    void didSelectRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) override;
    void scrollViewDidScroll(ui::ScrollView *scrollView) override;

private:
    void cancelRequests();
    void pageFinished(int status);
    void relationFinished(int row, int status);
    void setRowState(int row, bool followed);
    KTableViewButton *buttonOfRow(int row) const;
    void stopButton(KTableViewButton *button);
    bool isMember(int row) const;

    int type_ = 2;
    std::unique_ptr<UserList> userListAPI_;
    std::vector<AccountPtr> usersArray_;
    QStringList hasAddFriendsArray_;
    // One request per touched row, kept until it ends: a second touch elsewhere never drops the
    // first one's answer.
    std::map<int, std::unique_ptr<UserRelation>> relations_;
    QSet<int> invited_;   // rows whose invitation went out
    std::unique_ptr<SNSCenter> snscenter_;
    QPointer<ui::TableView> table_;
    QPointer<ui::View> blankView_;
};
