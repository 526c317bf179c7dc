#pragma once
// A family's members, its owner first: by the viewer's role a member is expelled, muted on this
// device (nothing is sent) or has his card opened. The owner manages everybody else; a deputy
// admin manages ordinary members; everybody else only views and mutes.

#include "FamilyListViewController.h"

class FamilyMemberViewController : public FamilyListViewController {
    Q_OBJECT
public:
    enum SheetKind { ViewSheet = 1, ManageSheet = 2 };

    explicit FamilyMemberViewController(QObject *parent = nullptr);
    ~FamilyMemberViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    int sheetKind() const { return sheetKind_; }
    bool isExpelling() const;

    void didSelectIndex(const ui::IndexPath &path) override;
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;
    void deleteFamlyMember(const QString &uid);
    static bool hasForbidden(const QString &uid);

protected:
    void listLoaded(bool ok) override;

private:
    void toggleMute(const QString &uid);
    void onExpelStatus(int status);

    std::unique_ptr<Room> deleteFamilyMember_;
    int sheetKind_ = 0;
};
