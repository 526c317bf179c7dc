/*
 * Shows a family's members and lets the viewer expel, mute or look at one of them. The tap handler
 * compares the viewer with the list's first row and the room's deputy admins, then picks one of
 * two sheets and remembers which. The button handler needs that kind, because the same index means
 * different actions in the two sheets. An expulsion runs as its own request and, once it succeeds,
 * loads the list again; muting goes straight to the live session's forbidden list.
 */
#include "FamilyMemberViewController.h"

#include "AccountUi.h"
#include "ActionSheet.h"
#include "ContextError.h"
#include "LiveUser.h"
#include "LiverUserList.h"
#include "ModelSupport.h"
#include "RequestStatus.h"
#include "Room.h"
#include "ScreenCommon.h"
#include "VideoLivingSession.h"
#include "iVelum.h"

namespace {
constexpr int kMembers = 7;
constexpr int kMemberRows = 3;
}  // namespace

FamilyMemberViewController::FamilyMemberViewController(QObject *parent)
    : FamilyListViewController(kMembers, kMemberRows, parent) {}

FamilyMemberViewController::~FamilyMemberViewController() {
    if (deleteFamilyMember_)
        deleteFamilyMember_->cancelRequest();
}

// Guards against a second expulsion while one runs, and tells a disappearance whether there is a
// request to give up.
bool FamilyMemberViewController::isExpelling() const { return deleteFamilyMember_ && deleteFamilyMember_->isStarted(); }

void FamilyMemberViewController::viewDidLoad() {
    FamilyListViewController::viewDidLoad();
    AccountUi::installBar(this, QStringLiteral("家族成员"));
}

void FamilyMemberViewController::viewWillDisappear(bool animated) {
    FamilyListViewController::viewWillDisappear(animated);
    if (isExpelling()) {
        deleteFamilyMember_->cancelRequest();
        common::hideActvityIndicator(this);
    }
}

// The title counts the owner too: a total of 12 is shown as 13. An empty page leaves the tail as
// the base class set it, without spinner or end picture.
void FamilyMemberViewController::listLoaded(bool ok) {
    if (!ok)
        return;
    // A page with users ends the rows with the spinner while more are to come, else with the
    // end-of-list picture.
    if (!list()->userList.empty())
        table_->setTailViewWithStyle(needMore(table_) ? 0 : 1);
    // The owner is not counted among the members.
    AccountUi::installBar(this, QStringLiteral("家族成员(%1人)").arg(list()->total + 1));
}

bool FamilyMemberViewController::hasForbidden(const QString &uid) { return VideoLivingSession::isForbidden(uid); }

void FamilyMemberViewController::didSelectIndex(const ui::IndexPath &path) {
    const std::shared_ptr<LiveUser> user = userAt(path.row);
    // The owner is taken to be row 0, so the list must keep him first. With no rows loaded there
    // is no owner and no sheet.
    const std::shared_ptr<LiveUser> owner = userAt(0);
    if (!user || !owner)
        return;
    const QString me = ModelSupport::currentUid();
    if (user->uid == me)
        return;
    // The label shows the state at the time of the tap; toggleMute() reads the state again when
    // the button is pressed.
    const QString mute = hasForbidden(user->uid) ? QStringLiteral("解除屏蔽") : QStringLiteral("屏蔽发言");
    // The owner passes on the first test alone. For a deputy both exclusions must hold: tapping
    // the owner or a fellow deputy gives the view sheet, tapping an ordinary member the manage
    // sheet.
    const bool manage = me == owner->uid || (currentRoom_->isDeputyAdmin(me) && user->uid != owner->uid &&
                                             !currentRoom_->isDeputyAdmin(user->uid));
    sheetKind_ = manage ? ManageSheet : ViewSheet;
    auto *sheet = manage ? new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("踢出家族"),
                                               {QStringLiteral("查看资料"), mute})
                         : new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("查看资料"), {mute});
    showSheet(sheet, user->uid);
}

void FamilyMemberViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    if (sheet && sheet != sheet_)
        return;
    const QString uid = sheetUid_;
    sheetUid_.clear();
    // Manage sheet: 0 expel, 1 card, 2 mute, 3 cancel. View sheet: 0 card, 1 mute, 2 cancel.
    // Cancel matches no branch in either, so a change to the titles in didSelectIndex() must be
    // repeated here.
    if (sheetKind_ == ManageSheet) {
        if (buttonIndex == 0)
            deleteFamlyMember(uid);
        else if (buttonIndex == 1)
            showHeadView(uid);
        else if (buttonIndex == 2)
            toggleMute(uid);
    } else if (buttonIndex == 0) {
        showHeadView(uid);
    } else if (buttonIndex == 1) {
        toggleMute(uid);
    }
}

void FamilyMemberViewController::toggleMute(const QString &uid) {
    if (uid.isEmpty())
        return;
    if (hasForbidden(uid))
        VideoLivingSession::removeForbiddenUser(uid);
    else
        VideoLivingSession::addForbiddenUser(uid);
}

void FamilyMemberViewController::deleteFamlyMember(const QString &uid) {
    if (uid.isEmpty() || isExpelling())
        return;
    // One request object serves every expulsion; the isExpelling() check above ensures it is idle
    // when reused.
    if (!deleteFamilyMember_)
        deleteFamilyMember_ = std::make_unique<Room>();
    deleteFamilyMember_->fid = currentRoom_->fid;
    QPointer<FamilyMemberViewController> self(this);
    deleteFamilyMember_->initWithObserver(this, [self](const fnd::KeyChange &c) {
        if (self)
            self->onExpelStatus(int(c.newValue.toInt64()));
    });
    deleteFamilyMember_->delFamilyMember(uid);
    common::showActivityIndicator(this);
}

void FamilyMemberViewController::onExpelStatus(int status) {
    if (status != requeststatus::kFinished && status != requeststatus::kFailed)
        return;
    common::hideActvityIndicator(this);
    if (status == requeststatus::kFailed) {
        iVelum::makeText(ContextError::errorStringFromError(deleteFamilyMember_->error()))->show();
        return;
    }
    // Starts at the first page, so the expelled user's row and the count in the title both come
    // from a new answer. It follows the hiding above because it raises the indicator again.
    loadList();
    iVelum::makeText(QStringLiteral("删除成功"))->show();
}
