// One recording, headless, end to end: an accompaniment downloaded from the local server, the
// screen's count-down, five seconds sung by espeak-ng's voice into the file-backed sound device,
// finish, preview, save; the saved work decodes, holds the voice on the beat and the
// accompaniment, and its block upload reaches the server's upload bank byte for byte. And a take
// started again through ↻ and 确定: the clock and the lyric go back to the start and the saved
// work holds only the new take. The sound device plays on the test's clock, with the screen's
// timers: a take is as long as the test sings it, however busy the machine.

#include "RecordTestEnv.h"

#include "AlertView.h"
#include "AudioSession.h"
#include "Button.h"
#include "Crypto.h"
#include "Dispatch.h"
#include "DareVizozu.h"
#include "Files.h"
#include "ModelFactory.h"
#include "NavigationController.h"
#include "PlayerProtocol.h"
#include "PlayerTestSupport.h"
#include "RecordRoomNib.h"
#include "RecordRoomViewControllerV5.h"
#include "RunProgram.h"
#include "Screenshot.h"
#include "Label.h"
#include "LyricScrollView.h"
#include "Session.h"
#include "Song.h"
#include "SoundClock.h"
#include "SongContext.h"
#include "SongQueue.h"
#include "TestSupport.h"
#include "UiTestSupport.h"
#include "UploadBank.h"
#include "WavFile.h"


#include <atomic>
#include <cmath>

using namespace recordtest;
using namespace playertest;
using Screen = RecordRoomViewControllerV5;

namespace {

class RecordRoadTest : public RecordScreenTest {
protected:
    // The singer, espeak-ng's voice made 44100 Hz stereo, at the microphone of every device the
    // session starts; each start writes its own speaker file ("speaker0.wav" is the first's).
    void singWithTheSpokenVoice(const QString &dir) {
        ASSERT_TRUE(writeSpokenVoice44((dir + "/voice.wav").toStdString())) << "espeak-ng and ffmpeg are needed (scripts/setup)";
        const std::string mic = (dir + "/voice.wav").toStdString(), speakerStem = (dir + "/speaker").toStdString();
        auto opened = std::make_shared<std::atomic<int>>(0);
        media::AudioSession::shared().setDeviceFactory([clock = clock_, mic, speakerStem, opened] {
            return clock->device(mic, speakerStem + std::to_string(opened->fetch_add(1)) + ".wav");
        });
    }
    // Lets `seconds` pass for the sound device and the screen alike, a tenth of a second at a
    // time, each played whole before the next.
    void play(double seconds) {
        for (int tenths = int(std::lround(seconds * 10)); tenths > 0; --tenths) {
            ASSERT_TRUE(clock_->advance(0.1));
            step(0.1);
        }
    }

    std::shared_ptr<sv::test::SoundClock> clock_ = std::make_shared<sv::test::SoundClock>();
};

}  // namespace

TEST_F(RecordRoadTest, RoadRecordPreviewSaveAndUploadAWorkSungByTheSpokenVoice) {
    const QString dir = sv::test::tempDir();
    singWithTheSpokenVoice(dir);
    // The accompaniment on the local server, downloaded as the app downloads it.
    ASSERT_EQ(sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                              "aevalsrc=0.3*sin(2*PI*110*t)+0.2*sin(2*PI*165*t):s=44100:d=12", "-ac",
                                              "2", dir + "/acc.mp3"}),
              0);
    const QByteArray accBytes = fnd::files::readAll(dir + "/acc.mp3");
    server->setRaw(QStringLiteral("/files/acc.mp3"), 200, accBytes, "audio/mpeg");
    loginAs(QStringLiteral("42"));
    song = ModelFactory::make<Song>();
    song->setUid(QStringLiteral("123"));
    song->setName(QStringLiteral("海阔天空"));
    song->setPath(server->baseUrl() + QStringLiteral("/files/acc.mp3"));
    song->setSize(accBytes.size());
    song->allocContext(Session::sharedSession());
    song->download(Session::sharedSession());
    ASSERT_TRUE(sv::test::waitUntil([&] { return song->isDownloaded(); }, 30));

    const std::string speaker = (dir + "/speaker0.wav").toStdString();   // the take's
    open(false, false, true);
    DareVizozu *engine = screen->m_dareVizozu();
    ASSERT_NE(engine, nullptr);
    RecordRoomNib &n = *screen->nib();

    // Count-down, then singing for five seconds of the song.
    step(3.0);
    ASSERT_TRUE(sv::test::waitUntil([&] { return engine->playerDelegate()->status() == PlayerProtocol::kRecording; }, 30));
    ASSERT_TRUE(clock_->waitForStarts(1));
    play(5.0);
    EXPECT_NEAR(engine->playerDelegate()->currentTime(), 5.0, 0.1);
    ui::Screenshot::save(screen->view(), artifact("road_recording.png"));
    screen->onButtonClick(n.finishButton);
    ASSERT_TRUE(sv::test::waitUntil([&] { return screen->m_status() == Screen::kPreview; }, 30));
    ASSERT_TRUE(sv::test::waitUntil([&] { return engine->playerDelegate()->status() == PlayerProtocol::kPlaying; }, 30));
    step(0.1);
    ui::Screenshot::save(screen->view(), artifact("road_preview.png"));
    EXPECT_EQ(engine->playerDelegate()->mixWriteError(), 0);

    screen->onButtonClick(n.saveButton);
    EXPECT_TRUE(actionRan);
    ASSERT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    const std::shared_ptr<Song> work = SongQueue::shared().uploadQueue().front();
    const QString file = work->filePath();
    EXPECT_EQ(file, Session::sharedSession()->getPath(4, work->hash() + ".mp4"));
    const playertest::MediaInfo info = playertest::probe(file.toStdString());
    EXPECT_EQ(info.codec, "aac");
    EXPECT_NEAR(info.duration, 5.0, 0.2);   // the take as sung
    EXPECT_TRUE(work->timeInfo().endsWith("/00:12")) << work->timeInfo().toStdString();

    // The take holds the accompaniment and the voice on the beat: the voice sung while a part of
    // the accompaniment was heard lies with that part, within the engine's fixed pipeline delay
    // (measured at 2405 frames for a WAV and 3207 for an MP3 accompaniment on this device).
    const auto mix = channel0(playertest::decode(file.toStdString()));
    const auto acc = channel0(playertest::decode((dir + "/acc.mp3").toStdString()));
    const auto voice = channel0(playertest::readWav((dir + "/voice.wav").toStdString()));
    ASSERT_GT(mix.size(), std::size_t(4 * 44100));
    const std::size_t from = 44100, to = 4 * 44100;
    const int buffer = int(media::AudioSession::shared().framesPerBuffer());
    const int lagV = bestLag(mix, voice, from, to, 4096);
    const int lagA = bestLag(mix, acc, from, to, 4096);
    const Fit m = fit(mix, acc, lagA, voice, lagV, from, to);
    // What the singer heard while singing: the speaker's accompaniment against device time.
    const auto heard = channel0(playertest::readWav(speaker));
    ASSERT_GT(heard.size(), to);
    const int lagS = bestLag(heard, acc, from, to, 8192);
    std::printf("saved work: voice lag %d, accompaniment lag %d, heard lag %d (device buffer %d), gains %.3f / %.3f, "
                "residual %.4f\n",
                lagV, lagA, lagS, buffer, m.ka, m.kv, m.residual);
    EXPECT_NEAR(lagA, lagV + lagS, 4096) << "the voice is off the beat";
    EXPECT_GT(m.kv, 0.5);
    EXPECT_GT(m.ka, 0.5);
    EXPECT_LT(m.residual, 0.1);

    // The block upload reaches the server intact.
    sv::dev::UploadBank bank(dir + "/bank");
    bank.install(*server);
    work->allocContext(Session::sharedSession());
    work->upload(Session::sharedSession(), QStringLiteral("我的第一首歌"));
    ASSERT_TRUE(sv::test::waitUntil([&] { return bank.assembledFiles().size() == 1; }, 60));
    EXPECT_EQ(fnd::md5Hex(fnd::files::readAll(bank.assembledFiles().front())), fnd::md5Hex(fnd::files::readAll(file)));
}

