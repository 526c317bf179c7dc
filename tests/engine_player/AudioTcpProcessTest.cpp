// The player over a local TCP PCM peer, against real sockets on loopback.

#include "AudioTcpProcess.h"
#include "AudioSession.h"
#include "FileSoundDevice.h"
#include "TestSupport.h"
#include "EngineSong.h"
#include "NotificationCenter.h"
#include "PlayerTestSupport.h"
#include "TcpPeerFixture.h"

#include <QObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <memory>

using namespace playertest;

namespace {

// Reads until `bytes` arrived, the peer closed (answers what came) or 10 s passed.
std::vector<std::int16_t> receive(int s, std::size_t bytes, bool *closed) {
    std::vector<std::int16_t> out;
    std::vector<char> buf(8192);
    std::string raw;
    *closed = false;
    const auto end = std::chrono::steady_clock::now() + sv::test::waitDuration(10);
    while (raw.size() < bytes && std::chrono::steady_clock::now() < end) {
        ssize_t n = ::recv(s, buf.data(), buf.size(), 0);
        if (n == 0) {
            *closed = true;
            break;
        }
        if (n < 0) continue;
        raw.append(buf.data(), std::size_t(n));
    }
    out.resize(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
}

bool peerClosed(int s) {
    std::vector<char> c(65536);
    for (int i = 0; i < 200; ++i) {
        ssize_t n = ::recv(s, c.data(), c.size(), MSG_DONTWAIT);
        if (n > 0) continue;   // what was still in flight
        if (n == 0) return true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

using TcpPlayer = TcpPeerFixture;

}  // namespace

TEST_F(TcpPlayer, OnTheMicTheMixGoesToThePeerAndANewPeerReplacesTheOld) {
    writeEncodedTone(dir + "/acc.mp3", 20.0, 440, 0.25);
    installFileDevice("", "", 2.0);
    const int port = freePort();
    AudioTcpProcess p(44100, port);
    p.setMode(0, port);
    ASSERT_TRUE(waitUntil([&] { return p.tcpReady(); }, 5));
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.mp3"));

    const int first = connectTo(port);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(waitUntil([&] { return p.hasClient(); }, 5));
    const int second = connectTo(port);
    ASSERT_GE(second, 0);
    EXPECT_TRUE(peerClosed(first));   // replaced and closed
    ::close(first);

    p.record(std::make_shared<EngineSong>(), "");
    ASSERT_TRUE(log.waitFor(2));
    bool closed = false;
    auto pcm = receive(second, 44100 * 4, &closed);
    ASSERT_GE(pcm.size(), std::size_t(44100 * 2));
    std::vector<float> x(pcm.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) x[i] = pcm[i] / 32768.0f;
    // 16-bit on the wire is the engine sample / 512: the file's level comes out unchanged.
    EXPECT_NEAR(toneLevel(x, 0, 440, 44100, 11025, 22050), 0.25, 0.03);

    p.stop();   // disconnects the peer; the server keeps accepting
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_TRUE(peerClosed(second));
    ::close(second);
    const int third = connectTo(port);
    EXPECT_GE(third, 0);
    ::close(third);
}

TEST_F(TcpPlayer, InTheAudienceThePeersPcmIsPlayedAfterThePreRoll) {
    // The speaker's clock is the file device's count of frames it has played.
    auto device = std::make_shared<std::atomic<media::FileSoundDevice *>>(nullptr);
    media::AudioSession::shared().setDeviceFactory([device, speaker = dir + "/speaker.wav"] {
        auto made = std::make_unique<media::FileSoundDevice>("", speaker, 1.0);
        device->store(made.get());
        return std::unique_ptr<media::SoundDevice>(std::move(made));
    });
    const int port = freePort();
    AudioTcpProcess p(44100, port);
    p.setMode(1, port);
    ASSERT_TRUE(waitUntil([&] { return p.tcpReady(); }, 5));
    QObject observer;
    std::atomic<int> received{0};
    fnd::NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("notif_buffer_recieved"),
                                                         [&](const fnd::Notification &) { ++received; });
    StatusLog log(&p);
    p.record(std::make_shared<EngineSong>(), "");
    ASSERT_TRUE(log.waitFor(2));
    const int s = connectTo(port);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(sendAll(s, tone(3.0, 1000, 0.25)));   // 3 s at a quarter of full scale, sent at once
    ASSERT_TRUE(waitUntil([&] { return received.load() > 0; }, 10));
    // 0.6 s more of the speaker's own clock, however long a busy machine takes to play them.
    ASSERT_TRUE(device->load());
    const std::uint64_t heard = device->load()->framesProcessed();
    ASSERT_TRUE(waitUntil([&] { return device->load()->framesProcessed() >= heard + 44100 * 6 / 10; }, 10));
    p.stop();
    ASSERT_TRUE(log.waitFor(3));
    ::close(s);
    // The peer's 16-bit samples become engine samples x 256: half of their scale when played.
    EXPECT_NEAR(loudestTone(dir + "/speaker.wav", 1000), 0.125, 0.03);
    fnd::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(TcpPlayer, APortInUseFailsInsteadOfWaiting) {
    installFileDevice("", "", 1.0);
    const int port = freePort();
    const int blocker = blockPort(port);
    ASSERT_GE(blocker, 0);
    AudioTcpProcess p(44100, port);
    p.setMode(0, port);
    ASSERT_TRUE(waitUntil([&] { return p.serverFailed(); }, 5));
    StatusLog log(&p);
    p.record(std::make_shared<EngineSong>(), "");
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.count(2), 0);
    EXPECT_EQ(p.lastError(), int(PlayerProtocol::kErrorDevice));
    ::close(blocker);
}
