// The movie player on fixtures made by ffmpeg at test time (MP3, M4A, H.264+AAC MP4 with its
// index at the end), from files and from the dev server over loopback (byte ranges, a throttled
// server, broken replies), on the file-backed sound device.

#include "AudioSession.h"
#include "DevServer.h"
#include "FileSoundDevice.h"
#include "MediaTestTools.h"
#include "MoviePlayer.h"
#include "NotificationCenter.h"
#include "WavFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QObject>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace media;

namespace {

QString fixtureDir;

// A file that cannot be opened gives the same empty array as an empty one.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records the player's notifications in order.
struct Recorder {
    QObject owner;
    QStringList names;
    QList<int> loadStates;
    // Stays -1 until the finish notification arrives; the tests wait for it to reach 0 or more.
    int finishReason = -1;
    QString finishError;
    explicit Recorder(MoviePlayer *p) {
        auto &nc = fnd::NotificationCenter::defaultCenter();
        for (const char *n : {MoviePlayer::kDurationAvailableNotification, MoviePlayer::kNowPlayingMovieDidChangeNotification,
                              MoviePlayer::kLoadStateDidChangeNotification, MoviePlayer::kPlaybackDidFinishNotification,
                              MoviePlayer::kPlaybackStateDidChangeNotification}) {
            // The observer holds both this and p, so the recorder has to stay where it was built
            // and be set up before the player is given content, or early notifications are missed.
            nc.addObserver(&owner, QString::fromLatin1(n), [this, p](const fnd::Notification &note) {
                // The notification centre is shared by the whole process, so notes posted by other
                // players are dropped here.
                if (note.object != p) return;
                names << note.name;
                // The state is read from the player at the moment of delivery, so loadStates is
                // the sequence of states as they were announced.
                if (note.name == QLatin1String(MoviePlayer::kLoadStateDidChangeNotification)) loadStates << p->loadState();
                if (note.name == QLatin1String(MoviePlayer::kPlaybackDidFinishNotification)) {
                    finishReason = int(note.userInfo.integerForKey(QString::fromLatin1(MoviePlayer::kFinishReasonKey)));
                    finishError = note.userInfo.QVMStringForKey(QStringLiteral("error"));
                }
            });
        }
    }
    // Gives the first position of the name, or -1 when it never came. Since -1 is less than every
    // real position, a test of order has to check for presence as well.
    int indexOf(const char *name) const { return names.indexOf(QString::fromLatin1(name)); }
};

class MoviePlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        fixtureDir = sv::test::tempDir();
        const QString d = fixtureDir;
        // Asks for the libmp3lame encoder by name first; if that run fails, the second one lets
        // ffmpeg choose an encoder from the .mp3 extension.
        ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "libmp3lame", "-b:a", "64k",
                                d + "/tone.mp3"}) ||
                    mt::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-b:a", "64k", d + "/tone.mp3"}));
        ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", d + "/tone.m4a"}));
        // 160x120 H.264 at 25 frames per second with AAC sound; the index is written last.
        ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                                "sine=frequency=330:duration=3", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                "-shortest", d + "/clip.mp4"}));
        // Black picture and silence, with a beep at 1.0 s and a white picture from 1.0 s to 1.5 s.
        ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i",
                                "color=c=black:size=64x64:rate=25:duration=2,drawbox=c=white:t=fill:enable='between(t,1,1.49)'",
                                "-f", "lavfi", "-i", "aevalsrc='if(between(t,1,1.05),0.5*sin(2*PI*1000*t),0)':s=44100:d=2",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", d + "/flash.mp4"}));
    }

    void SetUp() override {
        AudioSession::shared().reset();
        speaker = (sv::test::tempDir() + "/speaker.wav").toStdString();
        // The factory reads speaker and speed through this when it is called, not now, so a test
        // can still change speed in its body before it plays anything. TearDown resets the session
        // while the fixture still exists.
        AudioSession::shared().setDeviceFactory(
            [this] { return std::unique_ptr<SoundDevice>(new FileSoundDevice("", speaker, speed)); });
    }
    void TearDown() override { AudioSession::shared().reset(); }

    // Answers false when the state is not reached within the given seconds, so callers wrap it in
    // an assertion.
    bool waitState(MoviePlayer &p, int state, double seconds = 20) {
        return sv::test::waitUntil([&] { return p.playbackState() == state; }, seconds);
    }
    std::string speaker;
    // Pace of the file-backed device, where 1.0 is real time: at 4.0 a 3 s item plays in about
    // 0.75 s. Tests that compare against the clock set it to 1.0.
    double speed = 4.0;
};

