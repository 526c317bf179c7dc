// The whole video road headless: sing-offline --video films the take with the synthetic camera
// into temp.mov and merges it with the live mix into <hash>.mp4; without a camera the take is
// still recorded and the missing video is said.
#include "MediaTestTools.h"
#include "RunProgram.h"
#include "TestSupport.h"
#include "VideoTestTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <cmath>

namespace {

struct Take {
    int exitCode = -1;
    QString errors;
    QString out;
};

Take sing(const QString &camera) {
    const QString dir = sv::test::tempDir();
    mt::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*110*t):s=44100:d=3.4", "-ac", "2", dir + "/acc.mp3"});
    mt::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=300:duration=3.4", dir + "/voice.wav"});
    Take take;
    take.out = dir + "/out";
    QByteArray errors;
    take.exitCode = sv::test::runProgram(SV_SING_OFFLINE,
                                         {dir + "/acc.mp3", dir + "/voice.wav", "none", take.out, "--video"}, nullptr,
                                         &errors, {"SV_CAMERA=" + camera});
    take.errors = QString::fromUtf8(errors);
    return take;
}

TEST(SingOfflineVideo, FilmsAndMergesTheTake) {
    const Take take = sing("synthetic");
    ASSERT_EQ(take.exitCode, 0) << take.errors.right(2000).toStdString();
    const QString movie = take.out + "/temp.mov";
    const QJsonObject m = vt::probe(movie);
    ASSERT_EQ(m.value("streams").toArray().size(), 1);
    const QJsonObject v = m.value("streams").toArray()[0].toObject();
    EXPECT_EQ(v.value("codec_name").toString(), "h264");
    EXPECT_EQ(v.value("width").toInt(), 480);
    EXPECT_GT(m.value("format").toObject().value("duration").toString().toDouble(), 2.5);

    // The work beside the audio files: one MP4 named by the mix's hash.
    const QStringList works = QDir(take.out).entryList({"*.mp4"}).filter(QRegularExpression("^(?!mixer_tmp)"));
    ASSERT_EQ(works.size(), 1) << works.join(",").toStdString();
    const QString work = take.out + "/" + works[0];
    const QJsonObject w = vt::probe(work);
    const QJsonArray streams = w.value("streams").toArray();
    ASSERT_EQ(streams.size(), 2);
    const double mix = QString(mt::probeFormat(take.out + "/mixer_tmp.mp4", "duration")).toDouble();
    for (const QJsonValue &s : streams) {
        const QJsonObject o = s.toObject();
        EXPECT_NEAR(o.value("start_time").toString().toDouble(), 0, 0.03);
        EXPECT_LE(o.value("duration").toString().toDouble(), std::floor(mix) + 0.03);   // a sound packet at most
    }
    EXPECT_EQ(vt::packets(work, "v:0")[0].hash, vt::packets(movie, "v:0")[0].hash);   // copied
}

TEST(SingOfflineVideo, WithoutACameraTheAudioIsStillSaved) {
    const Take take = sing("none");
    EXPECT_EQ(take.exitCode, 1);
    EXPECT_TRUE(take.errors.contains("no camera")) << take.errors.toStdString();
    for (const char *file : {"record.caf", "mixer_tmp.mp4", "mixer_tmp.aac"})
        EXPECT_TRUE(QFile::exists(take.out + "/" + file)) << file;
    EXPECT_FALSE(QFile::exists(take.out + "/temp.mov"));
}

}  // namespace
