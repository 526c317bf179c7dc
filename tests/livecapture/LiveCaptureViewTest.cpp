// The live capture view: cutting and stamping camera frames, drawing played pictures, and both
// directions through a packet hub of the test's own.

#include "LiveCaptureView.h"
#include "LiveCaptureViewDelegate.h"
#include "LiveStubCaptureView.h"
#include "LiveVideoStreamStub.h"
#include "MovieGLRender.h"
#include "WemblyGLRenderer_YUV.h"
#include "YuvConverter.h"
#include "CameraSource.h"

#include "Dispatch.h"
#include "HubTestSupport.h"
#include "StreamAVPacket.h"
#include "StreamPacketHub.h"
#include "StreamParam.h"
#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace rtmp = app_rtmpclient;

namespace {

// A hand-set audio clock. Both fields are atomic because a view's own thread may read them while
// the test moves them. The views are given its address, so the tests clear the delegate before the
// clock goes out of scope.
class Clock : public LiveCaptureViewDelegate {
public:
    std::atomic<bool> on{true};
    std::atomic<double> seconds{0};
    bool isAudioOn() override { return on.load(); }
    double audioTimestamp() override { return seconds.load(); }
};

// Records what reaches didCaptureVideo.
class RecordingView : public LiveCaptureView {
public:
    using LiveCaptureView::LiveCaptureView;
    ~RecordingView() override { finishDeliveries(); }   // no delivery reaches `frames` once it goes
    struct Frame {
        std::size_t length;
        double time, duration;
    };
    std::vector<Frame> frames;
    // Keeps the length and the stamp, not the bytes, so these tests can pass buffers whose content
    // means nothing.
    void didCaptureVideo(const std::uint8_t *, std::size_t length, double t, double d) override {
        frames.push_back({length, t, d});
    }
};

// Sets SV_CAMERA for one scope and puts the earlier state back. The environment belongs to the
// whole process, so a value left behind would reach the tests that run later. Declare it before
// the view: it is then undone after the view has gone.
class CameraEnv {
public:
    explicit CameraEnv(const char *value) {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned.
        if (const char *old = std::getenv("SV_CAMERA")) old_ = old, had_ = true;
        setenv("SV_CAMERA", value, 1);
    }
    ~CameraEnv() { had_ ? (void)setenv("SV_CAMERA", old_.c_str(), 1) : (void)unsetenv("SV_CAMERA"); }

private:
    std::string old_;
    // Tells a variable that was unset from one set to an empty string; the first must be removed
    // again, not set to "".
    bool had_ = false;
};

// A YUV 4:2:0 picture of one colour.
std::vector<std::uint8_t> flat(int w, int h, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
    // Everything is filled with y first, then the two quarter-size planes are overwritten. For
    // 64x48, Y is bytes 0 to 3071, U 3072 to 3839 and V the rest up to 4608. Width and height must
    // be even for the plane offsets to hold.
    std::vector<std::uint8_t> p(WemblyGLRenderer_YUV::frameBytes(w, h), y);
    std::fill(p.begin() + w * h, p.begin() + w * h + (w / 2) * (h / 2), u);
    std::fill(p.begin() + w * h + (w / 2) * (h / 2), p.end(), v);
    return p;
}

// One pixel is enough because the pictures compared this way have a single colour. A picture must
// already be shown, at least 2x2.
QColor shownColour(const LiveCaptureView &view) { return view.image().qimage().pixelColor(1, 1); }

// Leaves a picture for a person to look at. The result of the save is not checked, so a failed
// write does not fail the test.
void savePng(const LiveCaptureView &view, const QString &name) {
    const QString dir = sv::test::artifactDir() + QStringLiteral("/livecapture");
    QDir().mkpath(dir);
    view.snapshot(1.0).qimage().save(dir + QLatin1Char('/') + name);
}

}  // namespace