TEST_F(RecordRoadTest, RestartingATakeSingsFromTheStartAndSavesOnlyTheNewTake) {
    singWithTheSpokenVoice(sv::test::tempDir());
    song = accompaniment(20);
    open(false, false, true);
    DareVizozu *engine = screen->m_dareVizozu();
    ASSERT_NE(engine, nullptr);
    RecordRoomNib &n = *screen->nib();
    PlayerProtocol *p = engine->playerDelegate();

    // Four and a half seconds into the first take.
    step(3.0);
    ASSERT_TRUE(sv::test::waitUntil([&] { return p->status() == PlayerProtocol::kRecording; }, 30));
    ASSERT_TRUE(clock_->waitForStarts(1));
    play(4.5);
    EXPECT_NEAR(p->currentTime(), 4.5, 0.1);
    EXPECT_EQ(n.m_timeLabelEscaped->text(), "00:04");

    // ↻, then 确定 in the question.
    uitest::tapView(n.retryButton);
    const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    ui::AlertView *alert = alerts.back();
    EXPECT_EQ(alert->tag(), Screen::kAlertRetry);
    ASSERT_EQ(alert->buttonTitleAtIndex(0), "确定");
    ASSERT_NE(alert->buttonAtIndex(0), nullptr);
    uitest::tapView(alert->buttonAtIndex(0));

    // The new take runs from the start: the engine records again from 0, the clock and the lyric
    // follow it.
    ASSERT_TRUE(sv::test::waitUntil([&] {
        fnd::drainMainQueue();
        return p->status() == PlayerProtocol::kRecording && p->currentTime() < 0.5;
    }, 30)) << "the take did not start again: status " << p->status() << ", at " << p->currentTime() << " s";
    ASSERT_TRUE(clock_->waitForStarts(2));
    play(0.2);
    EXPECT_EQ(n.m_timeLabelEscaped->text(), "00:00");
    EXPECT_LT(n.m_lyricView->schedule(), 500);
    EXPECT_EQ(screen->m_status(), Screen::kRecording);

    // Two seconds of the new take, finished and saved: the work is the new take alone.
    play(1.8);
    EXPECT_NEAR(p->currentTime(), 2.0, 0.1);
    ui::Screenshot::save(screen->view(), artifact("retake_recording.png"));
    screen->onButtonClick(n.finishButton);
    ASSERT_TRUE(sv::test::waitUntil([&] { return screen->m_status() == Screen::kPreview; }, 30));
    ASSERT_TRUE(sv::test::waitUntil([&] { return p->status() == PlayerProtocol::kPlaying; }, 30));
    EXPECT_NEAR(p->getDuration(1), 2.0, 0.2) << "the preview holds the new take only";
    screen->onButtonClick(n.saveButton);
    ASSERT_EQ(SongQueue::shared().uploadQueue().size(), 1);
    const QString file = SongQueue::shared().uploadQueue().front()->filePath();
    const playertest::MediaInfo info = playertest::probe(file.toStdString());
    EXPECT_NEAR(info.duration, 2.0, 0.2) << "the saved work holds the first take too";
}
