// Variant and AMF0: the connect command's exact bytes, round trips of every type, and hostile input.
#include "AMF0Serializer.h"
#include "IOBuffer.h"
#include "RTMPMessageFactory.h"
#include "RtmpTestSession.h"
#include "Variant.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds expected AMF0 bytes by hand from hex text, keys and short strings, and holds them against
// what the serializer and the protocol put out. Values travel from a Variant through Write to
// bytes and back through Read, which returns the number of bytes it consumed, or 0 for a failure.
// The last test leaves the wire alone and pins down the conversions and key lookups of Variant
// itself.
std::vector<uint8_t> hex(const std::string &h) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        // A space must move the index by one only: in "00 3f" it sits at 2, --i gives 1 and the
        // loop's += 2 gives 3, the start of the next pair.
        if (h[i] == ' ') {
            --i;
            continue;
        }
        out.push_back(uint8_t(std::stoul(h.substr(i, 2), nullptr, 16)));
    }
    return out;
}
// Keys carry no type marker, only a two-byte big-endian length: "app" becomes 00 03 61 70 70. A
// length above 65535 would not fit.
std::vector<uint8_t> key(const std::string &k) {
    std::vector<uint8_t> v = {uint8_t(k.size() >> 8), uint8_t(k.size())};
    v.insert(v.end(), k.begin(), k.end());
    return v;
}
std::vector<uint8_t> str(const std::string &s) { return std::vector<uint8_t>{0x02} + key(s); }

std::vector<uint8_t> encode(const Variant &v) {
    IOBuffer b;
    // Has to stay an EXPECT: a fatal gtest assertion returns without a value, which a function
    // with a result does not allow.
    EXPECT_TRUE(AMF0Serializer::Write(b, v));
    return std::vector<uint8_t>(b.GetPointer(), b.GetPointer() + b.GetAvailableBytesCount());
}

} // namespace

TEST(Amf0, ConnectCommandHasTheExactBytesOfTheWire) {
    TestEnd client;
    ASSERT_TRUE(client.protocol->SetOutboundChunkSize(4096));
    // Drops the Set Chunk Size message queued by the call above. The larger size is needed because
    // the body exceeds 128 bytes, and at the default size a continuation header would split it.
    client.TakeOutput();
    Variant connect = RTMPMessageFactory::GetInvokeConnect("live", "rtmp://h:1935/live", 3191, 239, "Sonvela", false,
                                                           "", "rtmp://h:1935/live", 252, 1, 0);
    connect[RM_INVOKE][RM_INVOKE_PARAMS].PushToArray(Variant()); // the engine's one extra null
    ASSERT_TRUE(client.protocol->SendMessage(connect));
    std::vector<uint8_t> wire = client.TakeOutput();
    // Comparing whole vectors makes the order of the object's keys part of the contract. A number
    // is marker 00 and a big-endian double, 1 being 3ff0000000000000; 000009 ends the object.
    std::vector<uint8_t> body = str("connect") + hex("00 3ff0000000000000") + std::vector<uint8_t>{0x03} +
        key("app") + str("live") + key("tcUrl") + str("rtmp://h:1935/live") + key("swfUrl") +
        str("rtmp://h:1935/live") + key("pageUrl") + hex("05") + key("flashVer") + str("Sonvela") + key("fpad") +
        hex("0100") + key("audioCodecs") + hex("0040a8ee0000000000") + key("videoCodecs") +
        hex("00406f800000000000") + key("videoFunction") + hex("003ff0000000000000") + key("capabilities") +
        hex("00406de00000000000") + key("objectEncoding") + hex("000000000000000000") + hex("000009") + hex("05");
    std::vector<uint8_t> header = Fmt0(3, 0, uint32_t(body.size()), 20, 0);
    EXPECT_EQ(wire, header + body);
}

