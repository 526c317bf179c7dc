// The live player over the packet hub, with a hub of the test's own: stubs of the test stand for
// the streaming engine on the other side of keys 0 and 1, and the file-backed device for the
// sound card.

#include "AudioStubProcess.h"
#include "AudioFIFOBuffer.h"
#include "AudioGraphEx.h"
#include "AudioNodeEx.h"
#include "AudioSession.h"
#include "DareVizozu.h"
#include "EngineLog.h"
#include "EngineSong.h"
#include "FileSoundDevice.h"
#include "HubTestSupport.h"
#include "MyStreamStub.h"
#include "NotificationCenter.h"
#include "PlayerTestSupport.h"
#include "StreamPacketHub.h"
#include "TcpPeerFixture.h"
#include "TestSupport.h"

#include <QObject>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

using namespace playertest;
namespace rtmp = app_rtmpclient;

namespace {

// Counts the player's posts of one notification and the slot numbers they named.
class Posts {
public:
    explicit Posts(const char *name) {
        fnd::NotificationCenter::defaultCenter().addObserver(&owner_, QString::fromLatin1(name),
                                                             [this](const fnd::Notification &n) {
                                                                 std::lock_guard lock(m_);
                                                                 posted_.push_back(int(n.userInfo.toInt64(-1)));
                                                             });
    }
    ~Posts() { fnd::NotificationCenter::defaultCenter().removeObserver(&owner_); }
    int count() const {
        std::lock_guard lock(m_);
        return int(posted_.size());
    }
    std::vector<int> postedSlots() const {
        std::lock_guard lock(m_);
        return posted_;
    }

private:
    QObject owner_;
    mutable std::mutex m_;
    std::vector<int> posted_;
};

// Pushes interleaved 16-bit stereo as 512-frame PCM packets whose times start at `startMs`.
void pushPcm(rtmp::StreamStub *producer, const std::vector<std::int16_t> &pcm, double startMs) {
    const int frames = int(pcm.size() / 2);
    for (int at = 0; at < frames; at += 512) {
        const int n = std::min(512, frames - at);
        std::unique_ptr<rtmp::StreamAVPacket> p(hubtest::makePacket(rtmp::kTypePCM, n * 4, 0));
        p->data()->write(0, pcm.data() + std::size_t(at) * 2, n * 4);
        p->setPts(startMs + at * 1000.0 / 44100);
        p->setDts(p->pts());
        p->setDuration(n * 1000.0 / 44100);
        producer->push(p.get());
    }
}

// The amplitude of the `freq` tone on channel 0 of the played clock's frames [from, from + frames),
// heard only in the blocks that arrived: packets are laid out at their times (512 frames a block),
// and the tone is fitted by least squares over the frames present, so blocks a slow machine lost
// neither shift the phase of what follows nor count as silence.
double toneLevelAtTimes(const std::vector<hubtest::RecordingStub::Delivery> &packets, double freq, std::size_t from,
                        std::size_t frames) {
    const double w = 2 * M_PI * freq / 44100;
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    for (const auto &d : packets) {
        const auto first = std::size_t(std::llround(d.pts * 44100 / 512000)) * 512;
        const auto *s = reinterpret_cast<const std::int16_t *>(d.bytes.data());
        for (std::size_t k = 0; k < d.bytes.size() / 4; ++k) {
            const std::size_t t = first + k;
            if (t < from || t >= from + frames) continue;
            const double x = s[2 * k] / 32768.0, c = std::cos(w * double(t)), n = std::sin(w * double(t));
            cc += c * c, ss += n * n, cs += c * n, xc += x * c, xs += x * n;
        }
    }
    const double det = cc * ss - cs * cs;
    if (det <= 0) return 0;
    const double a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
    return std::sqrt(a * a + b * b);
}

// `seconds` of a tone at a quarter of full scale.
void pushTone(rtmp::StreamStub *producer, double seconds, double startMs, double freq = 1000) {
    pushPcm(producer, hubtest::tone(int(seconds * 44100), 44100, freq, std::int64_t(startMs * 44.1), 0.25), startMs);
}

class LivePlayer : public TcpPeerFixture {
protected:
    // The speaker's clock is the file device's count of frames it has played.
    std::shared_ptr<std::atomic<media::FileSoundDevice *>> installSpeaker(const std::string &mic = "") {
        auto device = std::make_shared<std::atomic<media::FileSoundDevice *>>(nullptr);
        media::AudioSession::shared().setDeviceFactory([device, mic, speaker = dir + "/speaker.wav"] {
            auto made = std::make_unique<media::FileSoundDevice>(mic, speaker, 1.0);
            device->store(made.get());
            return std::unique_ptr<media::SoundDevice>(std::move(made));
        });
        return device;
    }
    rtmp::StreamPacketHub hub;
};

}  // namespace

