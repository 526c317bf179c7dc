// The video playback setting screen: rows by the server switch, the stored mode, and the
// one-core refusal.

#include "DeviceInformation.h"
#include "Dispatch.h"
#include "Session.h"
#include "ShellAppEnv.h"
#include "TableView.h"
#include "UserDefaults.h"
#include "VideoModelChoiceViewController.h"
#include "iVelum.h"

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

TEST(VideoSetting, RowsChecksAndStoredModes) {
    struct Case {
        bool videoOn;
        int stored;
        int rows;
        int checked;
        int choose;
        int expectStored;   // -1: unchanged
    };
    // Row and mode are different numbers. With the switch on, row n stands for mode n. With it
    // off, row 0 stores 0 and row 1 stores 2, and a stored 1 checks row 0.
    const Case cases[] = {
        {false, 1, 2, 0, 1, 2},    // two rows, Wi-Fi only checked; "禁止播放视频" stores 2
        {true, 0, 3, 0, 1, 1},     // three rows: the second stores 1
        {true, 2, 3, 2, 2, -1},    // the checked row stores nothing
        {false, 2, 2, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("on=%1 stored=%2 choose=%3").arg(c.videoOn).arg(c.stored).arg(c.choose).toStdString());
        // A new environment for each case, so no stored mode or session value carries over from
        // the one before.
        ShellAppEnv env;
        Session::sharedSession()->setCacheMemValue("showVideo3G", c.videoOn);
        fnd::UserDefaults::standard().setInteger(c.stored, "VideoModel");
        VideoModelChoiceViewController screen;
        screen.view();
        EXPECT_EQ(screen.modelArray().size(), c.rows);
        EXPECT_EQ(screen.currentIndex(), c.checked);
        // Written only after view() has read the stored mode, so the checked row still comes from
        // c.stored.
        fnd::UserDefaults::standard().setInteger(99, "VideoModel");   // marks "nothing written"
        screen.didSelectRowAtIndexPath(screen.videoModelTableView(), ui::IndexPath::make(c.choose, 0));
        EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("VideoModel"), c.expectStored < 0 ? 99 : c.expectStored);
    }
}

TEST(VideoSetting, OneCoreRefusesVideoOnWifi) {
    ShellAppEnv env;
    // Set after the environment is built, because its constructor resets the override.
    DeviceInformation::setCoreCountOverride(1);
    Session::sharedSession()->setCacheMemValue("showVideo3G", true);
    fnd::UserDefaults::standard().setInteger(2, "VideoModel");
    VideoModelChoiceViewController screen;
    screen.view();
    // Row 0 is refused on one core: the toast appears and the stored 2 stays.
    screen.didSelectRowAtIndexPath(screen.videoModelTableView(), ui::IndexPath::make(0, 0));
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("VideoModel"), 2);
    ASSERT_NE(iVelum::shared(), nullptr);
    EXPECT_EQ(iVelum::shared()->text(), "该机型暂不支持视频功能");
    // Row 1 is still accepted on the same device and stores 1, so the refusal does not block the
    // whole screen.
    screen.didSelectRowAtIndexPath(screen.videoModelTableView(), ui::IndexPath::make(1, 0));
    EXPECT_EQ(fnd::UserDefaults::standard().integerForKey("VideoModel"), 1);
}
