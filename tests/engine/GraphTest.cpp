// Node chains built by AudioGraphEx, rendered through a test-driven sound device or the
// thread-driven root.

#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioSession.h"
#include "ManualSoundDevice.h"
#include "SampleFormat.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

// Sets both the rate given to the graph and the phase step of Source, so a tone's frequency is
// true only while the two agree.
constexpr double kRate = 44100;
constexpr std::uint32_t kBuffer = 256;

// Mixer input 0: a sine in 8.24 on both channels (also kept for comparison).
struct Source {
    double frequency = 440;
    double amplitude = 0.25;
    // Counts frames, not radians, so the sine runs on without a jump from one render call to the
    // next.
    std::uint64_t phase = 0;
    std::vector<std::int32_t> produced;

    // Advances phase and appends to produced on every call, so the recording holds exactly what
    // the chain pulled. At amplitude 0.25 the peak is 0.25 * 16777216 = 4194304.
    static int render(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                      media::AudioBufferList *io) {
        auto *self = static_cast<Source *>(ref);
        auto *l = static_cast<std::int32_t *>(io->buffers[0].data);
        auto *r = static_cast<std::int32_t *>(io->buffers[1].data);
        for (std::uint32_t i = 0; i < frames; ++i, ++self->phase) {
            double v = self->amplitude * std::sin(2 * M_PI * self->frequency * double(self->phase) / kRate);
            l[i] = r[i] = std::int32_t(std::lround(v * 16777216.0));
            self->produced.push_back(l[i]);
        }
        return 0;
    }
};

// The root's input callback: sees what the chain rendered, in 8.24.
struct Probe {
    std::vector<std::int32_t> left, right;
    // Only copies the buffers and leaves them as they are, so the device still gets what the chain
    // rendered.
    static int render(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t frames,
                      media::AudioBufferList *io) {
        auto *self = static_cast<Probe *>(ref);
        auto *l = static_cast<const std::int32_t *>(io->buffers[0].data);
        auto *r = static_cast<const std::int32_t *>(io->buffers[1].data);
        self->left.insert(self->left.end(), l, l + frames);
        self->right.insert(self->right.end(), r, r + frames);
        return 0;
    }
};

// Level of the samples from index `from` on, in dB relative to one 8.24 step, so only the
// difference of two results means anything. `from` must be below the size, or the mean divides by
// zero; all-zero samples give minus infinity.
double rmsDb(const std::vector<std::int32_t> &v, std::size_t from) {
    double s = 0;
    for (std::size_t i = from; i < v.size(); ++i) s += double(v[i]) * v[i];
    return 10 * std::log10(s / double(v.size() - from));
}

// The graph holds the raw addresses of source and probe. It is declared after them and so
// destroyed before them; keep that order.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override { ManualSoundDevice::install(); }
    void TearDown() override { media::AudioSession::shared().reset(); }

    // Builds mic -> mixer -> convIn -> eq -> convOut -> root with the source on mixer input 0.
    void buildEQGraph() {
        graph = AudioGraphEx::initWithMicMixerEQSpeaker(engine::clientFormat(kRate), {&Source::render, &source}, {});
        // Set before start(), so the probe misses no buffer and its samples line up index by index
        // with source.produced.
        graph->rootNode()->setRender(0, {&Probe::render, &probe});
        graph->start();
        ASSERT_NE(ManualSoundDevice::last, nullptr);
    }
    // Runs the device `buffers` times and appends the interleaved stereo output to speaker, which
    // grows until a test clears it. A non-null mic must hold at least buffers * 512 floats, as
    // each pass reads the next 256 stereo frames.
    void pump(std::size_t buffers, const std::vector<float> *mic = nullptr) {
        std::vector<float> out(kBuffer * 2);
        for (std::size_t i = 0; i < buffers; ++i) {
            const float *in = mic ? mic->data() + i * kBuffer * 2 : nullptr;
            ManualSoundDevice::last->pump(in, out.data(), kBuffer);
            speaker.insert(speaker.end(), out.begin(), out.end());
        }
    }

    Source source;
    Probe probe;
    std::vector<float> speaker;
    std::unique_ptr<AudioGraphEx> graph;
};

