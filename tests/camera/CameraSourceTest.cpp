// The camera source: choosing the source, the synthetic pattern's frames, start and stop.
#include "CameraSource.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace {

struct CameraEnv {
    explicit CameraEnv(const char *value) {
        if (const char *old = std::getenv("SV_CAMERA"))
            saved_ = old, had_ = true;
        if (value)
            setenv("SV_CAMERA", value, 1);
        else
            unsetenv("SV_CAMERA");
    }
    ~CameraEnv() {
        if (had_)
            setenv("SV_CAMERA", saved_.c_str(), 1);
        else
            unsetenv("SV_CAMERA");
    }
    std::string saved_;
    bool had_ = false;
};

TEST(CameraSource, ChoosesItsSource) {
    struct Case {
        const char *env;
        int w, h;
        int rc;
        media::CameraSource::Kind kind;
    } cases[] = {
        {"synthetic", 480, 640, media::CameraSource::Ok, media::CameraSource::Kind::Synthetic},
        {"none", 480, 640, media::CameraSource::NoCamera, media::CameraSource::Kind::None},
        {"/nonexistent/video9", 480, 640, media::CameraSource::DeviceOpenFailed, media::CameraSource::Kind::None},
        {"/dev/null", 480, 640, media::CameraSource::DeviceOpenFailed, media::CameraSource::Kind::None},
        {"synthetic", 0, 640, media::CameraSource::BadSize, media::CameraSource::Kind::None},
        {"synthetic", 480, -1, media::CameraSource::BadSize, media::CameraSource::Kind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.env) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        CameraEnv env(c.env);
        media::CameraSource source;
        EXPECT_EQ(source.open(c.w, c.h), c.rc);
        EXPECT_EQ(source.kind(), c.kind);
        if (c.rc != media::CameraSource::Ok) {
            EXPECT_EQ(source.start(), media::CameraSource::NotOpen);
            EXPECT_FALSE(source.capturing());
        }
    }
    // Without a choice a machine with no video device falls back to the pattern.
    CameraEnv unset(nullptr);
    media::CameraSource source;
    ASSERT_EQ(source.open(64, 48), media::CameraSource::Ok);
    if (source.kind() == media::CameraSource::Kind::Device) {
        EXPECT_EQ(source.devicePath().rfind("/dev/video", 0), 0u);
    }
}

TEST(CameraSource, SyntheticFramesMoveAndStopCleanly) {
    media::CameraSource source;
    ASSERT_EQ(source.openSynthetic(64, 48, 100), media::CameraSource::Ok);
    std::mutex m;
    std::vector<media::CameraFrame> frames;
    std::thread::id callbackThread;
    source.setFrameCallback([&](const media::CameraFrame &f) {
        std::lock_guard<std::mutex> lock(m);
        callbackThread = std::this_thread::get_id();
        if (frames.size() < 8)
            frames.push_back(f);
    });
    ASSERT_EQ(source.start(), media::CameraSource::Ok);
    EXPECT_EQ(source.start(), media::CameraSource::Ok);   // already running: no second thread
    ASSERT_TRUE(sv::test::waitUntil([&] { return source.framesDelivered() >= 8; }, 5));
    source.stop();
    EXPECT_FALSE(source.capturing());
    const std::uint64_t after = source.framesDelivered();

    std::unique_lock<std::mutex> lock(m);
    EXPECT_NE(callbackThread, std::this_thread::get_id());
    ASSERT_EQ(frames.size(), 8u);
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].width, 64);
        EXPECT_EQ(frames[i].height, 48);
        EXPECT_EQ(frames[i].rgb.size(), 64u * 48 * 3);
        // A busy machine may make the capture skip frames it missed: times keep to the index.
        if (i > 0) {
            EXPECT_GT(frames[i].index, frames[i - 1].index);
        }
        EXPECT_DOUBLE_EQ(frames[i].pts, double(frames[i].index) / 100.0);
        media::CameraFrame expected;
        expected.width = 64;
        expected.height = 48;
        media::CameraSource::drawPattern(expected, frames[i].index);
        EXPECT_EQ(frames[i].rgb, expected.rgb);
    }
    // The square moved. The pattern repeats itself (the square goes back and forth), so two
    // frames a busy capture skipped between may show one picture: some frame differs from the first.
    EXPECT_TRUE(std::any_of(frames.begin() + 1, frames.end(),
                            [&](const media::CameraFrame &f) { return f.rgb != frames[0].rgb; }));
    EXPECT_EQ(source.framesDelivered(), after);  // nothing after stop
    lock.unlock();

    // A second start counts afresh.
    ASSERT_EQ(source.start(), media::CameraSource::Ok);
    ASSERT_TRUE(sv::test::waitUntil([&] { return source.framesDelivered() >= 1; }, 5));
    source.close();
    EXPECT_FALSE(source.capturing());
    EXPECT_FALSE(source.isOpen());
}

TEST(CameraSource, PatternBouncesInsideTheFrame) {
    // The square must never leave the picture, however long the capture runs.
    media::CameraFrame f;
    f.width = 40;
    f.height = 30;
    for (std::uint64_t n : {0ull, 7ull, 8ull, 9ull, 1000003ull}) {
        media::CameraSource::drawPattern(f, n);
        int orange = 0;
        for (size_t i = 0; i < f.rgb.size(); i += 3)
            orange += f.rgb[i] == 255 && f.rgb[i + 1] == 128 && f.rgb[i + 2] == 0;
        EXPECT_EQ(orange, 5 * 5) << n;
    }
}

}  // namespace