TEST_F(MoviePlayerTest, PlaysFilesAndServedItemsFromDurationToFinish) {
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    for (const char *name : {"tone.mp3", "tone.m4a", "clip.mp4"}) {
        const QString path = fixtureDir + "/" + name;
        server.setFile(QStringLiteral("/media/") + name, readAll(path), "application/octet-stream");
        // Each item is played twice, once through a file URL and once over HTTP, and has to behave
        // the same both ways.
        for (const QString &url : QStringList{QUrl::fromLocalFile(path).toString(), server.baseUrl() + "/media/" + name}) {
            SCOPED_TRACE(url.toStdString());
            MoviePlayer p;
            Recorder r(&p);
            // Without content the time is NaN, not 0, while the duration is a plain 0.
            EXPECT_TRUE(std::isnan(p.currentPlaybackTime()));
            EXPECT_EQ(p.duration(), 0.0);
            p.setContentURL(url);
            p.play();
            // Checked straight after play, with no waiting between: the player reports playing
            // before the item has had time to load.
            EXPECT_EQ(p.playbackState(), MoviePlayer::kStatePlaying);
            // Any ending releases this wait, a failure too, so a broken item shows up in the next
            // check with its error text and not as a timeout.
            ASSERT_TRUE(sv::test::waitUntil([&] { return r.finishReason >= 0; }, 30));
            EXPECT_EQ(r.finishReason, MoviePlayer::kFinishEnded) << r.finishError.toStdString();
            // MP3 and AAC are coded in whole blocks (1152 and 1024 samples, some 26 and 23 ms at
            // 44100 Hz), so the length can differ a little from 3 s.
            EXPECT_NEAR(p.duration(), 3.0, 0.1);
            EXPECT_EQ(p.playbackState(), MoviePlayer::kStateStopped);
            // After playing to its end the player keeps the end time; an explicit stop goes back
            // to 0 instead, as the seeking test shows.
            EXPECT_NEAR(p.currentPlaybackTime(), 3.0, 0.1);
            const int duration = r.indexOf(MoviePlayer::kDurationAvailableNotification);
            // Makes sure the notification came at all; an index of -1 would pass the comparison
            // with the finish below.
            ASSERT_GE(duration, 0);
            EXPECT_LT(r.indexOf(MoviePlayer::kNowPlayingMovieDidChangeNotification), duration);
            EXPECT_LT(duration, r.indexOf(MoviePlayer::kPlaybackDidFinishNotification));
            EXPECT_TRUE(p.loadState() & MoviePlayer::kLoadPlayable);
            EXPECT_EQ(p.hasVideo(), QString::fromLatin1(name).endsWith("mp4"));
        }
    }
}