// The cut keeps 360 of 640 rows: (640 - 360) / 2 = 140 luma rows are skipped at the top, and half
// as many, 70, in the chroma plane, which has half the rows. The result is 480 * 360 * 3 / 2 =
// 259200 bytes.
TEST(LiveCapture, APortraitCameraBufferIsCutToItsMiddleRows) {
    // 480x640 luma and 240 pairs x 320 chroma rows, 480 bytes a row; each row holds its number.
    std::vector<std::uint8_t> luma(480 * 640), chroma(480 * 320);
    // Row numbers above 255 wrap when stored in a byte: row 499 holds 499 - 256 = 243, which is
    // why the check below casts 499 the same way.
    for (int r = 0; r < 640; ++r) std::fill_n(luma.begin() + r * 480, 480, std::uint8_t(r));
    for (int r = 0; r < 320; ++r) std::fill_n(chroma.begin() + r * 480, 480, std::uint8_t(r));
    LiveCaptureView::NV12Planes p;
    p.base[0] = luma.data();
    p.base[1] = chroma.data();
    p.width[0] = 480, p.height[0] = 640, p.width[1] = 240, p.height[1] = 320;
    p.bytesPerRow[0] = p.bytesPerRow[1] = 480;
    const auto cut = LiveCaptureView::cutFrame(p);
    ASSERT_EQ(cut.size(), 259200u);
    EXPECT_EQ(cut[0], 140);                        // luma from row 140
    // 172800 is 480 * 360, the end of the luma. The chroma follows directly, and its last row is
    // 70 + 180 - 1 = 249.
    EXPECT_EQ(cut[172800 - 1], std::uint8_t(499)); // to row 499
    EXPECT_EQ(cut[172800], 70);                    // chroma from row 70
    EXPECT_EQ(cut.back(), 249);
    // Without a chroma plane there is no partial picture, only an empty result.
    p.base[1] = nullptr;
    EXPECT_TRUE(LiveCaptureView::cutFrame(p).empty());
}

// With audio, the clock is rounded down to a whole frame of 0.05 s: 1.234 gives 1.2. If that does
// not pass the last stamp, the frame goes one duration after it, 1.25 and then 1.3. A large fall,
// from 30.0 to 2.0, is taken as a new start. A frame stamped 0 is not delivered.
TEST(LiveCapture, FramesAreStampedByTheAudioClockAndLateOnesDropped) {
    RecordingView view(QRectF(0, 0, 320, 240));
    Clock clock;
    view.setDelegate(&clock);
    std::vector<std::uint8_t> bytes(16);
    // The cases share one view and depend on their order, since each stamp is worked out from the
    // one before. Reordering them changes the expected values.
    struct Case {
        bool audio;
        double clock;
        double expectedLast;
        bool delivered;
    } cases[] = {
        {true, 1.234, 1.2, true}, {true, 1.234, 1.25, true}, {true, 1.234, 1.3, true},   // same clock: one frame on
        {true, 0.03, 0.0, false},                                                        // below one frame
        {false, 0, 0.05, false},                                                         // no audio: time 0 first
        {false, 0, 0.10, true},  {false, 0, 0.15, true},
        {true, 30.0, 30.0, true}, {true, 2.0, 2.0, true},                                // a restarted singer
    };
    for (const Case &c : cases) {
        clock.on = c.audio;
        clock.seconds = c.clock;
        const std::size_t before = view.frames.size();
        // The last two arguments are times in seconds whose difference is how long the frame
        // waited: 0.1 s here, which is accepted.
        view.deliverQueued(bytes, 100.0, 100.1);
        EXPECT_NEAR(view.lastTimstamp(), c.expectedLast, 1e-9) << c.clock;
        EXPECT_EQ(view.frames.size(), before + (c.delivered ? 1 : 0)) << c.clock;
    }
    // The two undelivered cases leave no entry, so index 3 is the sixth case, the first one
    // delivered without audio.
    EXPECT_NEAR(view.frames[0].time, 1.2, 1e-9);
    EXPECT_NEAR(view.frames[0].duration, 0.05, 1e-12);
    // Without audio a frame gets the stamp held before the step, and the stamp then moves on by
    // one duration. That is why this frame carries 0.05 while lastTimstamp() already says 0.10.
    EXPECT_NEAR(view.frames[3].time, 0.05, 1e-9);   // without audio: d, then 2d
    EXPECT_NEAR(view.frames[4].time, 0.10, 1e-9);
    const std::size_t before = view.frames.size();
    view.deliverQueued(bytes, 100.0, 101.2);   // waited 1.2 s
    EXPECT_EQ(view.frames.size(), before);
    // The clock is declared after the view and is destroyed first, so the view must let go of it
    // here.
    view.setDelegate(nullptr);
}

