// Audio files on FFmpeg: exact lengths and sample-accurate seeks for every format the engine
// reads, and the two files it writes checked with ffprobe and decoded back.

#include "AudioFile.h"
#include "MediaTestTools.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using media::AudioFile;
using media::AudioStreamFormat;

namespace {

// A chirp in each channel, so that every position in the file looks different.
const char *kChirp = "aevalsrc=0.5*sin(2*PI*(200+100*t)*t)|0.4*sin(2*PI*(300+40*t)*t):s=%1:d=%2";

// Set in SetUpTestSuite before the first fixture is made; makeFixture and fixture() both build
// their paths from it.
QString g_dir;

// Fixtures are made once per build tree (written under a temporary name, then renamed, so
// test processes running side by side never see half a file).
bool makeFixture(const QString &name, const QStringList &args) {
    const QString path = g_dir + "/" + name;
    if (QFile::exists(path)) return true;
    const QString tmp = g_dir + "/tmp-" + QString::number(QCoreApplication::applicationPid()) + "-" + name;
    QStringList a = args;
    // The last argument is only a placeholder for the output name, which is why the callers end
    // their lists with "out" and name the container with -f: the temporary name need not be relied
    // on for the format.
    a.last() = tmp;
    if (!mt::ffmpeg(a)) return false;
    // QFile::rename does not overwrite, so it fails when another process has put the same fixture
    // there first. That file serves just as well, hence the second check.
    return QFile::rename(tmp, path) || QFile::exists(path);
}

QString fixture(const QString &name) { return g_dir + "/" + name; }

class AudioFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_dir = sv::test::binaryDir() + "/test-fixtures/media";
        QDir().mkpath(g_dir);
        // tone44.wav has to come first: the MP3, M4A and CAF fixtures below are encoded from it,
        // so they carry the same ten seconds of signal.
        ASSERT_TRUE(makeFixture("tone44.wav", {"-f", "lavfi", "-i", QString(kChirp).arg(44100).arg(10), "-c:a",
                                               "pcm_s16le", "-f", "wav", "out"}));
        ASSERT_TRUE(makeFixture("tone48.wav", {"-f", "lavfi", "-i", QString(kChirp).arg(48000).arg(10), "-c:a",
                                               "pcm_s16le", "-f", "wav", "out"}));
        ASSERT_TRUE(makeFixture("tone.mp3", {"-i", fixture("tone44.wav"), "-c:a", "libmp3lame", "-b:a", "128k", "-f",
                                             "mp3", "out"}));
        ASSERT_TRUE(makeFixture("tone.m4a", {"-i", fixture("tone44.wav"), "-c:a", "aac", "-b:a", "128k", "-f", "ipod",
                                             "out"}));
        ASSERT_TRUE(makeFixture("mono22.wav", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=22050:duration=10",
                                               "-c:a", "pcm_s16le", "-f", "wav", "out"}));
        ASSERT_TRUE(makeFixture("surround.m4a", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=2",
                                                 "-ac", "6", "-c:a", "aac", "-f", "ipod", "out"}));
        ASSERT_TRUE(makeFixture("tone.caf", {"-i", fixture("tone44.wav"), "-c:a", "pcm_s16le", "-f", "caf", "out"}));
    }

    // Uses EXPECT because a fatal assertion cannot be used in a function that returns a value.
    // Callers therefore check the pointer before they use it.
    static std::unique_ptr<AudioFile> open(const QString &path) {
        std::unique_ptr<AudioFile> f;
        EXPECT_EQ(AudioFile::openURL(path.toStdString(), &f), 0) << path.toStdString();
        return f;
    }

    // Reads the whole file from where it stands, in chunks of `chunk` frames.
    static void readAll(AudioFile *f, std::vector<std::int32_t> *l, std::vector<std::int32_t> *r,
                        std::uint32_t chunk = 4096) {
        mt::StereoBuffer b(chunk);
        for (;;) {
            // `n` works both ways: it goes in as the frames wanted and comes back as the frames
            // delivered, so it is set again for each read.
            std::uint32_t n = chunk;
            b.resetSizes();
            // A fatal failure here leaves only this helper, not the test that called it; the
            // length checks in the callers then work on whatever was collected.
            ASSERT_EQ(f->read(&n, &b.list), 0);
            // Zero frames without an error is the end of the file. A short read is not taken as
            // the end.
            if (n == 0) break;
            l->insert(l->end(), b.left.begin(), b.left.begin() + n);
            r->insert(r->end(), b.right.begin(), b.right.begin() + n);
        }
    }
};