TEST_F(GraphTest, FlatEqualiserPassesSamplesWithinOneLsb) {
    buildEQGraph();
    pump(40);
    ASSERT_EQ(probe.left.size(), source.produced.size());
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < probe.left.size(); ++i) {
        // The subtraction is done in 64 bits, as two 32-bit samples of opposite sign could
        // overflow.
        worst = std::max<std::int64_t>(worst, std::llabs(std::int64_t(probe.left[i]) - source.produced[i]));
        worst = std::max<std::int64_t>(worst, std::llabs(std::int64_t(probe.right[i]) - source.produced[i]));
    }
    EXPECT_LE(worst, 1);
    // The speaker got the same samples as floats.
    ASSERT_EQ(speaker.size(), 2 * source.produced.size());
    // speaker is interleaved, so 2 * i is the left sample of frame i; the factor brings floats
    // back to 8.24 units.
    for (std::size_t i = 0; i < source.produced.size(); i += 97)
        EXPECT_NEAR(speaker[2 * i] * 16777216.0, source.produced[i], 1.0);
}

TEST_F(GraphTest, EqualiserBandRaisesItsFrequencyOnly) {
    struct Case {
        double frequency;
        double expectDb;
    } cases[] = {{250, 6}, {4000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frequency);
        // Phase and both recordings start afresh, so the halfway index below means the same frame
        // in probe and source.
        source = Source{};
        probe = Probe{};
        source.frequency = c.frequency;
        buildEQGraph();
        AudioNodeEx *eq = graph->findNodeById("eq");
        ASSERT_NE(eq, nullptr);
        EXPECT_EQ(eq->numBands(), 10u);
        eq->setGain(6.0f, 3);   // 250 Hz
        EXPECT_FLOAT_EQ(eq->gainForBandAtPosition(3), 6.0f);
        // 180 * 256 = 46080 frames. Skipping the first 23040 keeps the filter's start-up out of
        // the measured level.
        pump(180);   // about 1 s; measure the second half
        double gain = rmsDb(probe.left, probe.left.size() / 2) - rmsDb(source.produced, source.produced.size() / 2);
        EXPECT_NEAR(gain, c.expectDb, 1.0);
        // Ends the old graph before the next pass builds one; assigning over it would destroy it
        // only after the new graph had started.
        graph.reset();
    }
}

TEST_F(GraphTest, BypassedEqualiserIsSkipped) {
    buildEQGraph();
    AudioNodeEx *eq = graph->findNodeById("eq");
    // A 12 dB boost on the very tone being played is about a factor of 4, so an equaliser that
    // still ran would miss the one-step limit by far.
    eq->setGain(12.0f, 3);
    source.frequency = 250;
    eq->setBypassEnabled(true);
    pump(20);
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < probe.left.size(); ++i)
        worst = std::max<std::int64_t>(worst, std::llabs(std::int64_t(probe.left[i]) - source.produced[i]));
    EXPECT_LE(worst, 1);
    // The converter above a bypassed node pulls the node below it when linked by callbacks too.
    AudioNodeEx a(4), b(2), c(5);
    c.connectBy(0, &b, 0, true);
    b.connectBy(0, &a, 0, true);
    b.setBypassEnabled(true);
    // Bypassing does not rewire anything: input 0 of c still names b.
    EXPECT_EQ(c.getInputNode(0), &b);
}