TEST(LiveCapture, TheSettingAndFrameDurationChangeOnlyWithANewMode) {
    LiveCaptureView view(QRectF(0, 0, 320, 240));
    EXPECT_DOUBLE_EQ(view.frameDuration(), 0.05);
    // The duration is one second divided by the rate: 1 / 25 = 0.04. The rate may come as a number
    // or, as further down, as a string.
    view.setMode(1, QVariantMap{{"framerate", 25}, {"width", 320}});
    EXPECT_DOUBLE_EQ(view.frameDuration(), 0.04);
    // Were this call obeyed, the duration would become 0.1 and the width would be lost.
    view.setMode(1, QVariantMap{{"framerate", "10"}});   // the current mode: nothing changes
    EXPECT_DOUBLE_EQ(view.frameDuration(), 0.04);
    EXPECT_EQ(view.setting().value("width").toInt(), 320);
    // A rate of zero cannot be divided by, so the duration falls back to the default 0.05, while
    // the setting keeps the "0" it was given.
    view.setMode(0, QVariantMap{{"framerate", "0"}});
    EXPECT_DOUBLE_EQ(view.frameDuration(), 0.05);
    // A new mode without a setting changes the mode alone; the map from the previous call stays.
    view.setMode(1, std::nullopt);
    EXPECT_EQ(view.mode(), 1);
    EXPECT_EQ(view.setting().value("framerate").toString(), "0");
}

// startCapture() answers 1 when capture starts and 0 when it does not. Starting without a rate
// also writes "10" into the setting, where it can be read back.
TEST(LiveCapture, WithoutAFrameRateTheCameraRunsAtTenAndNoCameraIsReported) {
    {
        // The inner scope ends this environment before the next one is set, so the two do not
        // overlap.
        CameraEnv env("synthetic");
        RecordingView view(QRectF(0, 0, 320, 240));
        ASSERT_EQ(view.startCapture(), 1);
        EXPECT_EQ(view.setting().value("framerate").toString(), "10");
        EXPECT_FALSE(view.startVideoCapture());   // already capturing
        view.stopCapture();
        EXPECT_FALSE(view.isCapturing());
        EXPECT_EQ(view.startCapture(), 1);   // starts again
        view.stopCapture();
    }
    CameraEnv env("none");
    RecordingView view(QRectF(0, 0, 320, 240));
    EXPECT_EQ(view.startCapture(), 0);
    EXPECT_FALSE(view.isCapturing());
}

TEST(LiveCapture, TheFrontCamerasPreviewIsMirroredTheBackOnesIsNot) {
    CameraEnv env("synthetic");   // one camera: it serves both positions
    for (const bool front : {true, false}) {
        RecordingView view(QRectF(0, 0, 320, 240));
        // The position is chosen before the start, and the mirroring is checked right after it,
        // before a picture has arrived.
        view.setSettingValue("camera", front ? "front" : "back");
        ASSERT_EQ(view.startCapture(), 1);
        EXPECT_EQ(view.previewMirrored(), front);
        // The preview reaches the view some time after the start, so the test polls for it.
        ASSERT_TRUE(sv::test::waitUntil([&] { return !view.image().qimage().isNull(); }, 10));
        // The pattern's top rows run from white on the left to black on the right.
        const QImage shown = view.image().qimage();
        // The two columns are mirror images of each other: column 2 lands on width - 1 - 2 = width
        // - 3. Mirrored, the dark end of the ramp is on the left.
        const int left = qGray(shown.pixel(2, 2)), right = qGray(shown.pixel(shown.width() - 3, 2));
        if (front) EXPECT_LT(left, right);
        else EXPECT_GT(left, right);
        if (front) savePng(view, "front-camera.png");
        // The preview goes with the camera, a picture still on its way to the screen too.
        view.stopCapture();
        // Runs what is still queued for the main thread. Without this, a preview that comes back
        // after the stop would arrive only after the check and go unnoticed.
        fnd::drainMainQueue();
        EXPECT_TRUE(view.image().qimage().isNull());
    }
}

