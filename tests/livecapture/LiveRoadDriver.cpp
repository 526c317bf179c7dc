// One end of a live room without the room: the singer's engine and capture view publishing to an
// RTMP server, or a listener's playing from it. Each runs in a process of its own with the hub of
// its process, as on two phones; the road test starts both.
//
//   live-road sing   <rtmp url> <stream> <seconds> <accompaniment.wav> <voice.wav> <speaker.wav>
//   live-road listen <rtmp url> <stream> <seconds> <speaker.wav> <picture.png>
//
// The listener prints "pictures N" (pictures drawn) and "buffered 1" once its pre-roll was
// reached. The sound card is the file-backed device (voice in, speaker out).

#include "AudioStubProcess.h"
#include "ClientTestSupport.h"
#include "EngineSong.h"
#include "HubTestSupport.h"
#include "LiveCaptureViewDelegate.h"
#include "LiveStubCaptureView.h"
#include "PlayerTestSupport.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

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

QVariantMap videoSetting() { return {{"framerate", "20"}, {"width", "320"}, {"height", "240"}}; }

int sing(const std::string &url, const std::string &name, double seconds, const std::string &acc,
         const std::string &voice, const std::string &speaker) {
    playertest::installFileDevice(voice, speaker, 1.0);
    AudioStubProcess player(44100, -2);
    player.setMode(0, 0);
    player.setIsHeadphone(true);   // the speaker file then carries the whole mix
    player.attachAudio(0, std::make_shared<EngineSong>(acc));
    LiveStubCaptureView view(QRectF(0, 0, 320, 240));
    view.setMode(0, videoSetting());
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
        runFor(seconds);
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
           const std::string &png) {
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
        view.startCapture();
        if (!runFor(60, [&] { return playing.load(); })) return 3;
        runFor(seconds);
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
    std::printf("pictures %llu\nbuffered %d\n", (unsigned long long)view.picturesShown(), buffered ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sing" && argc == 8) return sing(argv[2], argv[3], std::atof(argv[4]), argv[5], argv[6], argv[7]);
    if (mode == "listen" && argc == 7) return listen(argv[2], argv[3], std::atof(argv[4]), argv[5], argv[6]);
    std::fprintf(stderr, "usage: live-road sing|listen ...\n");
    return 1;
}
