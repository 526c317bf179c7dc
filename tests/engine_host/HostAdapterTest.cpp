// The app's songs and session seen by the engine: songs built from the details reply the
// server sends (a downloaded accompaniment, a silent song, a device-library song, one not
// downloaded yet), read by the real file player, and a take recorded into the session's folders
// handed back as the app's product song.

#include "DareVizozu.h"
#include "EngineSong.h"
#include "HostSession.h"
#include "HostSong.h"
#include "PlayerProtocol.h"
#include "Session.h"
#include "Song.h"

#include "AudioSession.h"
#include "Dispatch.h"
#include "FileSoundDevice.h"
#include "Files.h"
#include "ModelFactory.h"
#include "Observable.h"
#include "SecretStore.h"
#include "TestSupport.h"
#include "Value.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include "RunProgram.h"
#include <QUrl>

#include <cmath>
#include <filesystem>

namespace {

// Gives each test a fresh app session and home folder and a file-backed sound device, and supplies
// helpers that build a song, encode a tone and measure a length through the real engine.
class HostAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        // Work still queued on the main queue runs now, before the session it may refer to is
        // replaced.
        fnd::drainMainQueue();
        Session::resetSharedSession();
        sv::test::resetHome();
        SecretStore::useMemoryOnly(true);
        media::AudioSession::shared().reset();
        // The last argument is the speed: at eight times real time, a two-second take passes in
        // about a quarter of a second.
        media::AudioSession::shared().setDeviceFactory(
            [] { return std::unique_ptr<media::SoundDevice>(new media::FileSoundDevice("", "", 8.0)); });
    }
    void TearDown() override {
        media::AudioSession::shared().reset();
        Session::resetSharedSession();
    }

    // A song as the details reply of the local server's fixtures describes it, with changes.
    std::shared_ptr<Song> songFromReply(const fnd::Value &changes = fnd::Value::dictionary()) {
        const QByteArray json = fnd::files::readAll(sv::test::sourceDir() +
                                                    "/tools/devserver/fixtures/api/content/common/banzou_detail.json");
        fnd::Value entry = fnd::Value::fromJson(json).value("result");
        // Changes are laid over the reply before the song is filled, so a test can replace single
        // fields, such as the type, and keep the rest as the server sends it.
        for (const QString &key : changes.keys()) entry.set(key, changes.value(key));
        auto song = ModelFactory::make<Song>();
        song->fillFromDetails(entry);
        return song;
    }

    // A stereo 16-bit tone of `seconds` at 44100 Hz, encoded by the extension through ffmpeg.
    static std::string writeTone(const std::string &path, double seconds) {
        // The tone is first written as a WAV beside the target, because ffmpeg needs an input
        // file; it is removed once the target has been encoded.
        const std::string wav = path + ".wav";
        const std::size_t frames = std::size_t(seconds * 44100);
        std::vector<std::int16_t> s(frames * 2);
        for (std::size_t i = 0; i < frames; ++i)
            s[2 * i] = s[2 * i + 1] = std::int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * double(i) / 44100)));
        media::WavFile::write(wav, s.data(), frames, 2, 44100);
        // ffmpeg picks the codec and container from the extension of the path, and -y lets it
        // overwrite an existing file without asking.
        sv::test::runProgram("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(wav), QString::fromStdString(path)});
        std::filesystem::remove(wav);
        return path;
    }

    // The accompaniment's length as the file player reads it after attaching.
    static double attachedDuration(const std::shared_ptr<EngineSong> &song) {
        // Each call builds its own engine, so no length can be left over from a song attached
        // earlier.
        DareVizozu engine(std::make_shared<HostSession>(), 4.0f, -1, 0);
        engine.attachSong(song);
        // Attaching is finished on the player's own queue, so the length may be read only after
        // this barrier.
        engine.playerDelegate()->barrier();
        return engine.playerDelegate()->getDuration(0);
    }
};

TEST_F(HostAdapter, SessionFoldersAreTheAppSessions) {
    HostSession host;
    EXPECT_EQ(host.session(), Session::sharedSession());
    const std::string take = host.getURL(3, "record.caf");
    EXPECT_EQ(take, Session::sharedSession()->getPath(3, QStringLiteral("record.caf")).toStdString());
    // The folder must exist as soon as the path is handed out, since the recorder creates its file
    // there.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(take).parent_path()));
    const std::string mix = host.getURL(4, "mixer_tmp.mp4");
    EXPECT_NE(mix.find("/Session/mixers/mixer_tmp.mp4"), std::string::npos);
    // rfind with position 0 can match only at the very start, so npos means that the path does not
    // lie under the source tree.
    EXPECT_EQ(mix.rfind(sv::test::sourceDir().toStdString(), 0), std::string::npos);
}

TEST_F(HostAdapter, DownloadedAccompanimentIsItsLocalFile) {
    auto song = songFromReply();
    // The file goes into session folder 0 under the song's id, the same id expected as the uid
    // below.
    const std::string file = writeTone(Session::sharedSession()->getPath(0, QStringLiteral("123.mp3")).toStdString(), 3.0);
    song->setFileURL(QUrl::fromLocalFile(QString::fromStdString(file)));
    const auto e = HostSong::engineSong(song.get());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->fileURL, file);
    EXPECT_TRUE(e->ipodSongURL.empty());
    EXPECT_EQ(e->type, "mp3");
    EXPECT_FALSE(e->isSilence());
    EXPECT_EQ(e->uid, "123");
    EXPECT_EQ(e->hash, "b123");
    // An mp3 holds whole frames of 1152 samples, about 0.026 s at 44100 Hz, so the length read
    // back may miss 3 s slightly; the tolerance is just above one frame.
    EXPECT_NEAR(attachedDuration(e), 3.0, 0.03);

    // Not downloaded yet: the server path is not a file the engine could read.
    auto remote = songFromReply();
    const auto r = HostSong::engineSong(remote.get());
    EXPECT_TRUE(r->fileURL.empty());
    // A null song gives a null engine song instead of an empty one.
    EXPECT_EQ(HostSong::engineSong(nullptr), nullptr);
}

