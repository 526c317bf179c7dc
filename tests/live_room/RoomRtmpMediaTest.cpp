// The room's RTMP media with a real live engine on the file-backed sound device: the room hears
// the status of every engine it makes (the one a reconnection makes too) on the main thread, and
// nothing once the media is gone.

#include "DareVizozu.h"
#include "Dispatch.h"
#include "LiveRoomRtmpMedia.h"
#include "LiveStubCaptureView.h"
#include "PlayerTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

TEST(RoomRtmpMediaTest, TheRoomHearsTheStatusOfEveryEngineItMakes) {
    playertest::installFileDevice("", sv::test::tempDir().toStdString() + "/heard.wav", 1.0);
    std::vector<int> statuses;
    {
        LiveRoomRtmpMedia media;
        LiveRoomMedia::Events events;
        events.engineStatus = [&](int status) {
            EXPECT_TRUE(fnd::isMainThread());
            statuses.push_back(status);
        };
        media.setEvents(std::move(events));
        media.startEngine(-2, 1);
        ASSERT_NE(media.engine(), nullptr);
        EXPECT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !statuses.empty();
        }, 20));

        // Everything goes (a lost signalling connection), then the rejoin makes a new engine.
        media.shutDown(3);
        EXPECT_EQ(media.engine(), nullptr);
        fnd::drainMainQueue();
        statuses.clear();
        media.startEngine(-2, 1);
        ASSERT_NE(media.engine(), nullptr);
        EXPECT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !statuses.empty();
        }, 20));
        media.shutDown(3);
    }
    // Nothing reaches the room once its media is gone.
    statuses.clear();
    fnd::drainMainQueue();
    EXPECT_TRUE(statuses.empty());
}

// The mic comes to this member right after its listening engine started: the stop must wait for
// the start under way, or the engine is still listening when the singer's mode is asked for and
// refuses it, and the turn's mix is never made.
TEST(RoomRtmpMediaTest, AStopRightAfterTheStartLetsTheSingersModeIn) {
    playertest::installFileDevice("", sv::test::tempDir().toStdString() + "/heard.wav", 1.0);
    LiveRoomRtmpMedia media;
    media.startEngine(-2, 1);
    ASSERT_NE(media.engine(), nullptr);
    media.stopEngine();
    EXPECT_FALSE(media.engine()->isPlaying());
    media.setEngineMode(-2, 0);
    EXPECT_EQ(media.engine()->mode(), 0);
    media.shutDown(3);
}

// A singer's camera takes the room's picture rate: the view is new, so already in the capture
// mode, and the rate must reach its setting all the same (else the camera runs at its default 10).
TEST(RoomRtmpMediaTest, TheSingersCameraRunsAtTheRoomsPictureRate) {
    setenv("SV_CAMERA", "synthetic", 1);
    {
        LiveRoomRtmpMedia media;
        media.startCamera(0, true, 320, 240, 20);
        ASSERT_NE(media.captureView(), nullptr);
        EXPECT_TRUE(media.captureView()->isCapturing());
        const QVariantMap setting = media.captureView()->setting();
        EXPECT_EQ(setting.value("framerate").toInt(), 20);
        EXPECT_EQ(setting.value("camera").toString(), "front");
        media.stopCamera();
    }
    unsetenv("SV_CAMERA");
}

// After my own video turn, the next singer's video starts on an empty view with its loading box:
// my camera's last picture (mirrored, from minutes before) never stands in for his, whether my
// turn ended with the room's stop or the view went straight to listening.
TEST(RoomRtmpMediaTest, MyOldCameraPictureNeverStandsForTheNextSingersVideo) {
    setenv("SV_CAMERA", "synthetic", 1);
    for (const bool turnEnded : {true, false}) {
        SCOPED_TRACE(turnEnded ? "my turn ended first" : "straight to listening");
        LiveRoomRtmpMedia media;
        media.startCamera(0, true, 320, 240, 20);
        LiveStubCaptureView *view = media.captureView();
        ASSERT_TRUE(view);
        ASSERT_TRUE(sv::test::waitUntil([&] {
            fnd::drainMainQueue();
            return !view->image().qimage().isNull();
        }, 20));
        if (turnEnded)
            media.shutDown(1);
        media.startCamera(1, true, 320, 240, 20);
        fnd::drainMainQueue();
        EXPECT_TRUE(view->image().qimage().isNull()) << "my own picture shows as the next singer's";
        EXPECT_FALSE(view->isLoadingViewHidden());
        media.shutDown(3);
    }
    unsetenv("SV_CAMERA");
}

}  // namespace
