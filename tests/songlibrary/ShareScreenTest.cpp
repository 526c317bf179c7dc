// The share page after a take in the older record room: what it shows, the upload that opens the
// composer, the progress and its toasts, and the rating prompt's counter.

#include "AlertView.h"
#include "ApiTestSupport.h"
#include "Button.h"
#include "Label.h"
#include "ProgressView.h"
#include "ScreenCommon.h"
#include "Screenshot.h"
#include "Session.h"
#include "SessionDefaults.h"
#include "Song.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "StudioTestEnv.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserShareViewController.h"

#include <gtest/gtest.h>

using sv::test::StudioTestEnv;

namespace {
struct ShareScreen : ::testing::Test {
    StudioTestEnv env;
    UserShareViewController *screen = nullptr;
    std::shared_ptr<Song> song, mixer;

    void SetUp() override {
        song = std::shared_ptr<Song>(new Song());
        song->setName(QStringLiteral("月亮代表我的心"));
        song->setSinger(QStringLiteral("邓丽君"));
        mixer = std::shared_ptr<Song>(new Song());
        mixer->setUid(QStringLiteral("900"));
        mixer->setHash(QStringLiteral("h900"));
    }
    void open() {
        screen = new UserShareViewController;
        screen->setSong(song);
        screen->setMixer(mixer);
        screen->setTimeSongAlready("75");
        screen->setTimeSongTotalTime("245");
        common::pushView(env.root(), screen);
    }
    ui::Button *button(int tag) { return qobject_cast<ui::Button *>(screen->view()->viewWithTag(tag)); }
};

TEST_F(ShareScreen, ShowsTheTakeAndUploadsThroughTheComposer) {
    open();
    auto text = [&](int tag) { return qobject_cast<ui::Label *>(screen->view()->viewWithTag(tag))->text(); };
    EXPECT_EQ(text(UserShareViewController::kSongName), "月亮代表我的心");
    EXPECT_EQ(text(UserShareViewController::kSinger), "邓丽君");
    EXPECT_EQ(text(UserShareViewController::kTime), "1分15秒/4分5秒");
    EXPECT_TRUE(button(UserShareViewController::kUpload)->isEnabled());
    ui::Screenshot::save(env.window(), sv::test::artifactDir() + "/legacy_share_screen.png");

    // Anonymous: the login screen first, nothing queued.
    screen->onButtonClick(button(UserShareViewController::kUpload));
    ASSERT_NE(StudioTestEnv::pushed(), nullptr);
    EXPECT_NE(StudioTestEnv::pushed()->screenClassName(), "PostMessageViewController");
    EXPECT_FALSE(SongQueue::shared().uploadQueue().contains(mixer));
    common::popToSelf(screen, false);

    sv::test::loginAs(QStringLiteral("42"));
    screen->onButtonClick(button(UserShareViewController::kChorus));
    ASSERT_NE(StudioTestEnv::pushed(), nullptr);
    EXPECT_EQ(StudioTestEnv::pushed()->screenClassName(), "PostMessageViewController");
    EXPECT_EQ(StudioTestEnv::pushed()->screenSetup().value("uSong").QVMStringForKey("uid"), "900");
    EXPECT_TRUE(SongQueue::shared().uploadQueue().contains(mixer));
    ASSERT_TRUE(mixer->context());

    // Progress: a finished status short of 1.0 says nothing; at 1.0 the success toast and the
    // upload button goes off.
    common::popToSelf(screen, false);
    SongQueue::shared().setUploadProgress("900", 0.99f);
    mixer->context()->setStatus(3);
    EXPECT_FALSE(screen->progressView()->isHidden());
    EXPECT_NEAR(screen->progressView()->progress(), 0.99, 1e-6);
    EXPECT_TRUE(StudioTestEnv::toast().isEmpty());
    SongQueue::shared().setUploadProgress("900", 1.0f);
    mixer->context()->setStatus(1);
    mixer->context()->setStatus(3);
    EXPECT_FALSE(StudioTestEnv::toast().isEmpty());
    EXPECT_FALSE(button(UserShareViewController::kUpload)->isEnabled());
}

// A work already queued for upload, handed over as a copy: the screen follows the queued
// original, whose status and progress are the upload's.
TEST_F(ShareScreen, AQueuedWorkIsFollowedThroughTheQueuedOriginal) {
    sv::test::loginAs(QStringLiteral("42"));
    SongQueue::shared().addUploadSong(mixer);
    mixer->allocContext(Session::sharedSession());
    mixer->context()->setStatus(1);
    auto copy = std::shared_ptr<Song>(new Song());
    copy->fromDict(mixer->toDict());
    screen = new UserShareViewController;
    screen->setSong(song);
    screen->setMixer(copy);
    common::pushView(env.root(), screen);
    EXPECT_EQ(screen->mixer(), mixer);
    screen->onButtonClick(button(UserShareViewController::kUpload));
    common::popToSelf(screen, false);
    SongQueue::shared().setUploadProgress("900", 1.0f);
    mixer->context()->setStatus(3);
    EXPECT_FALSE(StudioTestEnv::toast().isEmpty());
    EXPECT_FALSE(button(UserShareViewController::kUpload)->isEnabled());
    SongQueue::shared().removeUploadSong("900");
}

TEST_F(ShareScreen, AnUploadedWorkStartsWithUploadOff) {
    mixer->allocContext(Session::sharedSession());
    mixer->context()->setStatus(3);
    open();
    EXPECT_FALSE(button(UserShareViewController::kUpload)->isEnabled());
}

// The prompt shows at the third and fourth visit a day after the version check, never before and
// never again after either answer.
TEST_F(ShareScreen, RatingPromptCounter) {
    // Stored as the shell stores it: seconds since 1970 of its version check.
    fnd::UserDefaults::standard().setDouble(fnd::wallTime() - 2 * 86400, QStringLiteral("timeForm1970"));
    struct Case {
        int count;
        bool prompt;
        int answer;
        int after;
    };
    for (const Case &c : {Case{2, false, -1, 2}, Case{3, true, 0, 6}, Case{4, true, 1, 6}, Case{6, false, -1, 6}}) {
        SCOPED_TRACE(c.count);
        SessionDefaults::setInteger(c.count, "userdefault_itunes_count", 2);
        const int before = int(ui::AlertView::visibleAlerts().size());
        open();
        const auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(int(alerts.size()) > before, c.prompt);
        if (c.prompt) {
            EXPECT_EQ(alerts.last()->title(), "提示");
            alerts.last()->dismissWithClickedButtonIndex(c.answer, false);
        }
        EXPECT_EQ(SessionDefaults::integerForKey("userdefault_itunes_count", 2), c.after);
        common::popToSelf(env.root(), false);
    }
}
}  // namespace