TEST_F(MoviePlayerTest, SeekingResumesAtTheTimeSetOverRangesToo) {
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    server.setFile("/clip.mp4", readAll(fixtureDir + "/clip.mp4"), "video/mp4");
    speed = 1.0;
    for (const QString &url : QStringList{fixtureDir + "/clip.mp4", server.baseUrl() + "/clip.mp4"}) {
        SCOPED_TRACE(url.toStdString());
        MoviePlayer p;
        p.setContentURL(url);
        p.setCurrentPlaybackTime(0.5);   // before it is loaded: kept for when it is
        EXPECT_DOUBLE_EQ(p.currentPlaybackTime(), 0.5);
        p.play();
        ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentPlaybackTime() > 0.7; }, 20));
        p.setCurrentPlaybackTime(2.0);
        // Read at once after the seek: the new time is reported without waiting for data from the
        // new place.
        EXPECT_NEAR(p.currentPlaybackTime(), 2.0, 0.1);
        ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentPlaybackTime() > 2.05; }, 20));
        // The clip is 3 s long, so a time between 2.05 and 2.6 shows that playback went on from
        // the seek point and did not run to the end.
        EXPECT_LT(p.currentPlaybackTime(), 2.6);
        auto frame = p.currentFrame();
        ASSERT_TRUE(frame);
        // At 25 frames per second a frame lasts 0.04 s, so 0.1 s allows the picture to be two and
        // a half frames away from the clock.
        EXPECT_NEAR(frame->time, p.currentPlaybackTime(), 0.1);
        p.stop();
        EXPECT_EQ(p.playbackState(), MoviePlayer::kStateStopped);
        // Stopping rewinds to 0 but keeps the content URL, so the same item stays set.
        EXPECT_EQ(p.currentPlaybackTime(), 0.0);
        EXPECT_EQ(p.contentURL(), url);
    }
    // The clip's index is at its end: reading it over HTTP takes byte ranges.
    bool ranged = false;
    // One request with a byte range is enough; the others may ask for the whole item.
    for (const auto &req : server.requests()) ranged = ranged || req.header("Range").startsWith("bytes=");
    EXPECT_TRUE(ranged);
}

TEST_F(MoviePlayerTest, AServerThatFallsBehindStallsThenPlaysOn) {
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    // Two thirds of the item at once, then nothing for 4 s, then a trickle to the end.
    server.setRoute("GET", "/slow.mp3", [bytes = readAll(fixtureDir + "/tone.mp3")](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r = sv::dev::DevServer::fileReply(bytes, "audio/mpeg");
        // At 64 kbit/s the 3 s tone is about 24000 bytes, so two thirds hold about 2 s of sound.
        // Playing in real time uses that up well within the 4 s hold, which forces the stall. The
        // rest then comes at 20000 bytes a second, more than the 8000 that playback needs.
        r.holdAtByte = bytes.size() * 2 / 3;
        r.holdMs = 4000;
        r.bytesPerSecond = 20000;
        return r;
    });
    speed = 1.0;
    MoviePlayer p;
    Recorder r(&p);
    p.setContentURL(server.baseUrl() + "/slow.mp3");
    p.play();
    ASSERT_TRUE(sv::test::waitUntil([&] { return r.finishReason >= 0; }, 40));
    EXPECT_EQ(r.finishReason, MoviePlayer::kFinishEnded);
    // Looks for an entry equal to kLoadStalled, so a state that combines it with other bits would
    // not be found.
    const int stalled = r.loadStates.indexOf(MoviePlayer::kLoadStalled);
    QStringList seen;
    for (int s : r.loadStates) seen << QString::number(s);
    ASSERT_GE(stalled, 0) << "load states seen: " << seen.join(",").toStdString();
    bool playableAfter = false;
    // Starts after the stall, because the item was already playable before it and those entries
    // would prove nothing.
    for (int i = stalled + 1; i < r.loadStates.size(); ++i) playableAfter = playableAfter || (r.loadStates[i] & 1);
    EXPECT_TRUE(playableAfter);
}