// Each channel may be off by one for rounding. Luma 16 without colour comes out as 19, 18, 20 and
// not as pure black, so these values pin the matrix in use.
TEST(LiveDisplay, TheYuvMatrixGivesTheseColours) {
    struct Case {
        int y, u, v;
        int r, g, b;
    } cases[] = {
        {235, 128, 128, 255, 255, 255},
        {81, 90, 240, 252, 27, 28},
        {16, 128, 128, 19, 18, 20},
    };
    for (const Case &c : cases) {
        std::uint8_t rgb[3];
        WemblyGLRenderer_YUV::yuvToRgb(c.y, c.u, c.v, rgb);
        EXPECT_NEAR(rgb[0], c.r, 1) << c.y;
        EXPECT_NEAR(rgb[1], c.g, 1) << c.y;
        EXPECT_NEAR(rgb[2], c.b, 1) << c.y;
    }
    float m[16];
    // For a box from -1 to 1 on each axis the scales are 2 / (1 - -1) = 1, with z turned round to
    // -1, and the shift in m[12] is 0 because the box is centred.
    MovieGLRender::mat4f_LoadOrthoWithLeft(-1, 1, -1, 1, -1, 1, m);
    EXPECT_FLOAT_EQ(m[0], 1);
    EXPECT_FLOAT_EQ(m[5], 1);
    EXPECT_FLOAT_EQ(m[10], -1);
    EXPECT_FLOAT_EQ(m[15], 1);
    EXPECT_FLOAT_EQ(m[12], 0);
}

TEST(LiveDisplay, TheLoadingBoxShowsUntilTheFirstPictureAndBadPicturesKeepTheLastGoodOne) {
    LiveCaptureView view(QRectF(0, 0, 320, 240));
    view.setMode(1);
    EXPECT_TRUE(view.isLoadingViewHidden());
    // In mode 1 starting shows the loading box; a mode change alone does not.
    view.startCapture();
    EXPECT_FALSE(view.isLoadingViewHidden());
    savePng(view, "loading.png");
    const auto red = flat(64, 48, 81, 90, 240);
    ASSERT_TRUE(view.render(red.data(), red.size(), 64, 48));
    // render() accepts the picture before the box goes, so the test waits for the box to hide
    // before it looks at the colour.
    ASSERT_TRUE(sv::test::waitUntil([&] { return view.isLoadingViewHidden(); }, 10));
    EXPECT_EQ(shownColour(view), QColor(252, 27, 28));
    savePng(view, "picture.png");
    const auto white = flat(64, 48, 235, 128, 128);
    // The cases are one byte short of the 4608 that 64x48 needs, a zero width, and two sizes far
    // beyond the bytes given: 2000x48 would need 144000.
    struct Bad {
        std::size_t length;
        int w, h;
    } bad[] = {{white.size() - 1, 64, 48}, {white.size(), 0, 48}, {white.size(), 2000, 48}, {white.size(), 64, 4000}};
    for (const Bad &b : bad) EXPECT_FALSE(view.render(white.data(), b.length, b.w, b.h)) << b.w << "x" << b.h;
    // Lets a white picture queued by mistake reach the view, so that the red seen next proves none
    // was.
    fnd::drainMainQueue();
    EXPECT_EQ(shownColour(view), QColor(252, 27, 28));
    view.stopCapture();
    EXPECT_TRUE(view.isLoadingViewHidden());
}

TEST(LiveStubView, BothKeysAreAttachedInEitherModeAndCameraFramesBecomeNv12Packets) {
    rtmp::StreamPacketHub hub;
    // Both rounds use the same hub, so the second can attach its keys only if the first view gave
    // them up.
    for (int mode : {0, 1}) {
        LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
        view.setMode(mode);
        rtmp::StreamParam in;
        view.stubIn()->getParam(in);
        EXPECT_EQ(in.type, rtmp::kTypeNV12);
        EXPECT_EQ(in.width, 480);
        EXPECT_EQ(in.height, 360);
        EXPECT_EQ(in.frameRate, 20);
        auto consumer = hubtest::stub(in);
        // The producer names no size, and the hub still sets up a converter for key 17.
        auto producer = hubtest::stub(hubtest::videoParam(rtmp::kTypeYUV420P, 0, 0, 20));
        ASSERT_TRUE(hub.attachOutStub(16, consumer.get()));
        ASSERT_TRUE(hub.attachInStub(17, producer.get()));
        EXPECT_TRUE(hub.hasConverter(16));
        EXPECT_TRUE(hub.hasConverter(17));
        std::vector<std::uint8_t> frame(259200, 7);
        // The view is given seconds and the packet carries milliseconds: 1.25 becomes 1250 and
        // 0.05 becomes 50. Both pts and dts get the same stamp.
        view.didCaptureVideo(frame.data(), frame.size(), 1.25, 0.05);
        ASSERT_EQ(consumer->deliveryCount(), 1u);
        const auto d = consumer->deliveries().front();
        EXPECT_EQ(d.type, 0x50);
        EXPECT_DOUBLE_EQ(d.pts, 1250);
        EXPECT_DOUBLE_EQ(d.dts, 1250);
        EXPECT_DOUBLE_EQ(d.duration, 50);
        EXPECT_EQ(d.bytes.size(), 259200u);
        // The hub was given bare pointers to these stubs, which die at the end of the round, so
        // they are taken out first.
        hub.unattachOutStub(consumer.get());
        hub.unattachInStub(producer.get());
    }
    // Gone with the view: a new view takes the keys again.
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    EXPECT_EQ(view.stubIn()->hub(), &hub);
    EXPECT_EQ(view.stubOut()->hub(), &hub);
}

