#pragma once
// The pending applications to join a family: each accepted or refused by its owner, or the
// applicant's card opened. Decisions are kept by uid for the life of the screen and shown on
// whichever row holds that user, so a decided user cannot be decided again after a reload.

#include "FamilyListViewController.h"

#include <QHash>

class FamilyApplyViewController : public FamilyListViewController {
    Q_OBJECT
public:
    explicit FamilyApplyViewController(QObject *parent = nullptr);
    ~FamilyApplyViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // 1 accepted, 2 refused, 0 none yet.
    int decisionFor(const QString &uid) const { return decisions_.value(uid, 0); }
    bool isDeciding() const;

    void didSelectIndex(const ui::IndexPath &path) override;
    void approveApply(const ui::IndexPath &path) override;
    void approveApply(const QString &uid);
    void denyApplyMem(const QString &uid);
    void clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) override;

protected:
    void listLoaded(bool ok) override;

private:
    void decide(const QString &uid, int decision);
    void onDecisionStatus(int status);
    void showDecisions();

    QHash<QString, int> decisions_;
    std::unique_ptr<Room> familyRelation_;
    QString decidingUid_;
    int deciding_ = 0;
};
