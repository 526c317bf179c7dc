#pragma once
// The shared shape of the tests against a local TCP PCM peer: a fresh folder and audio session
// per test, loopback ports, a peer that connects and sends 16-bit stereo PCM, and the level of a
// tone the speaker played.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class TcpPeerFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static int freePort();
    // A connected peer socket (receives time out after 5 s), or -1 when refused.
    static int connectTo(int port);
    // A socket listening on 127.0.0.1:port, so that the port is taken; -1 on failure.
    static int blockPort(int port);
    // Interleaved 16-bit stereo frames of a sine with the same signal in both channels.
    static std::vector<std::int16_t> tone(double seconds, double freq, double peak);
    static bool sendAll(int socket, const std::vector<std::int16_t> &pcm);
    // The loudest level of `freq` in channel 0 of a speaker WAV, over 0.1 s windows.
    static double loudestTone(const std::string &wav, double freq);

    std::string dir;
};