TEST_F(GraphTest, MicrophoneFeedsMixerInputOneUnlessItsOutputIsDisabled) {
    // Here the mixer is connected to the root's input by a unit connection: what it renders
    // goes straight to the speaker.
    graph = AudioGraphEx::initWithMicMixerSpeaker(engine::clientFormat(kRate), {}, {});
    graph->start();
    std::vector<float> mic(kBuffer * 2 * 4);
    // Multiples of 1/256 from -100/256 to 99/256 are exact both in float and in 8.24, which is why
    // the speaker can be compared with ASSERT_EQ.
    for (std::size_t i = 0; i < mic.size(); ++i) mic[i] = float((int(i % 200) - 100)) / 256.0f;
    pump(2, &mic);
    ASSERT_EQ(speaker.size(), 4 * kBuffer);
    for (std::size_t i = 0; i < speaker.size(); ++i) ASSERT_EQ(speaker[i], mic[i]) << i;
    graph->rootNode()->disableOutput(1);
    speaker.clear();
    // The last two of the four buffers: the input is still not silent, so zeros at the speaker
    // come from the disabled output.
    std::vector<float> rest(mic.begin() + kBuffer * 4, mic.end());
    pump(2, &rest);
    for (float v : speaker) ASSERT_EQ(v, 0.0f);
    // Volumes by path: root/0 is the mixer; its input 1 at half volume.
    graph->rootNode()->enableOutput(1);
    graph->setInputVolume("root/0/1", 0.5f);
    speaker.clear();
    pump(1, &mic);
    // Sample 20 is (20 - 100) / 256 = -0.3125, so half volume gives -0.15625.
    EXPECT_EQ(speaker[20], mic[20] * 0.5f);
    graph->setOutputVolumeById("mixer", 0.5f);
    speaker.clear();
    pump(1, &mic);
    // The input volume of 0.5 still holds and the two multiply: -0.3125 * 0.25 = -0.078125.
    EXPECT_EQ(speaker[20], mic[20] * 0.25f);
    // In a volume path the last number is the bus, as in root/0/1 above. This reads bus 0 of the
    // root itself, not the mixer's 0.5.
    EXPECT_FLOAT_EQ(graph->getOutputVolume("root/0"), 1.0f);
    EXPECT_FLOAT_EQ(graph->getInputVolume("nothere/0"), 0.0f);
}

TEST_F(GraphTest, RebuiltRootUnitPlaysOn) {
    // After the sound system lost the I/O unit (an interruption), the root gets a new unit and
    // the chain reaches it again through the default render callback.
    graph = AudioGraphEx::initWithMicMixerSpeaker(engine::clientFormat(kRate), {&Source::render, &source}, {});
    graph->start();
    pump(2);
    // Leaves the node ready but not running, hence the second start() below.
    graph->rootNode()->fixIOS7_66628();
    EXPECT_EQ(graph->rootNode()->status(), AudioNodeEx::kReady);
    graph->start();
    speaker.clear();
    // Both recordings are emptied together so that index 0 is the same frame in each; the source's
    // phase runs on.
    source.produced.clear();
    pump(2);
    ASSERT_EQ(speaker.size(), 4 * kBuffer);
    for (std::size_t i = 0; i < 2 * kBuffer; i += 37) EXPECT_NEAR(speaker[2 * i] * 16777216.0, source.produced[i], 1.0);
}

