// The fixed-point reverb: its impulse response, its settings' storage and rounding, and its
// frozen mode.

#include "Effect.h"
#include "EffectParam.h"
#include "Reverb.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::int32_t> impulseLeft(Reverb &r, std::vector<std::int32_t> *right, int frames) {
    std::vector<std::int32_t> l(frames, 0), rr(frames, 0);
    l[0] = 16777216;
    r.processStereo(l.data(), rr.data(), l.data(), rr.data(), std::uint32_t(frames), 1);
    if (right) *right = rr;
    return l;
}

float get(const Reverb &r, const char *name) { return r.getParam(name).fparam; }

}  // namespace

TEST(Reverb, ImpulseWithDefaultsReachesTheShortestLeftComb) {
    auto wrapper = Effect::createWithEffectName("reverb", 44100);   // the factory's second update
    Reverb r;
    r.sampleRate = 44100;
    r.update();
    std::vector<std::int32_t> right;
    auto left = impulseLeft(r, &right, 1200);
    for (int i = 0; i < 1116; ++i) ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(left[1116], 251658);
    for (int i = 0; i < 1200; ++i) ASSERT_EQ(right[i], 0) << i;   // width 1.0: wet2 = 0
    EXPECT_EQ(r.wet2(), 0);

    // Silence in, silence out, on a fresh reverb; the mono form matches the stereo form when
    // both inputs are equal.
    Reverb a, b;
    std::vector<std::int32_t> x(3000), l(3000), rr(3000), ml(3000), mr(3000);
    for (int i = 0; i < 3000; ++i) x[i] = (i * 7919) % 200000 - 100000;
    a.processStereo(x.data(), x.data(), l.data(), rr.data(), 3000, 1);
    b.processMono(x.data(), ml.data(), mr.data(), 3000, 1, 1);
    EXPECT_EQ(l, ml);
    EXPECT_EQ(rr, mr);
}

TEST(Reverb, SettingsAreStoredScaledAndReadBack) {
    struct Case {
        const char *name;
        float set;
        std::int32_t stored;   // -1: not checked
        float back;
    } cases[] = {
        {"roomsize", 0.5f, 14092861, 0.5f}, {"wet", 1.0f / 3.0f, -1, 1.0f / 3.0f}, {"dry", 0.75f, 25165824, 0.75f},
        {"damp", 0.5f, 3355443, 0.5f},      {"width", 0.0f, 0, 0.0f},              {"mode", 0.7f, -1, 1.0f},
        {"mode", 0.49f, -1, 0.0f},
    };
    for (const auto &c : cases) {
        Reverb r;
        r.setParam(c.name, effectParamFloat(c.set));
        EXPECT_NEAR(get(r, c.name), c.back, 1e-6) << c.name;
        const std::string n = c.name;
        std::int32_t stored = n == "roomsize" ? r.storedRoomSize()
                              : n == "dry"    ? r.storedDry()
                              : n == "damp"   ? r.storedDamp()
                              : n == "width"  ? r.storedWidth()
                                              : -1;
        if (c.stored >= 0) {
            EXPECT_EQ(stored, c.stored) << c.name;
        }
    }
    // Width 0: both outputs get the same mix of both banks.
    Reverb w;
    w.setParam("width", effectParamFloat(0));
    EXPECT_EQ(w.wet1(), w.wet2());
    EXPECT_EQ(w.wet1(), 8388608);
    // An unknown name changes nothing.
    Reverb u;
    const std::int32_t before = u.storedRoomSize();
    u.setParam("room", effectParamFloat(0.1f));
    u.setParam("Wet", effectParamFloat(0.1f));
    EXPECT_EQ(u.storedRoomSize(), before);
    EXPECT_EQ(u.storedWet(), 16777216);
    EXPECT_EQ(u.getParam("nothing").bits, 0u);
}

TEST(Reverb, FrozenKeepsItsTailIgnoresInputAndSurvivesReset) {
    Reverb r;
    auto tailBefore = impulseLeft(r, nullptr, 2000);
    r.setParam("mode", effectParamFloat(1.0f));
    r.reset();   // frozen: untouched
    std::vector<std::int32_t> loud(4000, 8000000), l(4000), rr(4000);
    r.processStereo(loud.data(), loud.data(), l.data(), rr.data(), 4000, 1);
    bool any = false;
    for (auto v : l) any = any || v != 0;
    EXPECT_TRUE(any);   // the tail keeps circulating
    // Input is ignored: the same tail with silence in gives the same output.
    Reverb s;
    impulseLeft(s, nullptr, 2000);
    s.setParam("mode", effectParamFloat(1.0f));
    std::vector<std::int32_t> quiet(4000, 0), l2(4000), r2(4000);
    s.processStereo(quiet.data(), quiet.data(), l2.data(), r2.data(), 4000, 1);
    EXPECT_EQ(l, l2);
    // Unfrozen, a reset silences it.
    s.setParam("mode", effectParamFloat(0.0f));
    s.reset();
    s.processStereo(quiet.data(), quiet.data(), l2.data(), r2.data(), 4000, 1);
    for (auto v : l2) ASSERT_EQ(v, 0);
    // The sample rate changes no delay length.
    Reverb fast;
    fast.sampleRate = 96000;
    fast.update();
    EXPECT_EQ(impulseLeft(fast, nullptr, 1200)[1116], 251658);
}