TEST(LivePlayerPreRoll, LengthsFollowCacheTimesAndTheFixedListWhenEmpty) {
    AudioStubProcess p(44100, -2, nullptr);
    struct Case {
        std::vector<double> times;
        std::vector<double> expected;   // for 0..4 under-runs
    } cases[] = {
        {{1.0, 2.0, 4.0}, {1.0, 2.0, 4.0, 4.0, 4.0}},
        {{}, {0.0, 1.0, 2.0, 3.0, 3.0}},
        {{0.5}, {0.5, 0.5, 0.5, 0.5, 0.5}},
    };
    EXPECT_EQ(p.cacheTimes(), (std::vector<double>{1.0, 2.0, 4.0}));
    for (const Case &c : cases) {
        p.setCacheTimes(c.times);
        for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(p.preRollFor(r), c.expected[std::size_t(r)]) << r;
    }
}

TEST(LivePlayerMix, PacketTimesFollowTheAccompanimentsMarksAcrossLostAndLateBlocks) {
    struct Case {
        const char *what;
        std::int64_t saved, markMs;
        std::int32_t offset;
        std::int64_t expected;
    } cases[] = {
        {"first block", -512, 11, 0, 0},                    // 11 ms = 485 frames: block 0
        {"first block unmarked", -512, -1, -1, 0},
        {"next block", 0, 23, 0, 512},                      // 1014 frames
        {"inside a marked block", 512, 23, 2048, 1024},     // 1014 + 512
        {"a mark cut back into the last block", 512, 23, 0, 1024},
        {"a lost block: the marks jump", 1024, 58, 0, 2048},   // 2557 frames: 1536 is skipped
        {"a late block: the marks lag", 2048, 23, 0, 2560},
        {"no mark", 2048, -1, -1, 2560},
        {"a singer far on", 0, 60000, 4, 2645504},          // 2646001 cut to 512
    };
    for (const Case &c : cases)
        EXPECT_EQ(AudioStubProcess::followMarks(c.saved, c.markMs, c.offset, 44100, 512), c.expected) << c.what;
}

TEST(LivePlayerStub, AnswersItsFormatAndKeepsWhatFitsOfAFlood) {
    MyStreamStub *stub = MyStreamStub::alloc(nullptr, 44100);
    rtmp::StreamParam param;
    stub->getParam(param);
    EXPECT_EQ(param.type, rtmp::kTypePCM);
    EXPECT_EQ(param.channels, 2);
    EXPECT_EQ(param.bitsPerSample, 16);
    EXPECT_EQ(param.sampleRate, 44100);
    EXPECT_EQ(param.sampleFormat, 1);   // signed 16-bit, not 8-bit
    EXPECT_EQ(param.width, 0);

    static std::vector<std::string> lines;
    lines.clear();
    engine::setEngineLogSink([](const char *line) { lines.emplace_back(line); });
    // 3 MiB, then 3 MiB more: the second does not fit whole.
    std::unique_ptr<rtmp::StreamAVPacket> big(hubtest::makePacket(rtmp::kTypePCM, 3 << 20, 0, 1234.9));
    EXPECT_TRUE(stub->deliver(big.get()));
    EXPECT_TRUE(stub->deliver(big.get()));
    engine::setEngineLogSink(nullptr);
    EXPECT_EQ(stub->ring()->left(), MyStreamStub::kRingBytes);
    bool warned = false;
    for (const auto &l : lines) warned = warned || l.find("packetArrived Warning, write size 3145728 but return 1048576") != std::string::npos;
    EXPECT_TRUE(warned);
    // The first block is marked with the packet's dts in whole milliseconds.
    std::vector<std::uint8_t> out(16);
    std::int64_t mark = -1;
    std::int32_t offset = -1;
    stub->ring()->read(out.data(), 16, &mark, &offset);
    EXPECT_EQ(mark, 1234);
    EXPECT_EQ(offset, 0);
    stub->release();
}

