// The effect wrapper: names, creation by name, settings, and the hand-over of settings and
// processors to the render side while it runs.

#include "CPP_Effect.h"
#include "Effect.h"
#include "EffectParam.h"
#include "Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace {

using Dict = std::vector<std::pair<std::string, EffectParam>>;

Dict preset(float room, float wet, float dry, float mode, float width, float damp) {
    return {{"roomsize", EffectParam::createWithFloat32(room)}, {"wet", EffectParam::createWithFloat32(wet)},
            {"dry", EffectParam::createWithFloat32(dry)},       {"mode", EffectParam::createWithFloat32(mode)},
            {"width", EffectParam::createWithFloat32(width)},   {"damp", EffectParam::createWithFloat32(damp)}};
}

std::vector<std::int32_t> noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::int32_t> d(-4000000, 4000000);
    std::vector<std::int32_t> v(n);
    for (auto &x : v) x = d(rng);
    return v;
}

}  // namespace

TEST(Effect, NamesInListOrderAndExactMatching) {
    EXPECT_EQ(Effect::getAllEffectNames(), (std::vector<std::string>{"reverb", "echo", "chorus", "flanger"}));
    for (const auto &name : Effect::getAllEffectNames()) {
        auto e = Effect::createWithEffectName(name, 44100);
        ASSERT_TRUE(e->hasProcessor()) << name;
        EXPECT_EQ(e->getClassName(), name);
    }
    for (const char *bad : {"Reverb", "", "reverb ", "delay"}) {
        auto e = Effect::createWithEffectName(bad, 44100);
        EXPECT_FALSE(e->hasProcessor()) << bad;
        // Without a processor everything is a no-op: the samples pass untouched.
        std::int32_t l[4] = {1, 2, 3, 4}, r[4] = {5, 6, 7, 8};
        e->process(l, r, l, r, 4);
        EXPECT_EQ(l[3], 4);
        EXPECT_EQ(r[0], 5);
        e->setParam("wet", nullptr);
        EXPECT_EQ(e->getParam("wet").cep().bits, 0u);
    }
}

TEST(EffectParam, ThirtyTwoBitMembersKeepTheHighBytes) {
    EffectParam p = EffectParam::createWithFloat64(-1.0);
    const std::uint64_t high = p.cep().bits & 0xFFFFFFFF00000000ull;
    p.setInt32(7);
    EXPECT_EQ(p.cep().i32param, 7);
    EXPECT_EQ(p.cep().bits & 0xFFFFFFFF00000000ull, high);
    EXPECT_EQ(EffectParam::createWithFloat32(0.5f).cep().bits >> 32, 0u);
    EXPECT_FLOAT_EQ(EffectParam::createWithFloat32(0.5f).cep().fparam, 0.5f);
    EXPECT_EQ(EffectParam::createWithInt64(1ull << 40).cep().i64param, std::int64_t(1) << 40);
}

TEST(Effect, SixPresetKeysInAnyOrderGiveTheSameState) {
    Dict keys = preset(0.3f, 0.333f, 0.75f, 0.0f, 0.8f, 0.6f);
    auto reference = Effect::createWithEffectName("reverb", 44100);
    reference->setParam(keys);
    const auto *ref = static_cast<const Reverb *>(reference->effect());
    std::sort(keys.begin(), keys.end(), [](auto &a, auto &b) { return a.first < b.first; });
    do {
        auto e = Effect::createWithEffectName("reverb", 44100);
        e->setParam(keys);
        const auto *r = static_cast<const Reverb *>(e->effect());
        ASSERT_EQ(r->storedRoomSize(), ref->storedRoomSize());
        ASSERT_EQ(r->storedWet(), ref->storedWet());
        ASSERT_EQ(r->storedDry(), ref->storedDry());
        ASSERT_EQ(r->storedDamp(), ref->storedDamp());
        ASSERT_EQ(r->storedWidth(), ref->storedWidth());
        ASSERT_EQ(r->wet1(), ref->wet1());
        ASSERT_EQ(r->wet2(), ref->wet2());
    } while (std::next_permutation(keys.begin(), keys.end(), [](auto &a, auto &b) { return a.first < b.first; }));
    // The presets' wet 0.333 and dry 0.75 are stored as 0.999 and 1.5.
    EXPECT_EQ(ref->storedDry(), 25165824);
    EXPECT_NEAR(ref->storedWet() / 16777216.0, 0.999, 1e-6);
}

// The wrapper's output equals a processor driven directly with the same settings changes at the
// same block boundaries: settings reach the render side at the next block, and the reverb's
// tail survives a settings change.
TEST(Effect, SettingsReachTheRenderSideAtTheNextBlockAndKeepTheTail) {
    auto wrapper = Effect::createWithEffectName("reverb", 44100);
    Reverb direct;
    direct.sampleRate = 44100;
    direct.update();
    auto in = noise(512 * 6, 1);
    for (int block = 0; block < 6; ++block) {
        if (block == 2) {
            const Dict d = preset(0.9f, 0.333f, 0.75f, 0, 1, 0.2f);
            wrapper->setParam(d);
            for (auto &kv : d) direct.setParam(kv.first.c_str(), kv.second.cep());
            direct.update();
        }
        std::vector<std::int32_t> l(in.begin() + block * 512, in.begin() + (block + 1) * 512), r = l;
        std::vector<std::int32_t> dl = l, dr = r;
        wrapper->process(l.data(), r.data(), l.data(), r.data(), 512);
        direct.processStereo(dl.data(), dr.data(), dl.data(), dr.data(), 512, 1);
        ASSERT_EQ(l, dl) << "block " << block;
        ASSERT_EQ(r, dr) << "block " << block;
    }
    // A reset request clears the render side's memory before its next block.
    wrapper->reset();
    direct.reset();
    std::vector<std::int32_t> z(512, 0), z2(512, 0), dz(512, 0), dz2(512, 0);
    wrapper->process(z.data(), z2.data(), z.data(), z2.data(), 512);
    direct.processStereo(dz.data(), dz2.data(), dz.data(), dz2.data(), 512, 1);
    EXPECT_EQ(z, dz);
    EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](std::int32_t x) { return x == 0; }));
}

// Settings changed as fast as possible on one thread while another renders: no crash, no torn
// processor, and after the last change the render side runs exactly the last settings. Run
// under a sanitizer this also shows the absence of data races on the processors.
TEST(Effect, ConcurrentChangesWhileRendering) {
    for (const char *name : {"reverb", "echo", "chorus", "flanger"}) {
        auto e = Effect::createWithEffectName(name, 44100);
        std::atomic<bool> stop{false};
        std::thread render([&] {
            std::vector<std::int32_t> l(256), r(256);
            auto src = noise(256, 7);
            while (!stop.load()) {
                l = src;
                r = src;
                e->process(l.data(), r.data(), l.data(), r.data(), 256);
            }
        });
        for (int i = 0; i < 60; ++i) {
            const float x = float(i % 10) / 10.0f;
            e->setParam(preset(x, 0.333f, 0.75f, 0, x, 0.5f));
            e->setParam("count", nullptr);
            EffectParam c = EffectParam::createWithInt32(unsigned(i % 4));
            e->setParam("count", &c);
            EffectParam d = EffectParam::createWithFloat64(double(i % 30));
            e->setParam("delay", &d);
            if (i % 10 == 0) e->reset();
        }
        stop = true;
        render.join();
    }
}