TEST_F(AudioFileTest, LengthsAreExactAndMatchWhatFfmpegDecodes) {
    struct Case {
        const char *file;
        double rate;
        // The PCM lengths follow from the rate, 10 s x 44100 = 441000. For MP3 and AAC the
        // encoder's delay and padding make the length less obvious, so ffmpeg's own decode is the
        // reference.
        std::int64_t frames;   // -1: what ffmpeg decodes
    } cases[] = {
        {"tone44.wav", 44100, 441000}, {"tone48.wav", 48000, 480000}, {"tone.caf", 44100, 441000},
        {"tone.mp3", 44100, -1},       {"tone.m4a", 44100, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        auto f = open(fixture(c.file));
        ASSERT_TRUE(f);
        std::int64_t expected = c.frames >= 0 ? c.frames : mt::ffmpegDecodedFrames(fixture(c.file));
        EXPECT_EQ(f->fileDataFormat().sampleRate, c.rate);
        EXPECT_EQ(f->fileDataFormat().channelsPerFrame, 2u);
        EXPECT_EQ(f->fileLengthFrames(), expected);
        // Reading to the end delivers exactly that many frames (client at the file rate).
        std::vector<std::int32_t> l, r;
        readAll(f.get(), &l, &r, 1000);
        EXPECT_EQ(std::int64_t(l.size()), expected);
    }
}

// Ten seconds at 48000 Hz are 480000 frames in the file and 480000 x 44100 / 48000 = 441000 frames
// for the client. The reported length keeps to the first unit while read() delivers the second.
TEST_F(AudioFileTest, ClientRateConversionGivesTheConvertedLength) {
    auto f = open(fixture("tone48.wav"));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->setClientDataFormat(AudioStreamFormat::fixed824(44100)), 0);
    EXPECT_EQ(f->fileLengthFrames(), 480000);   // still in file frames
    std::vector<std::int32_t> l, r;
    readAll(f.get(), &l, &r);
    EXPECT_EQ(l.size(), 441000u);
    // The chirp survives the conversion: compare with the 44.1 kHz rendering of the same signal.
    auto g = open(fixture("tone44.wav"));
    std::vector<std::int32_t> l2, r2;
    readAll(g.get(), &l2, &r2);
    double err = 0, ref = 0;
    // Both ends are left out, since a resampler has no complete neighbourhood of samples there and
    // may differ from the direct rendering.
    for (std::size_t i = 1000; i < 400000; ++i) {
        err += std::pow(double(l[i]) - l2[i], 2);
        ref += std::pow(double(l2[i]), 2);
    }
    // The error energy is measured against the signal's energy, so the limit of one thousandth
    // does not depend on the 8.24 scale. A shift in time would also raise it, because the chirp
    // never repeats its position.
    EXPECT_LT(err / ref, 1e-3);
}

TEST_F(AudioFileTest, MonoAndSurroundBecomeStereo) {
    auto mono = open(fixture("mono22.wav"));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->fileDataFormat().channelsPerFrame, 1u);
    EXPECT_EQ(mono->fileLengthFrames(), 220500);
    ASSERT_EQ(mono->setClientDataFormat(AudioStreamFormat::fixed824(44100)), 0);
    std::vector<std::int32_t> l, r;
    readAll(mono.get(), &l, &r);
    // The rate doubles from 22050 to 44100, so 220500 file frames become 441000.
    EXPECT_EQ(l.size(), 441000u);
    // Exact equality is required: the single channel has to reach both sides with the same
    // conversion.
    EXPECT_TRUE(l == r);
    auto surround = open(fixture("surround.m4a"));
    ASSERT_TRUE(surround);
    EXPECT_EQ(surround->fileDataFormat().channelsPerFrame, 6u);
    ASSERT_EQ(surround->setClientDataFormat(AudioStreamFormat::floatNonInterleaved(44100)), 0);
    std::vector<float> fl(4096), fr(4096);
    media::AudioBufferList list;
    list.numberBuffers = 2;
    // Non-interleaved stereo takes one buffer per side, each with one channel and 4096 frames x 4
    // bytes.
    list.buffers[0] = {1, 4096 * 4, fl.data()};
    list.buffers[1] = {1, 4096 * 4, fr.data()};
    std::uint32_t n = 4096;
    // Frame 48000 lies well inside the two seconds at either rate, 96000 or 88200 frames long, so
    // the read below must fill all 4096 frames.
    ASSERT_EQ(surround->seek(48000), 0);
    ASSERT_EQ(surround->read(&n, &list), 0);
    ASSERT_EQ(n, 4096u);
    float peak = 0;
    for (float v : fl) peak = std::max(peak, std::abs(v));
    // A downmix that lost the signal would still return the right number of frames; only the level
    // shows that sound came through.
    EXPECT_GT(peak, 0.05f);
}

