// Remote-control events (the desktop's media keys through MPRIS) reach the shared player, and
// its now-playing information reaches MPRIS.

#include "AppDele.h"
#include "KPlayer.h"
#include "MoviePlayer.h"
#include "MprisService.h"
#include "NotificationCenter.h"
#include "NowPlaying.h"
#include "PlayList.h"
#include "ShellAppEnv.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using sv::test::ShellAppEnv;

// The play list is reset after the launch, so a list the launch made is dropped before the keys
// are sent. Each track step must post the source change once, which makes two entries in heard.
TEST(PlayerRemote, MediaKeysStepAndToggleTheSharedPlayer) {
    ShellAppEnv env;
    env.launch();
    PlayList::resetForTests();
    QStringList heard;
    QObject owner;
    fnd::NotificationCenter::defaultCenter().addObserver(&owner, "kplayer_source_changed",
                                                         [&](const fnd::Notification &n) { heard << n.name; });
    NowPlaying::sendRemoteControlEvent(NowPlaying::kNextTrack);
    NowPlaying::sendRemoteControlEvent(NowPlaying::kPreviousTrack);
    EXPECT_EQ(heard.size(), 2);
    ASSERT_TRUE(KPlayer::exists());
    NowPlaying::sendRemoteControlEvent(NowPlaying::kTogglePlayPause);   // nothing loaded: stays stopped
    EXPECT_EQ(KPlayer::defaultPlayer()->player()->playbackState(), media::MoviePlayer::kStateStopped);
    // The same key code with 1 as the second argument must be ignored, so the count stays at 2.
    NowPlaying::sendRemoteControlEvent(NowPlaying::kNextTrack, 1);   // not a remote-control event
    EXPECT_EQ(heard.size(), 2);

    fnd::Value info = fnd::Value::dictionary();
    info.set("image", fnd::Value(QByteArray("png")));
    info.set("title", QStringLiteral("歌手 - 甜蜜蜜"));
    info.set("artist", QStringLiteral("原唱 - 邓丽君"));
    // The key is spelled "ablum_title" in the posted dictionary, and its value comes out as
    // xesam:album. Correcting the spelling here alone would break the match.
    info.set("ablum_title", QStringLiteral("Sonvela"));
    fnd::NotificationCenter::defaultCenter().post("notif_change_screen", nullptr, info);
    // Read straight after the post with no waiting, so the observer has to update the metadata
    // before post returns.
    const QVariantMap shown = MprisService::metadata();
    EXPECT_EQ(shown.value("xesam:title").toString(), QStringLiteral("歌手 - 甜蜜蜜"));
    EXPECT_EQ(shown.value("xesam:album").toString(), QStringLiteral("Sonvela"));
}
