// The media exporter: a song copied into CAF as AAC at 64 kbit/s and read back with ffprobe
// and FFmpeg's decoder; each failure reported to the delegate once and no completion.
#include "DCMediaExporter.h"
#include "MediaTestTools.h"
#include "TestSupport.h"
#include "VideoTestTools.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

struct Delegate : DCMediaExporterDelegate {
    int completed = 0, errors = 0;
    void exporterCompleted(DCMediaExporter *) override { ++completed; }
    void exporterError(DCMediaExporter *) override { ++errors; }
};

TEST(DCMediaExporter, CopiesASongIntoCafAac) {
    const QString dir = sv::test::tempDir();
    const QString song = dir + "/song.mp3";
    ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=523:duration=2.5", "-ac", "1", "-ar", "22050", song}));
    const QString out = dir + "/export.caf";
    Delegate delegate;
    DCMediaExporter exporter(song.toStdString(), out.toStdString(), &delegate);
    ASSERT_TRUE(exporter.startExporting());
    ASSERT_TRUE(sv::test::waitUntil([&] { return delegate.completed + delegate.errors > 0; }, 60));
    sv::test::waitUntil([] { return false; }, 0.05);
    EXPECT_EQ(delegate.completed, 1);
    EXPECT_EQ(delegate.errors, 0);

    const QJsonObject info = vt::probe(out);
    EXPECT_EQ(info.value("format").toObject().value("format_name").toString(), "caf");
    const QJsonObject a = info.value("streams").toArray()[0].toObject();
    EXPECT_EQ(a.value("codec_name").toString(), "aac");
    EXPECT_EQ(a.value("channels").toInt(), 2);
    EXPECT_EQ(a.value("sample_rate").toString(), "44100");
    const double kbps = double(QFile(out).size()) * 8 / 2.5 / 1000;
    EXPECT_GT(kbps, 40);
    EXPECT_LT(kbps, 90);
    // The decoder gets the whole song back (the encoder's priming frames are cut).
    EXPECT_NEAR(double(mt::ffmpegDecodedFrames(out)), 2.5 * 44100, 2048);
}

TEST(DCMediaExporter, FailuresGoToTheDelegate) {
    const QString dir = sv::test::tempDir();
    const QString song = dir + "/song.wav";
    ASSERT_TRUE(mt::ffmpeg({"-f", "lavfi", "-i", "sine=duration=0.5", song}));
    QFile junk(dir + "/junk.mp3");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a song at all");
    junk.close();
    struct Case {
        QString item, out;
    } cases[] = {
        {"", dir + "/a.caf"},                              // no asset URL
        {dir + "/missing.mp3", dir + "/b.caf"},           // no asset
        {dir + "/junk.mp3", dir + "/c.caf"},              // no reader
        {song, dir + "/no/such/folder/d.caf"},            // no writer
    };
    for (const Case &c : cases) {
        Delegate delegate;
        DCMediaExporter exporter(c.item.toStdString(), c.out.toStdString(), &delegate);
        EXPECT_FALSE(exporter.startExporting()) << c.item.toStdString();
        EXPECT_EQ(delegate.errors, 1);
        EXPECT_EQ(delegate.completed, 0);
    }
}

}  // namespace
