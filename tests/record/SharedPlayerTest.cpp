// Opening the recording screen stops a work playing in the shared player, so it never sings over
// the take.

#include "KPlayer.h"
#include "MoviePlayer.h"
#include "RecordRoomViewControllerV5.h"
#include "RecordTestEnv.h"
#include "TestSupport.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

TEST(RecordSharedPlayer, OpeningTheScreenStopsTheSharedPlayer) {
    const QString wav = recordtest::toneWav();
    ASSERT_FALSE(wav.isEmpty());

    KPlayer *shared = KPlayer::defaultPlayer();
    shared->play(QUrl::fromLocalFile(wav));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shared->player()->playbackState() == 1; }, 30000));

    auto *screen = new RecordRoomViewControllerV5;
    EXPECT_TRUE(QTest::qWaitFor([&] { return shared->player()->playbackState() == 0; }, 30000));
    delete screen;
    KPlayer::resetForTests();
}