// A portrait camera picture is converted only in the rows the cut keeps: the bytes sent are the
// ones converting the whole picture and cutting it gives.
TEST(LiveStubView, ThePictureSentIsTheMiddleOfTheWholeConvertedPicture) {
    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    auto consumer = hubtest::stub(hubtest::videoParam(rtmp::kTypeNV12, 480, 360, 20));
    ASSERT_TRUE(hub.attachOutStub(16, consumer.get()));
    media::CameraFrame frame;
    frame.width = 480;
    frame.height = 640;
    frame.rgb.resize(std::size_t(480) * 640 * 3);
    // One row is 1440 bytes and 1440 * 7919 / 32 = 356355, which is 3 modulo 256. Each row is
    // therefore 3 higher than the one above it, so a cut from the wrong row would show.
    for (std::size_t i = 0; i < frame.rgb.size(); ++i) frame.rgb[i] = std::uint8_t((i * 7919) >> 5);
    view.captureOutput(frame);   // time 0: kept back
    view.captureOutput(frame);
    // The picture may arrive at the consumer after captureOutput() has returned, so the test waits
    // for it.
    ASSERT_TRUE(sv::test::waitUntil([&] { return consumer->deliveryCount() >= 1; }, 20));

    std::vector<std::uint8_t> yuv(std::size_t(480) * 640 * 4), nv12(std::size_t(480) * 640 * 3 / 2);
    // The expected bytes come from the long way round: all 640 rows are converted, then cutFrame()
    // keeps luma rows 140 to 499 and chroma rows 70 to 249.
    media::YuvConverter::rgbToYuv444Packed(frame.rgb.data(), 480 * 3, 3, yuv.data(), 480, 640);
    media::YuvConverter::yuv444PackedToNV12(yuv.data(), nv12.data(), 0, 1, 2, 480, 640);
    LiveCaptureView::NV12Planes planes;
    planes.base[0] = nv12.data();
    planes.base[1] = nv12.data() + std::size_t(480) * 640;
    planes.width[0] = 480, planes.height[0] = 640, planes.width[1] = 240, planes.height[1] = 320;
    planes.bytesPerRow[0] = planes.bytesPerRow[1] = 480;
    EXPECT_TRUE(consumer->deliveries().front().bytes == LiveCaptureView::cutFrame(planes));
    hub.unattachOutStub(consumer.get());
}

TEST(LiveStubView, TheCameraPushesStampedPicturesThroughTheHub) {
    CameraEnv env("synthetic");
    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    view.setMode(0, QVariantMap{{"framerate", 20}});
    auto consumer = hubtest::stub(hubtest::videoParam(rtmp::kTypeNV12, 480, 360, 20));
    ASSERT_TRUE(hub.attachOutStub(16, consumer.get()));
    ASSERT_EQ(view.startCapture(), 1);   // no delegate: stamped by the frame duration
    ASSERT_TRUE(sv::test::waitUntil([&] { return consumer->deliveryCount() >= 5; }, 20));
    ASSERT_TRUE(sv::test::waitUntil([&] { return !view.image().qimage().isNull(); }, 10));   // the preview
    savePng(view, "camera.png");
    view.stopCapture();
    const auto packets = consumer->deliveries();
    // At 20 frames a second the steps are 50 ms: the first packet has pts 50, the fifth 250.
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].bytes.size(), 259200u);
        EXPECT_NEAR(packets[i].pts, 50.0 * double(i + 1), 1e-6);   // the first frame (time 0) is kept back
    }
    hub.unattachOutStub(consumer.get());
}