TEST(Amf0, EveryTypeSurvivesARoundTrip) {
    Variant nested;
    nested["a"] = 1.5;
    nested["b"]["deeper"] = "x";
    Variant strict;
    strict.IsArray(true);
    strict.PushToArray(1.0);
    strict.PushToArray("two");
    strict.PushToArray(nested);
    Variant ecma;
    ecma.IsEcmaArray(true);
    ecma["duration"] = 5.0;
    ecma["encoder"] = "Lavf";
    Variant object;
    object["nested"] = nested;
    object["list"] = strict;
    // The 70000 characters exceed the 65535 that a two-byte length can hold, which forces the long
    // string form.
    const std::vector<Variant> cases = {
        Variant(42.25), Variant(-1.0), Variant(true), Variant(false), Variant("short"),
        Variant(std::string(70000, 'L')), Variant(), Variant::Undefined(), Variant::Timestamp(1.7e12),
        object, ecma, strict, Variant(std::string()),
    };
    for (const Variant &v : cases) {
        std::vector<uint8_t> bytes = encode(v);
        Variant back;
        // Read must consume exactly what Write produced; a smaller count would mean a tail left
        // over for the next value.
        ASSERT_EQ(AMF0Serializer::Read(bytes.data(), uint32_t(bytes.size()), back), bytes.size()) << v.ToString();
        EXPECT_EQ(back, v) << v.ToString() << "\nread back as\n" << back.ToString();
        EXPECT_EQ(back.GetType(), v.GetType());
        EXPECT_EQ(back.IsArray(), v.IsArray());
        EXPECT_EQ(back.IsEcmaArray(), v.IsEcmaArray());
    }
    // A long string is written as such.
    EXPECT_EQ(encode(Variant(std::string(70000, 'L')))[0], AMF0_LONG_STRING);
}

TEST(Amf0, HostileInputFailsCleanly) {
    std::vector<uint8_t> deep;
    for (int i = 0; i < 70; ++i)
        deep = deep + hex("0a00000001"); // strict arrays of one, 70 deep
    deep.push_back(0x05);
    std::vector<uint8_t> atCap;
    for (uint32_t i = 0; i < AMF0Serializer::kMaxDepth; ++i)
        atCap = atCap + hex("0a00000001");
    // The null sits inside exactly kMaxDepth arrays, the deepest nesting Read must still accept.
    atCap.push_back(0x05);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"number cut short", hex("00 3ff000")},
        {"string longer than the buffer", hex("02 ffff 6162")},
        {"long string longer than the buffer", hex("0c 7fffffff 61")},
        {"object key cut short", hex("03 0005 6162")},
        {"object without end", hex("03 0001 61 05")},
        {"strict array count beyond the data", hex("0a ffffffff 05")},
        {"ecma array cut short", hex("08 0000")},
        {"date without time zone", hex("0b 0000000000000000")},
        {"unknown marker", hex("11")},
        {"AMF3 switch", hex("0d")},
        {"nesting too deep", deep},
    };
    for (const Case &c : cases) {
        Variant v;
        std::string error;
        // For the empty case data() may be null, so the length has to be checked before the buffer
        // is touched.
        EXPECT_EQ(AMF0Serializer::Read(c.bytes.data(), uint32_t(c.bytes.size()), v, &error), 0u) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    Variant v;
    EXPECT_EQ(AMF0Serializer::Read(atCap.data(), uint32_t(atCap.size()), v), atCap.size());
}

TEST(VariantTest, TypesConversionsAndKeys) {
    Variant streamId(1.0);
    EXPECT_TRUE(streamId.IsNumeric());
    EXPECT_EQ(uint32_t(streamId), 1u);
    EXPECT_TRUE(Variant(uint16_t(3)).IsNumeric());
    EXPECT_FALSE(Variant("1").IsNumeric());
    EXPECT_FALSE(Variant(true).IsNumeric());
    // Conversions saturate rather than overflow.
    EXPECT_EQ(uint32_t(Variant(-5.0)), 0u);
    EXPECT_EQ(uint32_t(Variant(1e20)), 0xFFFFFFFFu);
    EXPECT_EQ(int32_t(Variant(std::nan(""))), 0);

    Variant m;
    m["Code"] = "x";
    EXPECT_TRUE(m.HasKey("Code"));
    EXPECT_FALSE(m.HasKey("code"));
    // The non-const subscript inserts a null under a missing key, while the const one below
    // returns null and leaves the map alone; HasKey is the way to probe without a change.
    EXPECT_TRUE(m["missing"].IsNull());
    const Variant &cm = m;
    EXPECT_TRUE(cm["other"].IsNull());
    EXPECT_FALSE(m.HasKey("other"));
    m.RemoveKey("Code");
    EXPECT_EQ(m.MapSize(), 1u); // "missing" was added by the non-const subscript
    EXPECT_EQ(m.Entries()[0].first, "missing");

    Variant a;
    // The first push turns a fresh Variant into an array, without IsArray(true) beforehand.
    a.PushToArray("zero");
    a.PushToArray(Variant(1.0));
    EXPECT_TRUE(a.IsArray());
    EXPECT_EQ(a.MapDenseSize(), 2u);
    EXPECT_EQ(std::string(a[0]), "zero");
    EXPECT_NE(a.ToString().find("\"zero\""), std::string::npos);
}
