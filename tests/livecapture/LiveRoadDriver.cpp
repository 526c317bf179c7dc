// One end of a live room without the room: the singer's engine and capture view publishing to an
// RTMP server, or a listener's playing from it. Each runs in a process of its own with the hub of
// its process, as on two phones; the road test starts both.
//
//   live-road sing   <rtmp url> <stream> <seconds> <accompaniment.wav> <voice.wav> <speaker.wav> [stats]
//   live-road listen <rtmp url> <stream> <seconds> <speaker.wav> <picture.png> [stats]
//
// The listener prints "pictures N" (pictures drawn), "arrived M" (pictures its display queue took
// in; the rest came too late for the audio clock) and "buffered 1" once its pre-roll was
// reached. The sound card is the file-backed device (voice in, speaker out).
//
// With "stats" (the latency benchmark) both tell where their clocks stood on the wall clock
// (CLOCK_REALTIME, seconds): the singer "clock W", W = wall time - its audio clock (median); the
// listener "sound <wall> <audio clock>" every 50 ms while playing, "picture <wall> <pts s>" for
// every picture drawn, and "first-sound S" / "first-picture S", seconds from its start.

#include "AudioStubProcess.h"
#include "ClientTestSupport.h"
#include "EngineSong.h"
#include "HubTestSupport.h"
#include "LiveCaptureViewDelegate.h"
#include "LiveStubCaptureView.h"
#include "LiveVideoStreamStub.h"
#include "PlayerTestSupport.h"
#include "StreamPacketHub.h"
#include "StreamAVPacket.h"
#include "StreamParam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rtmp = app_rtmpclient;
using namespace clienttest;

