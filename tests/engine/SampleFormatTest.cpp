// The engine's sample conversions and its diagnostic log.

#include "LogDefault.h"
#include "SampleFormat.h"

#include "TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(SampleFormatTest, SixteenBitAndEngineFormat) {
    // 16-bit -> 8.24 is s x 256.
    struct Up { std::int16_t s; std::int32_t x; } ups[] = {{32767, 8388352}, {-32768, -8388608}, {1, 256}, {0, 0}};
    for (const Up &c : ups) {
        // The right channel gets a different value, so swapped channels would show: 32767 gives
        // -16383 on the right. The negation is done in int, so -32768 becomes 32768 and then 16384
        // without overflow.
        std::int16_t in[2] = {c.s, std::int16_t(-c.s / 2)};
        // Starting at 7 proves that even the zero sample is really written.
        std::int32_t l = 7, r = 7;
        media::AudioBufferList list;
        list.numberBuffers = 2;
        list.buffers[0] = {1, 4, &l};
        list.buffers[1] = {1, 4, &r};
        EXPECT_EQ(engine::convert16ToEngine(in, 1, &list, 0), 1u);
        EXPECT_EQ(l, c.x);
        EXPECT_EQ(r, std::int32_t(-c.s / 2) * 256);
    }
    // 8.24 -> 16-bit: x / 512 inside [-1, 1), saturated outside.
    struct Down { std::int32_t x; std::int16_t s; } downs[] = {
        {16777216, 32767}, {8388608, 16384}, {-16777216, -32768}, {16777215, 32767}, {-16777217, -32768},
        {2147483647, 32767}, {-2147483647 - 1, -32768}, {512, 1}, {-512, -1}, {0, 0}};
    // 16777215 / 512 is a little under 32768 and gives 32767, so the last value inside the range
    // needs no saturation.
    for (const Down &c : downs) EXPECT_EQ(engine::engineSampleTo16(c.x), c.s) << c.x;

    // Index and bounds: frames past the list are not converted.
    std::int32_t l[4] = {256, 512, 1024, 2048}, r[4] = {-256, -512, -1024, -2048};
    media::AudioBufferList list;
    list.numberBuffers = 2;
    // 16 bytes are four 32-bit frames per channel, which is the bound the calls below run into.
    list.buffers[0] = {1, 16, l};
    list.buffers[1] = {1, 16, r};
    std::int16_t out[8] = {};
    // Ten frames are asked for from index 2, but only frames 2 and 3 exist. The output starts at
    // out[0], where 1024 / 512 = 2.
    EXPECT_EQ(engine::convertEngineTo16(&list, 2, 10, out), 2u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(out[2], 4);
    // An index just past the last frame converts nothing.
    EXPECT_EQ(engine::convertEngineTo16(&list, 4, 1, out), 0u);
    std::int16_t in[6] = {1, 2, 3, 4, 5, 6};
    // Only frame 3 has room, so the first input sample lands there as 1 x 256 and replaces 2048.
    EXPECT_EQ(engine::convert16ToEngine(in, 3, &list, 3), 1u);
    EXPECT_EQ(l[3], 256);
}

TEST(SampleFormatTest, LogDefaultDumpsWordsInRowsOfEight) {
    const QString path = sv::test::tempDir() + "/dump.log";
    {
        // The inner block destroys the log before the file is read back.
        LogDefault log(path.toUtf8().constData());
        std::uint32_t words[9];
        for (int i = 0; i < 9; ++i) words[i] = 0x11111111u * std::uint32_t(i);
        // 36 bytes are nine words: one full row, then a single word at offset 0x20, which is 32
        // bytes. The short row keeps the space after its word.
        log.dump(words, 36);
        log.logf("fifo %d", 3);
        log.print("done");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray expected = QByteArray(74, '=') + "\n" +
                                "<00000000>: 00000000 11111111 22222222 33333333 44444444 55555555 66666666 77777777\n"
                                "<00000020>: 88888888 \n"
                                "fifo 3\n"
                                "done\n";
    EXPECT_EQ(f.readAll(), expected);
    EXPECT_EQ(Log::shared(), Log::shared());
}

}  // namespace