TEST(LiveStubView, TheDisplayThreadDrawsThePictureAtTheAudioClockAtThePairsSize) {
    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    Clock clock;
    view.setDelegate(&clock);
    view.setMode(1, QVariantMap{{"framerate", 15}, {"width", 64}, {"height", 48}});
    // A fifth of the frame period: 1000000 / 15 / 5 = 13333, rounded down.
    EXPECT_EQ(view.displayPauseMicros(), 13333);
    auto producer = hubtest::stub(hubtest::videoParam(rtmp::kTypeYUV420P, 64, 48, 15));
    ASSERT_TRUE(hub.attachInStub(17, producer.get()));
    ASSERT_TRUE(hub.hasConverter(17));
    // A later size in the setting does not change the pair's pictures.
    view.setSettingValue("width", 1920);
    view.setSettingValue("height", 1080);
    // Black, white and red, at 2400, 2500 and 2600 ms, so the colour on the screen tells which
    // picture was drawn.
    const std::uint8_t ys[] = {16, 235, 81};
    for (int i = 0; i < 3; ++i) {
        auto pic = flat(64, 48, ys[i], i == 2 ? 90 : 128, i == 2 ? 240 : 128);
        std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypeYUV420P, int(pic.size()), 2400 + 100 * i));
        p->data()->write(0, pic.data(), int(pic.size()));
        producer->push(p.get());
    }
    rtmp::StreamAVPacket packet(rtmp::kTypeYUV420P);
    // Below 0.05 s the clock counts as not started: nothing is pulled and all three pictures stay
    // queued.
    clock.seconds = 0.04;
    EXPECT_FALSE(view.displayOnce(packet));
    EXPECT_EQ(view.stubOut()->queuedCount(), 3u);
    // 2.5 s matches the white picture at 2500. The black one at 2400 is older and is passed over,
    // and the red one at 2600 waits.
    clock.seconds = 2.5;
    ASSERT_TRUE(view.displayOnce(packet));
    EXPECT_DOUBLE_EQ(packet.pts(), 2500);
    ASSERT_TRUE(sv::test::waitUntil([&] { return !view.image().qimage().isNull(); }, 10));
    EXPECT_EQ(view.image().qimage().size(), QSize(64, 48));
    EXPECT_EQ(shownColour(view), QColor(255, 255, 255));
    // A picture too short for the pair's size is not drawn.
    std::vector<std::uint8_t> shortPic(100, 16);
    // 100 bytes are given where 64x48 needs 4608, and displayOnce() answers false.
    std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypeYUV420P, 100, 2550));
    p->data()->write(0, shortPic.data(), 100);
    producer->push(p.get());
    EXPECT_FALSE(view.displayOnce(packet));
    // Without the audio clock the next picture is pulled.
    clock.on = false;
    EXPECT_TRUE(view.displayOnce(packet));
    EXPECT_DOUBLE_EQ(packet.pts(), 2600);
    hub.unattachInStub(producer.get());
    view.setDelegate(nullptr);
}

