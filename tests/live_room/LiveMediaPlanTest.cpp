// What the room connects for a show: URL splitting, the number of connections, the video rules,
// and the plan the room hands its media when a singer's turn starts.

#include "RoomTestEnv.h"

#include "LiveMediaPlan.h"
#include "Session.h"
#include "VideoLivingViewController.h"

using namespace roomtest;

namespace {

TEST(LiveMediaPlanTest, SplitsStreamUrlsAndRefusesOthers) {
    const auto s = LiveMediaPlan::splitUrl(QStringLiteral("rtmp://h:1935/live/a7"));
    EXPECT_EQ(s.base, QStringLiteral("rtmp://h:1935/live"));
    EXPECT_EQ(s.name, QStringLiteral("a7"));
    for (const char *bad : {"", "a7", "rtmp://h:1935", "rtmp://h:1935/a7", "http://h/live/a7", "rtmp://h/live/", "/live/a7"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(LiveMediaPlan::splitUrl(QLatin1String(bad)).valid());
    }
}

TEST(LiveMediaPlanTest, ConnectionsByShowAndUrls) {
    struct Case {
        bool video;
        const char *a, *v;
        bool wanted;
        int status;
    };
    const Case cases[] = {
        {true, "rtmp://h/live/a1", "rtmp://h/live/v1", true, 1},    // same base: one connection
        {true, "rtmp://h/live/a1", "rtmp://k/video/v1", true, 2},   // bases differ: two
        {true, "rtmp://h/live/a1", "rtmp://h/live/a1", true, 0},    // one stream carries both
        {false, "rtmp://h/live/a1", "rtmp://k/video/v1", true, 0},  // an audio show
        {true, "rtmp://h/live/a1", "rtmp://k/video/v1", false, 0},  // video off or not allowed here
        {true, "rtmp://h/live/a1", "", true, 0},                    // no video address
        {true, "rtmp://h/live/a1", "ftp://k/video/v1", true, 0},    // not an rtmp address
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.v);
        EXPECT_EQ(LiveMediaPlan::connectionStatusFor(c.video, QLatin1String(c.a), QLatin1String(c.v), c.wanted), c.status);
    }
}

TEST(LiveMediaPlanTest, VideoRulesOverModelSettingAndNetwork) {
    // VideoModel 0 Wi-Fi only, 1 always, 2 never; netStatus 1 cellular, 2 Wi-Fi.
    EXPECT_TRUE(LiveMediaPlan::canOpenVideo(1, true, 1));
    EXPECT_TRUE(LiveMediaPlan::canOpenVideo(0, true, 2));
    EXPECT_FALSE(LiveMediaPlan::canOpenVideo(0, true, 1));
    EXPECT_FALSE(LiveMediaPlan::canOpenVideo(2, true, 2));
    EXPECT_TRUE(LiveMediaPlan::canOpenVideo(0, false, 1));
    EXPECT_FALSE(LiveMediaPlan::canOpenVideo(2, false, 2));
    EXPECT_FALSE(LiveMediaPlan::isWifiOff(false, 1));
    EXPECT_TRUE(LiveMediaPlan::isWifiOff(true, 1));
    EXPECT_TRUE(LiveMediaPlan::isWifiOff(false, 2));
}

class RoomMediaTest : public RoomTest {};

TEST_F(RoomMediaTest, ASingersTurnConnectsThePlayerAndTheWatchdogReconnects) {
    VideoLivingViewController *room = joined(QStringLiteral("12"));
    ASSERT_NE(room, nullptr);
    room->doSocketMessage(decode(R"({"cmd":"server","type":"changemic","action":0,"uid":"13","up":{"uid":"13","name":"听众乙","mt":"audio"},)"
                                 R"("banzou":{"bzid":"5","bztime":"225000"},"rtmp":{"urls":[{"a":"rtmp://127.0.0.1:1935/live/a7","v":"rtmp://127.0.0.1:1935/live/v7"}]}})"));
    EXPECT_EQ(room->streamAudioUrl(), QStringLiteral("rtmp://127.0.0.1:1935/live/a7"));
    media_->plans.clear();
    room->doSocketMessage(decode(R"({"cmd":"media","type":"media","flag":"broadcast","uid":"13","mt":"audio"})"));
    ASSERT_EQ(media_->plans.size(), 1u);
    EXPECT_EQ(media_->plans[0].mode, 1);
    EXPECT_EQ(media_->plans[0].connectionStatus, 0);   // an audio turn
    EXPECT_EQ(media_->plans[0].audioBase, QStringLiteral("rtmp://127.0.0.1:1935/live"));
    EXPECT_EQ(media_->plans[0].audioName, QStringLiteral("a7"));

    // The listener's connection drops: within 5 s the same streams are asked for again.
    media_->connected = false;
    steps(5.0);
    ASSERT_EQ(media_->plans.size(), 2u);
    EXPECT_EQ(media_->plans[1].audioName, QStringLiteral("a7"));
}

}  // namespace
