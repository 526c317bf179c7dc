// Follow and unfollow, the black list and reports.

#include "UserDetailViewController.h"
#include "UserDetailViewController-internal.h"

#include "Account.h"
#include "ActionSheet.h"
#include "AlertView.h"
#include "AppLog.h"
#include "Application.h"
#include "BlackList.h"
#include "Button.h"
#include "ContextError.h"
#include "Dispatch.h"
#include "FeedBack.h"
#include "Image.h"
#include "ImagePickerDelegate.h"
#include "RQAlertPrompt.h"
#include "ScreenCommon.h"
#include "Session.h"
#include "TextField.h"
#include "UserRelation.h"
#include "Window.h"
#include "ZoneText.h"

using namespace userzone;

// ---- follow, black list, report ----

void UserDetailViewController::doAction(int context) {
    // Without a signed-in viewer and a real target there is no relation to ask about. This returns
    // before m_ur is touched, so a request already running keeps going.
    if (signedInUserIsAnonymous() || !m_user || m_user->uid() == QLatin1String("0") || m_user->uid().isEmpty())
        return;
    // A follow or unfollow on its way is not given up for a question: its answer tells the state
    // (the black-list removal that runs beside a follow asks the relation when it is done).
    if (context == ContextRelationship && m_ur && m_ur->isInFlight() && urContext_ != ContextRelationship)
        return;
    // The request it replaces goes with it, so a late answer can't set the follow flag.
    if (m_ur) {
        // The observer is removed before the cancel, so a status change caused by cancelling is
        // not reported here as an answer.
        m_ur->removeContextObserver(this);
        m_ur->cancelRequest();
    }
    // Each action gets a new UserRelation. urContext_ records which action it carries, and the
    // guard above reads it on the next call to tell a running relation question from a follow or
    // unfollow.
    m_ur = std::make_unique<UserRelation>();
    urContext_ = context;
    QPointer<UserDetailViewController> self(this);
    // The context is captured by value, so an answer is judged by the action that started it. The
    // QPointer turns null if the screen is destroyed first, and the answer is then dropped.
    m_ur->initWithObserverContext(this, &kRelationContext, [self, context](const fnd::KeyChange &c) {
        if (self)
            self->onRelationStatus(context, statusOf(c));
    });
    Session *session = Session::sharedSession();
    switch (context) {
    case ContextRelationship:
        m_ur->getRelationShipWithMe(session, m_user->uid());
        break;
    case ContextFollow:
        m_ur->followSomeOne(session, m_user->uid());
        break;
    case ContextUnfollow:
        m_ur->unfollowSomeOne(session, m_user->uid());
        break;
    default:
        break;
    }
}

// Status 3 is handled as success and 4 as failure; other values are ignored, so the indicator
// stays until the request ends.
void UserDetailViewController::onRelationStatus(int context, int status) {
    if (status != 3 && status != 4)
        return;
    common::hideActvityIndicator(this);
    if (status == 4) {
        ZoneText::toast(ContextError::errorString(m_ur ? m_ur->error().code() : 0));
        appLog(QStringLiteral("UserDetailViewController Fail"));
    } else {
        // Only a relation question reads the server's follow value. A successful follow gives true
        // and a successful unfollow gives false, because its context is not ContextFollow. After a
        // failure the flag keeps its old value.
        m_isFollowed = context == ContextRelationship ? (m_ur && m_ur->follow) : context == ContextFollow;
        // A follow or unfollow changes the person's fan count: the profile is read again so the
        // header shows the server's count now, not at the next opening. Asked once this status
        // change is delivered, so the relation's observers and the profile's are never held
        // together.
        if (context == ContextFollow || context == ContextUnfollow) {
            QPointer<UserDetailViewController> self(this);
            fnd::mainAsync([self] {
                if (self)
                    self->getAccountRefresh();
            });
        }
    }
    applyFollowPictures();
}

