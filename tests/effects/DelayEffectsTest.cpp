// Echo, chorus, flanger, their block buffer and wave tables.

#include "Chorus.h"
#include "DBuffer.h"
#include "Echo.h"
#include "Effect.h"
#include "Flanger.h"
#include "WaveTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(DBuffer, BlocksIndexingAndCapacity) {
    DBuffer<int> b(512);
    ASSERT_TRUE(b.changeCapacity(1024));
    EXPECT_EQ(b.blockCount(), 2);
    for (int i = 0; i < 1024; ++i) b[i] = i + 1;
    EXPECT_EQ(b[512], 513);
    EXPECT_EQ(b[1024], 1);   // out of range: element 0 of the first block
    EXPECT_EQ(b[-1], 1);
    ASSERT_TRUE(b.changeCapacity(600));   // within the last block: only the capacity changes
    EXPECT_EQ(b.blockCount(), 2);
    ASSERT_TRUE(b.changeCapacity(100));
    EXPECT_EQ(b.blockCount(), 1);
    ASSERT_TRUE(b.changeCapacity(0));
    EXPECT_EQ(b.blockCount(), 1);   // never fewer than one
}

TEST(WaveTable, TriangleAndSine) {
    DBuffer<double> t;
    t.changeCapacity(4);
    engine::fillWaveTable(engine::kWaveTriangle, t, 4, 0, 1, 0);
    EXPECT_DOUBLE_EQ(t[0], 0.5);
    EXPECT_DOUBLE_EQ(t[1], 1.0);
    EXPECT_DOUBLE_EQ(t[2], 0.5);
    EXPECT_DOUBLE_EQ(t[3], 0.0);
    DBuffer<std::int32_t> s;
    s.changeCapacity(4);
    engine::fillWaveTable(engine::kWaveSine, s, 4, 0, 10, 0);
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(s[1], 10);
    EXPECT_EQ(s[3], 0);
}

TEST(Echo, VoiceSettingsFollowTheCount) {
    auto e = Effect::createWithEffectName("echo", 44100);
    EffectParam three = EffectParam::createWithInt32(3), ms = EffectParam::createWithFloat32(250);
    e->setParam("delay3", &ms);   // voice 3 while the count is 1: ignored
    EXPECT_EQ(e->getParam("delay3").cep().fparam, 0.0f);
    e->setParam("count", &three);
    e->setParam("delay2", &ms);
    const auto *echo = static_cast<const Echo *>(e->effect());
    EXPECT_EQ(echo->delaySamples(2), 11025);
    EXPECT_EQ(e->getParam("count").cep().i32param, 3);
    e->setParam("delay3", &ms);   // still refused: count is 3
    EXPECT_EQ(e->getParam("delay3").cep().fparam, 0.0f);
    // Within one dictionary a voice setting before "count" is lost.
    auto f = Effect::createWithEffectName("echo", 44100);
    f->setParam({{"decay2", EffectParam::createWithFloat32(0.5f)}, {"count", EffectParam::createWithInt32(3)}});
    EXPECT_EQ(f->getParam("decay2").cep().fparam, 0.0f);
}

// A voice count of 0 leaves no delay line: the input passes through with the gains instead of
// dividing by zero.
TEST(DelayEffects, ZeroVoicesPassTheInputThrough) {
    for (const char *name : {"echo", "chorus"}) {
        auto e = Effect::createWithEffectName(name, 44100);
        EffectParam zero = EffectParam::createWithInt32(0);
        if (std::string(name) == "echo") e->setParam("count", &zero);
        else {
            // A fresh chorus set to 0 voices before its first update has no line at all.
            e = std::make_shared<Effect>();
            auto c = std::make_unique<Chorus>();
            c->setParam("count", effectParamInt32(0));
            e->setEffect(std::move(c));
        }
        std::vector<std::int32_t> l(64), r(64);
        for (int i = 0; i < 64; ++i) l[i] = r[i] = (i - 32) * 100000;
        auto expectL = l;
        e->process(l.data(), r.data(), l.data(), r.data(), 64);
        const float in = e->getParam("in_gain").cep().fparam, out = e->getParam("out_gain").cep().fparam;
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR(l[i], double(expectL[i]) * in * out, 4.0) << name << " " << i;
    }
}

TEST(Chorus, DefaultsAndModulationChoice) {
    Chorus c;
    c.sampleRate = 44100;
    c.update();
    // Voice 1 asks for 200 ms: the first update computes from 200.3 ms, then stores 100 ms.
    EXPECT_EQ(c.delaySamples(1), std::int32_t((200.0f + 0.3f) * 44100 / 1000.0));
    EXPECT_FLOAT_EQ(c.getParam("delay1").fparam, 100.0f);
    const std::int32_t longest = c.longestDelay();
    c.update();
    EXPECT_LT(c.delaySamples(1), std::int32_t(200.0 * 44.1));
    EXPECT_EQ(c.longestDelay(), longest);   // only grows
    c.setParam("-s1", effectParamInt32(1));
    EXPECT_EQ(c.getParam("-s1").i32param, 1);
    c.setParam("-t1", effectParamInt32(5));
    EXPECT_EQ(c.getParam("-t1").bits, 0u);
}

TEST(Flanger, DefaultsAndIdempotentUpdate) {
    Flanger f;
    f.sampleRate = 44100;
    f.update();
    EXPECT_DOUBLE_EQ(f.inputGain(), 1.0 / 1.71);
    EXPECT_DOUBLE_EQ(f.delayGain(), 0.71 / 1.71);
    EXPECT_EQ(f.lineLength(), 531);
    f.update();
    EXPECT_EQ(f.lineLength(), 531);
    f.setParam("regen", effectParamDouble(200));   // clamped to 95
    EXPECT_DOUBLE_EQ(f.getParam("regen").dparam, 95.0);
    std::vector<std::int32_t> l(2000, 1 << 22), r(2000, 1 << 22);
    f.processStereo(l.data(), r.data(), l.data(), r.data(), 2000, 1);
    EXPECT_NE(l[1999], 0);
}

// Settings from outside (a preset file, a server's effect list) may be negative, huge or not a
// number: the delays stay in their limits and processing stays defined.
TEST(DelayEffects, OutOfRangeMillisecondsAreLimitedBeforeConversion) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float ms : {-250.0f, -1e30f, 1e30f, nan}) {
        SCOPED_TRACE(ms);
        Echo echo;
        echo.sampleRate = 44100;
        echo.setParam("count", effectParamInt32(2));
        echo.setParam("delay1", effectParamFloat(ms));
        echo.update();
        EXPECT_GE(echo.delaySamples(1), 1);
        EXPECT_LE(echo.delaySamples(1), 2560000);

        Chorus chorus;
        chorus.sampleRate = 44100;
        chorus.setParam("delay0", effectParamFloat(ms));
        chorus.setParam("depth0", effectParamFloat(ms));
        chorus.setParam("speed0", effectParamFloat(ms));
        chorus.update();
        EXPECT_GE(chorus.delaySamples(0), 0);
        EXPECT_LE(chorus.delaySamples(0), std::int32_t(1100 * 44.1) + 1);
        EXPECT_GE(chorus.getParam("delay0").fparam, 20.0f);
        EXPECT_LE(chorus.getParam("delay0").fparam, 100.0f);
        std::vector<std::int32_t> l(256, 1 << 20), r(256, 1 << 20);
        chorus.processStereo(l.data(), r.data(), l.data(), r.data(), 256, 1);
        echo.processStereo(l.data(), r.data(), l.data(), r.data(), 256, 1);
    }
}
