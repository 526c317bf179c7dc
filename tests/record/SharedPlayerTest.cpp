// Opening the recording screen stops a work playing in the shared player, so it never sings over
// the take.

#include "KPlayer.h"
#include "MoviePlayer.h"
#include "RecordRoomViewControllerV5.h"
#include "TestSupport.h"
#include "WavFile.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(RecordSharedPlayer, OpeningTheScreenStopsTheSharedPlayer) {
    const QString wav = sv::test::tempDir() + "/tone.wav";
    std::vector<std::int16_t> samples(44100 * 4);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(8000 * std::sin(double(i) * 0.05));
    ASSERT_TRUE(media::WavFile::write(wav.toStdString(), samples.data(), samples.size(), 1, 44100));

    KPlayer *shared = KPlayer::defaultPlayer();
    shared->play(QUrl::fromLocalFile(wav));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared->player()->playbackState() == 1; }, 30000));

    auto *screen = new RecordRoomViewControllerV5;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shared->player()->playbackState() == 0; }, 30000));
    delete screen;
    KPlayer::resetForTests();
}