// Draws the button from m_isFollowed and the black-list state, so both must be updated before the
// call. It does nothing on the viewer's own zone or before the button exists.
void UserDetailViewController::applyFollowPictures() {
    if (!focusButton || isOwnAccount())
        return;
    if (m_isFollowed) {
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_focused")));
        // The highlighted picture is set as well, otherwise userzong_focus_clicked from an earlier
        // unfollowed state would still show while the button is pressed.
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_focused")), ui::ControlStateHighlighted);
    } else {
        setButtonPictures(focusButton, QStringLiteral("userzong_focus"), QStringLiteral("userzong_focus_clicked"));
    }
    // This must come last: being on the black list overrides the normal picture chosen above,
    // whether or not the person is followed.
    if (m_blackList && m_blackList->inMyBlackList)
        focusButton->setBackgroundImage(ui::Image::named(QStringLiteral("userzong_cancelBlackList")));
}

void UserDetailViewController::checkBlackList() { sendBlackList(ContextBlackCheck); }

void UserDetailViewController::addBlackList() { sendBlackList(ContextBlackAdd); }

void UserDetailViewController::delBlackList() { sendBlackList(ContextBlackDel); }

// Shared by the check, add and remove calls. Unlike m_ur, the BlackList object is kept between
// requests, because the button and the action sheet read inMyBlackList from it later. m_account
// must be set by then.
void UserDetailViewController::sendBlackList(int context) {
    if (!m_blackList)
        m_blackList = std::make_unique<BlackList>();
    QPointer<UserDetailViewController> self(this);
    m_blackList->initWithObserverContext(this, &kBlackContext, [self, context](const fnd::KeyChange &c) {
        if (self)
            self->onBlackListStatus(context, statusOf(c));
    });
    const QString uid = m_account->uid();
    if (context == ContextBlackCheck)
        m_blackList->checkUserRelationBlackLists(uid);
    else if (context == ContextBlackAdd)
        m_blackList->addUserToBlackList(uid);
    else
        m_blackList->delUserFromBlackList(uid);
}

void UserDetailViewController::onBlackListStatus(int context, int status) {
    if (status != 3 && status != 4)
        return;
    switch (context) {
    case ContextBlackCheck:
        // A finished check shows no message; its result reaches the screen through
        // applyFollowPictures at the end.
        if (status == 4)
            appLog(QStringLiteral("context_blackListRelation Fail"));
        break;
    case ContextBlackAdd:
        if (status == 3)
            ZoneText::toast(QStringLiteral("成功加入黑名单，以后不会收到任何关于此人的信息"));
        else
            appLog(QStringLiteral("context_blackListAdd Fail"));
        break;
    case ContextBlackDel:
        common::hideActvityIndicator(this);
        if (status == 3) {
            ZoneText::toast(QStringLiteral("该用户已从黑名单中移除"));
            // The flag is cleared first, so the button shows "not followed" until the relation
            // answer arrives. If a follow or unfollow is still running, doAction returns early and
            // that request's answer sets the flag instead.
            m_isFollowed = false;
            doAction(ContextRelationship);
        } else {
            appLog(QStringLiteral("context_blackListDel Fail"));
            ZoneText::toast(QStringLiteral("移除黑名单中失败"));
        }
        break;
    default:
        break;
    }
    applyFollowPictures();
}

void UserDetailViewController::showActionSheetViewBlackList() {
    // The title depends on the state when the sheet opens. In clickedButtonAtIndex, index 0 is the
    // report and index 1 the black-list entry, so the order here must match.
    const bool listed = m_blackList && m_blackList->inMyBlackList;
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QStringLiteral("举报此人"),
                                      {listed ? QStringLiteral("移除黑名单") : QStringLiteral("拉入黑名单")});
    sheet->setTag(kMoreSheetTag);
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

void UserDetailViewController::showActionSheetViewReport() {
    // Indexes 0 to 4 are ready-made reasons and 5 asks for a typed one. Adding or moving a title
    // means changing the ranges in clickedButtonAtIndex.
    auto *sheet = new ui::ActionSheet(QString(), this, QStringLiteral("取消"), QString(),
                                      {QStringLiteral("政治或色情内容"), QStringLiteral("歌曲来源（引用原唱、非手机录制）"),
                                       QStringLiteral("侵权（盗用他人作品和肖像）"), QStringLiteral("人身攻击、辱骂类文字"),
                                       QStringLiteral("发垃圾评论进行骚扰"), QStringLiteral("其他原因")});
    sheet->setTag(kReportSheetTag);
    ui::Window *key = ui::Application::sharedApplication()->keyWindow();
    sheet->showInView(key ? static_cast<ui::View *>(key) : view());
}

