// The live room's media road in two processes through nginx-rtmp: a singer's engine and capture
// view publish, a listener's play; each process has its own hub, as on two phones.

#include "ClientTestSupport.h"
#include "NginxServer.h"
#include "PlayerTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace playertest;

namespace {

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    return out;
}

}  // namespace

using LiveRoad = clienttest::WithNginx;

TEST_F(LiveRoad, TheSingersMixAndCameraReachTheListener) {
#if defined(__SANITIZE_THREAD__)
    // Two real-time engines, an H.264 encoder and decoder under ThreadSanitizer's slowdown cannot
    // keep pace with the live stream; the threads of each piece are checked by the other tests.
    GTEST_SKIP() << "real-time road, not run under ThreadSanitizer";
#endif
    const std::string dir = sv::test::tempDir().toStdString();
    if (!writeSpokenVoice44(dir + "/voice.wav")) GTEST_SKIP() << "espeak-ng or ffmpeg missing";
    writeTone(dir + "/acc.wav", 12.0, 440, 0.1);
    const std::string url = clienttest::liveUrl(nginx.Port());
    const std::string driver = SV_LIVE_ROAD;
    const std::string art = sv::test::artifactDir().toStdString() + "/livecapture";
    QDir().mkpath(QString::fromStdString(art));

    // The listener first: nginx holds its play until the singer publishes, so it sees the first
    // key frame.
    int listenOut = -1;
    const pid_t listener = Spawn({driver, "listen", url, "duet", "8", dir + "/heard.wav", art + "/listener.png"}, &listenOut);
    ASSERT_GT(listener, 0);
    const pid_t singer =
        Spawn({driver, "sing", url, "duet", "10", dir + "/acc.wav", dir + "/voice.wav", dir + "/sung.wav"});
    ASSERT_GT(singer, 0);

    // What a third party sees on the server: the singer's published formats.
    const std::string probe =
        RunCapture("timeout 60 ffprobe -v error -rw_timeout 30000000 -show_entries "
                   "stream=codec_name,sample_rate,channels,width,height -of compact '" + nginx.Url("/live/duet") +
                   "' 2>&1");
    std::string listened;
    std::thread reader([&] { listened = readAll(listenOut); });
    const int singerStatus = WaitChild(singer, sv::test::waitBound(60));
    const int listenerStatus = WaitChild(listener, sv::test::waitBound(60));
    reader.join();
    ::close(listenOut);
    ASSERT_EQ(singerStatus, 0);
    ASSERT_EQ(listenerStatus, 0) << listened;
    EXPECT_NE(probe.find("codec_name=aac|sample_rate=24000|channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_name=h264|width=320|height=240"), std::string::npos) << probe;

    // The listener drew the singer's pictures, the camera's pattern.
    EXPECT_NE(listened.find("buffered 1"), std::string::npos) << listened;
    const auto pos = listened.find("pictures ");
    ASSERT_NE(pos, std::string::npos) << listened;
    EXPECT_GT(std::stoi(listened.substr(pos + 9)), 10) << listened;   // of 160 sent, on a busy machine
    QImage shown(QString::fromStdString(art + "/listener.png"));
    ASSERT_FALSE(shown.isNull());
    QSet<QRgb> colours;
    for (int x = 0; x < shown.width(); x += 8) colours.insert(shown.pixel(x, shown.height() / 2) & 0xF0F0F0);
    EXPECT_GT(colours.size(), 4);   // the pattern's bars, not a blank or one-colour surface

    // What the listener's speaker played is the singer's mix, some way later.
    const auto sung = channel0(readWav(dir + "/sung.wav"));
    const auto heard = channel0(readWav(dir + "/heard.wav"));
    ASSERT_GT(heard.size(), std::size_t(44100 * 3));
    ASSERT_GT(sung.size(), std::size_t(44100 * 5));
    std::size_t from = 0;
    while (from < heard.size() && std::abs(heard[from]) < 1e-3) ++from;   // the pre-roll's silence
    ASSERT_LT(from + 44100, heard.size());
    // Compared at an eighth of the rate: the lag is searched over 4 s either way.
    auto decimate = [](const std::vector<double> &x, std::size_t from, std::size_t count) {
        std::vector<double> out;
        for (std::size_t i = from; i + 8 <= from + count && i + 8 <= x.size(); i += 8) {
            double sum = 0;
            for (std::size_t k = 0; k < 8; ++k) sum += x[i + k];
            out.push_back(sum / 8);
        }
        return out;
    };
    const std::vector<double> part = decimate(heard, from, 44100), song = decimate(sung, 0, sung.size());
    const int lag = bestLag(part, song, 0, part.size(), 44100 * 4 / 8, 44100 * 4 / 8);
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const long j = long(i) + lag;
        const double s = j >= 0 && j < long(song.size()) ? song[std::size_t(j)] : 0.0;
        xy += part[i] * s, xx += part[i] * part[i], yy += s * s;
    }
    // A busy machine may cut a gap into the played second: the match stays well above chance.
    EXPECT_GT(xy / std::sqrt(xx * yy + 1e-30), 0.5) << "lag " << lag;
}
