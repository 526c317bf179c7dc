/*
 * Plays the remote end of a TCP audio link for tests, all on 127.0.0.1. A test takes a port from
 * the kernel, connects to whatever listens there, and pushes generated PCM through the socket. It
 * then checks the recorded speaker WAV for the tone it sent. The caller owns each descriptor
 * returned by connecting or blocking and must close it; the audio session is reset on both sides
 * of a test.
 */
#include "TcpPeerFixture.h"

#include "PlayerTestSupport.h"

#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
}  // namespace

void TcpPeerFixture::SetUp() {
    dir = sv::test::tempDir().toStdString();
    playertest::resetSession();
}

void TcpPeerFixture::TearDown() { playertest::resetSession(); }

int TcpPeerFixture::freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 makes bind pick an unused port, which getsockname then reads back.
    sockaddr_in a = loopback(0);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

int TcpPeerFixture::connectTo(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    if (::connect(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    // Without the timeout, a receive from a silent peer would hang the test; with it, the receive
    // fails after 5 s.
    timeval tv{5, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

int TcpPeerFixture::blockPort(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    if (::bind(s, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 1) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

std::vector<std::int16_t> TcpPeerFixture::tone(double seconds, double freq, double peak) {
    // 0.5 s gives 22050 frames, so 44100 interleaved values.
    std::vector<std::int16_t> pcm(std::size_t(seconds * 44100) * 2);
    for (std::size_t i = 0; i < pcm.size() / 2; ++i)
        pcm[2 * i] = pcm[2 * i + 1] = std::int16_t(std::lround(peak * 32767 * std::sin(2 * M_PI * freq * double(i) / 44100)));
    return pcm;
}

bool TcpPeerFixture::sendAll(int socket, const std::vector<std::int16_t> &pcm) {
    // MSG_NOSIGNAL turns a closed peer into a false return instead of a SIGPIPE that ends the test
    // process.
    return ::send(socket, pcm.data(), pcm.size() * 2, MSG_NOSIGNAL) == ssize_t(pcm.size() * 2);
}

double TcpPeerFixture::loudestTone(const std::string &wav, double freq) {
    const auto sp = playertest::readWav(wav);
    double best = 0;
    // Windows do not overlap, and a recording of 4410 frames or fewer has none, so the result is
    // 0.
    for (std::size_t from = 0; from + 4410 < sp.size() / 2; from += 4410)
        best = std::max(best, playertest::toneLevel(sp, 0, freq, 44100, from, 4410));
    return best;
}
