// Type tags of protocols and streams: up to eight ASCII letters packed into 64 bits, the first
// letter in the top byte, so a tag's prefix names its kind ("ONR4R" is a kind of "ONR", "ON" and "O").
#pragma once

#include <cstdint>
#include <string>

constexpr uint64_t MakeTag(const char *s) {
    uint64_t v = 0;
    int n = 0;
    for (; s[n] && n < 8; ++n)
        v |= uint64_t(uint8_t(s[n])) << (56 - 8 * n);
    return v;
}

// True when `type`'s letters begin with `kind`'s.
constexpr bool TagKindOf(uint64_t type, uint64_t kind) {
    uint64_t mask = 0;
    for (int i = 0; i < 8; ++i)
        if ((kind >> (56 - 8 * i)) & 0xff)
            mask |= uint64_t(0xff) << (56 - 8 * i);
    return (type & mask) == kind;
}

std::string TagToString(uint64_t tag);

#define TAG_KIND_OF(type, kind) TagKindOf(type, kind)

// Protocols
constexpr uint64_t PT_TCP = MakeTag("TCP");
constexpr uint64_t PT_INBOUND_RTMP = MakeTag("IR");
constexpr uint64_t PT_OUTBOUND_RTMP = MakeTag("OR");

// Protocol chains
#define CONF_PROTOCOL_OUTBOUND_RTMP "outboundRtmp"

// Streams
constexpr uint64_t ST_NEUTRAL_RTMP = MakeTag("NR");
constexpr uint64_t ST_IN = MakeTag("I");
constexpr uint64_t ST_IN_NET = MakeTag("IN");
constexpr uint64_t ST_IN_NET_RTMP = MakeTag("INR");
constexpr uint64_t ST_IN_FILE = MakeTag("IF");
constexpr uint64_t ST_IN_FILE_RTMP = MakeTag("IFR");
constexpr uint64_t ST_OUT = MakeTag("O");
constexpr uint64_t ST_OUT_NET = MakeTag("ON");
constexpr uint64_t ST_OUT_NET_RTMP = MakeTag("ONR");
constexpr uint64_t ST_OUT_NET_RTMP_4_RTMP = MakeTag("ONR4R");
constexpr uint64_t ST_OUT_LOCAL = MakeTag("OL");

// Codecs of stream capabilities
constexpr uint64_t CODEC_UNKNOWN = 0;
constexpr uint64_t CODEC_AUDIO_AAC = MakeTag("AAAC");
constexpr uint64_t CODEC_VIDEO_AVC = MakeTag("VH264");
