// The movie writer read back with ffprobe: the track it always makes, frames dropped (never
// waited for) when its queue is full, the completion run once, cancel and unwritable files.
#include "MediaTestTools.h"
#include "MovieFrameReader.h"
#include "MovieMerger.h"
#include "MovieWriter.h"
#include "TestSupport.h"
#include "VideoTestTools.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Waits for a writer's completion and counts how often it ran.
struct Completion {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0, status = 99;
    std::function<void(int)> handler() {
        return [this](int s) {
            std::lock_guard<std::mutex> lock(m);
            ++calls;
            status = s;
            cv.notify_all();
        };
    }
    bool wait() {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(60), [this] { return calls > 0; });
    }
};

bool append(media::MovieWriter &writer, const QImage &frame, std::int64_t ms) {
    return writer.appendFrame(frame.constBits(), int(frame.bytesPerLine()), frame.width(), frame.height(), ms);
}

TEST(MovieWriter, WritesTheH264TrackOfTheMovie) {
    const QString path = sv::test::tempDir() + "/temp.mov";
    media::MovieWriter writer(path.toStdString(), 480, 480);
    writer.setQueueLimit(1000);   // this test checks the file, not the real-time drops
    ASSERT_EQ(writer.startRecording(), media::MovieWriter::Ok);
    EXPECT_TRUE(writer.isRecording());
    const int frames = 120;   // 6 s at 20 frames a second
    for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(append(writer, vt::patternFrame(480, 480, i), 5000 + i * 50));
    EXPECT_FALSE(append(writer, vt::patternFrame(480, 480, 0), 5000));   // not after the last
    EXPECT_FALSE(append(writer, vt::patternFrame(320, 320, 0), 99999));  // another size
    Completion done;
    writer.finishRecording(done.handler());
    writer.finishRecording(done.handler());   // a second finish is ignored
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.status, media::MovieWriter::Ok);
    EXPECT_EQ(writer.framesDropped(), 0u);

    const QJsonObject info = vt::probe(path);
    EXPECT_TRUE(info.value("format").toObject().value("format_name").toString().contains("mov"));
    const QJsonArray streams = info.value("streams").toArray();
    ASSERT_EQ(streams.size(), 1);   // video only
    const QJsonObject v = streams[0].toObject();
    EXPECT_EQ(v.value("codec_name").toString(), "h264");
    EXPECT_EQ(v.value("profile").toString(), "Main");
    EXPECT_EQ(v.value("level").toInt(), 31);
    EXPECT_EQ(v.value("width").toInt(), 480);
    EXPECT_EQ(v.value("height").toInt(), 480);
    EXPECT_EQ(v.value("time_base").toString(), "1/1000");
    EXPECT_EQ(v.value("sample_aspect_ratio").toString(), "1:1");
    const double kbps = v.value("bit_rate").toString().toDouble() / 1000;
    EXPECT_GT(kbps, 300);
    EXPECT_LT(kbps, 700);

    // Times in whole milliseconds from the first frame; a key frame at least every 30 frames.
    const auto list = vt::packets(path, "v:0");
    ASSERT_EQ(int(list.size()), frames);
    int sinceKey = 0;
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(list[size_t(i)].pts, i * 50);
        sinceKey = list[size_t(i)].key ? 0 : sinceKey + 1;
        EXPECT_LT(sinceKey, 30);
    }
    EXPECT_TRUE(list[0].key);
}

