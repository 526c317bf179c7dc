/*
 * Computes and checks the HMAC-SHA256 digests of the RTMP handshake. A digest sits inside the very
 * packet it covers, so signing and checking both hash the packet with those 32 bytes left out. The
 * client signs its packet, looks for the server's digest in the reply, and derives from that
 * digest the key for its own response.
 */
#include "HandshakeDigest.h"

#include <cstring>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <random>

namespace HandshakeDigest {

namespace {
constexpr uint8_t kKeyTail[32] = {0xF0, 0xEE, 0xC2, 0x4A, 0x80, 0x68, 0xBE, 0xE8, 0x2E, 0x00, 0xD0,
                                  0xD1, 0x02, 0x9E, 0x7E, 0x57, 0x6E, 0xEC, 0x5D, 0x2D, 0x29, 0x80,
                                  0x6F, 0xAB, 0x93, 0xB8, 0xE6, 0x36, 0xCF, 0xEB, 0x31, 0xAE};
template <size_t N>
constexpr auto makeKey(const char (&text)[N]) {
    struct K {
        uint8_t b[N - 1 + 32];
    } k{};
    for (size_t i = 0; i + 1 < N; ++i)
        k.b[i] = uint8_t(text[i]);
    for (size_t i = 0; i < 32; ++i)
        k.b[N - 1 + i] = kKeyTail[i];
    return k;
}
constexpr auto clientKey = makeKey("Genuine Adobe Flash Player 001");
constexpr auto serverKey = makeKey("Genuine Adobe Flash Media Server 001");
static_assert(sizeof clientKey.b == 62 && sizeof serverKey.b == 68);

void fillRandom(uint8_t *p, size_t n) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    for (size_t i = 0; i < n; ++i)
        p[i] = uint8_t(rng());
}

// Hashes the 1504 bytes around the digest slot; an offset above 1504 would wrap the second length.
void digestAt(const uint8_t *packet, uint32_t offset, const uint8_t *key, uint32_t keyLength, uint8_t out[32]) {
    uint8_t joined[1536 - 32];
    std::memcpy(joined, packet, offset);
    std::memcpy(joined + offset, packet + offset + 32, 1536 - 32 - offset);
    HMACsha256(joined, sizeof joined, key, keyLength, out);
}
} // namespace

bool HMACsha256(const uint8_t *data, uint32_t length, const uint8_t *key, uint32_t keyLength, uint8_t out[32]) {
    unsigned int outLength = 0;
    return HMAC(EVP_sha256(), key, int(keyLength), data, length, out, &outLength) != nullptr && outLength == 32;
}

uint32_t DigestOffset(const uint8_t *p, int scheme) {
    uint32_t base = scheme == 0 ? 8 : 772;
    // The remainder is at most 727, so scheme 0 gives 12 to 739 and scheme 1 gives 776 to 1503,
    // which keeps all 32 digest bytes inside the packet. Bytes summing to 1000 under scheme 0 give
    // 272 + 12 = 284.
    return (uint32_t(p[base]) + p[base + 1] + p[base + 2] + p[base + 3]) % 728 + base + 4;
}

void SignClientPacket(uint8_t packet[1536]) {
    // The rest of the packet must be final by now, since a later change would invalidate the
    // digest.
    uint32_t offset = DigestOffset(packet, 0);
    uint8_t digest[32];
    digestAt(packet, offset, clientKey.b, 30, digest);
    std::memcpy(packet + offset, digest, 32);
}

bool FindServerDigest(const uint8_t packet[1536], uint8_t digest[32]) {
    for (int scheme : {1, 0}) {
        uint32_t offset = DigestOffset(packet, scheme);
        uint8_t expected[32];
        digestAt(packet, offset, serverKey.b, 36, expected);
        if (std::memcmp(expected, packet + offset, 32) == 0) {
            std::memcpy(digest, expected, 32);
            return true;
        }
    }
    return false;
}

void MakeClientResponse(const uint8_t serverDigest[32], uint8_t c2[1536]) {
    uint8_t key[32];
    HMACsha256(serverDigest, 32, clientKey.b, sizeof clientKey.b, key);
    // The random part comes first because the closing 32 bytes are its HMAC.
    fillRandom(c2, 1536 - 32);
    HMACsha256(c2, 1536 - 32, key, 32, c2 + 1536 - 32);
}

} // namespace HandshakeDigest