// One handler serves all the sheets and tells them apart by tag. A sheet with none of the three
// tags goes to the base class.
void UserDetailViewController::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    const int tag = sheet ? sheet->tag() : 0;
    if (tag == kPhotoSheetTag) {
        switch (buttonIndex) {
        case 0:
            OpenPhoLibray(dynamic_cast<ImagePickerDelegate *>(this));
            break;
        case 1:
            OpenCanmera(dynamic_cast<ImagePickerDelegate *>(this));
            break;
        case 2:
            showInfoImage();
            break;
        default:
            // Any other index, such as a cancel, brings the tab bar back.
            common::hideTabBar(this, false);
            break;
        }
        return;
    }
    if (tag == kMoreSheetTag) {
        if (buttonIndex == 0) {
            showActionSheetViewReport();
        } else if (buttonIndex == 1) {
            // The state is read again at the click, so the action follows the list as it is now,
            // even if it changed while the sheet was open.
            if (m_blackList && m_blackList->inMyBlackList)
                delBlackList();
            else
                addBlackList();
        }
        return;
    }
    if (tag == kReportSheetTag) {
        if (buttonIndex >= 0 && buttonIndex <= 4) {
            // The button's title is itself the reason sent, so rewording a title also changes the
            // report's text.
            reportUser(sheet->buttonTitleAtIndex(buttonIndex));
        } else if (buttonIndex == 5) {
            appLog(QStringLiteral("report other reason"));
            alertAction();
        }
        return;
    }
    KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
}

void UserDetailViewController::alertAction() {
    auto *prompt = new RQAlertPrompt(QStringLiteral("举报原因"), this, QStringLiteral("取消"), QStringLiteral("提交"));
    prompt->show();
}

void UserDetailViewController::willDismissWithButtonIndex(ui::AlertView *alert, int buttonIndex) {
    // The cast gives null for any other kind of alert, which is then ignored. Index 0 is the
    // cancel button.
    auto *prompt = qobject_cast<RQAlertPrompt *>(alert);
    if (!prompt || buttonIndex == 0)
        return;
    ui::TextField *field = prompt->textFieldAtIndex(0);
    const QString text = field ? field->text() : QString();
    appLog(QStringLiteral("report reason %1").arg(text.left(200)));
    // Trimming is only for the test: three spaces send nothing, while " spam " is sent with its
    // spaces.
    if (!text.trimmed().isEmpty())
        reportUser(text);
}

void UserDetailViewController::reportUser(const QString &reason) {
    if (!feedBack_)
        feedBack_ = std::make_unique<FeedBack>();
    Account *me = Session::sharedSession()->account();
    // A typed reason of 620 characters is cut to its first 500; a shorter one is sent whole.
    feedBack_->reportReason = reason.left(500);
    feedBack_->toUid = m_account->uid();
    feedBack_->toNickname = m_account->nickName();
    feedBack_->fromUid = me ? me->uid() : QString();
    // The thanks wait for the server: a report that did not arrive says so.
    QPointer<UserDetailViewController> self(this);
    // Being static, it keeps one address for the life of the program, which serves as this
    // request's observer context.
    static int reportContext;
    feedBack_->initWithObserverContext(this, &reportContext, [self](const fnd::KeyChange &c) {
        const int status = statusOf(c);
        if (!self || !self->feedBack_ || (status != 3 && status != 4))
            return;
        if (status == 3)
            ZoneText::toast(QStringLiteral("谢谢您提供的举报信息，我们会尽快处理"));
        else
            ZoneText::toast(ContextError::errorString(self->feedBack_->error().code()));
    });
    // Sent last, once the fields are filled and the observer is in place, so no status change is
    // missed.
    feedBack_->reportIssue(3);
}
