/*
 * Turns the current post into a song record, follows the download of that record's accompaniment
 * and words the sing button to match. getBanzouDetail puts the record into the page's m_song and
 * asks for its details; linkDownloader builds its download item from that record, so it has to run
 * afterwards. A tap enters wantToSing, which refuses with a toast, opens the sheet for a file
 * already here, or starts or resumes the download. The manager's callbacks then keep caption and
 * button in step. Nothing but the page reference is held here: all state is read from and written
 * to the page.
 */
#include "PlayerSingEntry.h"

#include "PlayerViewController.h"

#include "AccompanyDownload.h"
#include "Account.h"
#include "ActivityIndicatorView.h"
#include "AnimationInfo.h"
#include "AppLog.h"
#include "Button.h"
#include "ContextError.h"
#include "CustomUIActionSheet.h"
#include "FileDownloadManager.h"
#include "Font.h"
#include "ImageView.h"
#include "KNViewController.h"
#include "Label.h"
#include "LikedTable.h"
#include "LyricScrollView.h"
#include "NotificationCenter.h"
#include "PhotoList.h"
#include "PhotoSlideshow.h"
#include "PlayItems.h"
#include "PlayList.h"
#include "SNSCenter.h"
#include "SNSContent.h"
#include "SVTallyxLog.h"
#include "Screen.h"
#include "ScreenCommon.h"
#include "ScreenFactory.h"
#include "ScreenRootView.h"
#include "ScrollView.h"
#include "Session.h"
#include "Slider.h"
#include "Song.h"
#include "SongQueue.h"
#include "StringDate.h"
#include "StringFrame.h"
#include "StudioText.h"
#include "TapGestureRecognizer.h"
#include "ThirdPlatformSnsLog.h"
#include "UIAsyncImageView.h"
#include "UIMenuBar.h"
#include "UIMenuBarItem.h"
#include "UserInfoViewController.h"
#include "UserRelation.h"
#include "WeiBo.h"
#include "WeiboDetailViewControllerV3.h"
#include "WorkShare.h"
#include "iVelum.h"

#include <QBuffer>
#include <QPointer>
#include <cmath>

void PlayerSingEntry::getBanzouDetail() {
    const auto post = page_.currentPost();
    const auto source = PlayerViewController::sourceOf(post);
    if (!source)
        return;
    // The invitation is looked for in a fixed order: the source post if it is itself an
    // invitation, else the one the source was combined by, else the one the outer post was
    // combined by. If none fits, the pointer stays null.
    if (page_.isInvite_) {
        std::shared_ptr<WeiBo> invitation;
        if (source->isInvited())
            invitation = source;
        else if (source->isTogether())
            invitation = source->combinedBy();
        else if (post->isTogether())
            invitation = post->combinedBy();
        auto song = RequestObj::makeShared<Song>();
        song->initWithURL(QUrl());
        song->takeInvitation(invitation.get());
        // The new record is stored before the ids are checked, so even when no request goes out
        // m_song no longer describes the previous post.
        page_.m_song = song;
        if (!invitation || invitation->tid().isEmpty() || invitation->fcid().isEmpty())
            return;
        page_.m_song->allocContext(Session::sharedSession());
        page_.m_song->getVerifyCode({});
        return;
    }
    auto song = RequestObj::makeShared<Song>();
    song->setUid(source->bzid());
    song->setType(QStringLiteral("mp3"));
    page_.m_song = song;
    // A bzid of "-1" ends here without a request, but the record keeps it: wantToSing tests the
    // same value to explain why nothing can be downloaded.
    if (source->bzid().isEmpty() || source->bzid() == QLatin1String("-1"))
        return;
    page_.m_song->allocContext(Session::sharedSession());
    page_.m_song->refresh(Session::sharedSession());
}

void PlayerSingEntry::linkDownloader() {
    FileDownloadManager *manager = FileDownloadManager::sharedManager();
    // Detaching comes before the record is tested, so the page stops hearing about an earlier item
    // even when there is no record now.
    manager->unattachDelegate(&page_);
    if (!page_.m_song)
        return;
    const PlayItem item = PlayItems::fromSong(page_.m_song);
    manager->attach(item, &page_);
    const bool chorus = page_.m_song->isInvite();
    // The first state that holds decides the caption, so a paused item reads as paused before the
    // local file is looked for. The button is off only while a download runs, which keeps a tap
    // from starting it a second time.
    if (manager->isPaused(item)) {
        page_.downloadPercent_->setText(PlayerViewController::singCaption(2, chorus, 0));
        page_.tryButton_->setEnabled(true);
    } else if (manager->hasLocalItem(item)) {
        page_.downloadPercent_->setText(PlayerViewController::singCaption(3, chorus, 0));
        page_.tryButton_->setEnabled(true);
    } else if (manager->isDownloading(item)) {
        page_.downloadPercent_->setText(PlayerViewController::singCaption(1, chorus, manager->progressForItem(item)));
        page_.tryButton_->setEnabled(false);
    } else {
        page_.downloadPercent_->setText(PlayerViewController::singCaption(0, chorus, 0));
        page_.tryButton_->setEnabled(true);
    }
}