TEST_F(MoviePlayerTest, PauseStopAndClearingTheContent) {
    MoviePlayer p;
    // With no content neither pause nor play changes anything: the player stays stopped.
    p.pause();
    p.play();   // nothing to play
    EXPECT_EQ(p.playbackState(), MoviePlayer::kStateStopped);
    p.setContentURL(fixtureDir + "/tone.m4a");
    p.play();
    ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentPlaybackTime() > 0.1; }, 20));
    p.pause();
    EXPECT_EQ(p.playbackState(), MoviePlayer::kStatePaused);
    const double at = p.currentPlaybackTime();
    p.play();
    EXPECT_EQ(p.playbackState(), MoviePlayer::kStatePlaying);
    // Playing again goes on from the paused place and does not start over.
    EXPECT_GE(p.currentPlaybackTime(), at);
    AudioSession::shared().interrupt(AudioSession::kInterruptionBegan);
    ASSERT_TRUE(waitState(p, MoviePlayer::kStateInterrupted));
    AudioSession::shared().interrupt(AudioSession::kInterruptionEnded);
    // The end of an interruption leaves the player paused, not playing; sound comes back only with
    // another play.
    ASSERT_TRUE(waitState(p, MoviePlayer::kStatePaused));
    // An empty URL removes the item and brings the player back to its first condition, with NaN as
    // its time.
    p.setContentURL(QString());
    EXPECT_EQ(p.playbackState(), MoviePlayer::kStateStopped);
    EXPECT_TRUE(p.contentURL().isEmpty());
    EXPECT_TRUE(std::isnan(p.currentPlaybackTime()));
}

TEST_F(MoviePlayerTest, PictureAndSoundOfAFlashAndABeepStayTogether) {
    speed = 1.0;
    MoviePlayer p;
    p.setContentURL(fixtureDir + "/flash.mp4");
    p.play();
    // Whenever the picture is looked at, it is the one due at the sound's clock: white only from
    // 1.0 s to 1.5 s, give or take 0.06 s. The picture is read between two readings of the clock,
    // so the check holds however late a busy machine gets round to looking.
    int whites = 0;
    // A value of -1 means that no such sighting has been made.
    double earliestWhite = -1, latestWhite = -1, blackInside = -1;
    ASSERT_TRUE(sv::test::waitUntil(
        [&] {
            const double before = p.currentPlaybackTime();
            auto f = p.currentFrame();
            const double after = p.currentPlaybackTime();
            // Before loading there may be no frame or no time, and a clock that went back between
            // the two readings brackets nothing, so such looks are skipped.
            if (f && !std::isnan(before) && !std::isnan(after) && before <= after) {
                // Black and white have equal colour channels, so one byte of a pixel tells them
                // apart; 200 leaves room for coding loss.
                if ((f->pixels[f->pixels.size() / 2] & 0xff) > 200) {
                    ++whites;
                    // Each limit uses the reading that favours the player. A white picture seen
                    // between 0.93 and 0.95 is not early, since it may have been fetched at 0.95;
                    // for lateness the reading before counts in the same way.
                    if (earliestWhite < 0 || after < earliestWhite) earliestWhite = after;
                    latestWhite = std::max(latestWhite, before);
                } else if (before >= 1.0 + 0.06 && after <= 1.5 - 0.06) {
                    blackInside = before;
                }
            }
            return p.playbackState() == MoviePlayer::kStateStopped;
        },
        20));
    ASSERT_GT(whites, 0);   // half a second of white: seen however busy the machine
    EXPECT_GE(earliestWhite, 1.0 - 0.06) << "white shown early";
    // The last white frame starts at 1.48 s and lasts 0.04 s, so it is due until 1.52 s, inside
    // the margin.
    EXPECT_LE(latestWhite, 1.5 + 0.06) << "white shown late";
    EXPECT_LT(blackInside, 0) << "black shown at " << blackInside;
    // The beep in what reached the speaker, from the first frame played.
    std::vector<std::int16_t> s;
    int ch = 0, rate = 0;
    ASSERT_TRUE(WavFile::read(speaker, &s, &ch, &rate));
    std::size_t first = 0, beep = 0;
    while (first < s.size() / ch && s[first * ch] == 0) ++first;   // leading silence before the item
    // Samples are interleaved, so i * ch is the first channel of frame i. The beep peaks near
    // 16384 (0.5 of full scale), so 3000 is passed early in it, while faint coding noise stays
    // below.
    for (std::size_t i = 0; i < s.size() / ch; ++i)
        if (std::abs(s[i * ch]) > 3000) {
            beep = i;
            break;
        }
    ASSERT_GT(beep, 0u);
    // Never early; late only by the silence a busy machine made the device play meanwhile.
    EXPECT_GE(double(beep) / rate, 1.0 - 0.04);
    // A beep at frame 44982 and 44100 Hz is at 1.02 s and passes even when nothing was starved.
    EXPECT_LE(double(beep) / rate, 1.0 + 0.04 + p.starvedSeconds()) << "starved " << p.starvedSeconds();
}