TEST_F(LivePlayer, AudienceHoldsThePreRollThenPlaysAndFollowsTheSingersTimes) {
    auto device = installSpeaker();
    AudioStubProcess p(44100, -2, &hub);
    p.setMode(1, 0);
    auto producer = hubtest::stub(hubtest::pcmParam(44100));
    ASSERT_TRUE(hub.attachInStub(1, producer.get()));
    ASSERT_TRUE(hub.hasConverter(1));
    Posts buffering("notif_buffering"), received("notif_buffer_recieved");
    StatusLog log(&p);
    p.record(std::make_shared<EngineSong>(), "");
    ASSERT_TRUE(log.waitFor(2));

    // Nothing yet, then 0.6 s: still pre-rolling, silent, announcing it for slot 0.
    pushTone(producer.get(), 0.6, 60000);
    ASSERT_TRUE(sv::test::waitUntil([&] { return buffering.count() >= 5; }, 10));
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(buffering.postedSlots().front(), 0);
    EXPECT_FALSE(p.busInfo(0).probed.load());

    // 0.6 s more passes the 1.0 s pre-roll: announced once, played, the clock is the singer's.
    pushTone(producer.get(), 0.6, 60600);
    ASSERT_TRUE(sv::test::waitUntil([&] { return received.count() == 1; }, 10));
    EXPECT_EQ(received.postedSlots().front(), 0);
    ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentTime() > 60.1; }, 10));
    EXPECT_LT(p.currentTime(), 61.3);

    // The 1.2 s run out: an under-run, and the next pre-roll is 2.0 s.
    ASSERT_TRUE(sv::test::waitUntil([&] { return p.busInfo(0).retryCount.load() >= 1; }, 10));
    EXPECT_DOUBLE_EQ(p.preRollFor(p.busInfo(0).retryCount.load()), 2.0);
    const int before = buffering.count();
    ASSERT_TRUE(sv::test::waitUntil([&] { return buffering.count() > before + 3; }, 10));
    pushTone(producer.get(), 1.5, 61200);
    ASSERT_TRUE(sv::test::waitUntil([&] { return buffering.count() > before + 10; }, 10));
    EXPECT_EQ(received.count(), 1);   // 1.5 s is not 2.0 s
    pushTone(producer.get(), 1.0, 62700);
    ASSERT_TRUE(sv::test::waitUntil([&] { return received.count() == 2; }, 10));
    ASSERT_TRUE(device->load());
    const std::uint64_t heard = device->load()->framesProcessed();
    ASSERT_TRUE(sv::test::waitUntil([&] { return device->load()->framesProcessed() >= heard + 44100 / 2; }, 10));

    p.pause();   // acts as stop
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(p.status(), 3);
    EXPECT_EQ(p.currentTime(), 0.0);
    // The singer's tone at a quarter of full scale: half of that once played (16-bit x 256).
    EXPECT_NEAR(loudestTone(dir + "/speaker.wav", 1000), 0.125, 0.03);
    ASSERT_TRUE(hub.unattachInStub(producer.get()));
}

TEST_F(LivePlayer, TheAudiencePlaysTheSingersMixAsItCameWithoutTheEqualiser) {
    auto device = installSpeaker();
    AudioStubProcess p(44100, -2, &hub);
    p.setMode(1, 0);
    p.setEQParam(5, 12.0f);   // the band around 1 kHz, raised: it must not touch what is played
    auto producer = hubtest::stub(hubtest::pcmParam(44100));
    ASSERT_TRUE(hub.attachInStub(1, producer.get()));
    StatusLog log(&p);
    p.record(std::make_shared<EngineSong>(), "");
    ASSERT_TRUE(log.waitFor(2));
    for (const char *id : {"convert0", "eq", "convert1"}) EXPECT_TRUE(p.recordGraph()->findNodeById(id)->bypassEnabled()) << id;

    // Two tones, 1 kHz and 125 Hz: an equaliser would change their balance. Their sum repeats
    // every 8 ms, so any lag that matches in phase compares the same.
    const int frames = 3 * 44100;
    const auto high = hubtest::tone(frames, 44100, 1000, 0, 0.2), low = hubtest::tone(frames, 44100, 125, 0, 0.2);
    std::vector<std::int16_t> pcm(high.size());
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = std::int16_t(high[i] + low[i]);
    pushPcm(producer.get(), pcm, 1000);
    // The singer's times start at 1.0 s: 1.7 s of it played, and on the speaker.
    ASSERT_TRUE(sv::test::waitUntil([&] { return p.currentTime() > 2.7; }, 20));
    p.stop();
    ASSERT_TRUE(log.waitFor(3));
    ASSERT_TRUE(hub.unattachInStub(producer.get()));

    const auto speaker = channel0(readWav(dir + "/speaker.wav"));
    std::vector<double> sent;
    for (std::size_t i = 0; i < pcm.size(); i += 2) sent.push_back(pcm[i] / 32768.0);
    std::size_t from = 0;
    while (from < speaker.size() && std::abs(speaker[from]) < 1e-3) ++from;   // the pre-roll's silence
    from += 4410;
    const std::size_t to = from + 44100;
    ASSERT_LT(to, speaker.size());
    const int lag = bestLag(speaker, sent, from, to, 400, -int(from));
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t t = from; t < to; ++t) {
        const double x = sent[std::size_t(long(t) + lag)], y = speaker[t];
        xy += x * y, xx += x * x, yy += y * y;
    }
    const double k = xy / xx, unexplained = (yy - k * xy) / yy;
    EXPECT_LT(unexplained, 0.01) << "gain " << k;   // 0.27 when the equaliser shapes it
    EXPECT_GT(k, 0.4) << "lag " << lag;
}

