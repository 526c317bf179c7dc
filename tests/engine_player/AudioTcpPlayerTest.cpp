// The play-only TCP player against a real loopback peer.

#include "AudioTcpPlayer.h"
#include "EngineSong.h"
#include "PlayerTestSupport.h"
#include "TcpPeerFixture.h"

#include <unistd.h>

using namespace playertest;

namespace {

using AudioTcpPlayerTest = TcpPeerFixture;

TEST_F(AudioTcpPlayerTest, SilenceWithoutPeerThenThePeersPcmUntilItCloses) {
    installFileDevice("", dir + "/speaker.wav", 1.0);
    const int port = freePort();
    {
        AudioTcpPlayer p(44100, port);
        ASSERT_FALSE(p.serverFailed());
        StatusLog log(&p);
        p.record(std::make_shared<EngineSong>(), "");   // this player only plays
        ASSERT_TRUE(log.waitFor(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(p.status(), 1);   // no peer: silence, still playing

        const int s = connectTo(port);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(sendAll(s, tone(0.5, 1000, 0.25)));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::close(s);   // the peer goes: the player stops with 10
        ASSERT_TRUE(log.waitFor(10, 5));
    }
    EXPECT_NEAR(loudestTone(dir + "/speaker.wav", 1000), 0.125, 0.03);   // 16-bit x 256: half of the peer's scale
}

TEST_F(AudioTcpPlayerTest, APortInUseDoesNotBlockCreation) {
    const int port = freePort();
    const int blocker = blockPort(port);
    ASSERT_GE(blocker, 0);
    AudioTcpPlayer p(44100, port);
    EXPECT_TRUE(p.serverFailed());
    ::close(blocker);
}

}  // namespace
