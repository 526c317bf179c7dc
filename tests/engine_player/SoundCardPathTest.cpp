// The engine on the default sound device, the sound card through PortAudio. On a machine
// without one (CI) the card refuses to open: the take goes on with the file-backed device and
// the player says why; with a card the reason stays empty.

#include "AudioSession.h"
#include "DareVizozu.h"
#include "EngineSession.h"
#include "EngineSong.h"
#include "PlayerProtocol.h"
#include "PlayerTestSupport.h"
#include "PortAudioSoundDevice.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace playertest;

TEST(SoundCardPath, ATakeWithoutASoundCardGoesOnAndSaysWhy) {
    const std::string dir = sv::test::tempDir().toStdString();
    resetSession();   // no device factory: the default device
    const int cards = media::PortAudioSoundDevice::deviceCount();
    ASSERT_GE(cards, 0) << "PortAudio could not start";
    writeTone(dir + "/acc.wav", 10.0, 440, 0.25);
    {
        DareVizozu engine(std::make_shared<EngineSession>(), 4.0f, -1, 0);
        PlayerProtocol *player = engine.playerDelegate();
        engine.attachSong(std::make_shared<EngineSong>(dir + "/acc.wav"));
        engine.record();
        player->barrier();
        ASSERT_EQ(player->status(), 2) << "error " << player->lastError();
        if (cards == 0) EXPECT_NE(player->soundDeviceError().find("no output device"), std::string::npos)
            << player->soundDeviceError();
        else EXPECT_EQ(player->soundDeviceError(), "");
        ASSERT_TRUE(waitUntil([&] { return player->currentTime() > 0.2; }, 5));   // the device calls back
        engine.stop();
        ASSERT_TRUE(waitUntil([&] { return player->status() == 3; }, 10));
        player->barrier();
        EXPECT_EQ(player->lastError(), 0);
        EXPECT_TRUE(std::filesystem::exists(engine.recorder()->fileURL));
        EXPECT_TRUE(std::filesystem::exists(engine.mixer()->fileURL));
    }
    resetSession();
}