TEST_F(MoviePlayerTest, BadItemsFailWithAReasonAndNeverHang) {
    sv::dev::DevServer server;
    ASSERT_TRUE(server.start());
    const QByteArray clip = readAll(fixtureDir + "/clip.mp4");
    const QString dir = sv::test::tempDir();
    // Opening the temporary for writing creates the file, and its destruction at the end of the
    // statement closes it with nothing in it.
    QFile(dir + "/empty.mp4").open(QIODevice::WriteOnly);
    QFile text(dir + "/notes.mp3");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a movie\n");
    text.close();
    QFile half(dir + "/half.mp4");   // cut before its index
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(clip.left(clip.size() / 2));
    half.close();
    // A success status with a body that is no movie: the player has to judge the content, not the
    // reply code.
    server.setRaw("/page.html", 200, "<html><body>not here</body></html>", "text/html");
    server.setRaw("/gone.mp4", 404, "<html>404</html>", "text/html");
    server.setRoute("GET", "/norange.mp4", [clip](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r = sv::dev::DevServer::fileReply(clip, "video/mp4");
        // The reply ignores the range asked for, which matters for this clip because its index is
        // at the end.
        r.ignoreRange = true;
        return r;
    });
    server.setRoute("GET", "/drops.mp3", [bytes = readAll(fixtureDir + "/tone.mp3")](const sv::dev::DevServer::Request &) {
        sv::dev::DevServer::Reply r = sv::dev::DevServer::fileReply(bytes, "audio/mpeg");
        r.dropAfterBytes = bytes.size() / 2;
        return r;
    });
    struct Case {
        QString url;
        // When false, both outcomes are accepted, but a finish other than the normal one still has
        // to carry an error text.
        bool mustFail;
    } cases[] = {
        {dir + "/missing.mp4", true},
        {dir + "/empty.mp4", true},
        {dir + "/notes.mp3", true},
        {dir + "/half.mp4", true},
        {server.baseUrl() + "/page.html", true},
        {server.baseUrl() + "/gone.mp4", true},
        {"http://127.0.0.1:1/refused.mp4", true},
        {server.baseUrl() + "/norange.mp4", false},   // played through or failed, either way told
        {server.baseUrl() + "/drops.mp3", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        MoviePlayer p;
        Recorder r(&p);
        p.setContentURL(c.url);
        p.play();
        ASSERT_TRUE(sv::test::waitUntil([&] { return r.finishReason >= 0; }, 30));
        if (c.mustFail) {
            EXPECT_EQ(r.finishReason, MoviePlayer::kFinishError);
            EXPECT_FALSE(r.finishError.isEmpty());
            EXPECT_EQ(p.errorText(), r.finishError);
            // A must-fail item fails before a duration is announced, so observers never see a
            // length for it.
            EXPECT_EQ(r.indexOf(MoviePlayer::kDurationAvailableNotification), -1);
        } else {
            EXPECT_TRUE(r.finishReason == MoviePlayer::kFinishEnded || !r.finishError.isEmpty());
        }
        EXPECT_EQ(p.playbackState(), MoviePlayer::kStateStopped);
    }
}

}  // namespace
