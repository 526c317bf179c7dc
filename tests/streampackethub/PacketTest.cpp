// Reference counts, payloads, packets and formats.
#include "StreamAVPacket.h"
#include "StreamParam.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace app_rtmpclient;

namespace {

// Counts its deletions, so a test sees when a release deleted it.
class Counted : public RefClass {
public:
    // The counter belongs to the test and has to outlive the object, whose destructor writes to
    // it.
    explicit Counted(int *deleted) : deleted_(deleted) {}
    ~Counted() override { ++*deleted_; }

private:
    int *deleted_;
};

// The caller owns one reference and has to release it, even after handing the payload to a packet.
StreamAVPacket::AVData *bytes(int size, uint8_t fill) {
    auto *d = StreamAVPacket::AVData::alloc();
    d->init(1, size);
    if (size > 0)
        std::memset(d->data(0), fill, size_t(size));
    return d;
}

}  // namespace

TEST(RefCount, AllocRetainReleaseAndPlainRelease) {
    int deleted = 0;
    // A new object starts with a count of 0, so the two retains below make 2 and the first release
    // leaves 1.
    auto *a = new Counted(&deleted);
    a->retain();   // as alloc does
    a->retain();
    a->release();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(a->refCount(), 1);
    a->release();
    EXPECT_EQ(deleted, 1);

    auto *plain = new Counted(&deleted);   // nobody retained it: one release deletes it
    plain->release();
    EXPECT_EQ(deleted, 2);

    // A hold outlives the owner's last release, and no new hold is taken on it then.
    auto *held = new Counted(&deleted);
    held->retain();
    // A pin delays the deletion without counting as a reference: the release drops the last
    // reference, and the object is deleted only at unpin.
    ASSERT_TRUE(held->pin());
    held->release();
    EXPECT_EQ(deleted, 2);
    // The object is already due for deletion, so a late caller is turned away instead of reviving
    // it.
    EXPECT_FALSE(held->pin());
    held->unpin();
    EXPECT_EQ(deleted, 3);
}

TEST(Packet, PayloadSharingAndCopies) {
    StreamAVPacket::AVData *p = bytes(100, 7);
    {
        StreamAVPacket packet(kTypePCM);
        packet.setData(p, false);
        EXPECT_EQ(packet.data(), p);
        // One reference belongs to the test and one to the packet.
        EXPECT_EQ(p->refCount(), 2);

        StreamAVPacket copy(0);
        copy.setPts(5);
        // Copying a packet shares its payload and only adds a reference, unlike setData with true
        // below.
        copy.copyFrom(packet);
        EXPECT_EQ(copy.data(), p);
        EXPECT_EQ(copy.type(), kTypePCM);
        EXPECT_EQ(p->refCount(), 3);

        StreamAVPacket deep(0);
        deep.setData(p, true);
        ASSERT_NE(deep.data(), p);
        // The deep copy belongs to its packet alone, so the count of the original stays at 3.
        EXPECT_EQ(deep.data()->refCount(), 1);
        EXPECT_EQ(std::memcmp(deep.data()->data(0), p->data(0), 100), 0);
        EXPECT_EQ(p->refCount(), 3);

        packet.setData(nullptr, false);   // only drops the old payload
        EXPECT_EQ(packet.data(), nullptr);
        // The test and `copy` still hold the payload, so dropping it from one packet leaves the
        // other's intact.
        EXPECT_EQ(p->refCount(), 2);
    }
    // Leaving the block destroyed the packets, and each gave back its reference.
    EXPECT_EQ(p->refCount(), 1);
    p->release();
}

TEST(Packet, EmptinessBoundsAndWrites) {
    StreamAVPacket packet(0);
    EXPECT_TRUE(packet.isEmpty());
    // A payload without bytes counts as empty, just like no payload at all.
    StreamAVPacket::AVData *zero = bytes(0, 0);
    packet.setData(zero, false);
    zero->release();
    EXPECT_TRUE(packet.isEmpty());

    StreamAVPacket::AVData *d = bytes(100, 1);
    // Starts at -1 so the check can tell that a bad plane index sets the size to 0 and does not
    // leave it alone.
    int32_t size = -1;
    EXPECT_EQ(d->data(1, &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(d->size(1), 0);
    EXPECT_EQ(d->data(-1, &size), nullptr);
    EXPECT_EQ(d->size(-1), 0);
    uint8_t big[101];
    std::memset(big, 9, sizeof big);
    // A write that does not fit fails as a whole: the first byte is still 1 afterwards. Exactly
    // 100 bytes fit.
    EXPECT_EQ(d->write(0, big, 101), -1);
    EXPECT_EQ(d->data(0)[0], 1);
    EXPECT_EQ(d->write(0, big, 100), 0);
    EXPECT_EQ(d->data(0)[99], 9);
    EXPECT_EQ(d->write(0, big, -1), -1);
    EXPECT_EQ(d->write(1, big, 1), -1);
    EXPECT_FALSE(d->init(-1, 10));
    // One size per plane; a single negative one makes the whole call fail.
    const int32_t sizes[2] = {4, -4};
    EXPECT_FALSE(d->init(2, sizes));
    d->release();
}

TEST(Param, EqualityAndUnitCount) {
    StreamParam aacA, aacB;
    aacA.type = aacB.type = kTypeAAC;
    aacA.sampleRate = aacB.sampleRate = 24000;
    // The sample format matters for raw audio but not for AAC, so the same two values compare
    // equal here and unequal as PCM below.
    aacA.sampleFormat = 1;
    aacB.sampleFormat = 8;
    EXPECT_TRUE(aacA == aacB);
    StreamParam pcmA = aacA, pcmB = aacB;
    pcmA.type = pcmB.type = kTypePCM;
    EXPECT_TRUE(pcmA != pcmB);
    StreamParam data;
    data.type = kTypeData;
    // Data formats never compare equal, not even to themselves.
    EXPECT_FALSE(data == data);
    StreamParam video;
    video.type = kTypeH264;
    StreamParam faster = video;
    faster.quality = 3;
    EXPECT_FALSE(video == faster);

    // A raw picture needs 640 * 480 * 3 / 2 = 460800 bytes, and one byte less counts as none. PCM
    // counts whole samples across all channels: 4096 / (2 * 2) = 1024, and an odd byte is ignored.
    // Missing dimensions or channels give 0 rather than a division by zero, and an H.264 packet
    // counts as one unit whatever its size.
    struct Case {
        int32_t packetType, size, width, height, channels, bits, units;
    } cases[] = {
        {kTypeNV12, 460800, 640, 480, 0, 0, 1},
        {kTypeNV12, 460799, 640, 480, 0, 0, 0},
        {kTypePCM, 4096, 0, 0, 2, 16, 1024},
        {kTypePCM, 4097, 0, 0, 2, 16, 1024},
        {kTypePCM, 4096, 0, 0, 0, 16, 0},   // zero unit size
        {kTypeNV12, 100, 0, 480, 0, 0, 0},
        {kTypeH264, 5000, 0, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        StreamParam param;
        param.width = c.width;
        param.height = c.height;
        param.channels = c.channels;
        param.bitsPerSample = c.bits;
        // The type is set on the packet only, so the count follows the packet's type and takes
        // just the dimensions from the format.
        StreamAVPacket packet(c.packetType);
        StreamAVPacket::AVData *d = bytes(c.size, 0);
        packet.setData(d, false);
        d->release();
        EXPECT_EQ(param.unitCount(packet), c.units) << std::hex << c.packetType << std::dec << " " << c.size;
    }
}