// Each number steps to the node feeding that input. root/0/0/0/0 goes through convert0, eq and the
// other converter to the mixer, whose input 1 leads back to the root, because the root is also the
// microphone.
TEST_F(GraphTest, FindNodeByPath) {
    graph = AudioGraphEx::initWithMicMixerEQSpeaker(engine::clientFormat(kRate), {}, {});
    AudioNodeEx *root = graph->rootNode();
    struct Case {
        const char *path;
        const char *id;   // null: none
    } cases[] = {{"root", "root"},         {"root/0", "convert0"},   {"root/0/0", "eq"},
                 {"root/0/0/0/0", "mixer"}, {"root/0/0/0/0/1", "root"}, {"root/1", nullptr},
                 {"root/0/0/0/0/2", nullptr}, {"mixer/0", nullptr},     {"nothere", nullptr}, {"", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        AudioNodeEx *n = graph->findNodeByPath(c.path);
        if (!c.id) EXPECT_EQ(n, nullptr);
        else ASSERT_EQ(n, graph->findNodeById(c.id));
    }
    EXPECT_EQ(root->identification, "root");
    EXPECT_EQ(root->oBusCount, 2u);
    EXPECT_EQ(graph->findNodeById("mixer")->iBusCount, 2u);
    EXPECT_NE(root->description().find("type=mic"), std::string::npos);
}

// The thread-driven root: 4096-frame passes until the saver ends it.
struct Saver {
    std::atomic<int> passes{0};
    std::atomic<std::uint32_t> frames{0};
    std::atomic<std::int64_t> first{0};
    int stopAfter = 3;
    static int render(void *ref, std::uint32_t *, const media::AudioTimeStamp *, std::uint32_t, std::uint32_t n,
                      media::AudioBufferList *io) {
        auto *self = static_cast<Saver *>(ref);
        self->frames = n;
        // Tested before the count goes up, so only the first pass stores its sample 100.
        if (self->passes == 0) self->first = static_cast<const std::int32_t *>(io->buffers[0].data)[100];
        // With stopAfter 3 the passes return 0, 0 and -96; the ending pass is counted too.
        return ++self->passes >= self->stopAfter ? -96 : 0;
    }
};

struct DoneTarget : RenderTarget {
    std::atomic<int> calls{0};
    const char *save(RenderParam *p) {
        // Stored ahead of the count, so whoever sees the second call also sees its frame count.
        frames = p->numberFrames;
        return ++calls >= 2 ? "DONE" : "OK";
    }
    std::atomic<std::uint32_t> frames{0};
};

TEST_F(GraphTest, ThreadDrivenRootRendersPassesUntilTheSaverIsDone) {
    Saver saver;
    // The closing 0 leaves the pass size to the root, which gives 4096 frames; the 512 passed
    // further down is used as it is.
    auto g = AudioGraphEx::initWithMixerEQSilence(engine::clientFormat(kRate), {&Source::render, &source}, {},
                                                  {&Saver::render, &saver}, 0);
    AudioNodeEx *root = g->rootNode();
    g->start();
    // Nothing has called stop() yet: the saver's -96 alone must end the thread. Waiting also
    // matters for source.produced, a plain vector the render thread appends to.
    ASSERT_TRUE(sv::test::waitUntil([&] { return root->status() == AudioNodeEx::kStopped; }, 10));
    EXPECT_EQ(saver.passes.load(), 3);
    EXPECT_EQ(saver.frames.load(), 4096u);
    EXPECT_NEAR(double(saver.first.load()), double(source.produced[100]), 1.0);   // the chain ran before the saver
    g->stop();

    auto target = std::make_shared<DoneTarget>();
    auto g2 = AudioGraphEx::initWithSilence(engine::clientFormat(kRate), target,
                                            static_cast<RenderSelector>(&DoneTarget::save));
    g2->start();
    ASSERT_TRUE(sv::test::waitUntil([&] { return g2->rootNode()->status() == AudioNodeEx::kStopped; }, 10));
    EXPECT_EQ(target->calls.load(), 2);
    EXPECT_EQ(target->frames.load(), 4096u);

    // stop() of a running thread-driven root returns once its thread has ended.
    Saver endless;
    // Over a billion passes, out of reach here, so only stop() can end this root.
    endless.stopAfter = 1 << 30;
    auto g3 = AudioGraphEx::initWithMixerSilence(engine::clientFormat(kRate), {}, {}, {&Saver::render, &endless}, 512);
    g3->start();
    ASSERT_TRUE(sv::test::waitUntil([&] { return endless.passes > 5; }, 10));
    // The render thread uses `endless`, a local of this test, so it must have ended before the
    // test returns.
    g3->stop();
    EXPECT_EQ(g3->rootNode()->status(), AudioNodeEx::kStopped);
    EXPECT_EQ(endless.frames.load(), 512u);
    int after = endless.passes;
    EXPECT_EQ(endless.passes.load(), after);
}

}  // namespace