// One read from start to end gives the reference samples. Each seek is then judged by comparing
// what follows it with the same stretch of that reference.
TEST_F(AudioFileTest, SeekIsSampleAccurate) {
    for (const char *name : {"tone44.wav", "tone.mp3", "tone.m4a", "tone.caf"}) {
        SCOPED_TRACE(name);
        auto f = open(fixture(name));
        ASSERT_TRUE(f);
        std::vector<std::int32_t> l, r;
        readAll(f.get(), &l, &r);
        const std::int64_t length = f->fileLengthFrames();
        ASSERT_EQ(std::int64_t(l.size()), length);
        EXPECT_EQ(f->tell(), length);
        // Forward, backward, near both ends, and 0.5 s (frame 22050).
        for (std::int64_t at : {std::int64_t(22050), std::int64_t(300001), std::int64_t(1), std::int64_t(5000),
                                length - 1500, std::int64_t(0), std::int64_t(123457)}) {
            SCOPED_TRACE(at);
            ASSERT_EQ(f->seek(at), 0);
            EXPECT_EQ(f->tell(), at);
            mt::StereoBuffer b(2048);
            std::uint32_t n = 2048;
            ASSERT_EQ(f->read(&n, &b.list), 0);
            // Near the end fewer frames remain: from length - 1500 the read must return 1500, not
            // 2048.
            std::uint32_t expect = std::uint32_t(std::min<std::int64_t>(2048, length - at));
            ASSERT_EQ(n, expect);
            if (std::string(name) != "tone.m4a") {
                // Mismatches are counted and checked once, so a wrong seek gives one failure
                // instead of thousands.
                std::uint32_t mismatches = 0;
                for (std::uint32_t i = 0; i < n; ++i)
                    if (b.left[i] != l[std::size_t(at + i)] || b.right[i] != r[std::size_t(at + i)]) ++mismatches;
                EXPECT_EQ(mismatches, 0u);
            } else {
                // AAC's noise substitution draws from a generator whose state depends on all
                // that was decoded before, so after a seek noisy bands differ; the position
                // must still be exact: the error at offset 0 is far below that one frame off.
                auto error = [&](std::int64_t shift) {
                    double e = 0;
                    // The first and last frames are skipped so that a shift of -1 or 1 still
                    // compares within the stretch just read.
                    for (std::uint32_t i = 1; i + 1 < n; ++i)
                        e += std::pow(double(b.left[i]) - l[std::size_t(at + shift + i)], 2);
                    return e;
                };
                // A shifted comparison needs a reference frame on either side. The seek to 0 has
                // none before it and the one to length - 1500 reads right up to the end, so for
                // those two only the frame count and tell() are checked.
                if (at > 0 && at + n < std::uint32_t(length)) {
                    double e0 = error(0);
                    // The factor of 4 demands a clear gap between the exact position and its
                    // neighbours, more than the noise alone could blur.
                    EXPECT_LT(e0 * 4, error(1));
                    EXPECT_LT(e0 * 4, error(-1));
                }
            }
            EXPECT_EQ(f->tell(), at + n);
        }
        // A seek past the end lands at the end: nothing more to read.
        ASSERT_EQ(f->seek(length + 10), 0);
        mt::StereoBuffer b(16);
        std::uint32_t n = 16;
        f->read(&n, &b.list);
        EXPECT_EQ(n, 0u);
    }
}

