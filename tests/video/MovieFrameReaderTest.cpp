// Pictures of a movie by time: forwards, backwards, before the first and after the last frame.
#include "MovieFrameReader.h"
#include "MovieWriter.h"
#include "TestSupport.h"
#include "VideoTestTools.h"

#include <gtest/gtest.h>

#include <QImage>


namespace {

// Frame i of the movie is a flat grey of 20 + 40 i, shown from i x 50 ms.
QString greyMovie(int frames) {
    const QString path = sv::test::tempDir() + "/temp.mov";
    media::MovieWriter writer(path.toStdString(), 64, 64);
    writer.setQueueLimit(100);
    if (writer.startRecording() != 0)
        return {};
    for (int i = 0; i < frames; ++i) {
        QImage f(64, 64, QImage::Format_RGB888);
        f.fill(QColor(20 + 40 * i, 20 + 40 * i, 20 + 40 * i));
        writer.appendFrame(f.constBits(), int(f.bytesPerLine()), 64, 64, i * 50);
    }
    vt::finishAndWait(writer);
    return path;
}

TEST(MovieFrameReader, FrameShownAtATime) {
    const QString path = greyMovie(6);
    media::MovieFrameReader reader;
    ASSERT_TRUE(reader.open(path.toStdString()));
    EXPECT_EQ(reader.width(), 64);
    EXPECT_NEAR(reader.duration(), 0.30, 0.051);
    std::vector<std::uint8_t> rgb;
    struct Case {
        double at;
        int frame;
    } cases[] = {{0.0, 0}, {0.12, 2}, {0.15, 3}, {0.16, 3}, {0.26, 5}, {9.0, 5}, {0.05, 1}, {-1.0, 0}, {0.2, 4}};
    for (const Case &c : cases) {
        ASSERT_TRUE(reader.frameAt(c.at, &rgb)) << c.at;
        ASSERT_EQ(rgb.size(), 64u * 64 * 3);
        EXPECT_NEAR(rgb[(32 * 64 + 32) * 3], 20 + 40 * c.frame, 12) << "at " << c.at;
    }
    media::MovieFrameReader missing;
    EXPECT_FALSE(missing.open((sv::test::tempDir() + "/none.mov").toStdString()));
    EXPECT_FALSE(missing.frameAt(0, &rgb));
}

}  // namespace
