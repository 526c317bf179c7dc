/*
 * Connects the capture view to the packet hub through two stubs: camera frames are pushed into
 * one, and pictures to draw are pulled from the other. In mode 1 startCapture runs a thread that
 * alternates between displayOnce, which pulls and draws, and waitForNextPicture, which sleeps
 * after a pass that drew nothing. The stop flag ends that loop and the stub's interrupt cuts its
 * sleep short. The thread must be joined before the queue is cleared or the stubs are released,
 * since it uses both.
 */
#include "LiveStubCaptureView.h"

#include "LiveCaptureViewDelegate.h"
#include "LiveVideoStreamStub.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "SystemLog.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace rtmp = app_rtmpclient;

LiveStubCaptureView::LiveStubCaptureView(const QRectF &frame, rtmp::StreamPacketHub *hub)
    : LiveCaptureView(frame), hub_(hub ? hub : rtmp::StreamPacketHub::getInstance()) {
    _stubIn = LiveVideoStreamStub::alloc(this, sharedSetting(), true);
    _stubOut = LiveVideoStreamStub::alloc(this, sharedSetting(), false);
    _stubOut->setPull(true);
    hub_->attachInStub(kCaptureKey, _stubIn);
    hub_->attachOutStub(kDisplayKey, _stubOut);
}

LiveStubCaptureView::~LiveStubCaptureView() {
    _shouldThreadStop = true;
    _stubOut->interrupt();
    if (_stubThread.joinable()) _stubThread.join();
    _isThreadRunning = false;
    finishDeliveries();   // no push runs any more
    hub_->unattachInStub(_stubIn);
    hub_->unattachOutStub(_stubOut);
    _stubIn->release();
    _stubOut->release();
}

int LiveStubCaptureView::startCapture() {
    const int result = LiveCaptureView::startCapture();
    if (mode() != 1) return result;
    if (_isThreadRunning.load()) return 0;
    // Assigning a new thread to a std::thread that is still joinable would call std::terminate.
    if (_stubThread.joinable()) _stubThread.join();   // one that ended on its own
    _shouldThreadStop = false;
    _stubOut->resume();
    // Set before the thread exists: displayLoop writes false when it ends, and a later true here
    // could overwrite that.
    _isThreadRunning = true;
    try {
        _stubThread = std::thread([this] { displayLoop(); });
    } catch (const std::system_error &) {
        _isThreadRunning = false;   // nothing is drawn
    }
    return 1;
}

// The flag goes up before the interrupt, so a thread woken from its wait finds it set and leaves
// the loop.
void LiveStubCaptureView::stopCapture() {
    if (mode() == 1) {
        _shouldThreadStop = true;
        _stubOut->interrupt();
        if (_stubThread.joinable()) _stubThread.join();
        _isThreadRunning = false;
        _stubOut->clearPackets();   // a restart does not draw old pictures
    }
    LiveCaptureView::stopCapture();
}

void LiveStubCaptureView::hideSelf() { setHidden(true); }

// A frame whose payload cannot be set up or filled is dropped without a push. Seconds become
// milliseconds: a timestamp of 1.5 gives pts and dts 1500.
void LiveStubCaptureView::didCaptureVideo(const std::uint8_t *bytes, std::size_t length, double timestamp,
                                          double duration) {
    auto *payload = rtmp::StreamAVPacket::AVData::alloc();
    if (!payload->init(1, std::int32_t(length)) || payload->write(0, bytes, std::int32_t(length)) != 0) {
        payload->release();
        return;
    }
    rtmp::StreamAVPacket packet(rtmp::kTypeNV12);
    packet.setData(payload, false);
    payload->release();
    packet.setDts(timestamp * 1000);
    packet.setPts(timestamp * 1000);
    packet.setDuration(duration * 1000);
    _stubIn->push(&packet);
}

// A fifth of a frame period: 20 fps gives 10000 and 30 fps gives 6666. The fallback also keeps a
// zero setting from being a divisor.
int LiveStubCaptureView::displayPauseMicros() const {
    int fps = sharedSetting()->intValue(QStringLiteral("framerate"));
    if (fps <= 0) fps = 20;
    return 200000 / fps;
}

bool LiveStubCaptureView::displayOnce(rtmp::StreamAVPacket &packet) {
    LiveCaptureViewDelegate *d = delegate();
    bool got;
    packet.reset();
    if (d && d->isAudioOn()) {
        const double a = d->audioTimestamp();
        // A clock this low counts as not started, so nothing is pulled and the queued pictures
        // stay where they are.
        if (a < kMinAudioClock) return false;
        got = _stubOut->pullAt(&packet, a * 1000);
    } else {
        got = _stubOut->pull(&packet);
    }
    if (!got || !packet.data() || packet.data()->count() < 1) return false;
    std::int32_t size = 0;
    const std::uint8_t *bytes = packet.data()->data(0, &size);
    // Drawn at the size of the pair the picture came through, never past its bytes.
    return showVideoImage(bytes, std::size_t(std::max(size, 0)), _stubOut->pairWidth(), _stubOut->pairHeight(),
                          packet.pts() / 1000);
}

LiveStubCaptureView::DisplayWait LiveStubCaptureView::nextDisplayWait() const {
    const std::chrono::microseconds pause(displayPauseMicros());
    const auto period = 5 * pause;
    // Read first: a picture queued from here on ends a wait for one.
    const std::uint64_t taken = _stubOut->packetsTaken();
    double next = 0;
    if (!_stubOut->nextPullMs(next)) return {period, true, taken};
    LiveCaptureViewDelegate *d = delegate();
    if (!d || !d->isAudioOn()) return {period, true, taken};   // one that did not decode: wait for more
    const double a = d->audioTimestamp();
    if (a < kMinAudioClock) return {pause, false, taken};
    // The clock moves a sound buffer at a time, so near the picture's time it is read again
    // every pause, as often as it always was.
    const auto ahead = std::chrono::microseconds(std::int64_t((next - a * 1000) * 1000));
    if (ahead <= pause) return {pause, false, taken};
    // With 20 fps the pause is 10 ms and the period 50 ms. At a clock of 1.0 s, a picture due at
    // 1030 ms gives a sleep of 30 ms, one due at 1200 ms is capped at 50 ms, and one due at 1005
    // ms or already past took the 10 ms pause above. The cap makes the clock be read again even
    // when the next picture is far off.
    return {std::min(ahead, period), false, taken};
}

void LiveStubCaptureView::waitForNextPicture() {
    const DisplayWait w = nextDisplayWait();
    _stubOut->waitFor(w.timeout, w.arrival, w.taken);
}

void LiveStubCaptureView::displayLoop() {
    rtmp::StreamAVPacket packet(rtmp::kTypeYUV420P);
    while (!_shouldThreadStop.load()) {
        // A drawn picture is followed by another try at once, so pictures that are already due are
        // worked off without a sleep between them.
        if (!displayOnce(packet)) waitForNextPicture();
    }
    _isThreadRunning = false;
}