TEST_F(AudioFileTest, ClientFormatsCarryTheSameSamples) {
    auto f = open(fixture("tone44.wav"));
    ASSERT_TRUE(f);
    // 16-bit samples land in 8.24 as s / 32768 * 2^24 = s x 512: exact.
    ASSERT_EQ(f->setClientDataFormat(AudioStreamFormat::int16Interleaved(44100)), 0);
    std::vector<std::int16_t> pcm(2 * 1000);
    media::AudioBufferList list;
    list.numberBuffers = 1;
    // One interleaved buffer holds both channels: 1000 frames x 2 channels x 2 bytes = 4000 bytes.
    list.buffers[0] = {2, 4000, pcm.data()};
    std::uint32_t n = 1000;
    ASSERT_EQ(f->read(&n, &list), 0);
    ASSERT_EQ(n, 1000u);
    ASSERT_EQ(f->setClientDataFormat(AudioStreamFormat::fixed824(44100)), 0);
    // Goes back to the start so that the second read covers the same 1000 frames in the other
    // format.
    ASSERT_EQ(f->seek(0), 0);
    mt::StereoBuffer b(1000);
    n = 1000;
    ASSERT_EQ(f->read(&n, &b.list), 0);
    for (int i = 0; i < 1000; ++i) {
        // Left samples sit at the even places of the interleaved data and right ones at the odd
        // places. A 16-bit value of 1000 must come back as exactly 512000.
        ASSERT_EQ(b.left[i], pcm[2 * i] * 512) << i;
        ASSERT_EQ(b.right[i], pcm[2 * i + 1] * 512) << i;
    }
}