TEST_F(HostAdapter, SilentAndDeviceLibrarySongsKeepTheirLengths) {
    auto silent = songFromReply(fnd::Value{{"type", "silence"}});
    // There is no file to measure here, so the quiet time alone sets the length the player
    // reports.
    silent->setQuietTime(2.0f);
    const auto s = HostSong::engineSong(silent.get());
    EXPECT_TRUE(s->isSilence());
    EXPECT_FLOAT_EQ(s->quietTime, 2.0f);
    EXPECT_TRUE(s->fileURL.empty());
    EXPECT_NEAR(attachedDuration(s), 2.0, 1e-6);   // 88200 frames

    // The item lasts one second, unlike either length expected below, so a player that measured
    // the file would fail both cases.
    const std::string item = writeTone(sv::test::tempDir().toStdString() + "/item.m4a", 1.0);
    struct Case {
        const char *timeInfo;
        double seconds;
    } cases[] = {{"4000", 4.0}, {"", 300.0}};
    // The time is taken as milliseconds, so "4000" gives 4 seconds; the other case expects the
    // default of 300 seconds.
    for (const Case &c : cases) {
        // Names the time text of the failing case, as both cases share the same checks.
        SCOPED_TRACE(c.timeInfo);
        auto lib = songFromReply(fnd::Value{{"bzid", "-1"}, {"type", "m4a"}});
        lib->setIpodSongURL(QUrl::fromLocalFile(QString::fromStdString(item)));
        lib->setTimeInfo(QString::fromLatin1(c.timeInfo));
        const auto e = HostSong::engineSong(lib.get());
        EXPECT_EQ(e->ipodSongURL, item);
        EXPECT_TRUE(e->fileURL.empty());
        EXPECT_EQ(e->timeInfo, c.timeInfo);
        // The id set through the reply's bzid comes out as the engine song's uid, even when it is
        // -1.
        EXPECT_EQ(e->uid, "-1");
        EXPECT_NEAR(attachedDuration(e), c.seconds, 1e-6);
    }
}

// Runs a whole take: attach, record until the accompaniment ends, commit the mix, then turn the
// mix into an app song.
TEST_F(HostAdapter, ATakeLandsInTheSessionAndComesBackAsTheProductSong) {
    auto song = songFromReply();
    const std::string file = writeTone(Session::sharedSession()->getPath(0, QStringLiteral("123.mp3")).toStdString(), 2.0);
    song->setFileURL(QUrl::fromLocalFile(QString::fromStdString(file)));
    // The host is kept here as well as given to the engine, so the paths the engine used can be
    // compared with the ones the host hands out.
    auto host = std::make_shared<HostSession>();
    DareVizozu engine(host, 4.0f, -1, 0);
    PlayerProtocol *player = engine.playerDelegate();
    engine.attachSong(HostSong::engineSong(song.get()));
    engine.record();
    // record() is carried out on the player's queue, so the status is checked only once that queue
    // has caught up.
    player->barrier();
    ASSERT_EQ(player->status(), 2);
    ASSERT_TRUE(sv::test::waitUntil([&] { return player->status() == 10; }, 30));   // the accompaniment ended
    engine.commit();
    // A failed commit would never reach status 7, so an error also ends the wait, and the check
    // after the barrier then prints its code instead of a bare timeout.
    ASSERT_TRUE(sv::test::waitUntil([&] { return player->status() == 7 || player->lastError() != 0; }, 60));
    player->barrier();
    ASSERT_EQ(player->status(), 7) << "error " << player->lastError();

    EXPECT_EQ(engine.recorder()->fileURL, host->getURL(3, "record.caf"));
    EXPECT_TRUE(std::filesystem::exists(engine.recorder()->fileURL));
    const auto mix = engine.mixer();
    ASSERT_TRUE(mix);
    EXPECT_EQ(mix->fileURL, host->getURL(4, "mixer_tmp.aac"));
    const auto product = HostSong::productSong(song.get(), mix.get());
    ASSERT_TRUE(product);
    // The product points at the mix file itself, not at the accompaniment it was sung over.
    EXPECT_EQ(product->filePath().toStdString(), mix->fileURL);
    EXPECT_TRUE(std::filesystem::exists(product->filePath().toStdString()));
    EXPECT_EQ(product->hash().toStdString(), mix->hash);
    EXPECT_NE(product->hash(), song->hash());
    // The product's uid joins the source song's id and the mix's hash, so two different mixes over
    // song 123 get different uids, while bzid stays 123 and still leads back to the accompaniment.
    EXPECT_EQ(product->uid().toStdString(), "123/" + mix->hash);
    EXPECT_EQ(product->bzid(), "123");
    EXPECT_EQ(product->name(), song->name());
    // Without a mix there is no product song, even though the source song is valid.
    EXPECT_EQ(HostSong::productSong(song.get(), nullptr), nullptr);
}

}  // namespace