TEST_F(LivePlayer, OnTheMicTheMixLeavesAsPcmPacketsAndTheEndIsAnnounced) {
    writeTone(dir + "/acc.wav", 1.5, 440, 0.25);
    writeTone(dir + "/voice.wav", 10.0, 1000, 0.25);
    installSpeaker(dir + "/voice.wav");
    AudioStubProcess p(44100, -2, &hub);
    p.setMode(0, 0);
    p.setIsHeadphone(false);
    auto consumer = hubtest::stub(hubtest::pcmParam(44100));
    ASSERT_TRUE(hub.attachOutStub(0, consumer.get()));
    Posts ends("notif_music_end"), buffering("notif_buffering");
    StatusLog log(&p);
    p.attachAudio(0, std::make_shared<EngineSong>(dir + "/acc.wav"));
    p.record(std::make_shared<EngineSong>(), "");
    ASSERT_TRUE(log.waitFor(2));
    ASSERT_TRUE(sv::test::waitUntil([&] { return consumer->deliveryCount() >= 200; }, 20));
    ASSERT_TRUE(sv::test::waitUntil([&] { return ends.count() >= 1; }, 20));
    EXPECT_GT(p.absoluteTime(), 1.0);
    const auto packets = consumer->deliveries();
    p.stop();
    ASSERT_TRUE(log.waitFor(3));
    sv::test::waitUntil([] { return false; }, 0.2);   // any late post would arrive now
    EXPECT_EQ(ends.count(), 1);
    EXPECT_EQ(buffering.count(), 0);   // slot 2 is not pulled on the mic

    ASSERT_FALSE(packets.empty());
    EXPECT_LE(packets[0].pts, 100.0);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const auto &d = packets[i];
        ASSERT_EQ(d.type, rtmp::kTypePCM);
        ASSERT_EQ(d.bytes.size(), 2048u);
        EXPECT_DOUBLE_EQ(d.pts, d.dts);
        // Whole blocks of the played clock, rising: one block a packet, more where the save side
        // lost blocks (a slow machine).
        const double blocks = d.pts * 44100 / 512000;
        EXPECT_NEAR(blocks, std::round(blocks), 1e-6) << i;
        if (i > 0) {
            EXPECT_GE(d.pts - packets[i - 1].pts, 512000.0 / 44100 - 1e-6) << i;
        }
        EXPECT_NEAR(d.duration, 512000.0 / 44100, 1e-9);
    }
    // Both the accompaniment and the voice are in the packets; the speaker has only the former.
    EXPECT_GT(toneLevelAtTimes(packets, 440, 11025, 33075), 0.1);
    EXPECT_GT(toneLevelAtTimes(packets, 1000, 11025, 33075), 0.05);
    const auto speaker = readWav(dir + "/speaker.wav");
    ASSERT_GT(speaker.size(), std::size_t(44100));
    EXPECT_GT(toneLevel(speaker, 0, 440, 44100, 11025, 33075), 0.05);
    EXPECT_LT(toneLevel(speaker, 0, 1000, 44100, 11025, 33075), 0.01);
    ASSERT_TRUE(hub.unattachOutStub(consumer.get()));
}

TEST_F(LivePlayer, TheEngineMadeForTheLiveRoomUsesTheHubPlayer) {
    installFileDevice("", "", 1.0);
    static std::vector<std::string> lines;
    lines.clear();
    engine::setEngineLogSink([](const char *line) { lines.emplace_back(line); });
    { DareVizozu engine(nullptr, 1.0f, -2, 1); }
    engine::setEngineLogSink(nullptr);
    bool stub = false, stand = false;
    for (const auto &l : lines) {
        stub = stub || l.find("AudioStubProcess dealloc") != std::string::npos;
        stand = stand || l.find("no packet-hub player") != std::string::npos;
    }
    EXPECT_TRUE(stub);
    EXPECT_FALSE(stand);
}
