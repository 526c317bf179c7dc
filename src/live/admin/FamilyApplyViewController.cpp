/*
 * Lists a family's applicants and sends the viewer's accept or refuse for one of them at a time. A
 * tapped row opens a sheet, the sheet's button leads to decide(), and the request's status comes
 * back to onDecisionStatus(), which records a success by uid. The table itself marks rows by
 * index, so showDecisions() translates uids into row numbers whenever the rows or the decisions
 * change. Loading and paging stay in the base class.
 */
#include "FamilyApplyViewController.h"

#include "AccountUi.h"
#include "ActionSheet.h"
#include "ContextError.h"
#include "LiveUser.h"
#include "RequestStatus.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "iVelum.h"

namespace {
constexpr int kApplications = 8;
constexpr int kApplicationRows = 4;
}  // namespace

FamilyApplyViewController::FamilyApplyViewController(QObject *parent)
    : FamilyListViewController(kApplications, kApplicationRows, parent) {}

FamilyApplyViewController::~FamilyApplyViewController() {
    if (familyRelation_)
        familyRelation_->cancelRequest();
}

bool FamilyApplyViewController::isDeciding() const { return familyRelation_ && familyRelation_->isStarted(); }

void FamilyApplyViewController::viewDidLoad() {
    FamilyListViewController::viewDidLoad();
    AccountUi::installBar(this, QStringLiteral("成员申请"));
}

// Leaving gives up a running decision: nothing is recorded for that uid, so the applicant can be
// tapped again later.
void FamilyApplyViewController::viewWillDisappear(bool animated) {
    FamilyListViewController::viewWillDisappear(animated);
    if (isDeciding()) {
        familyRelation_->cancelRequest();
        decidingUid_.clear();
        common::hideActvityIndicator(this);
    }
}

void FamilyApplyViewController::listLoaded(bool ok) {
    if (!ok)
        return;
    // The end-of-list picture closes the rows (and replaces a "more" spinner).
    table_->setTailViewWithStyle(1);
    // The rows have just changed, so the marks are rebuilt here; the base class reloads the table
    // right after this call and draws them.
    showDecisions();
    AccountUi::installBar(this, QStringLiteral("成员申请(%1人)").arg(table_->waitMicArray.size()));
}

// Rebuilt from nothing each time because row numbers move. If the user accepted on row 3 sits on
// row 1 after a reload, the dictionary holds 1 -> 1 and row 3 loses its mark.
void FamilyApplyViewController::showDecisions() {
    table_->applyStatusDic.clear();
    for (int row = 0; row < int(table_->waitMicArray.size()); ++row)
        if (const int d = decisionFor(table_->waitMicArray[size_t(row)]->uid))
            table_->applyStatusDic.insert(row, d);
}

void FamilyApplyViewController::didSelectIndex(const ui::IndexPath &path) {
    const std::shared_ptr<LiveUser> user = userAt(path.row);
    if (!user || decisionFor(user->uid))
        return;
    showSheet(new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("查看资料"),
                                  {QStringLiteral("允许加入家族"), QStringLiteral("拒绝加入家族")}),
              user->uid);
}

// Indexes follow the sheet's titles: 0 card, 1 accept, 2 refuse; cancel is 3 and matches no
// branch. The stored uid is taken and cleared first, so a repeated call carries an empty uid,
// which both showHeadView() and decide() ignore.
void FamilyApplyViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (sheet && sheet != sheet_)
        return;
    const QString uid = sheetUid_;
    sheetUid_.clear();
    if (buttonIndex == 0)
        showHeadView(uid);
    else if (buttonIndex == 1)
        approveApply(uid);
    else if (buttonIndex == 2)
        denyApplyMem(uid);
}

void FamilyApplyViewController::approveApply(const ui::IndexPath &path) {
    if (const std::shared_ptr<LiveUser> user = userAt(path.row))
        approveApply(user->uid);
}

void FamilyApplyViewController::approveApply(const QString &uid) { decide(uid, 1); }

void FamilyApplyViewController::denyApplyMem(const QString &uid) { decide(uid, 2); }

void FamilyApplyViewController::decide(const QString &uid, int decision) {
    // One decision at a time, each once.
    if (uid.isEmpty() || decisionFor(uid) || isDeciding())
        return;
    familyRelation_ = std::make_unique<Room>();
    familyRelation_->fid = currentRoom_->fid;
    QPointer<FamilyApplyViewController> self(this);
    familyRelation_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onDecisionStatus(int(c.newValue.toInt64()));
    });
    // Both fields are set before the request starts, since onDecisionStatus() reads them to know
    // whom the answer concerns.
    decidingUid_ = uid;
    deciding_ = decision;
    if (decision == 1)
        familyRelation_->addFamilyMember(uid);
    else
        familyRelation_->delApply(uid);
    common::showActivityIndicator(this);
}

void FamilyApplyViewController::onDecisionStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    const QString uid = decidingUid_;
    decidingUid_.clear();
    // A failure leaves no entry in decisions_, so the same applicant can be decided again.
    if (status == requeststatus::kFailed) {
        iVelum::makeText(ContextError::errorStringFromError(familyRelation_->error()))->show();
        return;
    }
    decisions_.insert(uid, deciding_);
    showDecisions();
    table_->reloadData();
}