// A take cut short: the file as it stands while the writer is still open (what a killed process
// leaves, no trailer) plays its whole seconds, and the frame reader and the merger read it.
TEST(MovieWriter, AnAbandonedMovieKeepsItsFirstSeconds) {
    const QString dir = sv::test::tempDir();
    const QString path = dir + "/temp.mov";
    const QString copy = dir + "/killed.mov";
    media::MovieWriter writer(path.toStdString(), 96, 96);
    writer.setQueueLimit(1000);
    ASSERT_EQ(writer.startRecording(), media::MovieWriter::Ok);
    const int frames = 70;   // 3.5 s at 20 frames a second
    for (int i = 0; i < frames; ++i)
        ASSERT_TRUE(append(writer, vt::patternFrame(96, 96, i), i * 50));
    ASSERT_TRUE(sv::test::waitUntil([&] { return writer.framesWritten() == std::uint64_t(frames); }, 60));
    ASSERT_TRUE(QFile::copy(path, copy));
    writer.cancelRecording();

    // Three whole one-second fragments at least, each frame at its time.
    const auto list = vt::packets(copy, "v:0");
    ASSERT_GE(int(list.size()), 60);
    ASSERT_LE(int(list.size()), frames);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].pts, std::int64_t(i) * 50) << i;
    const QJsonObject info = vt::probe(copy);
    const QJsonObject v = info.value("streams").toArray()[0].toObject();
    EXPECT_EQ(v.value("codec_name").toString(), "h264");
    EXPECT_GE(info.value("format").toObject().value("duration").toString().toDouble(), 2.9);

    media::MovieFrameReader reader;
    ASSERT_TRUE(reader.open(copy.toStdString()));
    EXPECT_GE(reader.duration(), 2.9);
    std::vector<std::uint8_t> rgb;
    EXPECT_TRUE(reader.frameAt(2.5, &rgb));
    EXPECT_EQ(rgb.size(), size_t(96 * 96 * 3));

    const QString sound = dir + "/mixer_tmp.mp4";
    ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "aac", sound}));
    const auto merged = media::MovieMerger::merge(copy.toStdString(), sound.toStdString(), (dir + "/out.mp4").toStdString(), 2);
    ASSERT_TRUE(merged.ok()) << merged.error;
    EXPECT_NEAR(vt::probe(dir + "/out.mp4").value("streams").toArray()[0].toObject().value("duration").toString().toDouble(), 2.0, 0.001);
}

TEST(MovieWriter, DropsFramesWhenTheQueueIsFull) {
    const QString path = sv::test::tempDir() + "/temp.mov";
    media::MovieWriter writer(path.toStdString(), 64, 64);
    writer.setQueueLimit(3);
    ASSERT_EQ(writer.startRecording(), media::MovieWriter::Ok);
    writer.holdEncoder(true);   // the encoder falls behind
    int taken = 0;
    for (int i = 0; i < 10; ++i)
        taken += append(writer, vt::patternFrame(64, 64, i), i * 50);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(writer.framesDropped(), 7u);
    writer.holdEncoder(false);
    Completion done;
    writer.finishRecording(done.handler());
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(done.status, media::MovieWriter::Ok);
    EXPECT_EQ(vt::packets(path, "v:0").size(), 3u);
}

TEST(MovieWriter, CancelAndFailuresLeaveNoMovie) {
    const QString path = sv::test::tempDir() + "/temp.mov";
    {
        media::MovieWriter writer(path.toStdString(), 64, 64);
        ASSERT_EQ(writer.startRecording(), media::MovieWriter::Ok);
        for (int i = 0; i < 5; ++i)
            append(writer, vt::patternFrame(64, 64, i), i * 50);
        writer.cancelRecording();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(append(writer, vt::patternFrame(64, 64, 9), 1000));
        Completion done;
        writer.finishRecording(done.handler());   // nothing left to finish
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(done.status, media::MovieWriter::NotRecording);
    }
    {
        media::MovieWriter writer((sv::test::tempDir() + "/no/such/folder/temp.mov").toStdString(), 64, 64);
        EXPECT_EQ(writer.startRecording(), media::MovieWriter::OpenFailed);
        EXPECT_FALSE(writer.lastError().empty());
        EXPECT_FALSE(append(writer, vt::patternFrame(64, 64, 0), 0));
    }
    {
        // A finished movie without frames is a file of no length (caught by the merge).
        media::MovieWriter writer(path.toStdString(), 64, 64);
        ASSERT_EQ(writer.startRecording(), media::MovieWriter::Ok);
        Completion done;
        writer.finishRecording(done.handler());
        ASSERT_TRUE(done.wait());
        EXPECT_EQ(writer.framesWritten(), 0u);
    }
}

}  // namespace
