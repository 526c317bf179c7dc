// The play-only TCP player against a real loopback peer.

#include "AudioTcpPlayer.h"
#include "EngineSong.h"
#include "PlayerTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>

using namespace playertest;

namespace {

int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

}  // namespace

TEST(AudioTcpPlayer, SilenceWithoutPeerThenThePeersPcmUntilItCloses) {
    const std::string dir = sv::test::tempDir().toStdString();
    resetSession();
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

        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        std::vector<std::int16_t> pcm(44100 / 2 * 2);
        for (std::size_t i = 0; i < pcm.size() / 2; ++i)
            pcm[2 * i] = pcm[2 * i + 1] = std::int16_t(8192 * std::sin(2 * M_PI * 1000 * double(i) / 44100));
        ASSERT_EQ(::send(s, pcm.data(), pcm.size() * 2, MSG_NOSIGNAL), ssize_t(pcm.size() * 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::close(s);   // the peer goes: the player stops with 10
        ASSERT_TRUE(log.waitFor(10, 5));
    }
    auto sp = readWav(dir + "/speaker.wav");
    double best = 0;
    for (std::size_t from = 0; from + 4410 < sp.size() / 2; from += 4410)
        best = std::max(best, toneLevel(sp, 0, 1000, 44100, from, 4410));
    EXPECT_NEAR(best, 0.125, 0.03);   // 16-bit x 256: half of the peer's scale
    resetSession();
}

TEST(AudioTcpPlayer, APortInUseDoesNotBlockCreation) {
    const int port = freePort();
    const int blocker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(blocker, 1), 0);
    AudioTcpPlayer p(44100, port);
    EXPECT_TRUE(p.serverFailed());
    ::close(blocker);
}
