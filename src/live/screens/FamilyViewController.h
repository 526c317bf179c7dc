#pragma once
// The families tab: the user's own family (or the offer to create one) and the hot families;
// a tapped family enters its room, the create row opens the create-a-family form when the
// server allows it. The list reloads on every appearance, for anonymous users too, who also get
// the login prompt over the screen.

#include "FamilyTableView.h"
#include "KBaseViewController.h"
#include "LoginButton.h"
#include "PYXRefreshTableHeaderView.h"

#include <memory>

class RoomList;

class FamilyViewController : public KBaseViewController,
                             public loginDelegate,
                             public FamilyRoomDelegate,
                             public PYXRefreshTableHeaderDelegate {
    Q_OBJECT
public:
    explicit FamilyViewController(QObject *parent = nullptr);
    ~FamilyViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void getRoomListFamilys();
    RoomList *roomList() const { return roomList_.get(); }
    FamilyTableView *familyTableView() const { return familyTableView_; }
    LoginButton *loginButton() const { return m_btnLogin; }
    // The text of the last failed load (empty after an answer): the create row repeats it.
    QString loadError() const { return loadError_; }

    void didSelectIndex(const ui::IndexPath &path) override;
    void fullScreenLoginButtonClicked(LoginButton *button) override;
    void pyxRefreshTableHeaderDidTriggerRefresh(PYXRefreshTableHeaderView *header) override;
    bool pyxRefreshTableHeaderDataSourceIsLoading(PYXRefreshTableHeaderView *header) override;
    QDateTime pyxRefreshTableHeaderDataSourceLastUpdated(PYXRefreshTableHeaderView *header) override;

private:
    void onStatus(int status);

    std::unique_ptr<RoomList> roomList_;
    FamilyTableView *familyTableView_ = nullptr;
    LoginButton *m_btnLogin = nullptr;
    PYXHatRefreshTableHeaderView *pyxView_ = nullptr;
    QString loadError_;
};