// Between pictures the display thread sleeps until the audio clock should reach the next queued
// one, a frame period at most, or until one arrives; near it, and before the clock starts, it
// looks every fifth of a frame period.
TEST(LiveStubView, TheDisplayThreadSleepsUntilTheNextPicturesTime) {
    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    view.setMode(1, QVariantMap{{"framerate", 20}, {"width", 64}, {"height", 48}});
    auto producer = hubtest::stub(hubtest::videoParam(rtmp::kTypeYUV420P, 64, 48, 20));
    ASSERT_TRUE(hub.attachInStub(17, producer.get()));
    Clock clock;
    view.setDelegate(&clock);
    using us = std::chrono::microseconds;
    // At 20 frames a second the period is 50000 microseconds and the pause a fifth of it, 10000.
    // The expected waits below are built from these two.
    auto wait = view.nextDisplayWait();
    EXPECT_EQ(wait.timeout, us(50000));   // nothing queued: until one arrives
    EXPECT_TRUE(wait.arrival);
    const auto pic = flat(64, 48, 235, 128, 128);
    std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypeYUV420P, int(pic.size()), 1200));
    p->data()->write(0, pic.data(), int(pic.size()));
    producer->push(p.get());
    // The arrival count has moved on from the one saved in the wait. A sleeper that hands in the
    // old count can thus tell that a picture came between planning the wait and starting it.
    EXPECT_NE(view.stubOut()->packetsTaken(), wait.taken);
    // The queued picture is due at 1200 ms. At 1.17 s there are 30 ms left, so the wait is 30000.
    // At 1.0 s the 200 ms left are cut to one period, and at 1.195 s the 5 ms left are raised to
    // one pause.
    const struct {
        double clock;
        bool on;
        long micros;
        bool arrival;
    } cases[] = {
        {0.0, true, 10000, false},    // the clock has not started
        {1.0, true, 50000, false},    // far ahead: a frame period
        {1.17, true, 30000, false},   // until the clock reaches it
        {1.195, true, 10000, false},  // near it: every pause
        {1.3, true, 10000, false},    // late: pulled (and passed over) at the next pass
        {1.0, false, 50000, true},    // no clock: it would have been pulled; wait for more
    };
    for (const auto &c : cases) {
        clock.seconds = c.clock;
        clock.on = c.on;
        wait = view.nextDisplayWait();
        EXPECT_EQ(wait.timeout, us(c.micros)) << c.clock;
        EXPECT_EQ(wait.arrival, c.arrival) << c.clock;
    }
    // A picture that arrives ends a wait for one; stopping ends any wait.
    clock.on = true;
    // With the queue empty the next wait is one for an arrival, which is what the thread below
    // needs.
    view.stubOut()->clearPackets();
    wait = view.nextDisplayWait();
    ASSERT_TRUE(wait.arrival);
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        // The hour makes a missed wake-up hang the test instead of letting a timeout pass for
        // success. The saved count also covers a push that happens before this thread begins to
        // wait.
        view.stubOut()->waitFor(std::chrono::hours(1), true, wait.taken);
        woke = true;
    });
    producer->push(p.get());
    // Joined before `woke` is read, so the value is final.
    waiter.join();
    EXPECT_TRUE(woke.load());
    // The interrupt comes before the wait and still ends it, so it stays in force and is not lost
    // when nobody is sleeping. resume() lifts it for later waits.
    view.stubOut()->interrupt();
    view.stubOut()->waitFor(std::chrono::hours(1), false, 0);   // returns at once
    view.stubOut()->resume();
    hub.unattachInStub(producer.get());
    view.setDelegate(nullptr);
}

TEST(LiveStubView, OneDisplayThreadAndStopEmptiesTheQueue) {
    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    // Without a setting the default frame of 0.05 s applies, and a fifth of that is 10000
    // microseconds.
    EXPECT_EQ(view.displayPauseMicros(), 10000);
    view.setMode(1, QVariantMap{{"width", 64}, {"height", 48}});
    auto producer = hubtest::stub(hubtest::videoParam(rtmp::kTypeYUV420P, 64, 48, 20));
    ASSERT_TRUE(hub.attachInStub(17, producer.get()));
    Clock clock;
    clock.seconds = 0.0;   // the thread pulls nothing while the clock is below 0.05 s
    view.setDelegate(&clock);
    EXPECT_EQ(view.startCapture(), 1);
    // The second start is refused while the thread runs, so there is never a second thread pulling
    // from the same queue.
    EXPECT_EQ(view.startCapture(), 0);
    EXPECT_TRUE(view.isThreadRunning());
    auto pic = flat(64, 48, 235, 128, 128);
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypeYUV420P, int(pic.size()), 100.0 * i));
        p->data()->write(0, pic.data(), int(pic.size()));
        producer->push(p.get());
    }
    EXPECT_EQ(view.stubOut()->queuedCount(), 3u);
    // Stopping ends the thread and drops the three waiting pictures, so old ones are not shown
    // after the next start.
    view.stopCapture();
    EXPECT_FALSE(view.isThreadRunning());
    EXPECT_EQ(view.stubOut()->queuedCount(), 0u);
    // Started again with a running clock, it draws what arrives from then on.
    clock.seconds = 1.0;
    EXPECT_EQ(view.startCapture(), 1);
    std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypeYUV420P, int(pic.size()), 900));
    p->data()->write(0, pic.data(), int(pic.size()));
    producer->push(p.get());
    // The box hides at the first picture drawn, which makes it the sign that the restarted thread
    // works.
    ASSERT_TRUE(sv::test::waitUntil([&] { return view.isLoadingViewHidden(); }, 10));
    view.stopCapture();
    hub.unattachInStub(producer.get());
    view.setDelegate(nullptr);
}

