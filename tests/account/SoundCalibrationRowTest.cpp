// The settings list's microphone-delay row: a tap measures the sound device in the background
// (the screen goes on at once, a second tap while it runs starts nothing), the row shows the
// progress and then the stored figure; a device whose microphone hears nothing leaves the row
// and the stored settings "未校准". The device is a test double whose microphone hears its
// speaker, with a latency it does not report.
#include "AccountTestEnv.h"

#include "AudioSession.h"
#include "KCustomSettingsViewCell.h"
#include "Label.h"
#include "LoopSoundDevice.h"
#include "SettingsViewController.h"
#include "SoundCalibration.h"
#include "TableView.h"

#include <atomic>
#include <memory>

namespace {

class SoundCalibrationRowTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        media::AudioSession::shared().reset();
        media::AudioSession::shared().setPreferredIOBufferDuration(256 / 44100.0);
    }
    void TearDown() override {
        media::AudioSession::shared().reset();
        AccountTest::TearDown();
    }
    // Every device the session makes from now on; counts them.
    void useLoopDevice(LoopSoundDevice::Setup setup) {
        auto made = made_;
        media::AudioSession::shared().setDeviceFactory([setup, made] {
            ++*made;
            return std::unique_ptr<media::SoundDevice>(new LoopSoundDevice(setup));
        });
    }
    static QString rowText(SettingsViewController *screen) {
        auto *cell = qobject_cast<KCustomSettingsViewCell *>(
            screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::make(SettingsViewController::kSoundRow, 0)));
        return cell ? cell->nestedLabel()->text() : QString();
    }
    std::shared_ptr<std::atomic<int>> made_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(SoundCalibrationRowTest, ATapMeasuresTheDeviceInTheBackgroundAndTheRowShowsTheFigure) {
    const int hidden = 1323;   // 30 ms it does not report
    useLoopDevice({hidden, true, false, false});
    auto *screen = new SettingsViewController;
    show(screen);
    EXPECT_EQ(rowText(screen), "麦克风延迟校准（未校准）");
    EXPECT_EQ(screen->rowImages().value(SettingsViewController::kSoundRow), "setting_sound");

    screen->didSelectRowAtIndexPath(screen->tableView(), ui::IndexPath::make(SettingsViewController::kSoundRow, 0));
    EXPECT_TRUE(screen->soundCalibrating());
    EXPECT_TRUE(rowText(screen).startsWith("麦克风延迟校准（校准中")) << rowText(screen).toStdString();
    screen->calibrateSound();   // a second tap while it runs
    ASSERT_TRUE(waitFor([&] { return !screen->soundCalibrating(); }));
    savePng(QStringLiteral("settings_sound_calibrated"));
    // The run's progress reached the screen before its result (the row may have drawn it only
    // briefly: the posts can all arrive in one turn of the loop on a busy machine).
    EXPECT_GT(screen->calibrationProgress(), 0.0);
    EXPECT_EQ(made_->load(), 1) << "one run at a time";
    const double stored = media::SoundCalibration::storedRoundTrip("Loop", 256);
    EXPECT_NEAR(stored * 44100, 256 + hidden, 1);
    EXPECT_EQ(rowText(screen), QStringLiteral("麦克风延迟校准（%1 毫秒）").arg(stored * 1000, 0, 'f', 1));
    EXPECT_TRUE(toasts.contains("校准完成")) << toasts.join('|').toStdString();

    // A fresh screen reads the figure from the settings.
    nav->popViewControllerAnimated(false);
    auto *again = new SettingsViewController;
    show(again);
    EXPECT_EQ(rowText(again), rowText(screen));
}

TEST_F(SoundCalibrationRowTest, AMicrophoneThatHearsNothingLeavesTheDeviceUncalibrated) {
    // An earlier figure for the same device does not survive a run that could not measure.
    media::SoundCalibration::Result earlier;
    earlier.status = media::SoundCalibration::kCalibrated;
    earlier.device = "Loop";
    earlier.roundTrip = 0.02;
    earlier.framesPerBuffer = 256;
    media::SoundCalibration::store(earlier);
    useLoopDevice({0, false, true, false});
    auto *screen = new SettingsViewController;
    show(screen);
    EXPECT_EQ(rowText(screen), "麦克风延迟校准（20.0 毫秒）");
    screen->didSelectRowAtIndexPath(screen->tableView(), ui::IndexPath::make(SettingsViewController::kSoundRow, 0));
    ASSERT_TRUE(waitFor([&] { return !screen->soundCalibrating(); }));
    savePng(QStringLiteral("settings_sound_uncalibrated"));
    EXPECT_EQ(rowText(screen), "麦克风延迟校准（未校准）");
    EXPECT_FALSE(media::SoundCalibration::isCalibrated("Loop", 256));
    EXPECT_TRUE(toasts.contains("麦克风没有听到校准声，未校准")) << toasts.join('|').toStdString();
}

}  // namespace