TEST_F(AudioFileTest, BadInputFailsCleanly) {
    const QString scratch = sv::test::tempDir();
    std::unique_ptr<AudioFile> f;
    EXPECT_NE(AudioFile::openURL((scratch + "/missing.mp3").toStdString(), &f), 0);
    EXPECT_FALSE(f);
    QFile junk(scratch + "/junk.mp3");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, '\x5a'));
    junk.close();
    EXPECT_NE(AudioFile::openURL(junk.fileName().toStdString(), &f), 0);
    EXPECT_FALSE(f);
    // A truncated MP3 opens and reads what is there.
    QFile whole(fixture("tone.mp3"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(scratch + "/cut.mp3");
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // A third of the ten seconds is about 147000 frames, which is why the length below is expected
    // between 100000 and 200000. The bounds are wide because the cut can fall inside an MP3 frame.
    cut.write(whole.read(whole.size() / 3));
    cut.close();
    ASSERT_EQ(AudioFile::openURL(cut.fileName().toStdString(), &f), 0);
    EXPECT_GT(f->fileLengthFrames(), 100000);
    EXPECT_LT(f->fileLengthFrames(), 200000);
    // A writer in a folder that does not exist.
    EXPECT_NE(AudioFile::createWithURL((scratch + "/no/such/dir/record.caf").toStdString(), AudioFile::kFileCAF,
                                       AudioStreamFormat::encoded(44100, media::kFormatIMA4), &f),
              0);
    // `f` still held the cut MP3 before this call, so the check also shows that a failed create
    // empties the caller's pointer.
    EXPECT_FALSE(f);
    // Reading a writer, writing a reader.
    ASSERT_EQ(AudioFile::openURL(fixture("tone44.wav").toStdString(), &f), 0);
    mt::StereoBuffer b(16);
    EXPECT_NE(f->write(16, &b.list), 0);
    // The client side works in plain samples, so an encoded format is refused there even though it
    // is valid for a file.
    EXPECT_NE(f->setClientDataFormat(AudioStreamFormat::encoded(44100, media::kFormatAAC)), 0);
}

// Writes `seconds` of a 1 kHz tone at 44100 Hz in 8.24 in uneven chunks.
void writeTone(AudioFile *f, double seconds) {
    // The client format describes the samples handed to write(), not the file. It stays at 44100
    // Hz even when the file is made at another rate, and the writer converts.
    ASSERT_EQ(f->setClientDataFormat(AudioStreamFormat::fixed824(44100)), 0);
    const std::int64_t total = std::int64_t(seconds * 44100);
    std::int64_t done = 0;
    std::uint32_t chunk = 777;
    mt::StereoBuffer b(4096);
    while (done < total) {
        // The last chunk is cut to what is left, so exactly `total` frames are written: 88200 for
        // two seconds.
        std::uint32_t n = std::uint32_t(std::min<std::int64_t>(chunk, total - done));
        for (std::uint32_t i = 0; i < n; ++i) {
            // The phase is taken from the position in the whole tone, not in the chunk, so the
            // sine runs on without a jump at chunk borders.
            double v = 0.4 * std::sin(2 * M_PI * 1000.0 * double(done + i) / 44100.0);
            // In 8.24 the value 1.0 is 2^24 = 16777216, so the peak of 0.4 becomes 6710886. The
            // right channel is the negative, which makes swapped or merged channels visible.
            b.left[i] = std::int32_t(v * 16777216.0);
            b.right[i] = std::int32_t(-v * 16777216.0);
        }
        b.resetSizes();
        ASSERT_EQ(f->write(n, &b.list), 0);
        done += n;
        // Alternating 777 and 4096 keeps the writes out of step with the codec's packets, so
        // frames left over from one write must be carried into the next.
        chunk = chunk == 777 ? 4096 : 777;
    }
    // Closing comes before the callers inspect the file, and its result is checked because
    // finishing the file can fail too.
    ASSERT_EQ(f->close(), 0);
}

TEST_F(AudioFileTest, WritesRecordCafAsIma4) {
    const QString path = sv::test::tempDir() + "/record.caf";
    QFile::remove(path);
    QFile old(path);   // an existing file is replaced
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    std::unique_ptr<AudioFile> f;
    ASSERT_EQ(AudioFile::createWithURL(path.toStdString(), AudioFile::kFileCAF,
                                       AudioStreamFormat::encoded(44100, media::kFormatIMA4, 2), &f),
              0);
    EXPECT_EQ(f->fileDataFormat().framesPerPacket, 64u);
    writeTone(f.get(), 2.0);
    EXPECT_EQ(mt::probeFormat(path, "format_name"), "caf");
    EXPECT_EQ(mt::probeStream(path, "codec_name"), "adpcm_ima_qt");
    EXPECT_EQ(mt::probeStream(path, "sample_rate"), "44100");
    EXPECT_EQ(mt::probeStream(path, "channels"), "2");
    // Decoded back: the whole length (the last packet padded to 64 frames) and the tone.
    auto back = open(path);
    ASSERT_TRUE(back);
    // 88200 frames do not fill whole packets: 88200 / 64 = 1378.125, so 1379 packets hold 88256
    // frames. The upper limit allows less than one packet of padding.
    EXPECT_GE(back->fileLengthFrames(), 88200);
    EXPECT_LT(back->fileLengthFrames(), 88200 + 64);
    std::vector<std::int32_t> l, r;
    readAll(back.get(), &l, &r);
    double err = 0, ref = 0;
    // Only the frames that were written are compared; the padding after them has no counterpart in
    // the tone.
    for (std::size_t i = 0; i < 88200; ++i) {
        double v = 0.4 * std::sin(2 * M_PI * 1000.0 * double(i) / 44100.0) * 16777216.0;
        // The right channel was written as -v, so its error is r + v. The reference counts v twice
        // for the same reason, once for each channel.
        err += std::pow(l[i] - v, 2) + std::pow(r[i] + v, 2);
        ref += 2 * v * v;
    }
    // IMA4 is lossy, so one percent of the signal's energy is allowed as error.
    EXPECT_LT(err / ref, 0.01);
}

TEST_F(AudioFileTest, WritesMixerTmpAsAacInMpeg4) {
    for (const char *name : {"mixer_tmp.mp4", "mixer_tmp.aac"}) {   // the extension never changes the container
        SCOPED_TRACE(name);
        const QString path = sv::test::tempDir() + "/" + name;
        std::unique_ptr<AudioFile> f;
        ASSERT_EQ(AudioFile::createWithURL(path.toStdString(), AudioFile::kFileMPEG4,
                                           AudioStreamFormat::encoded(24000, media::kFormatAAC, 2), &f),
                  0);
        // Three seconds go in as 132300 frames at 44100 Hz and have to come out as 72000 frames at
        // the file's 24000 Hz.
        writeTone(f.get(), 3.0);
        EXPECT_TRUE(mt::probeFormat(path, "format_name").contains("mp4"));
        EXPECT_EQ(mt::probeStream(path, "codec_name"), "aac");
        EXPECT_EQ(mt::probeStream(path, "sample_rate"), "24000");
        EXPECT_EQ(mt::probeStream(path, "channels"), "2");
        EXPECT_NEAR(mt::probeFormat(path, "duration").toDouble(), 3.0, 0.05);
        std::int64_t decoded = mt::ffmpegDecodedFrames(path);
        // AAC packs 1024 frames at a time, so the decoded length may be off by up to one such
        // packet.
        EXPECT_NEAR(double(decoded), 72000.0, 1024.0);
        auto back = open(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fileDataFormat().sampleRate, 24000);
        // The tolerance above is for the encoder only: the reader must report exactly the length
        // that ffmpeg decodes.
        EXPECT_EQ(back->fileLengthFrames(), decoded);
    }
}

}  // namespace
