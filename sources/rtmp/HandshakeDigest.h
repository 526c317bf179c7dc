// The digest form of the RTMP handshake: HMAC-SHA256 digests placed at an offset computed from
// the packet's own bytes.
#pragma once

#include <cstdint>

namespace HandshakeDigest {
bool HMACsha256(const uint8_t *data, uint32_t length, const uint8_t *key, uint32_t keyLength, uint8_t out[32]);
// Offset of the digest in a 1536-byte packet under scheme 0 (digest block first) or 1.
uint32_t DigestOffset(const uint8_t *packet, int scheme);
// Writes the client digest into C1 (scheme 0).
void SignClientPacket(uint8_t packet[1536]);
// Finds a valid server digest in S1 under either scheme; copies it out.
bool FindServerDigest(const uint8_t packet[1536], uint8_t digest[32]);
// Builds C2 answering a server digest.
void MakeClientResponse(const uint8_t serverDigest[32], uint8_t c2[1536]);
} // namespace HandshakeDigest