namespace {

// The audio clock of the view: the engine's.
class EngineClock : public LiveCaptureViewDelegate {
public:
    EngineClock(AudioStubProcess &p, bool singer) : p_(p), singer_(singer) {}
    bool isAudioOn() override { return p_.status() == 2 && (singer_ || p_.busInfo(0).probed.load()); }
    double audioTimestamp() override { return singer_ ? p_.absoluteTime() : p_.currentTime(); }

private:
    AudioStubProcess &p_;
    bool singer_;
};

bool runFor(double seconds, const std::function<bool()> &until = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < qint64(seconds * 1000)) {
        if (until && until()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return !until;
}

double wallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

const double kStartedAt = wallNow();

// Lines of the stats output, written from several threads.
void statLine(const char *format, double a, double b = 0) {
    static std::mutex lock;
    std::lock_guard hold(lock);
    std::printf(format, a, b);
}

QVariantMap videoSetting() { return {{"framerate", "20"}, {"width", "320"}, {"height", "240"}}; }

int sing(const std::string &url, const std::string &name, double seconds, const std::string &acc,
         const std::string &voice, const std::string &speaker, bool stats) {
    playertest::installFileDevice(voice, speaker, 1.0);
    AudioStubProcess player(44100, -2);
    player.setMode(0, 0);
    player.setIsHeadphone(true);   // the speaker file then carries the whole mix
    player.attachAudio(0, std::make_shared<EngineSong>(acc));
    LiveStubCaptureView view(QRectF(0, 0, 320, 240));
    // A new view is already in mode 0, where setMode would not take the setting.
    for (auto [key, value] : videoSetting().asKeyValueRange()) view.setSettingValue(key, value);
    EngineClock clock(player, true);
    view.setDelegate(&clock);

    std::atomic<bool> published{false};
    ConnectionRecorder connection;
    StreamRecorder publisher;
    connection.hook = [&](rtmp::NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success") publisher.create(c);
    };
    publisher.hook = [&](rtmp::NetStream *stream, const std::string &n, Variant &event) {
        if (n == "onStreamCreate" && bool(event["success"])) stream->publish(name, "live", false);
        if (n == "onStatus" && eventCode(event) == "NetStream.Publish.Start") {
            stream->setStreamParam(hubtest::aacParam(24000, 2));
            stream->setStreamParam(hubtest::videoParam(rtmp::kTypeH264, 320, 240, 20, 240000, 0));
            rtmp::StreamPacketHub::getInstance()->attachOutStub(0, stream->audioStub());
            rtmp::StreamPacketHub::getInstance()->attachOutStub(16, stream->videoStub());
            published = true;
        }
    };
    int rc = 0;
    {
        ClientRun run;
        if (!run.started || !connection.connect(url)) return 2;
        if (!runFor(30, [&] { return published.load(); })) return 3;
        player.record(std::make_shared<EngineSong>(), "");
        if (view.startCapture() != 1) rc = 4;
        if (stats) {
            std::vector<double> offsets;   // wall time less the audio clock
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < qint64(seconds * 1000)) {
                runFor(0.1);
                if (player.absoluteTime() > 0.5) offsets.push_back(wallNow() - player.absoluteTime());
            }
            if (!offsets.empty()) {
                std::nth_element(offsets.begin(), offsets.begin() + long(offsets.size() / 2), offsets.end());
                statLine("clock %.6f\n", offsets[offsets.size() / 2]);
            }
        } else {
            runFor(seconds);
        }
        view.stopCapture();
        player.stop();
        player.barrier();
        if (publisher.stream) {
            rtmp::StreamPacketHub::getInstance()->unattachOutStub(publisher.stream->audioStub());
            rtmp::StreamPacketHub::getInstance()->unattachOutStub(publisher.stream->videoStub());
        }
    }
    view.setDelegate(nullptr);
    return rc;
}

int listen(const std::string &url, const std::string &name, double seconds, const std::string &speaker,
           const std::string &png, bool stats) {
    playertest::installFileDevice("", speaker, 1.0);
    AudioStubProcess player(44100, -2);
    player.setMode(1, 0);
    LiveStubCaptureView view(QRectF(0, 0, 320, 240));
    view.setMode(1, videoSetting());
    EngineClock clock(player, false);
    view.setDelegate(&clock);

    std::atomic<bool> playing{false};
    ConnectionRecorder connection;
    StreamRecorder listener;
    connection.hook = [&](rtmp::NetConnection *c, Variant &event) {
        if (eventCode(event) == "NetConnection.Connect.Success") listener.create(c);
    };
    listener.hook = [&](rtmp::NetStream *stream, const std::string &n, Variant &event) {
        if (n == "onStreamCreate") stream->play(name, Variant("live"), false);
        if (n == "onCodecData") {
            // Only the kind whose codec data came: attaching the other again would rebuild its
            // pair, and a rebuilt H.264 decoder has lost the parameter sets of the stream's header.
            if (bool(event["isaudio"]) && stream->audioStub())
                rtmp::StreamPacketHub::getInstance()->attachInStub(1, stream->audioStub());
            if (bool(event["isvideo"]) && stream->videoStub())
                rtmp::StreamPacketHub::getInstance()->attachInStub(17, stream->videoStub());
            playing = true;
        }
    };
    bool buffered = false;
    {
        ClientRun run;
        if (!run.started || !connection.connect(url)) return 2;
        player.record(std::make_shared<EngineSong>(), "");
        std::atomic<bool> done{false};
        std::thread pictures;
        if (stats) {
            // The view's own display pass, timed: which picture was drawn when.
            pictures = std::thread([&] {
                rtmp::StreamAVPacket packet(rtmp::kTypeYUV420P);
                bool first = true;
                while (!done.load()) {
                    if (view.displayOnce(packet)) {
                        if (first) statLine("first-picture %.3f\n", wallNow() - kStartedAt);
                        first = false;
                        statLine("picture %.6f %.6f\n", wallNow(), packet.pts() / 1000);
                    } else {
                        std::this_thread::sleep_for(std::chrono::microseconds(view.displayPauseMicros()));
                    }
                }
            });
        } else {
            view.startCapture();
        }
        if (!runFor(60, [&] { return playing.load(); })) {
            done = true;
            if (pictures.joinable()) pictures.join();
            return 3;
        }
        if (stats) {
            bool first = true;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < qint64(seconds * 1000)) {
                runFor(0.05);
                if (!player.busInfo(0).probed.load() || player.currentTime() <= 0) continue;
                if (first) statLine("first-sound %.3f\n", wallNow() - kStartedAt);
                first = false;
                statLine("sound %.6f %.6f\n", wallNow(), player.currentTime());
            }
            done = true;
            pictures.join();
        } else {
            runFor(seconds);
        }
        buffered = player.busInfo(0).probed.load() || player.busInfo(0).retryCount.load() > 0;
        view.snapshot(1.0).qimage().save(QString::fromStdString(png));
        view.stopCapture();
        player.stop();
        player.barrier();
        if (listener.stream) {
            rtmp::StreamPacketHub::getInstance()->unattachInStub(listener.stream->audioStub());
            rtmp::StreamPacketHub::getInstance()->unattachInStub(listener.stream->videoStub());
        }
    }
    view.setDelegate(nullptr);
    std::printf("pictures %llu\narrived %llu\nbuffered %d\n", (unsigned long long)view.picturesShown(),
                (unsigned long long)view.stubOut()->picturesArrived(), buffered ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool stats = std::string(argv[argc - 1]) == "stats";
    const int args = argc - (stats ? 1 : 0);
    if (mode == "sing" && args == 8)
        return sing(argv[2], argv[3], std::atof(argv[4]), argv[5], argv[6], argv[7], stats);
    if (mode == "listen" && args == 7) return listen(argv[2], argv[3], std::atof(argv[4]), argv[5], argv[6], stats);
    std::fprintf(stderr, "usage: live-road sing|listen ...\n");
    return 1;
}
