// The merge of the movie with the mix, read back with ffprobe: packets copied unchanged, the
// length cut to whole seconds, both streams starting together, and the failures.
#include "MediaTestTools.h"
#include "MovieMerger.h"
#include "MovieWriter.h"
#include "TestSupport.h"
#include "VideoTestTools.h"

#include <gtest/gtest.h>

#include <QFile>


namespace {

// A movie of `frames` frames at 20 a second.
QString makeMovie(const QString &path, int frames) {
    media::MovieWriter writer(path.toStdString(), 96, 96);
    writer.setQueueLimit(1000);
    if (writer.startRecording() != media::MovieWriter::Ok)
        return {};
    for (int i = 0; i < frames; ++i) {
        const QImage f = vt::patternFrame(96, 96, i);
        writer.appendFrame(f.constBits(), int(f.bytesPerLine()), 96, 96, i * 50);
    }
    vt::finishAndWait(writer);
    return path;
}

// A mix like the engine's: AAC in MPEG-4.
QString makeSound(const QString &path, double seconds) {
    return mt::ffmpeg({"-f", "lavfi", "-i", QString("sine=frequency=440:duration=%1").arg(seconds), "-ac", "2", "-ar",
                       "44100", "-c:a", "aac", "-b:a", "64k", path})
               ? path
               : QString();
}

double streamValue(const QJsonObject &info, int index, const char *field) {
    return info.value("streams").toArray()[index].toObject().value(field).toString().toDouble();
}

TEST(MovieMerger, CopiesBothStreamsCutToWholeSeconds) {
    const QString dir = sv::test::tempDir();
    const QString movie = makeMovie(dir + "/temp.mov", 90);   // 4.5 s
    const QString sound = makeSound(dir + "/mixer_tmp.mp4", 3.6);
    ASSERT_FALSE(movie.isEmpty());
    ASSERT_FALSE(sound.isEmpty());
    const QString out = dir + "/abc123.mp4";
    {
        QFile old(out);   // an older file of that name is replaced
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const double length = media::MovieMerger::durationOf(sound.toStdString());
    EXPECT_NEAR(length, 3.6, 0.05);
    const auto result = media::MovieMerger::merge(movie.toStdString(), sound.toStdString(), out.toStdString(),
                                                  double(int(length)));
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_NEAR(result.movieSeconds, 4.5, 0.06);

    const QJsonObject info = vt::probe(out);
    EXPECT_TRUE(info.value("format").toObject().value("format_name").toString().contains("mp4"));
    const QJsonArray streams = info.value("streams").toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[0].toObject().value("codec_name").toString(), "h264");
    EXPECT_EQ(streams[1].toObject().value("codec_name").toString(), "aac");
    // Both start at 0 and end at the cut of 3 s: the picture exactly, the sound with its last
    // whole packet (1024 samples).
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(streamValue(info, i, "start_time"), 0, 0.03) << i;
        EXPECT_GT(streamValue(info, i, "duration"), 2.95) << i;
    }
    EXPECT_NEAR(streamValue(info, 0, "duration"), 3.0, 0.001);
    EXPECT_LE(streamValue(info, 1, "duration"), 3.0 + 1024.0 / 44100 + 0.001);
    // Stream copy: the packets are those of the inputs, byte for byte.
    const auto inVideo = vt::packets(movie, "v:0"), outVideo = vt::packets(out, "v:0");
    ASSERT_EQ(outVideo.size(), 60u);
    for (size_t i = 0; i < outVideo.size(); ++i)
        EXPECT_EQ(outVideo[i].hash, inVideo[i].hash) << i;
    const auto inAudio = vt::packets(sound, "a:0"), outAudio = vt::packets(out, "a:0");
    ASSERT_GT(outAudio.size(), 120u);
    ASSERT_LT(outAudio.size(), inAudio.size());
    for (size_t i = 0; i < outAudio.size(); ++i)
        EXPECT_EQ(outAudio[i].hash, inAudio[i].hash) << i;
}

TEST(MovieMerger, FailuresLeaveNoOutput) {
    const QString dir = sv::test::tempDir();
    const QString sound = makeSound(dir + "/mixer_tmp.mp4", 1.5);
    const QString empty = makeMovie(dir + "/empty.mov", 0);
    const QString movie = makeMovie(dir + "/temp.mov", 30);
    const std::string out = (dir + "/w.mp4").toStdString();
    struct Case {
        QString movie, sound;
        int status;
    } cases[] = {
        {empty, sound, media::MovieMerger::MovieEmpty},
        {dir + "/missing.mov", sound, media::MovieMerger::MovieUnreadable},
        {movie, dir + "/missing.mp4", media::MovieMerger::SoundUnreadable},
        {movie, movie, media::MovieMerger::SoundUnreadable},   // a movie has no sound
    };
    for (const Case &c : cases) {
        const auto result = media::MovieMerger::merge(c.movie.toStdString(), c.sound.toStdString(), out, 1);
        EXPECT_EQ(result.status, c.status) << c.movie.toStdString() << " " << c.sound.toStdString();
        EXPECT_FALSE(result.error.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
    }
    const auto unwritable = media::MovieMerger::merge(movie.toStdString(), sound.toStdString(),
                                                      (dir + "/no/such/w.mp4").toStdString(), 1);
    EXPECT_EQ(unwritable.status, media::MovieMerger::WriteFailed);
}

}  // namespace