void PlayerSingEntry::wantToSing() {
    FileDownloadManager *manager = FileDownloadManager::sharedManager();
    const PlayItem item = page_.m_song ? PlayItems::fromSong(page_.m_song) : PlayItem();
    // The refusals that no download could cure come first. An invitation is exempt from the "-1"
    // test.
    if (page_.m_song && page_.m_song->bzid() == QLatin1String("-1") && !page_.m_song->isInvite()) {
        page_.toast(QStringLiteral("作者手机伴奏 无法下载"));
        return;
    }
    if (page_.isDeleted_) {
        page_.toast(QStringLiteral("该合唱邀请已被删除！"));
        page_.event(QStringLiteral("want_to_sing_click"), QStringLiteral("invitedelete"));
        return;
    }
    if (item && manager->hasLocalItem(item)) {
        if (page_.m_song->isInvite())
            CustomUIActionSheet::allocSongInviteWithDelegate(&page_);
        else
            CustomUIActionSheet::allocSongActionAllWithDelegate(&page_);
        page_.event(QStringLiteral("want_to_sing_click"), QStringLiteral("haveDownload"));
        return;
    }
    // This comes after the local-file test on purpose: an invitation whose file is already here
    // can still be sung, even if its fcid is empty.
    if (page_.m_song && page_.m_song->isInvite() && page_.m_song->fcid().isEmpty()) {
        page_.toast(QStringLiteral("该合唱邀请已被删除！"));
        page_.event(QStringLiteral("want_to_sing_click"), QStringLiteral("invitedelete"));
        return;
    }
    // A size below 1 means there is nothing known to download. The tap only fetches a fresh record
    // and sets the caption again; the user has to tap once more to start.
    if (!page_.m_song || page_.m_song->size() < 1) {
        page_.toast(QStringLiteral("下载失败，请重试！"));
        getBanzouDetail();
        linkDownloader();
        return;
    }
    // A resumed item shows the progress it had reached, while a new one starts at 0 and is also
    // added to the queue, gets its lyrics and is announced by notification.
    if (manager->isPaused(item)) {
        SongQueue::shared().setSong(1, page_.m_song.get());
        page_.tryButton_->setEnabled(false);
        page_.downloadPercent_->setText(PlayerViewController::singCaption(1, page_.m_song->isInvite(), manager->progressForItem(item)));
        page_.event(QStringLiteral("want_to_sing_click"), QStringLiteral("continue_download"));
    } else {
        SongQueue::shared().addDownloadSong(page_.m_song);
        page_.downloadPercent_->setText(PlayerViewController::singCaption(1, page_.m_song->isInvite(), 0));
        page_.tryButton_->setEnabled(false);
        page_.m_song->downloadLrcx();
        fnd::NotificationCenter::defaultCenter().post(QStringLiteral("notif_new_download"), &page_);
        page_.event(QStringLiteral("want_to_sing_click"), QStringLiteral("start_download"));
        page_.toast(StudioText::localized(QStringLiteral("Already push to DownloadQueue")));
    }
    // Both branches end here with the page as delegate; its callbacks turn the button, switched
    // off above, on again at success or error.
    manager->download(item, &page_);
}

void PlayerSingEntry::clickedButtonAtIndex(ui::ActionSheet *sheet, int buttonIndex) {
    auto *container = qobject_cast<KBaseViewController *>(page_.rootViewController());
    if (!page_.m_song) {
        // The qualified call goes straight to the base class. An ordinary call would reach the
        // page's own method, which forwards here, and never end.
        page_.KBaseViewController::clickedButtonAtIndex(sheet, buttonIndex);
        return;
    }
    // The container opens the next screen if it is of the needed type, otherwise the page does.
    KBaseViewController *opener = container ? container : &page_;
    if (page_.m_song->isInvite()) {
        CustomUIActionSheet::chorusChosen(opener, page_.m_song.get(), buttonIndex);
    } else {
        if (buttonIndex == 2)
            logIfMask4("合唱邀请");
        CustomUIActionSheet::soloChosen(opener, page_.m_song.get(), buttonIndex);
    }
}

// A callback can come when the page has no views, hence the test before a label is touched. The
// chorus flag is the page's own, so no record is needed here or in the two callbacks below.
void PlayerSingEntry::progressChanged(FileDownloadManager *, const PlayItem &, float progress) {
    if (!page_.hasViews())
        return;
    page_.downloadPercent_->setText(PlayerViewController::singCaption(1, page_.isInvite_, progress));
    page_.tryButton_->setEnabled(false);
}

void PlayerSingEntry::downloadFinished(FileDownloadManager *, const PlayItem &) {
    if (!page_.hasViews())
        return;
    page_.tryButton_->setEnabled(true);
    // With caption 3 the next tap finds the local item in wantToSing and opens the sheet.
    page_.downloadPercent_->setText(PlayerViewController::singCaption(3, page_.isInvite_, 0));
    page_.toast(QStringLiteral("歌曲下载完毕"));
}

void PlayerSingEntry::downloadError(FileDownloadManager *, const PlayItem &) {
    if (!page_.hasViews())
        return;
    // An error looks like a pause: the button works again, and the next tap resumes or starts anew
    // according to what the manager then reports.
    page_.tryButton_->setEnabled(true);
    page_.downloadPercent_->setText(PlayerViewController::singCaption(2, page_.isInvite_, 0));
}