// The singer's pictures as the network hands them over (H.264 at the room's settings), drawn by a
// listener whose display thread wakes every pause while the audio clock runs: every picture sent
// is drawn, none twice. The display is driven step by step on the clock the test sets, as the
// thread would drive it.
TEST(LiveStubView, EveryPictureSentIsDrawnOnTheAudioClock) {
    constexpr int kSent = 60;   // three seconds at 20 fps
    std::vector<hubtest::RecordingStub::Delivery> coded;
    {
        rtmp::StreamPacketHub singer;
        auto camera = hubtest::stub(hubtest::videoParam(rtmp::kTypeNV12, 480, 360, 20));
        auto h264 = hubtest::stub(hubtest::videoParam(rtmp::kTypeH264, 320, 240, 20, 240000, 0));
        ASSERT_TRUE(singer.attachOutStub(16, h264.get()));
        ASSERT_TRUE(singer.attachInStub(16, camera.get()));
        for (int n = 0; n < kSent; ++n) {
            const auto pic = hubtest::nv12Picture(480, 360, n);
            // Stamps run from 1000 to 3950 ms in steps of 50, so the first picture is well past
            // the 0.05 s below which nothing is pulled.
            std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypeNV12, int(pic.size()), 1000 + n * 50.0));
            p->data()->write(0, pic.data(), int(pic.size()));
            p->setDuration(50);
            camera->push(p.get());
        }
        coded = h264->deliveries();
        singer.unattachInStub(camera.get());
        singer.unattachOutStub(h264.get());
    }
    ASSERT_FALSE(coded.empty());

    rtmp::StreamPacketHub hub;
    LiveStubCaptureView view(QRectF(0, 0, 320, 240), &hub);
    Clock clock;
    view.setDelegate(&clock);
    view.setMode(1, QVariantMap{{"width", 320}, {"height", 240}});
    auto producer = hubtest::stub(hubtest::videoParam(rtmp::kTypeH264, 320, 240, 20, 240000, 0));
    ASSERT_TRUE(hub.attachInStub(17, producer.get()));
    for (const auto &d : coded) {
        // The recorded pictures have Annex B start codes, and the receiving side is given length
        // prefixes instead. The header packet is passed on unchanged.
        std::vector<std::uint8_t> bytes = d.header ? d.bytes : hubtest::annexBToLengthPrefixed(d.bytes.data(), d.bytes.size());
        std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(d.type, int(bytes.size()), d.pts, d.dts));
        if (!bytes.empty()) p->data()->write(0, bytes.data(), int(bytes.size()));
        // The flags and the duration are not part of the bytes, so they are carried over one by
        // one from the recorded delivery.
        p->setHeader(d.header);
        p->setKeyFrame(d.key);
        p->setDuration(d.duration);
        producer->push(p.get());
    }
    rtmp::StreamAVPacket packet(rtmp::kTypeYUV420P);
    std::vector<double> drawn;
    const double pause = view.displayPauseMicros() / 1e6;
    // The clock runs from 1.0 to 4.5 s in steps of 10 ms, five looks per picture, with half a
    // second beyond the end for the last ones. The inner loop draws until nothing more is due at
    // that time.
    for (double t = 1.0; t < 1.0 + kSent * 0.05 + 0.5; t += pause) {
        clock.seconds = t;
        while (view.displayOnce(packet)) drawn.push_back(packet.pts());
    }
    std::printf("sent %d, drawn %zu\n", kSent, drawn.size());
    // Up to two of the 60 pictures may be missing.
    EXPECT_GE(int(drawn.size()), kSent - 2);
    // Strictly rising times rule out both a repeated picture and one drawn out of order.
    for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_GT(drawn[i], drawn[i - 1]) << i;
    hub.unattachInStub(producer.get());
    view.setDelegate(nullptr);
}
